using System;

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
    }
}
