using System;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // How a control takes keyboard focus: only Keyboard controls are reached by Tab.
    public enum FocusType
    {
        Native = 0,
        Keyboard = 1,
        Passive = 2,
    }

    // Thrown by GUIUtility.ExitGUI to end the running OnGUI at once; the engine does not log it.
    public sealed class ExitGUIException : Exception
    {
    }

    // Control IDs, the hot and keyboard controls, and the begin and end of every script GUI pass,
    // which the engine calls.
    public class GUIUtility
    {
        // Before OnGUI: the default skin, a clean changed flag and, for a script that uses GUI
        // layout, that script's layout cache.
        static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            GUI.skin = null;
            GUI.changed = false;
            GUILayoutUtility.Begin(instanceID, useGUILayout != 0);
        }

        // After OnGUI: a layout event lays out what the script declared.
        static void EndGUI(int layoutType)
        {
            if (layoutType != 0 && Event.current != null && Event.current.type == EventType.Layout)
                GUILayoutUtility.Layout();
            GUILayoutUtility.End();
        }

        // True when the exception was the GUI's own way of ending the pass (ExitGUI), which the
        // engine then does not log.
        static bool EndGUIFromException(Exception exception)
        {
            GUILayoutUtility.End();
            while (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception is ExitGUIException;
        }

        // Ends the running OnGUI; what it drew so far stays.
        public static void ExitGUI()
        {
            Internal_ExitGUI();
            throw new ExitGUIException();
        }

        // A control ID that stays the same from one pass to the next while the controls keep their order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetControlID(int hint, FocusType focus);

        public static int GetControlID(FocusType focus)
        {
            return GetControlID(0, focus);
        }

        // With the control's rectangle, which keyboard focus order and tooltips use.
        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, ref position);
        }

        public static int GetControlID(FocusType focus, Rect position)
        {
            return GetControlID(0, focus, position);
        }

        // An ID no control of any pass gets again.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPermanentControlID();

        // The control that holds the mouse (0 for none).
        public static int hotControl
        {
            get { return Internal_GetHotControl(); }
            set { Internal_SetHotControl(value); }
        }

        // The control with keyboard focus (0 for none).
        public static extern int keyboardControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The text of the system clipboard.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Whether the GUI took the last mouse event from the game.
        internal static extern bool mouseUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        internal static extern bool hasModalWindow
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // A text field holds the keyboard (the input manager's flag): the frame that sets it
        // releases every key and axis at its end.
        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // How many GUI passes are running inside each other.
        internal static int guiDepth { get { return Internal_GetGUIDepth(); } }

        // A point of the innermost GUI clip in screen coordinates, and back.
        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint);
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint);
        }

        // The built-in skin; null when it cannot be loaded.
        internal static GUISkin GetDefaultSkin()
        {
            return Internal_GetDefaultSkin(0) as GUISkin;
        }

        internal static GUISkin GetBuiltinSkin(int index)
        {
            return Internal_GetBuiltinSkin(index) as GUISkin;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void UpdateUndoName();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, FocusType focus, ref Rect position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetHotControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetHotControl(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_GetDefaultSkin(int skinMode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_GetBuiltinSkin(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetGUIDepth();
    }
}
