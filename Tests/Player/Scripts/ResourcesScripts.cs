using System;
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

    // What a script sees of the game's resources: objects by name ("null" for none), arrays as the
    // names joined by ",", exceptions as "Full.Exception.Type|message".
    public static class ResourceProbe
    {
        static Type T(string name)
        {
            switch (name)
            {
                case "Object": return typeof(Object);
                case "TextAsset": return typeof(TextAsset);
                case "GameObject": return typeof(GameObject);
                case "Texture": return typeof(Texture);
                case "Font": return typeof(Font);
            }
            return null;
        }

        static string N(Object o)
        {
            if ((object)o == null)
                return "null";
            TextAsset text = o as TextAsset;
            return o.name + (text != null ? ":" + text.text : "");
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

        public static string Load(string path, string type)
        {
            return Run(() => N(type == null ? Resources.Load(path) : Resources.Load(path, T(type))));
        }

        public static string LoadAll(string folder, string type)
        {
            return Run(() => {
                Object[] all = type == null ? Resources.LoadAll(folder) : Resources.LoadAll(folder, T(type));
                string text = all.GetType().GetElementType().Name + "[]:";
                for (int i = 0; i < all.Length; ++i)
                    text += (i > 0 ? "," : "") + N(all[i]);
                return text;
            });
        }

        public static string Builtin(string type, string path)
        {
            return Run(() => N(Resources.GetBuiltinResource(T(type), path)));
        }
    }
}
