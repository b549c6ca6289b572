using System.Collections.Generic;

namespace KavraEngine
{
    // A size rule given to a GUILayout call: a fixed, smallest or largest width or height, or whether
    // the control grows to fill the room its group has.
    public sealed class GUILayoutOption
    {
        internal enum Type
        {
            fixedWidth,
            fixedHeight,
            minWidth,
            maxWidth,
            minHeight,
            maxHeight,
            stretchWidth,
            stretchHeight,
        }

        internal Type type;
        internal float value;

        internal GUILayoutOption(Type type, float value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // Controls placed by the automatic layout: each takes its size from its style and content and
    // the options it is given, groups stack their entries vertically or side by side, and entries
    // that stretch share the room their group has (the screen at the top of OnGUI, the client area
    // inside a window).
    public class GUILayout
    {
        public static void Label(string text, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), GUI.skin.label, options); }
        public static void Label(Texture image, params GUILayoutOption[] options) { Label(GUIContent.Temp(image), GUI.skin.label, options); }
        public static void Label(GUIContent content, params GUILayoutOption[] options) { Label(content, GUI.skin.label, options); }
        public static void Label(string text, GUIStyle style, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), style, options); }

        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static void Box(string text, params GUILayoutOption[] options) { Box(GUIContent.Temp(text), GUI.skin.box, options); }
        public static void Box(GUIContent content, params GUILayoutOption[] options) { Box(content, GUI.skin.box, options); }
        public static void Box(string text, GUIStyle style, params GUILayoutOption[] options) { Box(GUIContent.Temp(text), style, options); }

        public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), GUI.skin.button, options); }
        public static bool Button(Texture image, params GUILayoutOption[] options) { return Button(GUIContent.Temp(image), GUI.skin.button, options); }
        public static bool Button(GUIContent content, params GUILayoutOption[] options) { return Button(content, GUI.skin.button, options); }
        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), style, options); }

        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options) { return Toggle(value, GUIContent.Temp(text), GUI.skin.toggle, options); }
        public static bool Toggle(bool value, GUIContent content, params GUILayoutOption[] options) { return Toggle(value, content, GUI.skin.toggle, options); }
        public static bool Toggle(bool value, string text, GUIStyle style, params GUILayoutOption[] options) { return Toggle(value, GUIContent.Temp(text), style, options); }

        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        public static string TextField(string text, params GUILayoutOption[] options) { return TextField(text, -1, GUI.skin.textField, options); }
        public static string TextField(string text, int maxLength, params GUILayoutOption[] options) { return TextField(text, maxLength, GUI.skin.textField, options); }
        public static string TextField(string text, GUIStyle style, params GUILayoutOption[] options) { return TextField(text, -1, style, options); }

        // Measured with its text, or one character when empty, so an empty field keeps a height.
        public static string TextField(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options)
        {
            GUIContent measured = GUIContent.Temp(string.IsNullOrEmpty(text) ? " " : text);
            return GUI.TextField(GUILayoutUtility.GetRect(measured, style, options), text, maxLength, style);
        }

        // Empty room of the given size along the group's direction.
        public static void Space(float pixels)
        {
            GUILayoutUtility.AddSpace(pixels, false);
        }

        // Empty room that takes what its group has to spare.
        public static void FlexibleSpace()
        {
            GUILayoutUtility.AddSpace(0, true);
        }

        public static void BeginVertical(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(true, null, options); }
        public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(true, style, options); }
        public static void EndVertical() { GUILayoutUtility.EndGroup(); }

        public static void BeginHorizontal(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(false, null, options); }
        public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(false, style, options); }
        public static void EndHorizontal() { GUILayoutUtility.EndGroup(); }

        // A window whose client area is laid out by GUILayout and whose size follows its contents:
        // the given rectangle is kept where the contents fit it, else grown or shrunk to them.
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, new GUIContent(text), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, content, GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, new GUIContent(text), style, options);
        }

        static Rect DoWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutUtility.SetWindowOptions(id, options);
            return GUI.DoWindow(id, screenRect, func, content, style, null, false);
        }

        public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Type.fixedWidth, width); }
        public static GUILayoutOption MinWidth(float minWidth) { return new GUILayoutOption(GUILayoutOption.Type.minWidth, minWidth); }
        public static GUILayoutOption MaxWidth(float maxWidth) { return new GUILayoutOption(GUILayoutOption.Type.maxWidth, maxWidth); }
        public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Type.fixedHeight, height); }
        public static GUILayoutOption MinHeight(float minHeight) { return new GUILayoutOption(GUILayoutOption.Type.minHeight, minHeight); }
        public static GUILayoutOption MaxHeight(float maxHeight) { return new GUILayoutOption(GUILayoutOption.Type.maxHeight, maxHeight); }
        public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.stretchWidth, expand ? 1 : 0); }
        public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.stretchHeight, expand ? 1 : 0); }
    }

    // One laid-out control: the smallest and largest size it takes, whether it stretches on each
    // axis, the margins its style keeps around it and the rectangle it got.
    internal class GUILayoutEntry
    {
        internal float minWidth, maxWidth, minHeight, maxHeight;
        internal int stretchWidth, stretchHeight;
        internal float marginLeft, marginRight, marginTop, marginBottom;
        internal GUIStyle style;
        internal Rect rect = new Rect(0, 0, 0, 0);

        internal GUILayoutEntry(float width, float height, GUIStyle style, GUILayoutOption[] options)
        {
            minWidth = maxWidth = width;
            minHeight = maxHeight = height;
            this.style = style;
            if (style != null)
            {
                RectOffset margin = style.margin;
                marginLeft = margin.left;
                marginRight = margin.right;
                marginTop = margin.top;
                marginBottom = margin.bottom;
                // A fixed size in the style does not stretch.
                stretchWidth = style.stretchWidth && style.fixedWidth == 0 ? 1 : 0;
                stretchHeight = style.stretchHeight && style.fixedHeight == 0 ? 1 : 0;
            }
            ApplyOptions(options);
        }

        internal void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                if (option == null)
                    continue;
                float v = option.value;
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth: minWidth = maxWidth = v; stretchWidth = 0; break;
                    case GUILayoutOption.Type.fixedHeight: minHeight = maxHeight = v; stretchHeight = 0; break;
                    case GUILayoutOption.Type.minWidth: minWidth = v; if (maxWidth < v) maxWidth = v; break;
                    case GUILayoutOption.Type.maxWidth: maxWidth = v; if (minWidth > v) minWidth = v; stretchWidth = 0; break;
                    case GUILayoutOption.Type.minHeight: minHeight = v; if (maxHeight < v) maxHeight = v; break;
                    case GUILayoutOption.Type.maxHeight: maxHeight = v; if (minHeight > v) minHeight = v; stretchHeight = 0; break;
                    case GUILayoutOption.Type.stretchWidth: stretchWidth = v != 0 ? 1 : 0; break;
                    case GUILayoutOption.Type.stretchHeight: stretchHeight = v != 0 ? 1 : 0; break;
                }
            }
        }

        internal virtual void CalcWidth() {}
        internal virtual void CalcHeight() {}
        internal virtual void SetHorizontal(float x, float width) { rect.x = x; rect.width = width; }
        internal virtual void SetVertical(float y, float height) { rect.y = y; rect.height = height; }
    }

    // A control whose style wraps its text: between the style's smallest wrapping width and the text's
    // unwrapped width, and as tall as the text wrapped at the width the layout gave it (measured again
    // once its width is known: unwrapped measuring would put every character on a line of its own).
    internal sealed class GUIWordWrapEntry : GUILayoutEntry
    {
        readonly GUIContent m_Content;
        readonly GUILayoutOption[] m_Options;

        internal GUIWordWrapEntry(GUIStyle style, GUIContent content, GUILayoutOption[] options) : base(0, 0, style, null)
        {
            // The caller's content is often a shared temporary.
            m_Content = new GUIContent(content);
            m_Options = options;
            style.CalcMinMaxWidth(m_Content, out minWidth, out maxWidth);
            ApplyOptions(options);
        }

        internal override void CalcHeight()
        {
            minHeight = maxHeight = style.CalcHeight(m_Content, rect.width);
            ApplyOptions(m_Options);
        }
    }

    // Entries one below the other (vertical) or side by side. Neighbours are as far apart as the
    // larger of the margins between them. A group with a style insets its entries by its padding (or
    // an entry's larger margin) and keeps its style's margins; a group without one keeps the margins
    // of the entries at its edges, so they meet the group's own neighbours. Along its direction the
    // group gives each entry at least its smallest size, shares the room up to the largest sizes,
    // and hands what is left to the entries that stretch; across it, an entry that stretches takes
    // the whole room and another its own size within it.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        internal bool isVertical = true;
        List<GUILayoutEntry> m_Entries = new List<GUILayoutEntry>();
        GUILayoutOption[] m_Options;
        int m_Cursor;
        float m_PaddingLeft, m_PaddingRight, m_PaddingTop, m_PaddingBottom;

        internal GUILayoutGroup() : base(0, 0, null, null) {}

        internal GUILayoutGroup(bool vertical, GUIStyle style, GUILayoutOption[] options) : base(0, 0, style, null)
        {
            isVertical = vertical;
            m_Options = options;
            if (style != null)
            {
                RectOffset padding = style.padding;
                m_PaddingLeft = padding.left;
                m_PaddingRight = padding.right;
                m_PaddingTop = padding.top;
                m_PaddingBottom = padding.bottom;
            }
        }

        internal void Add(GUILayoutEntry entry) { m_Entries.Add(entry); }
        internal void ResetCursor() { m_Cursor = 0; }
        internal int count { get { return m_Entries.Count; } }
        internal GUILayoutEntry last { get { return m_Entries.Count > 0 ? m_Entries[m_Entries.Count - 1] : null; } }

        // The next entry in declaration order; null past the end.
        internal GUILayoutEntry Next()
        {
            return m_Cursor < m_Entries.Count ? m_Entries[m_Cursor++] : null;
        }

        // The entry handed out last (the group itself before any).
        internal GUILayoutEntry Previous()
        {
            return m_Cursor > 0 ? m_Entries[m_Cursor - 1] : null;
        }

        static float Max(float a, float b) { return a > b ? a : b; }
        static float Min(float a, float b) { return a < b ? a : b; }

        delegate float Size(GUILayoutEntry e);

        // Along the group's direction: the entries' sizes and the collapsed margins between them.
        // Across it: the widest entry with its margins. Each as one function for both axes, given the
        // entries' sizes and margins on that axis.
        float Measure(bool along, Size size, Size lead, Size trail, float padLead, float padTrail,
                      out float marginLead, out float marginTrail)
        {
            marginLead = marginTrail = 0;
            if (m_Entries.Count == 0)
                return style != null ? padLead + padTrail : 0;
            if (along)
            {
                float total = 0;
                for (int i = 0; i < m_Entries.Count; ++i)
                {
                    GUILayoutEntry e = m_Entries[i];
                    total += size(e);
                    if (i > 0)
                        total += Max(trail(m_Entries[i - 1]), lead(e));
                }
                GUILayoutEntry first = m_Entries[0], last = m_Entries[m_Entries.Count - 1];
                if (style != null)
                    return Max(padLead, lead(first)) + total + Max(padTrail, trail(last));
                marginLead = lead(first);
                marginTrail = trail(last);
                return total;
            }
            float most = 0;
            if (style != null)
            {
                foreach (GUILayoutEntry e in m_Entries)
                    most = Max(most, Max(padLead, lead(e)) + size(e) + Max(padTrail, trail(e)));
                return most;
            }
            float leastLead = float.MaxValue, leastTrail = float.MaxValue;
            foreach (GUILayoutEntry e in m_Entries)
            {
                leastLead = Min(leastLead, lead(e));
                leastTrail = Min(leastTrail, trail(e));
            }
            foreach (GUILayoutEntry e in m_Entries)
                most = Max(most, lead(e) - leastLead + size(e) + trail(e) - leastTrail);
            marginLead = leastLead;
            marginTrail = leastTrail;
            return most;
        }

        // The group stretches on an axis when its style says so or, without a style, when an entry
        // does; its options have the last word.
        int Stretch(bool horizontal)
        {
            if (style != null)
                return horizontal ? (style.stretchWidth && style.fixedWidth == 0 ? 1 : 0)
                                  : (style.stretchHeight && style.fixedHeight == 0 ? 1 : 0);
            foreach (GUILayoutEntry e in m_Entries)
                if ((horizontal ? e.stretchWidth : e.stretchHeight) != 0)
                    return 1;
            return 0;
        }

        internal override void CalcWidth()
        {
            foreach (GUILayoutEntry entry in m_Entries)
                entry.CalcWidth();
            float lead, trail;
            minWidth = Measure(!isVertical, e => e.minWidth, e => e.marginLeft, e => e.marginRight, m_PaddingLeft,
                               m_PaddingRight, out lead, out trail);
            maxWidth = Measure(!isVertical, e => e.maxWidth, e => e.marginLeft, e => e.marginRight, m_PaddingLeft,
                               m_PaddingRight, out lead, out trail);
            if (style == null)
            {
                marginLeft = lead;
                marginRight = trail;
            }
            stretchWidth = Stretch(true);
            ApplyOptions(m_Options);
        }

        internal override void CalcHeight()
        {
            foreach (GUILayoutEntry entry in m_Entries)
                entry.CalcHeight();
            float lead, trail;
            minHeight = Measure(isVertical, e => e.minHeight, e => e.marginTop, e => e.marginBottom, m_PaddingTop,
                                m_PaddingBottom, out lead, out trail);
            maxHeight = Measure(isVertical, e => e.maxHeight, e => e.marginTop, e => e.marginBottom, m_PaddingTop,
                                m_PaddingBottom, out lead, out trail);
            if (style == null)
            {
                marginTop = lead;
                marginBottom = trail;
            }
            stretchHeight = Stretch(false);
            ApplyOptions(m_Options);
        }

        delegate void Place(GUILayoutEntry e, float at, float size);
        delegate int Stretchy(GUILayoutEntry e);

        // Where each entry starts on one axis and how much it gets, from the group's start and size there.
        void Arrange(bool along, float start, float room, Size minSize, Size maxSize, Stretchy stretch, Size lead,
                     Size trail, float padLead, float padTrail, float groupLead, float groupTrail, Place place)
        {
            int n = m_Entries.Count;
            if (n == 0)
                return;
            if (along)
            {
                // The room for the entries themselves: less the padding and the margins between.
                float inner = room;
                for (int i = 0; i < n; ++i)
                {
                    GUILayoutEntry e = m_Entries[i];
                    if (i > 0)
                        inner -= Max(trail(m_Entries[i - 1]), lead(e));
                }
                if (style != null)
                    inner -= Max(padLead, lead(m_Entries[0])) + Max(padTrail, trail(m_Entries[n - 1]));
                float sumMin = 0, sumMax = 0;
                int stretches = 0;
                foreach (GUILayoutEntry e in m_Entries)
                {
                    sumMin += minSize(e);
                    sumMax += maxSize(e);
                    stretches += stretch(e);
                }
                float toMax = 0, extra = 0;
                if (inner > sumMin)
                {
                    if (inner < sumMax)
                        toMax = (inner - sumMin) / (sumMax - sumMin);
                    else
                    {
                        toMax = 1;
                        extra = inner - sumMax;
                    }
                }
                float at = start;
                for (int i = 0; i < n; ++i)
                {
                    GUILayoutEntry e = m_Entries[i];
                    if (i == 0)
                        at += style != null ? Max(padLead, lead(e)) : 0;
                    else
                        at += Max(trail(m_Entries[i - 1]), lead(e));
                    float size = minSize(e) + (maxSize(e) - minSize(e)) * toMax;
                    if (stretches > 0 && stretch(e) != 0)
                        size += extra * stretch(e) / stretches;
                    place(e, at, size);
                    at += size;
                }
                return;
            }
            foreach (GUILayoutEntry e in m_Entries)
            {
                // Without a style the group's own margins (the entries' smallest) lie outside it.
                float before = style != null ? Max(padLead, lead(e)) : lead(e) - groupLead;
                float after = style != null ? Max(padTrail, trail(e)) : trail(e) - groupTrail;
                float available = room - before - after;
                float size = stretch(e) != 0 ? Max(available, minSize(e))
                                             : Max(minSize(e), Min(available, maxSize(e)));
                place(e, start + before, size);
            }
        }

        internal override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            Arrange(!isVertical, x, width, e => e.minWidth, e => e.maxWidth, e => e.stretchWidth, e => e.marginLeft,
                    e => e.marginRight, m_PaddingLeft, m_PaddingRight, marginLeft, marginRight, (e, at, size) => e.SetHorizontal(at, size));
        }

        internal override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            Arrange(isVertical, y, height, e => e.minHeight, e => e.maxHeight, e => e.stretchHeight, e => e.marginTop,
                    e => e.marginBottom, m_PaddingTop, m_PaddingBottom, marginTop, marginBottom, (e, at, size) => e.SetVertical(at, size));
        }
    }
}
