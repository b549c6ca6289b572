using System;
using System.Reflection;
using System.Threading;
using KavraEngine;

namespace KavraTests
{
    // Script code calling the Debug and Display bindings.
    public static class DebugProbe
    {
        // A wrapper whose engine object is gone (or never was): only its instance ID remains.
        static KavraEngine.Object DeadWrapper(int instanceID)
        {
            var wrapper = new KavraEngine.Object();
            typeof(KavraEngine.Object).GetField("m_InstanceID", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(wrapper, instanceID);
            return wrapper;
        }

        public static void LogAtLevel(int level, string message, int contextID)
        {
            KavraEngine.Object context = contextID != 0 ? DeadWrapper(contextID) : null;
            typeof(Debug).GetMethod("Internal_Log", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { level, message, context });
        }

        public static void Log(string message) { Debug.Log(message); }
        public static void LogWarning(string message, int contextID) { Debug.LogWarning(message, DeadWrapper(contextID)); }
        public static void LogError(string message) { Debug.LogError(message); }
        public static void LogNull() { Debug.Log(null); }

        public static void LogException(string message, int contextID)
        {
            try
            {
                throw new InvalidOperationException(message);
            }
            catch (Exception e)
            {
                if (contextID != 0)
                    Debug.LogException(e, DeadWrapper(contextID));
                else
                    Debug.LogException(e);
            }
        }

        public static bool IsDebugBuild() { return Debug.isDebugBuild; }

        // The calls with nothing to do: they return and leave the console state as it is.
        public static bool FixedAnswers()
        {
            Debug.DrawLine(new Vector3(0, 0, 0), new Vector3(1, 2, 3));
            Debug.DrawRay(new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Color(1, 0, 0, 1), 2f, false);
            Debug.Break();
            Debug.DebugBreak();
            Debug.ClearDeveloperConsole();
            Debug.developerConsoleVisible = true;
            return Debug.developerConsoleVisible;
        }

        public static int SystemWidth() { return Display.main.systemWidth; }
        public static int SystemHeight() { return Display.main.systemHeight; }
        public static int RenderingWidth() { return Display.main.renderingWidth; }
        public static int RenderingHeight() { return Display.main.renderingHeight; }
        public static void SetRenderingResolution(int w, int h) { Display.main.SetRenderingResolution(w, h); }

        // "colourID depthID nullPointers": the buffers keep the IDs they came in with.
        public static string RenderingBuffers(int colorID, int depthID)
        {
            FieldInfo id = typeof(RenderBuffer).GetField("m_RenderTextureInstanceID", BindingFlags.NonPublic | BindingFlags.Instance);
            FieldInfo pointer = typeof(RenderBuffer).GetField("m_BufferPtr", BindingFlags.NonPublic | BindingFlags.Instance);
            object color = new RenderBuffer();
            object depth = new RenderBuffer();
            id.SetValue(color, colorID);
            pointer.SetValue(color, new IntPtr(77));
            id.SetValue(depth, depthID);
            pointer.SetValue(depth, new IntPtr(99));
            object[] args = { IntPtr.Zero, color, depth };
            typeof(Display).GetMethod("GetRenderingBuffersImpl", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, args);
            return id.GetValue(args[1]) + " " + id.GetValue(args[2]) + " " +
                   ((IntPtr)pointer.GetValue(args[1]) == IntPtr.Zero && (IntPtr)pointer.GetValue(args[2]) == IntPtr.Zero);
        }
    }

    // Script code calling the Random bindings.
    public static class RandomProbe
    {
        public static void SetSeed(int seed) { KavraEngine.Random.seed = seed; }
        public static int GetSeed() { return KavraEngine.Random.seed; }
        public static float Value() { return KavraEngine.Random.value; }
        public static float RangeFloat(float min, float max) { return KavraEngine.Random.Range(min, max); }
        public static int RangeInt(int min, int max) { return KavraEngine.Random.Range(min, max); }
        public static Vector3 InsideUnitSphere() { return KavraEngine.Random.insideUnitSphere; }
        public static Vector3 OnUnitSphere() { return KavraEngine.Random.onUnitSphere; }
        public static Vector2 InsideUnitCircle() { return KavraEngine.Random.insideUnitCircle; }
        public static Quaternion Rotation() { return KavraEngine.Random.rotation; }
        public static Quaternion RotationUniform() { return KavraEngine.Random.rotationUniform; }

        // One pass over every call, as text, so two runs can be compared.
        public static string Sequence(int seed)
        {
            KavraEngine.Random.seed = seed;
            var text = new System.Text.StringBuilder();
            for (int i = 0; i < 3; ++i)
            {
                Vector3 a = KavraEngine.Random.insideUnitSphere;
                Vector3 b = KavraEngine.Random.onUnitSphere;
                Vector2 c = KavraEngine.Random.insideUnitCircle;
                Quaternion d = KavraEngine.Random.rotation;
                Quaternion e = KavraEngine.Random.rotationUniform;
                text.Append(KavraEngine.Random.value).Append(' ')
                    .Append(KavraEngine.Random.Range(-5f, 5f)).Append(' ')
                    .Append(KavraEngine.Random.Range(-1000, 1000)).Append(' ')
                    .Append(a.x).Append(a.y).Append(a.z).Append(' ')
                    .Append(b.x).Append(b.y).Append(b.z).Append(' ')
                    .Append(c.x).Append(c.y).Append(' ')
                    .Append(d.x).Append(d.y).Append(d.z).Append(d.w).Append(' ')
                    .Append(e.x).Append(e.y).Append(e.z).Append(e.w).Append('\n');
            }
            return text.ToString();
        }
    }

    // Script code calling the PlayerPrefs bindings.
    public static class PlayerPrefsProbe
    {
        public static void SetInt(string key, int value) { PlayerPrefs.SetInt(key, value); }
        public static void SetFloat(string key, float value) { PlayerPrefs.SetFloat(key, value); }
        public static void SetString(string key, string value) { PlayerPrefs.SetString(key, value); }
        public static int GetInt(string key, int defaultValue) { return PlayerPrefs.GetInt(key, defaultValue); }
        public static float GetFloat(string key, float defaultValue) { return PlayerPrefs.GetFloat(key, defaultValue); }
        public static string GetString(string key, string defaultValue) { return PlayerPrefs.GetString(key, defaultValue); }
        public static bool HasKey(string key) { return PlayerPrefs.HasKey(key); }
        public static void DeleteKey(string key) { PlayerPrefs.DeleteKey(key); }
        public static void DeleteAll() { PlayerPrefs.DeleteAll(); }
        public static void Save() { PlayerPrefs.Save(); }

        // The exception's class name and message, or "none".
        public static string SetStringOfLength(string key, int length)
        {
            try
            {
                PlayerPrefs.SetString(key, new string('x', length));
                return "none";
            }
            catch (PlayerPrefsException e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string TrySetIntForException(string key, int value)
        {
            try
            {
                PlayerPrefs.SetInt(key, value);
                return "none";
            }
            catch (PlayerPrefsException e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // What a game writes before it quits.
        public static void WriteSession()
        {
            PlayerPrefs.SetInt("level", 12);
            PlayerPrefs.SetFloat("volume", 0.75f);
            PlayerPrefs.SetString("player@name", "Zoë \"the\"\nsecond");
            PlayerPrefs.SetInt("deleted", 1);
            PlayerPrefs.DeleteKey("deleted");
            PlayerPrefs.Save();
        }

        // What the next run reads back; "ok" or the first difference.
        public static string ReadSession()
        {
            if (PlayerPrefs.GetInt("level", -1) != 12)
                return "level " + PlayerPrefs.GetInt("level", -1);
            if (PlayerPrefs.GetFloat("volume", -1f) != 0.75f)
                return "volume " + PlayerPrefs.GetFloat("volume", -1f);
            if (PlayerPrefs.GetString("player_name", "") != "Zoë \"the\"\nsecond")
                return "name " + PlayerPrefs.GetString("player_name", "");
            if (PlayerPrefs.HasKey("deleted"))
                return "deleted key is back";
            return "ok";
        }
    }

    // Script code calling the Application bindings.
    public static class ApplicationProbe
    {
        public static void Quit() { Application.Quit(); }
        public static void CancelQuit() { Application.CancelQuit(); }
        public static int GetTargetFrameRate() { return Application.targetFrameRate; }
        public static void SetTargetFrameRate(int rate) { Application.targetFrameRate = rate; }
        public static void CaptureScreenshot(string name, int superSize) { Application.CaptureScreenshot(name, superSize); }
        public static void DontDestroyOnLoad(KavraEngine.Object target) { Application.DontDestroyOnLoad(target); }
        public static void DontDestroyOnLoadNull() { Application.DontDestroyOnLoad(null); }

        // A wrapper linked to the native object at cachedPtr (0: not linked, found by instance ID).
        public static void DontDestroyOnLoadWrapper(int instanceID, long cachedPtr, int times)
        {
            var wrapper = new KavraEngine.Object();
            typeof(KavraEngine.Object).GetField("m_InstanceID", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(wrapper, instanceID);
            typeof(KavraEngine.Object).GetField("m_CachedPtr", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(wrapper, new IntPtr(cachedPtr));
            for (int i = 0; i < times; ++i)
                Application.DontDestroyOnLoad(wrapper);
        }
        public static string KavraVersion() { return Application.kavraVersion; }
        public static int NumericVersion(string text)
        {
            return (int)typeof(Application).GetMethod("GetNumericKavraVersion", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { text });
        }
        public static int BuildVersion()
        {
            return (int)typeof(Application).GetMethod("GetBuildKavraVersion", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, null);
        }
        public static int SystemLanguageNumber() { return (int)Application.systemLanguage; }
        public static void ExternalCall(string name) { Application.ExternalCall(name); }
        public static void OpenURL(string url) { Application.OpenURL(url); }
        public static string PersistentDataPath() { return Application.persistentDataPath; }
        public static string TemporaryCachePath() { return Application.temporaryCachePath; }
        public static bool GetRunInBackground() { return Application.runInBackground; }
        public static void SetRunInBackground(bool run) { Application.runInBackground = run; }

        // "name=value" for the calls the shell's hooks answer.
        public static string ShellAnswers()
        {
            return "loadedLevel=" + Application.loadedLevel + " loadedLevelName=[" + Application.loadedLevelName +
                   "] isLoadingLevel=" + Application.isLoadingLevel +
                   " canLoadByName=" + Application.CanStreamedLevelBeLoaded("Forest") +
                   " dataPath=[" + Application.dataPath + "] streamingAssetsPath=[" + Application.streamingAssetsPath +
                   "] priority=" + (int)Application.backgroundLoadingPriority +
                   " hasWebCam=" + Application.HasUserAuthorization(UserAuthorization.WebCam) +
                   " hasBoth=" + Application.HasUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone) +
                   " has4=" + Application.HasUserAuthorization((UserAuthorization)4) +
                   " requestMode=" + typeof(Application).GetMethod("GetUserAuthorizationRequestMode_Internal", BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, null);
        }
        public static void SetBackgroundLoadingPriority(int priority) { Application.backgroundLoadingPriority = (KavraEngine.ThreadPriority)priority; }
        public static void Reply(bool granted)
        {
            typeof(Application).GetMethod("ReplyToUserAuthorizationRequest", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { granted });
        }

        // "name=value" per fixed answer, so one table checks them all.
        public static string FixedAnswers()
        {
            return "isEditor=" + Application.isEditor + " isWebPlayer=" + Application.isWebPlayer +
                   " webSecurityEnabled=" + Application.webSecurityEnabled + " platform=" + (int)Application.platform +
                   " internetReachability=" + (int)Application.internetReachability +
                   " streamedBytes=" + Application.streamedBytes +
                   " srcValue=[" + Application.srcValue + "] absoluteURL=[" + Application.absoluteURL +
                   "] webSecurityHostUrl=[" + Application.webSecurityHostUrl + "]" +
                   " progressByName=" + Application.GetStreamProgressForLevel("anything") +
                   " progressMinus1=" + Application.GetStreamProgressForLevel(-1) +
                   " progress0=" + Application.GetStreamProgressForLevel(0) +
                   " canLoad0=" + Application.CanStreamedLevelBeLoaded(0) +
                   " levelCount=" + Application.levelCount + " isPlaying=" + Application.isPlaying;
        }

        // The log callback records what it receives, with the thread it ran on.
        public static string received = "";
        public static int mainThreadID;

        static void Record(string condition, string stackTrace, LogType type)
        {
            bool main = Thread.CurrentThread.ManagedThreadId == mainThreadID;
            lock (typeof(ApplicationProbe))
                received += type + ":" + condition + (main ? "" : "@other") + "|";
        }

        public static void InstallLogCallback(bool threaded)
        {
            mainThreadID = Thread.CurrentThread.ManagedThreadId;
            received = "";
            if (threaded)
                Application.RegisterLogCallbackThreaded(Record);
            else
                Application.RegisterLogCallback(Record);
        }

        public static void RemoveLogCallback() { Application.RegisterLogCallback(null); }
        public static string Received() { return received; }
    }
}
