using System;
using System.Reflection;
using System.Text;
using System.Threading;
using KavraEngine;

namespace KavraTests
{
    // The GUI record classes driven from C#: each probe returns what it read, so the native side can
    // compare against the records and the native measuring.
    public static class GUIStyleBindingScripts
    {
        static string F(float v) { return v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture); }
        static string V(Vector2 v) { return F(v.x) + "," + F(v.y); }
        static string R(Rect r) { return F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height); }
        static string C(Color c) { return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a); }

        // Every plain style property set to a value and read back, in "name=value;" pairs.
        public static string StylePropertiesRoundTrip(GUIStyle style)
        {
            StringBuilder b = new StringBuilder();
            style.name = "probe \u00e9";
            style.imagePosition = ImagePosition.ImageAbove;
            style.alignment = TextAnchor.MiddleRight;
            style.wordWrap = true;
            style.clipping = TextClipping.Clip;
            style.fixedWidth = 12.5f;
            style.fixedHeight = 7.25f;
            style.stretchWidth = false;
            style.stretchHeight = true;
            style.fontSize = 17;
            style.fontStyle = FontStyle.BoldAndItalic;
            style.richText = false;
            style.contentOffset = new Vector2(1.5f, -2f);
            PropertyInfo clipOffset = typeof(GUIStyle).GetProperty("Internal_clipOffset", BindingFlags.NonPublic | BindingFlags.Instance);
            clipOffset.SetValue(style, new Vector2(-3f, 4.5f), null);
            b.Append("name=" + style.name + ";");
            b.Append("imagePosition=" + (int)style.imagePosition + ";");
            b.Append("alignment=" + (int)style.alignment + ";");
            b.Append("wordWrap=" + style.wordWrap + ";");
            b.Append("clipping=" + (int)style.clipping + ";");
            b.Append("fixedWidth=" + F(style.fixedWidth) + ";");
            b.Append("fixedHeight=" + F(style.fixedHeight) + ";");
            b.Append("stretchWidth=" + style.stretchWidth + ";");
            b.Append("stretchHeight=" + style.stretchHeight + ";");
            b.Append("fontSize=" + style.fontSize + ";");
            b.Append("fontStyle=" + (int)style.fontStyle + ";");
            b.Append("richText=" + style.richText + ";");
            b.Append("contentOffset=" + V(style.contentOffset) + ";");
            b.Append("clipOffset=" + V((Vector2)clipOffset.GetValue(style, null)) + ";");
            return b.ToString();
        }

        public static GUIStyle NewStyle() { return new GUIStyle(); }
        public static GUIStyle CopyStyle(GUIStyle other) { return new GUIStyle(other); }

        // The on-normal state's colour through the style's state pointer; the margin through its
        // offset pointer; a free state and offset assigned into their slots.
        public static void EditStatesAndOffsets(GUIStyle style, Texture2D background)
        {
            style.onNormal.textColor = new Color(0.25f, 0.5f, 0.75f, 1f);
            style.hover.background = background;
            RectOffset margin = style.margin;
            margin.left = 1; margin.right = 2; margin.top = 3; margin.bottom = 4;
            GUIStyleState free = new GUIStyleState();
            free.textColor = new Color(1f, 0f, 0f, 0.5f);
            style.active = free;
            free.textColor = new Color(0f, 1f, 0f, 1f); // a copy went in: the style keeps red
            style.padding = new RectOffset(5, 6, 7, 8);
        }

        public static string ReadStatesAndOffsets(GUIStyle style)
        {
            Texture2D background = style.hover.background;
            return "onNormal=" + C(style.onNormal.textColor) + ";active=" + C(style.active.textColor) +
                   ";normal=" + C(style.normal.textColor) + ";hoverBackground=" +
                   (background != null ? background.name : "none") + ";normalBackground=" +
                   (style.normal.background == null ? "none" : "some") + ";margin=" + style.margin.left + "," +
                   style.margin.right + "," + style.margin.top + "," + style.margin.bottom + ";padding=" +
                   style.padding + ";sameWrapper=" + ReferenceEquals(style.margin, style.margin);
        }

        // RectOffset on its own: sides, sums, Add and Remove.
        public static string RectOffsetTable()
        {
            RectOffset o = new RectOffset(1, 2, 3, 4);
            Rect r = new Rect(10, 10, 100, 50);
            return "sides=" + o.left + "," + o.right + "," + o.top + "," + o.bottom + ";h=" + o.horizontal + ";v=" +
                   o.vertical + ";add=" + R(o.Add(r)) + ";remove=" + R(o.Remove(r)) + ";empty=" +
                   R(new RectOffset().Add(r));
        }

        // Sides at the ends of the int range: the sums stay at the range's ends instead of wrapping.
        public static string RectOffsetSaturates()
        {
            RectOffset o = new RectOffset(int.MaxValue, 1, int.MinValue, -1);
            Rect grown = o.Add(new Rect(0, 0, 0, 0));
            Rect shrunk = o.Remove(new Rect(0, 0, 0, 0));
            return "h=" + o.horizontal + ";v=" + o.vertical + ";addPositive=" + (grown.width > 2.0e9f) +
                   ";addNegative=" + (grown.height < -2.0e9f) + ";removeNegative=" + (shrunk.width < -2.0e9f) +
                   ";removePositive=" + (shrunk.height > 2.0e9f);
        }

        public static string FreeStateDefaults()
        {
            GUIStyleState s = new GUIStyleState();
            return C(s.textColor) + ";" + (s.background == null ? "none" : "some");
        }

        public static void SetFont(GUIStyle style, Font font) { style.font = font; }
        public static Font GetFont(GUIStyle style) { return style.font; }
        public static void SetBackground(GUIStyleState state, Texture2D texture) { state.background = texture; }

        public static Vector2 CalcSize(GUIStyle style, GUIContent content) { return style.CalcSize(content); }
        public static float CalcHeight(GUIStyle style, GUIContent content, float width) { return style.CalcHeight(content, width); }
        public static string CalcMinMax(GUIStyle style, GUIContent content)
        {
            float min, max;
            style.CalcMinMaxWidth(content, out min, out max);
            return F(min) + "," + F(max);
        }
        public static GUIContent ImageContent(Texture image) { return new GUIContent(image); }
        public static GUIContent TooltipOnly() { return new GUIContent("", "tip"); }

        public static void Draw(GUIStyle style, Rect position, GUIContent content, bool hover)
        {
            style.Draw(position, content, hover, false, false, false);
        }
        public static void DrawByID(GUIStyle style, Rect position, GUIContent content, int id, bool on)
        {
            style.Draw(position, content, id, on);
        }

        // Each accessor on a wrapper whose record is gone (or on null): the exception's type and
        // message, one line per call.
        public static string NullAccess()
        {
            StringBuilder b = new StringBuilder();
            GUIStyle style = new GUIStyle();
            typeof(GUIStyle).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(style, IntPtr.Zero);
            GUIStyleState state = new GUIStyleState();
            typeof(GUIStyleState).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(state, IntPtr.Zero);
            RectOffset offset = new RectOffset();
            typeof(RectOffset).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(offset, IntPtr.Zero);
            Event evt = new Event();
            typeof(Event).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(evt, IntPtr.Zero);
            Try(b, "style.name", () => { var x = style.name; });
            Try(b, "style.fontSize", () => { style.fontSize = 3; });
            Try(b, "style.contentOffset", () => { var x = style.contentOffset; });
            Try(b, "style.normal", () => { var x = style.normal; });
            Try(b, "style.CalcSize", () => { style.CalcSize(GUIContent.none); });
            Try(b, "style.Draw", () => { style.Draw(new Rect(0, 0, 1, 1), GUIContent.none, false, false, false, false); });
            Try(b, "copy of null", () => { new GUIStyle(null); });
            Try(b, "state.textColor", () => { var x = state.textColor; });
            Try(b, "state.background", () => { state.background = null; });
            Try(b, "offset.left", () => { var x = offset.left; });
            Try(b, "offset.Add", () => { offset.Add(new Rect()); });
            Try(b, "event.type", () => { var x = evt.type; });
            Try(b, "event.commandName", () => { evt.commandName = "x"; });
            Try(b, "event.mousePosition", () => { evt.mousePosition = new Vector2(); });
            Try(b, "event copy of null", () => { new Event(null); });
            return b.ToString();
        }

        static void Try(StringBuilder b, string what, Action action)
        {
            try
            {
                action();
                b.Append(what + ": no exception\n");
            }
            catch (Exception e)
            {
                b.Append(what + ": " + e.GetType().Name + " '" + e.Message + "'\n");
            }
        }

        // --- Lifetime ---

        static GUIStyleState s_KeptState;
        static RectOffset s_KeptOffset;
        static WeakReference s_StyleReference;

        // Made on a thread that then ends, so no stale stack slot keeps the style.
        static void OnFreshThread(ThreadStart start)
        {
            Thread thread = new Thread(start);
            thread.Start();
            thread.Join();
        }

        public static void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        // Only a state and an offset of a style are kept; the style itself is dropped.
        public static void KeepOnlyAStateAndAnOffset()
        {
            OnFreshThread(() => {
                GUIStyle style = new GUIStyle();
                style.onNormal.textColor = new Color(0.1f, 0.2f, 0.3f, 0.4f);
                style.border.left = 9;
                s_KeptState = style.onNormal;
                s_KeptOffset = style.border;
                s_StyleReference = new WeakReference(style);
            });
        }

        public static string ReadKeptStateAndOffset()
        {
            s_KeptState.textColor = new Color(0.5f, 0.5f, 0.5f, 1f);
            return "alive=" + s_StyleReference.IsAlive + ";color=" + C(s_KeptState.textColor) + ";left=" +
                   s_KeptOffset.left;
        }

        public static void DropKeptStateAndOffset()
        {
            s_KeptState = null;
            s_KeptOffset = null;
        }

        public static bool StyleCollected() { return !s_StyleReference.IsAlive; }

        // Records made and dropped: styles, free states, free offsets and events.
        public static void MakeGarbage(int each)
        {
            OnFreshThread(() => {
                for (int i = 0; i < each; ++i)
                {
                    new GUIStyle().normal.textColor = new Color(1, 1, 1, 1);
                    new GUIStyleState();
                    new RectOffset(1, 1, 1, 1);
                    new Event();
                }
            });
        }

        // An event made current through the native pointer and then dropped without a reset.
        public static long MakeCurrentAndDropEvent()
        {
            long pointer = 0;
            OnFreshThread(() => {
                Event evt = new Event();
                evt.type = EventType.KeyDown;
                IntPtr ptr = (IntPtr)typeof(Event).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(evt);
                typeof(Event).GetMethod("Internal_SetNativeEvent", BindingFlags.NonPublic | BindingFlags.Static)
                    .Invoke(null, new object[] { ptr });
                pointer = ptr.ToInt64();
            });
            return pointer;
        }

        // --- Event ---

        public static Event NewEvent() { return new Event(); }
        public static Event CopyEvent(Event other) { return new Event(other); }

        public static string EventFieldsRoundTrip(Event e)
        {
            StringBuilder b = new StringBuilder();
            b.Append("new.commandName='" + e.commandName + "';new.rawType=" + e.rawType + ";");
            e.type = EventType.MouseDrag;
            e.mousePosition = new Vector2(3.5f, -4f);
            e.delta = new Vector2(0.25f, 8f);
            e.button = 2;
            e.modifiers = EventModifiers.Shift | EventModifiers.Command;
            e.pressure = 0.75f;
            e.clickCount = 3;
            e.character = '\u00e9';
            e.keyCode = KeyCode.Tab;
            e.commandName = "Copy \u00e9";
            b.Append("rawType=" + e.rawType + ";");
            b.Append("mousePosition=" + V(e.mousePosition) + ";");
            b.Append("delta=" + V(e.delta) + ";");
            b.Append("button=" + e.button + ";");
            b.Append("modifiers=" + (int)e.modifiers + ";shift=" + e.shift + ";command=" + e.command + ";alt=" + e.alt + ";");
            b.Append("pressure=" + F(e.pressure) + ";");
            b.Append("clickCount=" + e.clickCount + ";");
            b.Append("character=" + (int)e.character + ";");
            b.Append("keyCode=" + (int)e.keyCode + ";");
            b.Append("commandName=" + e.commandName + ";");
            return b.ToString();
        }

        public static string EventTypes(Event e, int controlID)
        {
            return (int)e.rawType + "," + (int)e.type + "," + (int)e.GetTypeForControl(controlID);
        }

        public static void UseEvent(Event e) { e.Use(); }
        public static void SetCurrent(Event e) { Event.current = e; }
        public static Event GetCurrent() { return Event.current; }

        public static string CursorFlashSpeed()
        {
            return F(new GUISettings().cursorFlashSpeed);
        }
    }
}
