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

    // One GUI listener, set up by its label "name|depth|useOn|layout|controls|victim|killOn": it logs
    // "name:Type" for every OnGUI, sets its GUI depth, asks for keyboard-focusable controls, uses the
    // event of type useOn (-1 for none) and destroys the listener named victim on an event of type
    // killOn.
    public class GUIListener : MonoBehaviour
    {
        public static bool logMouse;
        static Dictionary<string, GUIListener> s_Listeners = new Dictionary<string, GUIListener>();

        string m_Name;
        int m_Depth;
        int m_UseOn;
        int m_Controls;
        string m_Victim;
        int m_KillOn;

        void Awake()
        {
            string[] parts = EventLog.pendingLabel.Split('|');
            m_Name = parts[0];
            m_Depth = int.Parse(parts[1]);
            m_UseOn = int.Parse(parts[2]);
            useGUILayout = parts[3] == "1";
            m_Controls = int.Parse(parts[4]);
            m_Victim = parts[5];
            m_KillOn = int.Parse(parts[6]);
            s_Listeners[m_Name] = this;
        }

        void OnGUI()
        {
            Event e = Event.current;
            EventType type = e.type;
            string entry = m_Name + ":" + type;
            if (logMouse)
                entry += "@" + e.mousePosition.x + "," + e.mousePosition.y;
            EventLog.Add(entry);
            GUI.depth = m_Depth;
            for (int i = 0; i < m_Controls; ++i)
                GUIUtility.GetControlID(500 + i, FocusType.Keyboard);
            if ((int)type == m_KillOn && s_Listeners.ContainsKey(m_Victim))
            {
                GUIListener victim = s_Listeners[m_Victim];
                s_Listeners.Remove(m_Victim);
                Object.DestroyImmediate(victim);
            }
            if ((int)type == m_UseOn)
                e.Use();
        }
    }
}
