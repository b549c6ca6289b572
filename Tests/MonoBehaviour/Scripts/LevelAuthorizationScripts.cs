using System;
using System.Globalization;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // Application's operation-returning calls; each probe answers "null" for no operation, else
    // "isDone:progress".
    public static class LevelAuthorization
    {
        static AsyncOperation s_Held;

        static string Show(AsyncOperation op)
        {
            if (op == null)
                return "null";
            return op.isDone + ":" + op.progress.ToString("0.##", CultureInfo.InvariantCulture);
        }

        // The operation is kept so that later probes see it change.
        public static string Request(int mode)
        {
            s_Held = Application.RequestUserAuthorization((UserAuthorization)mode);
            return Show(s_Held);
        }

        // A request whose operation is not kept.
        public static string RequestAgain(int mode) { return Show(Application.RequestUserAuthorization((UserAuthorization)mode)); }
        public static string Held() { return Show(s_Held); }
        public static void Drop() { s_Held = null; }
        // The dialog's answer (an engine-internal call).
        public static void Reply(bool granted)
        {
            typeof(Application).GetMethod("ReplyToUserAuthorizationRequest", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { granted });
        }
        public static int RequestedMode()
        {
            return (int)typeof(Application).GetMethod("GetUserAuthorizationRequestMode_Internal", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, null);
        }
        public static bool Has(int mode) { return Application.HasUserAuthorization((UserAuthorization)mode); }

        // Requests that nothing keeps, for the finalizer.
        public static void DiscardRequests(int count)
        {
            for (int i = 0; i < count; ++i)
                Application.RequestUserAuthorization(UserAuthorization.WebCam);
        }

        public static string Level(string call, string name, int index)
        {
            switch (call)
            {
                case "byIndex": return Show(Application.LoadLevelAsync(index));
                case "byName": return Show(Application.LoadLevelAsync(name));
                case "additiveByIndex": return Show(Application.LoadLevelAdditiveAsync(index));
                case "additiveByName": return Show(Application.LoadLevelAdditiveAsync(name));
                case "nextFrame":
                    // The engine's own flag, not reachable through the public overloads.
                    MethodInfo m = typeof(Application).GetMethod("LoadLevelAsync", BindingFlags.NonPublic | BindingFlags.Static,
                        null, new Type[] { typeof(string), typeof(int), typeof(bool), typeof(bool) }, null);
                    return Show((AsyncOperation)m.Invoke(null, new object[] { name, index, false, true }));
            }
            return "?";
        }

        public static void CollectGarbage()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }
}
