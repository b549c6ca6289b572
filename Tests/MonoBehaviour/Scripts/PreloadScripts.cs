using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    public static class PreloadWaitLog
    {
        static List<string> s_Entries = new List<string>();
        public static void Add(string entry) { s_Entries.Add(entry); }
        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
        public static string Show(AsyncOperation op)
        {
            return op.isDone + ":" + op.progress.ToString("0.##", CultureInfo.InvariantCulture);
        }
    }

    // A script that waits on an operation handed to it, as a game's loading screen does.
    public class PreloadWaiter : MonoBehaviour
    {
        public static AsyncOperation operation;

        public void StartWaiting() { StartCoroutine(WaitForLoad()); }
        public void StopWaiting() { StopAllCoroutines(); }

        IEnumerator WaitForLoad()
        {
            AsyncOperation op = operation;
            PreloadWaitLog.Add("waiting " + PreloadWaitLog.Show(op));
            yield return op;
            PreloadWaitLog.Add("resumed " + PreloadWaitLog.Show(op));
        }

        // What a script sees of an operation, and the settings it may change.
        public static string Query(string what)
        {
            AsyncOperation op = operation;
            if (op == null && what != "unload")
                return "null";
            switch (what)
            {
                case "show": return PreloadWaitLog.Show(op);
                case "hold": op.allowSceneActivation = false; return op.allowSceneActivation.ToString();
                case "allow": op.allowSceneActivation = true; return op.allowSceneActivation.ToString();
                case "priority=3": op.priority = 3; return op.priority.ToString();
                case "unload": operation = Resources.UnloadUnusedAssets(); return PreloadWaitLog.Show(operation);
            }
            return "?";
        }

        public static void Drop() { operation = null; }
    }
}
