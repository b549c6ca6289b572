namespace KavraEngine
{
    // The kinds of log entries handed to a log callback.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public sealed class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // Installed through the application bindings, which also tell the engine to call below.
        internal static LogCallback s_LogCallbackHandler;

        // The engine hands every log entry here while a callback is installed.
        static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback handler = s_LogCallbackHandler;
            if (handler != null)
                handler(logString, stackTrace, type);
        }
    }
}
