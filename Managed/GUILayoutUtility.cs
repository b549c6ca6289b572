using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The automatic layout of GUILayout: the layout event of a pass records what the script declares,
    // EndGUI then sizes and places it, and the later events of the frame walk the same entries in the
    // same order to hand each control its rectangle.
    public class GUILayoutUtility
    {
        // One script's layout, kept from its layout event to its other events.
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            internal Stack<GUILayoutGroup> groups = new Stack<GUILayoutGroup>();
        }

        static Dictionary<int, LayoutCache> s_Caches = new Dictionary<int, LayoutCache>();
        static LayoutCache s_Current;

        static Dictionary<int, LayoutCache> s_WindowCaches = new Dictionary<int, LayoutCache>();
        static Dictionary<int, GUILayoutOption[]> s_WindowOptions = new Dictionary<int, GUILayoutOption[]>();

        static bool IsLayoutEvent { get { return Event.current != null && Event.current.type == EventType.Layout; } }

        // The layout event records afresh; the others walk what it recorded.
        static void StartCache(LayoutCache cache, GUIStyle style, GUILayoutOption[] options)
        {
            cache.groups.Clear();
            // Outside an event dispatch there is no current event: nothing is recorded then.
            if (IsLayoutEvent)
                cache.topLevel = new GUILayoutGroup(true, style, options);
            else
                cache.topLevel.ResetCursor();
            cache.groups.Push(cache.topLevel);
        }

        internal static void Begin(int instanceID, bool useLayout)
        {
            s_Current = null;
            if (!useLayout)
                return;
            LayoutCache cache;
            if (!s_Caches.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                s_Caches[instanceID] = cache;
            }
            s_Current = cache;
            StartCache(cache, null, null);
        }

        internal static void End()
        {
            s_Current = null;
        }

        // The screen's size, or none where the engine has no screen: entries then get their own sizes.
        static void ScreenSize(out float width, out float height)
        {
            try
            {
                width = Screen.width;
                height = Screen.height;
            }
            catch (Exception)
            {
                width = height = 0;
            }
        }

        static void PlaceHorizontally(GUILayoutGroup top, float width)
        {
            if (top.style != null)
                top.SetHorizontal(0, width);
            else
                top.SetHorizontal(top.marginLeft, width - top.marginLeft - top.marginRight);
        }

        // Sizes a top-level group and places it in an area of the given size: without a style the
        // entries' margins are kept from the area's edges, with one its padding insets them.
        static void LayoutArea(GUILayoutGroup top, float width, float height)
        {
            top.CalcWidth();
            PlaceHorizontally(top, width);
            top.CalcHeight();
            if (top.style != null)
                top.SetVertical(0, height);
            else
                top.SetVertical(top.marginTop, height - top.marginTop - top.marginBottom);
        }

        // Lays out what the script declared over the screen.
        internal static void Layout()
        {
            if (s_Current == null)
                return;
            float width, height;
            ScreenSize(out width, out height);
            LayoutArea(s_Current.topLevel, width, height);
        }

        // The options a GUILayout window was declared with, for its next layout.
        internal static void SetWindowOptions(int windowID, GUILayoutOption[] options)
        {
            s_WindowOptions[windowID] = options;
        }

        // Around one call of a window's function: the window has a layout of its own, over its client
        // area, with the window style's padding. Returns the layout to restore afterwards.
        internal static object BeginWindow(int windowID, GUIStyle style)
        {
            LayoutCache outer = s_Current;
            LayoutCache cache;
            if (!s_WindowCaches.TryGetValue(windowID, out cache))
            {
                cache = new LayoutCache();
                s_WindowCaches[windowID] = cache;
            }
            GUILayoutOption[] options;
            s_WindowOptions.TryGetValue(windowID, out options);
            s_Current = cache;
            StartCache(cache, style, options);
            return outer;
        }

        // After the window's function: on the layout event its contents are laid out over the window's
        // size. A window whose rectangle is not forced takes the size its contents need instead
        // (between their smallest and largest), and is moved to it.
        internal static void LayoutWindow(int windowID, bool forceRect, float width, float height)
        {
            if (s_Current == null || !IsLayoutEvent)
                return;
            GUILayoutGroup top = s_Current.topLevel;
            if (!forceRect)
            {
                top.CalcWidth();
                width = Math.Min(Math.Max(width, top.minWidth), Math.Max(top.minWidth, top.maxWidth));
                // Wrapped text is as tall as the width it gets says.
                PlaceHorizontally(top, width);
                top.CalcHeight();
                height = Math.Min(Math.Max(height, top.minHeight), Math.Max(top.minHeight, top.maxHeight));
                Rect r = Internal_GetWindowRect(windowID);
                if (r.width != width || r.height != height)
                    Internal_MoveWindow(windowID, new Rect(r.x, r.y, width, height));
            }
            LayoutArea(top, width, height);
        }

        internal static void EndWindow(object outer)
        {
            s_Current = outer as LayoutCache;
        }

        // The rectangle of a declared window (all zero for none), moving one, and the rectangle
        // around all windows.
        internal static Rect Internal_GetWindowRect(int windowID)
        {
            Rect value;
            Internal_GetWindowRect_Out(windowID, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetWindowRect_Out(int windowID, out Rect value);

        internal static void Internal_MoveWindow(int windowID, Rect r)
        {
            INTERNAL_CALL_Internal_MoveWindow(windowID, ref r);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);

        internal static Rect GetWindowsBounds()
        {
            Rect value;
            GetWindowsBounds_Out(out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetWindowsBounds_Out(out Rect value);

        static GUILayoutGroup CurrentGroup()
        {
            if (s_Current == null)
            {
                Debug.LogError("GUILayout is used in an OnGUI of a script whose useGUILayout is off");
                return null;
            }
            return s_Current.groups.Peek();
        }

        internal static void BeginGroup(bool vertical, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup parent = CurrentGroup();
            if (parent == null)
                return;
            GUILayoutGroup group;
            if (IsLayoutEvent)
            {
                group = new GUILayoutGroup(vertical, style, options);
                parent.Add(group);
            }
            else
            {
                group = parent.Next() as GUILayoutGroup;
                if (group == null)
                {
                    Debug.LogError("GUILayout groups differ between the layout event and " + Event.current.type);
                    group = new GUILayoutGroup();
                }
                group.ResetCursor();
                if (group.style != null && Event.current.type == EventType.Repaint)
                    GUI.Label(group.rect, GUIContent.none, group.style);
            }
            s_Current.groups.Push(group);
        }

        internal static void EndGroup()
        {
            if (s_Current == null || s_Current.groups.Count <= 1)
            {
                Debug.LogError("GUILayout.End... without a matching Begin...");
                return;
            }
            s_Current.groups.Pop();
        }

        // The rectangle for a control showing the content in the style: recorded with its size and
        // the options on the layout event, handed out on the others.
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutGroup group = CurrentGroup();
            if (group == null)
                return new Rect(0, 0, 0, 0);
            if (IsLayoutEvent)
            {
                // Wrapped text has no size of its own: measured unwrapped for its widths, its height
                // follows the width it is given.
                if (style != null && content != null && style.isHeightDependantOnWidth)
                {
                    group.Add(new GUIWordWrapEntry(style, content, options));
                    return new Rect(0, 0, 1, 1);
                }
                Vector2 size = style != null ? style.CalcSize(content) : new Vector2(0, 0);
                group.Add(new GUILayoutEntry(size.x, size.y, style, options));
                return new Rect(0, 0, 1, 1);
            }
            GUILayoutEntry entry = group.Next();
            return entry != null ? entry.rect : new Rect(0, 0, 1, 1);
        }

        // Room of a fixed or flexible size along the current group's direction.
        internal static void AddSpace(float pixels, bool flexible)
        {
            GUILayoutGroup group = CurrentGroup();
            if (group == null)
                return;
            if (!IsLayoutEvent)
            {
                group.Next();
                return;
            }
            bool vertical = group.isVertical;
            GUILayoutEntry space = new GUILayoutEntry(vertical ? 0 : pixels, vertical ? pixels : 0, null, null);
            if (flexible)
            {
                if (vertical)
                    space.stretchHeight = 1;
                else
                    space.stretchWidth = 1;
            }
            group.Add(space);
        }

        // The rectangle of the last control laid out in the current group (all zero on the layout
        // event, which only records).
        public static Rect GetLastRect()
        {
            GUILayoutGroup group = CurrentGroup();
            if (group == null || IsLayoutEvent)
                return new Rect(0, 0, 1, 1);
            GUILayoutEntry entry = group.Previous();
            return entry != null ? entry.rect : new Rect(0, 0, 1, 1);
        }
    }
}
