using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace KavraEngine
{
    // Stack traces as the engine logs them: one frame per line,
    // "Namespace.Class:Method (ArgumentTypes) (at file:line)", the "(at ...)" part only when the
    // frame has a source file, and paths inside the project folder relative to it.
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        // The engine passes its current folder with a trailing "/".
        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder != null ? folder.Replace('\\', '/') : "";
        }

        // The stack of the caller.
        public static string ExtractStackTrace()
        {
            return FormatFrames(new StackTrace(1, true));
        }

        // The log text of an exception. The message names the exception thrown first, the innermost
        // one ("Type: message"), and the trace begins with its frames; each exception that wraps it
        // follows as a line "Rethrow as Type: message" and its own frames.
        internal static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            Exception outer = exception as Exception;
            if (outer == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with something that is not an exception");

            List<Exception> chain = new List<Exception>();
            for (Exception e = outer; e != null; e = e.InnerException)
                chain.Add(e);

            Exception first = chain[chain.Count - 1];
            message = Describe(first);
            StringBuilder trace = new StringBuilder(256);
            AppendFrames(trace, new StackTrace(first, true));
            for (int i = chain.Count - 2; i >= 0; --i)
            {
                trace.Append("Rethrow as ").Append(Describe(chain[i])).Append('\n');
                AppendFrames(trace, new StackTrace(chain[i], true));
            }
            stackTrace = trace.ToString();
        }

        // Tidies a trace for the log: trims each line and drops empty ones, writes source paths with
        // "/" and relative to the project folder, and with strip set leaves out this utility's own
        // frames.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string raw in oldString.Split('\n'))
            {
                string line = raw.Trim();
                if (line.Length == 0)
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("KavraEngine.StackTraceUtility:", StringComparison.Ordinal))
                    continue;
                int at = line.IndexOf("(at ", StringComparison.Ordinal);
                if (at >= 0)
                    line = line.Substring(0, at + 4) + ProjectRelative(line.Substring(at + 4));
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        static string FormatFrames(StackTrace trace)
        {
            StringBuilder text = new StringBuilder(256);
            AppendFrames(text, trace);
            return text.ToString();
        }

        static void AppendFrames(StringBuilder text, StackTrace trace)
        {
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null || method.DeclaringType == null || method.DeclaringType == typeof(StackTraceUtility))
                    continue;
                AppendTypeName(text, method.DeclaringType);
                text.Append(':').Append(method.Name).Append(" (");
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p > 0)
                        text.Append(", ");
                    text.Append(parameters[p].ParameterType.Name);
                }
                text.Append(')');
                string file = frame.GetFileName();
                if (!string.IsNullOrEmpty(file))
                    text.Append(" (at ").Append(ProjectRelative(file)).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                text.Append('\n');
            }
        }

        // Namespace, then the enclosing classes of a nested class joined with "+".
        static void AppendTypeName(StringBuilder text, Type type)
        {
            if (type.DeclaringType != null)
            {
                AppendTypeName(text, type.DeclaringType);
                text.Append('+');
            }
            else if (!string.IsNullOrEmpty(type.Namespace))
            {
                text.Append(type.Namespace).Append('.');
            }
            text.Append(type.Name);
        }

        static string Describe(Exception e)
        {
            string text = e.Message;
            return string.IsNullOrEmpty(text) ? e.GetType().Name : e.GetType().Name + ": " + text;
        }

        static string ProjectRelative(string path)
        {
            path = path.Replace('\\', '/');
            if (projectFolder.Length > 0 && path.StartsWith(projectFolder, StringComparison.Ordinal))
                return path.Substring(projectFolder.Length);
            return path;
        }
    }
}
