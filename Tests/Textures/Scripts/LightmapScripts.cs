using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads between tests (nothing is logged here).
    public static class EventLog
    {
        static List<string> s_Entries = new List<string>();
        public static string pendingLabel = "";

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    // LightmapSettings.lightmaps from script: read as "far/near" names, written from pairs.
    public static class LightmapProbe
    {
        static string Name(Texture2D texture) { return texture == null ? "null" : texture.name; }

        public static string Describe()
        {
            LightmapData[] maps = LightmapSettings.lightmaps;
            if (maps == null)
                return "no array";
            List<string> parts = new List<string>();
            foreach (LightmapData data in maps)
                parts.Add(Name(data.lightmapFar) + "/" + Name(data.lightmapNear));
            return maps.Length + ":" + string.Join(" ", parts.ToArray());
        }

        // Two lightmaps: (a, none) and (b, a).
        public static void SetPairs(Texture2D a, Texture2D b)
        {
            LightmapData first = new LightmapData();
            first.lightmapFar = a;
            LightmapData second = new LightmapData();
            second.lightmapFar = b;
            second.lightmapNear = a;
            LightmapSettings.lightmaps = new LightmapData[] { first, second };
        }

        public static void SetNullArray() { LightmapSettings.lightmaps = null; }

        public static string SetWithNullElement()
        {
            try
            {
                LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), null };
                return "no exception";
            }
            catch (System.NullReferenceException e)
            {
                return "NullReferenceException " + e.Message;
            }
        }
    }
}
