using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads between tests.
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

    // Logs every change notice of the terrain data it uses, as the flags' number.
    public class TerrainListener : MonoBehaviour
    {
        void OnTerrainChanged(TerrainChangedFlags flags)
        {
            EventLog.Add(((int)flags).ToString());
            if ((flags & TerrainChangedFlags.DataDestroyed) != 0)
                EventLog.Add("destroyed");
        }
    }
}
