using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // GUI windows: declared from OnGUI every pass, remembered by ID between events. The window
    // function draws the window's contents in the window's own coordinates.
    public partial class GUI
    {
        public delegate void WindowFunction(int id);

        // In the skin's window style.
        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoWindow(id, clientRect, func, new GUIContent(text), skin.window, null, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title)
        {
            return DoWindow(id, clientRect, func, title, skin.window, null, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, new GUIContent(text), style, null, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, null, true);
        }

        // While a modal window is up no other window or control takes the mouse.
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, new GUIContent(text), style, null);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, title, style, null);
        }

        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout)
        {
            return INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRectOnLayout);
        }

        internal static Rect DoModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin)
        {
            return INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, title, style, skin);
        }

        static Rect INTERNAL_CALL_DoWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout)
        {
            Rect value;
            INTERNAL_CALL_DoWindow_Out(id, ref clientRect, func, title, style, skin, forceRectOnLayout, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DoWindow_Out(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout, out Rect value);

        static Rect INTERNAL_CALL_DoModalWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin)
        {
            Rect value;
            INTERNAL_CALL_DoModalWindow_Out(id, ref clientRect, func, title, style, skin, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DoModalWindow_Out(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, out Rect value);

        // Called from a window function: dragging inside position (window coordinates) moves the window.
        public static void DragWindow(Rect position)
        {
            INTERNAL_CALL_DragWindow(ref position);
        }

        // The whole window drags.
        public static void DragWindow()
        {
            DragWindow(new Rect(0, 0, 10000, 10000));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DragWindow(ref Rect position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BringWindowToFront(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BringWindowToBack(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FocusWindow(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnfocusWindow();

        // A GUI pass of its own that shows the windows declared inside it.
        internal static void BeginWindows()
        {
            Internal_BeginWindows();
        }

        internal static void EndWindows()
        {
            Internal_EndWindows();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_BeginWindows();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_EndWindows();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void InternalRepaintEditorWindow();

        // Called by the engine for one window: runs its function. A thrown exception goes back to
        // the engine, which hands it to GUIUtility.EndGUIFromException.
        // The function gets a GUILayout of its own over the window's client area (the window style's
        // padding inset) and the window's skin, both put back afterwards, also when it throws.
        static void CallWindowDelegate(WindowFunction func, int id, GUISkin skin, int forceRect, float width, float height, GUIStyle style)
        {
            object outerLayout = GUILayoutUtility.BeginWindow(id, style);
            GUISkin outerSkin = s_Skin;
            if (skin != null)
                s_Skin = skin;
            try
            {
                if (func != null)
                    func(id);
                GUILayoutUtility.LayoutWindow(id, forceRect != 0, width, height);
            }
            finally
            {
                s_Skin = outerSkin;
                GUILayoutUtility.EndWindow(outerLayout);
            }
        }
    }
}
