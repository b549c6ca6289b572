using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads: the labels of the OnRenderObject calls, in order.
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

    // Logs its label from OnRenderObject; the behaviour labelled "b" may enable and disable
    // others from inside its call.
    public class RenderObjectProbe : MonoBehaviour
    {
        static Dictionary<string, RenderObjectProbe> s_ByLabel = new Dictionary<string, RenderObjectProbe>();
        static string s_Enable = "";
        static string s_Disable = "";
        string label;

        void Awake()
        {
            label = EventLog.pendingLabel;
            s_ByLabel[label] = this;
        }

        public static void ChangeDuringB(string enable, string disable)
        {
            s_Enable = enable;
            s_Disable = disable;
        }

        void OnRenderObject()
        {
            EventLog.Add(label);
            if (label != "b")
                return;
            RenderObjectProbe probe;
            if (s_ByLabel.TryGetValue(s_Enable, out probe))
                probe.enabled = true;
            if (s_ByLabel.TryGetValue(s_Disable, out probe))
                probe.enabled = false;
            s_Enable = s_Disable = "";
        }
    }
}
