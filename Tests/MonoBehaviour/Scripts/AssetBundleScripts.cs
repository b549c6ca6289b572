using System;
using System.Collections;
using KavraEngine;
using Object = KavraEngine.Object;

namespace KavraTests
{
    // The AssetBundle calls of the script API, as a game makes them.
    public static class BundleDriver
    {
        static AssetBundle s_Bundle;
        static AssetBundleCreateRequest s_Request;
        static AssetBundleRequest s_AssetRequest;
        static Object s_Kept;

        static string D(Object o) { return o == null ? "null" : o.name + ":" + o.GetType().Name; }

        static string A(Object[] all)
        {
            if (all == null)
                return "null";
            string text = "";
            foreach (Object o in all)
                text += (text.Length == 0 ? "" : ",") + D(o);
            return text;
        }

        static Type T(string type)
        {
            switch (type)
            {
            case "GameObject": return typeof(GameObject);
            case "Transform": return typeof(Transform);
            case "Component": return typeof(Component);
            case "Behaviour": return typeof(Behaviour);
            default: return typeof(Object);
            }
        }

        public static string FromFile(string path)
        {
            s_Bundle = AssetBundle.CreateFromFile(path);
            return D(s_Bundle);
        }

        public static string Call(string call, string name, string type)
        {
            try
            {
                switch (call)
                {
                case "mainAsset": return D(s_Bundle.mainAsset);
                case "Contains": return s_Bundle.Contains(name).ToString();
                case "Load": return D(s_Bundle.Load(name, T(type)));
                case "LoadAll": return A(s_Bundle.LoadAll(T(type)));
                case "LoadAllObjects": return A(s_Bundle.LoadAll());
                }
                return "unknown call";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static string StartLoadAsync(string name)
        {
            s_AssetRequest = s_Bundle.LoadAsync(name, typeof(Object));
            return s_AssetRequest == null ? "null" : s_AssetRequest.isDone.ToString();
        }
        public static string AsyncResult() { return s_AssetRequest.isDone + ":" + D(s_AssetRequest.asset); }

        // Keeps an asset across the unload, to see whether it lives.
        public static string Keep(string name) { s_Kept = s_Bundle.Load(name, typeof(Object)); return D(s_Kept); }
        public static string Kept() { return s_Kept == null ? "destroyed" : D(s_Kept); }
        public static void Unload(bool all) { s_Bundle.Unload(all); s_Bundle = null; }

        public static string FromMemory(byte[] bytes, bool check)
        {
            s_Request = AssetBundle.CreateFromMemory(bytes);
            if (s_Request != null && !check)
                s_Request.DisableCompatibilityChecks();
            return s_Request == null ? "null" : "request";
        }
        public static string RequestState()
        {
            if (s_Request == null)
                return "none";
            AssetBundle bundle = s_Request.assetBundle;
            if (bundle != null)
                s_Bundle = bundle;
            return s_Request.isDone + ":" + D(bundle);
        }

        public static bool CanLoadLevel(string name) { return Application.CanStreamedLevelBeLoaded(name); }
        public static void LoadLevel(string name) { Application.LoadLevel(name); }
        public static void LoadLevelAdditive(string name) { Application.LoadLevelAdditive(name); }
        public static string LevelState()
        {
            return Application.loadedLevel + ":" + Application.loadedLevelName + ":" + (GameObject.Find("bonusHero") != null);
        }

        public static string WaiterResult() { return BundleWaiter.result; }

        public static void Drop() { s_Bundle = null; s_Request = null; s_AssetRequest = null; s_Kept = null; }
    }

    // Waits in a coroutine for a bundle made from memory.
    public class BundleWaiter : MonoBehaviour
    {
        public static byte[] bytes;
        public static string result = "";

        IEnumerator Start()
        {
            AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(bytes);
            result = "waiting";
            yield return request;
            AssetBundle bundle = request.assetBundle;
            result = "resumed:" + request.isDone + ":" + (bundle == null ? "null" : bundle.name + ":" + bundle.Contains("far"));
            if (bundle != null)
                bundle.Unload(true);
        }
    }

    // A script whose hash a bundle names.
    public class BundleProbe : MonoBehaviour
    {
        public int value;
    }
    public class OtherBundleProbe : MonoBehaviour
    {
        public string text;
    }
}
