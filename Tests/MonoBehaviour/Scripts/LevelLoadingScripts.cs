using System;
using KavraEngine;

namespace KavraTests
{
    // A level object: logs its events with its label; a label starting with "keep" asks to survive
    // level changes.
    public class LevelProbe : MonoBehaviour
    {
        public string label;

        void Log(string entry) { EventLog.Add(label + "." + entry); }

        void Awake()
        {
            if (string.IsNullOrEmpty(label))
                label = EventLog.pendingLabel;
            Log("Awake");
            if (label.StartsWith("keep"))
                DontDestroyOnLoad(gameObject);
        }
        void OnEnable() { Log("OnEnable"); }
        void Start() { Log("Start"); }
        void OnLevelWasLoaded(int level) { Log("OnLevelWasLoaded(" + level + ")"); }
        void OnDestroy() { Log("OnDestroy"); }
    }

    // The level calls of Application, as a game makes them.
    public static class LevelDriver
    {
        static AsyncOperation s_Operation;

        // mode: "single", "additive", "singleAsync", "additiveAsync"; a null name loads by index.
        // "null" when no load was started, "sync" for the synchronous calls, else "op".
        public static string Load(string mode, string name, int index)
        {
            s_Operation = null;
            switch (mode)
            {
            case "single":
                if (name != null) Application.LoadLevel(name); else Application.LoadLevel(index);
                return "sync";
            case "additive":
                if (name != null) Application.LoadLevelAdditive(name); else Application.LoadLevelAdditive(index);
                return "sync";
            case "singleAsync":
                s_Operation = name != null ? Application.LoadLevelAsync(name) : Application.LoadLevelAsync(index);
                break;
            case "additiveAsync":
                s_Operation = name != null ? Application.LoadLevelAdditiveAsync(name) : Application.LoadLevelAdditiveAsync(index);
                break;
            }
            return s_Operation == null ? "null" : "op";
        }

        public static string OperationDone() { return s_Operation == null ? "none" : s_Operation.isDone.ToString(); }
        public static void Drop() { s_Operation = null; }

        // "loadedLevel:loadedLevelName:isLoadingLevel"
        public static string State()
        {
            return Application.loadedLevel + ":" + Application.loadedLevelName + ":" + Application.isLoadingLevel;
        }
    }
}
