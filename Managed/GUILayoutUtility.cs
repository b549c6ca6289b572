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
            cache.groups.Clear();
            // Outside an event dispatch there is no current event: nothing is recorded then.
            if (Event.current != null && Event.current.type == EventType.Layout)
            {
                cache.topLevel = new GUILayoutGroup();
                cache.topLevel.isVertical = true;
            }
            else
                cache.topLevel.ResetCursor();
            cache.groups.Push(cache.topLevel);
        }

        internal static void End()
        {
            s_Current = null;
        }

        // Sizes the script's top-level group and places it at the top left, its entries' margins
        // kept from the screen's edges: every entry gets the size it asked for, so the space around
        // does not matter.
        internal static void Layout()
        {
            if (s_Current == null)
                return;
            GUILayoutGroup top = s_Current.topLevel;
            top.CalcWidth();
            top.SetHorizontal(top.marginLeft);
            top.CalcHeight();
            top.SetVertical(top.marginTop);
        }

        // The rectangle of a declared window (all zero for none), moving one, and the rectangle
        // around all windows.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect Internal_GetWindowRect(int windowID);

        internal static void Internal_MoveWindow(int windowID, Rect r)
        {
            INTERNAL_CALL_Internal_MoveWindow(windowID, ref r);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect GetWindowsBounds();

        static GUILayoutGroup CurrentGroup()
        {
            if (s_Current == null)
            {
                Debug.LogError("GUILayout is used in an OnGUI of a script whose useGUILayout is off");
                return null;
            }
            return s_Current.groups.Peek();
        }

        internal static void BeginGroup(bool vertical, GUIStyle style)
        {
            GUILayoutGroup parent = CurrentGroup();
            if (parent == null)
                return;
            GUILayoutGroup group;
            if (Event.current.type == EventType.Layout)
            {
                group = new GUILayoutGroup(vertical, style);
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

        // The rectangle of the next control: recorded with its size on the layout event, handed out
        // on the others.
        internal static Rect GetRect(GUIContent content, GUIStyle style)
        {
            GUILayoutGroup group = CurrentGroup();
            if (group == null)
                return new Rect(0, 0, 0, 0);
            if (Event.current.type == EventType.Layout)
            {
                Vector2 size = style.CalcSize(content);
                group.Add(new GUILayoutEntry(size.x, size.y, style));
                return new Rect(0, 0, 1, 1);
            }
            GUILayoutEntry entry = group.Next();
            return entry != null ? entry.rect : new Rect(0, 0, 1, 1);
        }
    }
}
