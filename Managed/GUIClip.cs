using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The nested clip rectangles of the running GUI pass and the GUI matrix. Every change moves the
    // current event's mouse position into the innermost clip's coordinates.
    internal sealed class GUIClip
    {
        // A clip at screenRect of the parent, its contents moved by scrollOffset; renderOffset is
        // where the render target lies in absolute coordinates; resetOffset starts from the screen.
        internal static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Pop();

        // Loads the innermost clip again (after something else changed the device's state).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Reapply();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 GetMatrix();

        internal static void SetMatrix(Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(ref m);
        }

        // From the innermost clip's coordinates to absolute screen coordinates, and back.
        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2(ref pos);
            return pos;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static Rect Unclip(Rect rect)
        {
            return INTERNAL_CALL_Unclip_Rect(ref rect);
        }

        public static Rect Clip(Rect absoluteRect)
        {
            return INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect);
        }

        // The innermost clip as pushed, and its visible part in absolute coordinates.
        internal static Rect GetTopRect()
        {
            Rect value;
            GetTopRect_Out(out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetTopRect_Out(out Rect value);

        public static Rect topmostRect
        {
            get { Rect value; INTERNAL_get_topmostRect(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_topmostRect(out Rect value);

        // The visible part of the innermost clip in its own coordinates.
        public static Rect visibleRect
        {
            get { Rect value; INTERNAL_get_visibleRect(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_visibleRect(out Rect value);

        // Whether the mouse is inside the innermost clip.
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 position;
            Internal_GetAbsoluteMousePosition(out position);
            return position;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetMatrix(ref Matrix4x4 m);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 pos);
        static Rect INTERNAL_CALL_Unclip_Rect(ref Rect rect)
        {
            Rect value;
            INTERNAL_CALL_Unclip_Rect_Out(ref rect, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Unclip_Rect_Out(ref Rect rect, out Rect value);
        static Rect INTERNAL_CALL_Internal_Clip_Rect(ref Rect rect)
        {
            Rect value;
            INTERNAL_CALL_Internal_Clip_Rect_Out(ref rect, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_Clip_Rect_Out(ref Rect rect, out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetAbsoluteMousePosition(out Vector2 position);
    }
}
