using System.Collections.Generic;

namespace KavraEngine
{
    // Controls placed by the automatic layout: each takes its size from its style and content, groups
    // stack their entries vertically or side by side.
    public class GUILayout
    {
        public static void Label(string text) { Label(GUIContent.Temp(text), GUI.skin.label); }
        public static void Label(GUIContent content) { Label(content, GUI.skin.label); }
        public static void Label(string text, GUIStyle style) { Label(GUIContent.Temp(text), style); }

        public static void Label(GUIContent content, GUIStyle style)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style), content, style);
        }

        public static bool Button(string text) { return Button(GUIContent.Temp(text), GUI.skin.button); }
        public static bool Button(GUIContent content) { return Button(content, GUI.skin.button); }
        public static bool Button(string text, GUIStyle style) { return Button(GUIContent.Temp(text), style); }

        public static bool Button(GUIContent content, GUIStyle style)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style), content, style);
        }

        public static void BeginVertical() { GUILayoutUtility.BeginGroup(true, null); }
        public static void BeginVertical(GUIStyle style) { GUILayoutUtility.BeginGroup(true, style); }
        public static void EndVertical() { GUILayoutUtility.EndGroup(); }

        public static void BeginHorizontal() { GUILayoutUtility.BeginGroup(false, null); }
        public static void BeginHorizontal(GUIStyle style) { GUILayoutUtility.BeginGroup(false, style); }
        public static void EndHorizontal() { GUILayoutUtility.EndGroup(); }
    }

    // One laid-out control: the size it asked for, the margins its style keeps around it and the
    // rectangle it got.
    internal class GUILayoutEntry
    {
        internal float width;
        internal float height;
        internal float marginLeft, marginRight, marginTop, marginBottom;
        internal GUIStyle style;
        internal Rect rect = new Rect(0, 0, 0, 0);

        internal GUILayoutEntry(float width, float height, GUIStyle style)
        {
            this.width = width;
            this.height = height;
            this.style = style;
            if (style != null)
            {
                RectOffset margin = style.margin;
                marginLeft = margin.left;
                marginRight = margin.right;
                marginTop = margin.top;
                marginBottom = margin.bottom;
            }
        }

        internal virtual void CalcWidth() {}
        internal virtual void CalcHeight() {}
        internal virtual void SetHorizontal(float x) { rect.x = x; rect.width = width; }
        internal virtual void SetVertical(float y) { rect.y = y; rect.height = height; }
    }

    // Entries one below the other (vertical) or side by side. Neighbours are as far apart as the
    // larger of the margins between them. A group with a style insets its entries by its padding (or
    // an entry's larger margin) and keeps its style's margins; a group without one keeps the margins
    // of the entries at its edges, so they meet the group's own neighbours. Its size is what its
    // entries need.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        internal bool isVertical = true;
        List<GUILayoutEntry> m_Entries = new List<GUILayoutEntry>();
        int m_Cursor;
        float m_PaddingLeft, m_PaddingRight, m_PaddingTop, m_PaddingBottom;

        internal GUILayoutGroup() : base(0, 0, null) {}

        internal GUILayoutGroup(bool vertical, GUIStyle style) : base(0, 0, style)
        {
            isVertical = vertical;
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

        // The next entry in declaration order; null past the end.
        internal GUILayoutEntry Next()
        {
            return m_Cursor < m_Entries.Count ? m_Entries[m_Cursor++] : null;
        }

        static float Max(float a, float b) { return a > b ? a : b; }
        static float Min(float a, float b) { return a < b ? a : b; }

        // Along the group's direction: the entries' sizes and the collapsed margins between them.
        // Across it: the widest entry with its margins. Each as one function for both axes, given the
        // entries' sizes and margins on that axis.
        delegate float Size(GUILayoutEntry e);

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

        internal override void CalcWidth()
        {
            foreach (GUILayoutEntry entry in m_Entries)
                entry.CalcWidth();
            float lead, trail;
            width = Measure(!isVertical, e => e.width, e => e.marginLeft, e => e.marginRight, m_PaddingLeft,
                            m_PaddingRight, out lead, out trail);
            if (style == null)
            {
                marginLeft = lead;
                marginRight = trail;
            }
        }

        internal override void CalcHeight()
        {
            foreach (GUILayoutEntry entry in m_Entries)
                entry.CalcHeight();
            float lead, trail;
            height = Measure(isVertical, e => e.height, e => e.marginTop, e => e.marginBottom, m_PaddingTop,
                             m_PaddingBottom, out lead, out trail);
            if (style == null)
            {
                marginTop = lead;
                marginBottom = trail;
            }
        }

        delegate void Place(GUILayoutEntry e, float at);

        // Where each entry starts on one axis, from the group's start there.
        void Arrange(bool along, float start, Size size, Size lead, Size trail, float padLead, float groupLead, Place place)
        {
            if (along)
            {
                float at = start;
                for (int i = 0; i < m_Entries.Count; ++i)
                {
                    GUILayoutEntry e = m_Entries[i];
                    if (i == 0)
                        at += style != null ? Max(padLead, lead(e)) : 0;
                    else
                        at += Max(trail(m_Entries[i - 1]), lead(e));
                    place(e, at);
                    at += size(e);
                }
                return;
            }
            foreach (GUILayoutEntry e in m_Entries)
                place(e, start + (style != null ? Max(padLead, lead(e)) : lead(e) - groupLead));
        }

        internal override void SetHorizontal(float x)
        {
            base.SetHorizontal(x);
            Arrange(!isVertical, x, e => e.width, e => e.marginLeft, e => e.marginRight, m_PaddingLeft, marginLeft,
                    (e, at) => e.SetHorizontal(at));
        }

        internal override void SetVertical(float y)
        {
            base.SetVertical(y);
            Arrange(isVertical, y, e => e.height, e => e.marginTop, e => e.marginBottom, m_PaddingTop, marginTop,
                    (e, at) => e.SetVertical(at));
        }
    }
}
