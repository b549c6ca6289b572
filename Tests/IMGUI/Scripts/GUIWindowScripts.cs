using System;
using System.Collections.Generic;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // Declares the windows that WindowHost.layout lists, one "id:x,y,width,height:flags" per window
    // separated by ';'. Every window function logs "wID:Type" for each event but layout (and layout
    // too while logLayout is set). Flags: m modal, c uses a mouse-down inside the window, d drags
    // by the whole window, k declares the window with the rect the last declaration returned, n
    // declares forty more windows (ids 100 on, counted in quietCalls) from its function in layout
    // passes, x runs a window pass of its own (BeginWindows/EndWindows) from its function in layout
    // passes, s sends its window to the back and sorts the windows at once (BeginWindows), e throws
    // on repaint. The host logs "host:MouseDown" when a mouse-down reaches it, and
    // calls DragWindow itself while dragFromOnGUI is set.
    public class WindowHost : MonoBehaviour
    {
        public static string layout = "";
        public static bool logLayout;
        public static bool dragFromOnGUI;
        public static int quietCalls;

        static Dictionary<int, Rect> s_Returned = new Dictionary<int, Rect>();
        static Dictionary<int, string> s_Flags = new Dictionary<int, string>();

        public static void Reset()
        {
            layout = "";
            logLayout = false;
            dragFromOnGUI = false;
            quietCalls = 0;
            s_Returned.Clear();
            s_Flags.Clear();
        }

        void OnGUI()
        {
            Event e = Event.current;
            if (e.type == EventType.MouseDown)
                EventLog.Add("host:MouseDown");
            if (dragFromOnGUI)
                GUI.DragWindow();
            foreach (string entry in layout.Split(new char[] {';'}, StringSplitOptions.RemoveEmptyEntries))
            {
                string[] parts = entry.Split(':');
                int id = int.Parse(parts[0]);
                string[] r = parts[1].Split(',');
                Rect rect = new Rect(float.Parse(r[0]), float.Parse(r[1]), float.Parse(r[2]), float.Parse(r[3]));
                string flags = parts.Length > 2 ? parts[2] : "";
                s_Flags[id] = flags;
                if (flags.Contains("k") && s_Returned.ContainsKey(id))
                    rect = s_Returned[id];
                Rect returned = flags.Contains("m") ? GUI.ModalWindow(id, rect, Body, "Window " + id, null)
                                                    : GUI.Window(id, rect, Body, "Window " + id, null);
                s_Returned[id] = returned;
            }
        }

        static void Body(int id)
        {
            Event e = Event.current;
            string flags = s_Flags.ContainsKey(id) ? s_Flags[id] : "";
            if (e.type != EventType.Layout || logLayout)
                EventLog.Add("w" + id + ":" + e.type);
            if (e.type == EventType.Layout && flags.Contains("n"))
                for (int i = 0; i < 40; ++i)
                    GUI.Window(100 + i, new Rect(500 + i, 500, 10, 10), Quiet, "", null);
            if (e.type == EventType.Layout && flags.Contains("x"))
            {
                Type gui = typeof(GUI);
                BindingFlags internals = BindingFlags.Static | BindingFlags.NonPublic;
                gui.GetMethod("BeginWindows", internals).Invoke(null, null);
                gui.GetMethod("EndWindows", internals).Invoke(null, null);
            }
            if (flags.Contains("s"))
            {
                GUI.BringWindowToBack(id);
                typeof(GUI).GetMethod("BeginWindows", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, null);
            }
            if (e.type == EventType.Repaint && flags.Contains("e"))
                throw new InvalidOperationException("window " + id + " failed");
            if (flags.Contains("d"))
                GUI.DragWindow();
            if (flags.Contains("c") && e.type == EventType.MouseDown && s_Returned.ContainsKey(id))
            {
                Rect size = s_Returned[id];
                Vector2 p = e.mousePosition;
                if (p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height)
                    e.Use();
            }
        }

        static void Quiet(int id)
        {
            ++quietCalls;
        }
    }
}
