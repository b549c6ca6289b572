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

    // One laid-out control: the size it asked for and the rectangle it got.
    internal class GUILayoutEntry
    {
        internal float width;
        internal float height;
        internal GUIStyle style;
        internal Rect rect = new Rect(0, 0, 0, 0);

        internal GUILayoutEntry(float width, float height, GUIStyle style)
        {
            this.width = width;
            this.height = height;
            this.style = style;
        }

        internal virtual void CalcWidth() {}
        internal virtual void CalcHeight() {}
        internal virtual void SetHorizontal(float x, float width) { rect.x = x; rect.width = this.width; }
        internal virtual void SetVertical(float y, float height) { rect.y = y; rect.height = this.height; }
    }

    // Entries one below the other (vertical) or side by side, with a fixed gap between them. Its own
    // size is what its entries need.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        internal const float kSpacing = 4;

        internal bool isVertical = true;
        List<GUILayoutEntry> m_Entries = new List<GUILayoutEntry>();
        int m_Cursor;

        internal GUILayoutGroup() : base(0, 0, null) {}

        internal void Add(GUILayoutEntry entry) { m_Entries.Add(entry); }
        internal void ResetCursor() { m_Cursor = 0; }
        internal int count { get { return m_Entries.Count; } }

        // The next entry in declaration order; null past the end.
        internal GUILayoutEntry Next()
        {
            return m_Cursor < m_Entries.Count ? m_Entries[m_Cursor++] : null;
        }

        internal override void CalcWidth()
        {
            float total = 0;
            foreach (GUILayoutEntry entry in m_Entries)
            {
                entry.CalcWidth();
                total = isVertical ? System.Math.Max(total, entry.width) : total + entry.width;
            }
            if (!isVertical && m_Entries.Count > 1)
                total += kSpacing * (m_Entries.Count - 1);
            width = total;
        }

        internal override void CalcHeight()
        {
            float total = 0;
            foreach (GUILayoutEntry entry in m_Entries)
            {
                entry.CalcHeight();
                total = isVertical ? total + entry.height : System.Math.Max(total, entry.height);
            }
            if (isVertical && m_Entries.Count > 1)
                total += kSpacing * (m_Entries.Count - 1);
            height = total;
        }

        internal override void SetHorizontal(float x, float available)
        {
            base.SetHorizontal(x, available);
            foreach (GUILayoutEntry entry in m_Entries)
            {
                entry.SetHorizontal(x, entry.width);
                if (!isVertical)
                    x += entry.width + kSpacing;
            }
        }

        internal override void SetVertical(float y, float available)
        {
            base.SetVertical(y, available);
            foreach (GUILayoutEntry entry in m_Entries)
            {
                entry.SetVertical(y, entry.height);
                if (isVertical)
                    y += entry.height + kSpacing;
            }
        }
    }
}
