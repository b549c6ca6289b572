using System;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // One OnGUI that runs the scene named by its static mode and logs what the controls returned.
    public class GUIControls : MonoBehaviour
    {
        // Set by the tests before the behaviour is made (no initializers: a lazy type initializer
        // would overwrite them).
        public static string mode;
        public static bool toggleValue;
        public static string text;

        static int s_EditStep;
        static readonly string[] s_Edits = {
            "down 0", "up 0", "key End", "char !", "key LeftArrow Shift", "key LeftArrow Shift", "key C Control",
            "key X Command", "key Home", "key RightArrow", "key V Control", "key A Control", "key Delete",
            "key V Command", "key Backspace", "key Z Control",
        };

        static string R(Rect r)
        {
            return EventLog.Number(r.x) + "," + EventLog.Number(r.y) + "," + EventLog.Number(r.width) + "," +
                   EventLog.Number(r.height);
        }

        static string V(Vector2 v) { return EventLog.Number(v.x) + "," + EventLog.Number(v.y); }

        static string C(Color c)
        {
            return EventLog.Number(c.r) + "," + EventLog.Number(c.g) + "," + EventLog.Number(c.b) + "," + EventLog.Number(c.a);
        }

        // The engine-only members these tests reach.
        static object Internal(Type type, string name, params object[] arguments)
        {
            return type.GetMethod(name, BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public)
                .Invoke(null, arguments);
        }

        // Rect results through delegates: a reflection invoke does not carry them back.
        static T Call<T>(Type type, string name) where T : class
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public);
            return Delegate.CreateDelegate(typeof(T), method) as T;
        }

        static Rect WindowRect(int id) { return Call<Func<int, Rect>>(typeof(GUILayoutUtility), "Internal_GetWindowRect")(id); }
        static Rect WindowsBounds() { return Call<Func<Rect>>(typeof(GUILayoutUtility), "GetWindowsBounds")(); }
        // At the size the style gives the content: these entries do not stretch.
        static Rect LayoutRect(string text, GUIStyle style)
        {
            return GUILayoutUtility.GetRect(new GUIContent(text), style, GUILayout.ExpandWidth(false));
        }

        void OnGUI()
        {
            Event e = Event.current;
            EventType type = e.type;
            switch (mode)
            {
                case "button":
                    GUI.Label(new Rect(10, 10, 100, 20), "Run count: 3");
                    if (GUI.Button(new Rect(10, 40, 80, 20), "Press"))
                        EventLog.Add("clicked:" + type);
                    if (type == EventType.MouseDown && e.type == EventType.Used)
                        EventLog.Add("hot:" + (GUIUtility.hotControl != 0));
                    break;
                case "toggle":
                {
                    bool before = toggleValue;
                    toggleValue = GUI.Toggle(new Rect(10, 10, 80, 20), toggleValue, "Sound");
                    if (before != toggleValue)
                        EventLog.Add("toggle:" + toggleValue + ":" + GUI.changed);
                    break;
                }
                case "textfield":
                {
                    GUI.Button(new Rect(10, 10, 80, 20), "Before");
                    string before = text;
                    text = GUI.TextField(new Rect(10, 40, 200, 20), text, 4);
                    if (before != text)
                        EventLog.Add("text:" + text);
                    if (type == EventType.Repaint)
                        EventLog.Add("focused:" + (GUIUtility.keyboardControl != 0));
                    break;
                }
                case "windowlayout":
                {
                    // A window laid out by GUILayout: a label, a stretching button and a row with a
                    // flexible space before a fixed-width button; and a GUILayout window sized to its
                    // one button.
                    if (type == EventType.Layout)
                    {
                        EventLog.Add("sizes:" + V(GUI.skin.label.CalcSize(new GUIContent("Inside"))) + ":" +
                                     V(GUI.skin.button.CalcSize(new GUIContent("Wide"))) + ":" +
                                     V(GUI.skin.button.CalcSize(new GUIContent("L"))) + ":" +
                                     V(GUI.skin.button.CalcSize(new GUIContent("Fit me"))));
                    }
                    GUI.Window(5, new Rect(100, 100, 200, 150), id => {
                        GUILayout.Label("Inside");
                        Rect label = GUILayoutUtility.GetLastRect();
                        if (GUILayout.Button("Wide"))
                            EventLog.Add("Wide clicked");
                        Rect wide = GUILayoutUtility.GetLastRect();
                        GUILayout.BeginHorizontal();
                        if (GUILayout.Button("L"))
                            EventLog.Add("L clicked");
                        Rect left = GUILayoutUtility.GetLastRect();
                        GUILayout.FlexibleSpace();
                        if (GUILayout.Button("R", GUILayout.Width(40), GUILayout.Height(30)))
                            EventLog.Add("R clicked");
                        Rect right = GUILayoutUtility.GetLastRect();
                        GUILayout.EndHorizontal();
                        GUILayout.Space(10);
                        GUILayout.TextField("typed", GUILayout.MinWidth(500));
                        Rect field = GUILayoutUtility.GetLastRect();
                        if (Event.current.type == EventType.Repaint)
                            EventLog.Add("rects:" + R(label) + ":" + R(wide) + ":" + R(left) + ":" + R(right) + ":" + R(field));
                    }, "Layout", GUI.skin.window);
                    Rect fitted = GUILayout.Window(6, new Rect(400, 10, 10, 10), id => {
                        if (GUILayout.Button("Fit me"))
                            EventLog.Add("Fit clicked");
                    }, "Fit");
                    if (type == EventType.Repaint)
                        EventLog.Add("fitted:" + R(WindowRect(6)) + ":" + R(fitted));
                    break;
                }
                case "windowlabelbox":
                {
                    // A window in the skin's window style whose function lays out a label (the skin's
                    // label wraps) and a box; what the styles measure at the client width of 200 less
                    // the window's paddings (8 each side).
                    const string text = "A label whose words wrap in the window";
                    if (type == EventType.Layout)
                        EventLog.Add("heights:" + EventLog.Number(GUI.skin.label.CalcHeight(new GUIContent(text), 184)) +
                                     ":" + EventLog.Number(GUI.skin.box.CalcSize(new GUIContent("Box")).y));
                    GUI.Window(42, new Rect(100, 200, 200, 150), id => {
                        GUILayout.Label(text);
                        Rect label = GUILayoutUtility.GetLastRect();
                        GUILayout.Box("Box");
                        Rect box = GUILayoutUtility.GetLastRect();
                        if (Event.current.type == EventType.Repaint)
                            EventLog.Add("rects:" + R(label) + ":" + R(box));
                    }, "t");
                    // A window sized by its contents: as tall as the text wrapped at its width.
                    GUILayout.Window(43, new Rect(400, 200, 200, 10), id => GUILayout.Label(text), "fitted");
                    if (type == EventType.Repaint)
                        EventLog.Add("fitted:" + R(WindowRect(43)));
                    break;
                }
                case "scriptedits":
                {
                    // The script sends the field its own events, one per repaint pass, in place of the
                    // engine's current event; it logs the text and the copy buffer after each.
                    if (type != EventType.Repaint || s_EditStep >= s_Edits.Length)
                    {
                        text = GUI.TextField(new Rect(10, 40, 200, 20), text);
                        break;
                    }
                    string[] step = s_Edits[s_EditStep++].Split(' ');
                    Event sent = new Event();
                    sent.type = step[0] == "down" ? EventType.MouseDown : step[0] == "up" ? EventType.MouseUp : EventType.KeyDown;
                    sent.mousePosition = new Vector2(20, 45);
                    if (step[0] == "char")
                        sent.character = step[1][0];
                    else if (step[0] == "key")
                        sent.keyCode = (KeyCode)Enum.Parse(typeof(KeyCode), step[1]);
                    if (step.Length > 2)
                        sent.modifiers = (EventModifiers)Enum.Parse(typeof(EventModifiers), step[2]);
                    Event.current = sent;
                    text = GUI.TextField(new Rect(10, 40, 200, 20), text);
                    bool used = sent.type == EventType.Used;
                    Event.current = null;
                    EventLog.Add(step[0] + (step.Length > 1 ? " " + step[1] : "") + "=" + text + "|" + GUIUtility.systemCopyBuffer +
                                 (used ? "" : " unused"));
                    break;
                }
                case "editing":
                {
                    string before = text;
                    text = GUI.TextField(new Rect(10, 40, 200, 20), text);
                    if (before != text)
                        EventLog.Add("text:" + text);
                    break;
                }
                case "state":
                    if (type != EventType.Repaint)
                        break;
                    EventLog.Add("color:" + C(GUI.color) + " bg:" + C(GUI.backgroundColor) + " content:" + C(GUI.contentColor));
                    GUI.color = new Color(0.5f, 0.25f, 1, 0.75f);
                    GUI.backgroundColor = new Color(0, 1, 0, 1);
                    GUI.contentColor = new Color(1, 0, 0, 0.5f);
                    EventLog.Add("color:" + C(GUI.color) + " bg:" + C(GUI.backgroundColor) + " content:" + C(GUI.contentColor));
                    EventLog.Add("enabled:" + GUI.enabled);
                    GUI.enabled = false;
                    EventLog.Add("enabled:" + GUI.enabled);
                    GUI.enabled = true;
                    EventLog.Add("changed:" + GUI.changed);
                    GUI.changed = true;
                    EventLog.Add("changed:" + GUI.changed);
                    GUI.depth = 7;
                    EventLog.Add("depth:" + GUI.depth);
                    GUI.tooltip = "tip";
                    EventLog.Add("tooltip:" + GUI.tooltip);
                    GUI.tooltip = null;
                    EventLog.Add("tooltip:[" + GUI.tooltip + "]");
                    EventLog.Add("skin:" + (GUI.skin != null ? GUI.skin.name : "null") + " label:" + (GUI.skin.label != null));
                    GUI.skin = null;
                    EventLog.Add("reset:" + (GUI.skin != null));
                    break;
                case "ids":
                {
                    if (type != EventType.Repaint)
                        break;
                    int a = GUIUtility.GetControlID(FocusType.Passive);
                    int b = GUIUtility.GetControlID(7, FocusType.Keyboard, new Rect(0, 0, 5, 5));
                    int p = GUIUtility.GetPermanentControlID();
                    int q = GUIUtility.GetPermanentControlID();
                    EventLog.Add("ids:" + (b == a + 1) + ":" + (q == p + 1));
                    GUIUtility.hotControl = b;
                    EventLog.Add("hot:" + (GUIUtility.hotControl == b));
                    GUIUtility.hotControl = 0;
                    GUIUtility.keyboardControl = a;
                    EventLog.Add("keyboard:" + (GUIUtility.keyboardControl == a));
                    GUIUtility.keyboardControl = 0;
                    GUIUtility.systemCopyBuffer = "copied text";
                    EventLog.Add("copy:" + GUIUtility.systemCopyBuffer);
                    break;
                }
                case "clip":
                    if (type == EventType.Layout)
                        break;
                    EventLog.Add(type + "@" + V(e.mousePosition));
                    GUI.BeginGroup(new Rect(100, 50, 200, 100));
                    EventLog.Add("in@" + V(e.mousePosition) + " screen:" + V(GUIUtility.GUIToScreenPoint(new Vector2(5, 5))) +
                                 " gui:" + V(GUIUtility.ScreenToGUIPoint(new Vector2(105, 55))));
                    if (type == EventType.Repaint)
                    {
                        Type clip = typeof(GUI).Assembly.GetType("KavraEngine.GUIClip");
                        EventLog.Add("top:" + R(Call<Func<Rect>>(clip, "GetTopRect")()) + " topmost:" +
                                     R(Call<Func<Rect>>(clip, "get_topmostRect")()) + " visible:" +
                                     R(Call<Func<Rect>>(clip, "get_visibleRect")()) + " inside:" +
                                     Call<Func<bool>>(clip, "get_enabled")());
                    }
                    if (GUI.Button(new Rect(10, 10, 50, 20), "In"))
                        EventLog.Add("group button");
                    GUI.EndGroup();
                    EventLog.Add("out@" + V(e.mousePosition));
                    if (type == EventType.Repaint)
                    {
                        Matrix4x4 m = GUI.matrix;
                        m.m00 = 2;
                        m.m11 = 2;
                        GUI.matrix = m;
                        EventLog.Add("scaled:" + V(GUIUtility.GUIToScreenPoint(new Vector2(5, 5))) + " m00:" + GUI.matrix.m00);
                    }
                    break;
                case "null":
                    if (type != EventType.Repaint)
                        break;
                    try
                    {
                        GUI.Label(new Rect(0, 0, 10, 10), "x", (GUIStyle)null);
                        EventLog.Add("no exception");
                    }
                    catch (NullReferenceException)
                    {
                        EventLog.Add("label:NullReferenceException");
                    }
                    try
                    {
                        GUI.Toggle(new Rect(0, 0, 10, 10), true, "x", (GUIStyle)null);
                        EventLog.Add("no exception");
                    }
                    catch (NullReferenceException)
                    {
                        EventLog.Add("toggle:NullReferenceException");
                    }
                    // A null content draws as empty content.
                    GUI.Label(new Rect(0, 0, 10, 10), (GUIContent)null);
                    EventLog.Add("null content drawn");
                    break;
                case "layout":
                {
                    if (type == EventType.Layout)
                    {
                        Vector2 a = GUI.skin.label.CalcSize(new GUIContent("Title"));
                        Vector2 b = GUI.skin.button.CalcSize(new GUIContent("Wide button"));
                        Vector2 c = GUI.skin.button.CalcSize(new GUIContent("C"));
                        EventLog.Add("sizes:" + V(a) + ":" + V(b) + ":" + V(c));
                    }
                    GUILayout.BeginVertical();
                    GUILayout.Label("Title");
                    if (GUILayout.Button("Wide button"))
                        EventLog.Add("B clicked");
                    GUILayout.BeginHorizontal();
                    if (GUILayout.Button("C", GUILayout.ExpandWidth(false)))
                        EventLog.Add("C clicked");
                    if (GUILayout.Button("C", GUILayout.ExpandWidth(false)))
                        EventLog.Add("D clicked");
                    GUILayout.EndHorizontal();
                    GUILayout.EndVertical();
                    break;
                }
                case "margins":
                {
                    // A boxed vertical group of two labels and a button, then an unstyled row of a label
                    // and two buttons; the rectangles the layout hands out on the repaint.
                    if (type == EventType.Layout)
                    {
                        EventLog.Add("sizes:" + V(GUI.skin.label.CalcSize(new GUIContent("One"))) + ":" +
                                     V(GUI.skin.label.CalcSize(new GUIContent("Two"))) + ":" +
                                     V(GUI.skin.button.CalcSize(new GUIContent("Press"))) + ":" +
                                     V(GUI.skin.label.CalcSize(new GUIContent("Left"))) + ":" +
                                     V(GUI.skin.button.CalcSize(new GUIContent("Go"))));
                    }
                    GUILayout.BeginVertical(GUI.skin.box);
                    Rect a = LayoutRect("One", GUI.skin.label);
                    Rect b = LayoutRect("Two", GUI.skin.label);
                    Rect c = LayoutRect("Press", GUI.skin.button);
                    GUILayout.EndVertical();
                    GUILayout.BeginHorizontal();
                    Rect d = LayoutRect("Left", GUI.skin.label);
                    Rect f = LayoutRect("Go", GUI.skin.button);
                    Rect g = LayoutRect("Go", GUI.skin.button);
                    GUILayout.EndHorizontal();
                    if (type == EventType.Repaint)
                        EventLog.Add("rects:" + R(a) + ":" + R(b) + ":" + R(c) + ":" + R(d) + ":" + R(f) + ":" + R(g));
                    break;
                }
                case "windows":
                {
                    if (type != EventType.Repaint)
                        break;
                    EventLog.Add("none:" + R(WindowRect(3)) + " paging:" + Internal(typeof(GUI), "get_usePageScrollbars"));
                    GUI.Window(3, new Rect(20, 30, 100, 50), id => {}, "W", GUI.skin.window);
                    EventLog.Add("declared:" + R(WindowRect(3)));
                    Internal(typeof(GUILayoutUtility), "Internal_MoveWindow", 3, new Rect(5, 6, 70, 80));
                    EventLog.Add("moved:" + R(WindowRect(3)) + " bounds:" + R(WindowsBounds()));
                    break;
                }
                case "exit":
                    GUILayout.Label("Before exit");
                    if (type == EventType.Repaint)
                    {
                        EventLog.Add("exiting");
                        GUIUtility.ExitGUI();
                    }
                    break;
                case "throw":
                    if (type == EventType.Repaint)
                        throw new InvalidOperationException("thrown from OnGUI");
                    break;
            }
        }
    }
}
