using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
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

        // A text field holds the keyboard (the input manager's flag): the frame that sets it
        // releases every key and axis at its end.
        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
