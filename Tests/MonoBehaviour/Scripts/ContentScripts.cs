using System;
using System.Reflection;
using KavraEngine;
using Object = KavraEngine.Object;

namespace KavraTests
{
    // What the behaviour test support reads; these scripts log no events.
    public static class EventLog
    {
        public static string pendingLabel = "";
        public static string Take() { return ""; }
    }

    public class Marker : MonoBehaviour
    {
    }

    public class Holder : ScriptableObject
    {
    }

    // Each probe answers what the script saw: objects as "Class#instanceID" ("null" for none), arrays
    // as "ElementType[]:a,b", and exceptions as "Full.Exception.Type|message".
    public static class Content
    {
        static Type T(string name)
        {
            switch (name)
            {
                case "GameObject": return typeof(GameObject);
                case "Transform": return typeof(Transform);
                case "Component": return typeof(Component);
                case "Marker": return typeof(Marker);
                case "Holder": return typeof(Holder);
                case "Object": return typeof(Object);
                case "TextAsset": return typeof(TextAsset);
                case "MonoBehaviour": return typeof(MonoBehaviour);
            }
            return null;
        }

        static string D(Object o)
        {
            return (object)o == null ? "null" : o.GetType().Name + "#" + o.GetInstanceID();
        }

        static string A(Object[] objects)
        {
            if (objects == null)
                return "null";
            string text = objects.GetType().GetElementType().Name + "[]:";
            for (int i = 0; i < objects.Length; ++i)
                text += (i > 0 ? "," : "") + D(objects[i]);
            return text;
        }

        static string Run(Func<string> f)
        {
            try
            {
                return f();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }

        // --- Resources ---
        public static string Load(string path, string type) { return Run(() => D(Resources.Load(path, T(type)))); }
        public static string LoadAll(string path, string type) { return Run(() => A(Resources.LoadAll(path, T(type)))); }
        public static string Builtin(string type, string path) { return Run(() => D(Resources.GetBuiltinResource(T(type), path))); }
        public static string AtPath(string path) { return Run(() => D(Resources.LoadAssetAtPath(path, typeof(Object)))); }
        public static string FindAll(string type) { return Run(() => A(Resources.FindObjectsOfTypeAll(T(type)))); }
        public static string Unload(Object o) { return Run(() => { Resources.UnloadAsset(o); return "done"; }); }
        public static AsyncOperation UnloadUnused() { return Resources.UnloadUnusedAssets(); }

        // --- ScriptableObject ---
        public static ScriptableObject ByName(string name) { return ScriptableObject.CreateInstance(name); }
        public static ScriptableObject ByType(string type) { return ScriptableObject.CreateInstance(T(type)); }
        public static ScriptableObject New() { return new Holder(); }
        public static string Dirty(ScriptableObject o) { return Run(() => { o.SetDirty(); return "done"; }); }

        // --- AsyncOperation ---
        public static string Query(AsyncOperation op, string what)
        {
            return Run(() =>
            {
                switch (what)
                {
                    case "isDone": return op.isDone.ToString();
                    case "progress": return op.progress.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture);
                    case "priority": return op.priority.ToString();
                    case "allowSceneActivation": return op.allowSceneActivation.ToString();
                    case "priority=-5": op.priority = -5; return op.priority.ToString();
                    case "priority=7": op.priority = 7; return op.priority.ToString();
                    case "allowSceneActivation=false": op.allowSceneActivation = false; return op.allowSceneActivation.ToString();
                }
                return "?";
            });
        }

        // Operations that nothing keeps, for the finalizer.
        public static void DiscardOperations(int count)
        {
            for (int i = 0; i < count; ++i)
                Resources.UnloadUnusedAssets();
        }

        public static void CollectGarbage()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        // --- AssetBundle ---
        public static AssetBundleCreateRequest FromMemory(byte[] bytes) { return AssetBundle.CreateFromMemory(bytes); }
        public static string FromFile(string path) { return Run(() => D(AssetBundle.CreateFromFile(path))); }
        public static string RequestBundle(AssetBundleCreateRequest request) { return Run(() => D(request.assetBundle)); }
        public static string DisableChecks(AssetBundleCreateRequest request) { return Run(() => { request.DisableCompatibilityChecks(); return "done"; }); }

        public static string Bundle(AssetBundle bundle, string call, string name, string type)
        {
            return Run(() =>
            {
                switch (call)
                {
                    case "mainAsset": return D(bundle.mainAsset);
                    case "Contains": return bundle.Contains(name).ToString();
                    case "Load": return D(bundle.Load(name, T(type)));
                    case "LoadAll": return A(bundle.LoadAll(T(type)));
                    case "LoadAsync":
                        AssetBundleRequest request = bundle.LoadAsync(name, T(type));
                        BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
                        Type t = typeof(AssetBundleRequest);
                        Type requested = (Type)t.GetField("m_Type", flags).GetValue(request);
                        return request.isDone + ":" + D((Object)t.GetField("m_AssetBundle", flags).GetValue(request)) + ":" +
                               (string)t.GetField("m_Path", flags).GetValue(request) + ":" + (requested == null ? "null" : requested.Name);
                    case "Unload": bundle.Unload(name == "all"); return "done";
                }
                return "?";
            });
        }

        // --- SystemInfo, LayerMask, Profiler, CrashReport, Cursor, Reproduction ---
        public static string Info(string what)
        {
            return Run(() =>
            {
                switch (what)
                {
                    case "operatingSystem": return SystemInfo.operatingSystem;
                    case "processorCount": return SystemInfo.processorCount.ToString();
                    case "graphicsMemorySize": return SystemInfo.graphicsMemorySize.ToString();
                    case "graphicsDeviceName": return SystemInfo.graphicsDeviceName;
                    case "graphicsDeviceVendor": return SystemInfo.graphicsDeviceVendor;
                    case "graphicsDeviceVersion": return SystemInfo.graphicsDeviceVersion;
                    case "graphicsDeviceID": return SystemInfo.graphicsDeviceID.ToString();
                    case "graphicsDeviceVendorID": return SystemInfo.graphicsDeviceVendorID.ToString();
                    case "graphicsShaderLevel": return SystemInfo.graphicsShaderLevel.ToString();
                    case "graphicsPixelFillrate": return SystemInfo.graphicsPixelFillrate.ToString();
                    case "supportsShadows": return SystemInfo.supportsShadows.ToString();
                    case "supportsRenderTextures": return SystemInfo.supportsRenderTextures.ToString();
                    case "supportsRenderToCubemap": return SystemInfo.supportsRenderToCubemap.ToString();
                    case "supportsImageEffects": return SystemInfo.supportsImageEffects.ToString();
                    case "supports3DTextures": return SystemInfo.supports3DTextures.ToString();
                    case "supportsComputeShaders": return SystemInfo.supportsComputeShaders.ToString();
                    case "supportsInstancing": return SystemInfo.supportsInstancing.ToString();
                    case "supportedRenderTargetCount": return SystemInfo.supportedRenderTargetCount.ToString();
                    case "supportsStencil": return SystemInfo.supportsStencil.ToString();
                    case "supportsVertexPrograms": return SystemInfo.supportsVertexPrograms.ToString();
                    case "formats":
                        string text = "";
                        for (int f = -1; f <= 4; ++f)
                            text += SystemInfo.SupportsRenderTextureFormat(f) ? "1" : "0";
                        return text;
                    case "npotSupport": return SystemInfo.npotSupport.ToString();
                    case "deviceUniqueIdentifier": return SystemInfo.deviceUniqueIdentifier;
                    case "deviceName": return SystemInfo.deviceName;
                    case "deviceModel": return SystemInfo.deviceModel;
                    case "supportsAccelerometer": return SystemInfo.supportsAccelerometer.ToString();
                    case "supportsLocationService": return SystemInfo.supportsLocationService.ToString();
                    case "supportsVibration": return SystemInfo.supportsVibration.ToString();
                    case "supportsGyroscope": return SystemInfo.supportsGyroscope.ToString();
                    case "deviceType": return SystemInfo.deviceType.ToString();
                    case "maxTextureSize": return SystemInfo.maxTextureSize.ToString();
                }
                return "?";
            });
        }

        public static string LayerName(int layer) { return Run(() => "[" + LayerMask.LayerToName(layer) + "]"); }
        public static int LayerNumber(string name) { return LayerMask.NameToLayer(name); }

        public static string ProfilerCalls()
        {
            return Run(() =>
            {
                string text = Profiler.supported + "," + Profiler.enabled + "," + Profiler.enableBinaryLog + "," +
                              (Profiler.logFile == null ? "null" : "'" + Profiler.logFile + "'");
                Profiler.enabled = true;
                Profiler.enableBinaryLog = true;
                Profiler.logFile = "x.log";
                Profiler.BeginSample("a");
                Profiler.BeginSampleOnly("b");
                Profiler.EndSample();
                Profiler.AddFramesFromFile("f");
                text += "|" + Profiler.enabled + "," + Profiler.usedHeapSize + "," + Profiler.GetRuntimeMemorySize(null) + "," +
                        Profiler.GetMonoHeapSize() + "," + Profiler.GetMonoUsedSize();
                return text;
            });
        }

        public static long[] MemoryTotals()
        {
            return new long[] { Profiler.GetTotalAllocatedMemory(), Profiler.GetTotalReservedMemory(), Profiler.GetTotalUnusedReservedMemory() };
        }

        public static string CrashReports()
        {
            return Run(() =>
            {
                BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Static;
                object[] data = { "id", 5.0, "x" };
                typeof(CrashReport).GetMethod("GetReportData", flags).Invoke(null, data);
                bool removed = (bool)typeof(CrashReport).GetMethod("RemoveReport", flags).Invoke(null, new object[] { "id" });
                return CrashReport.reports.Length + "," + (CrashReport.lastReport == null ? "null" : "some") + "|" +
                       ((double)data[1]).ToString(System.Globalization.CultureInfo.InvariantCulture) + "|'" + (string)data[2] + "'|" + removed;
            });
        }

        public static string Screenshot()
        {
            return Run(() => { KavraEngineInternal.Reproduction.CaptureScreenshot(); return "returned"; });
        }

        public static string SetCursor(Texture texture, float x, float y, int mode)
        {
            return Run(() => { Cursor.SetCursor(texture, new Vector2(x, y), (CursorMode)mode); return "done"; });
        }
    }
}
