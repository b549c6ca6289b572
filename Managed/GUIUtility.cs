using System;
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

    // Begin and end of every script GUI pass, called by the engine. The managed GUI state they set
    // up and tear down comes with the GUI layout classes.
    public class GUIUtility
    {
        static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
        }

        static void EndGUI(int layoutType)
        {
        }

        // True when the exception was the GUI's own way of ending the pass, which the engine then
        // does not log. No such exceptions exist yet.
        static bool EndGUIFromException(Exception exception)
        {
            return false;
        }

        // A control ID that stays the same from one pass to the next while the controls keep their order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetControlID(int hint, FocusType focus);

        public static int GetControlID(FocusType focus)
        {
            return GetControlID(0, focus);
        }

        // The control that holds the mouse (0 for none).
        public static int hotControl
        {
            get { return Internal_GetHotControl(); }
            set { Internal_SetHotControl(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetHotControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetHotControl(int value);

        // The control with keyboard focus (0 for none).
        public static extern int keyboardControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // A text field holds the keyboard (the input manager's flag): the frame that sets it
        // releases every key and axis at its end.
        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
