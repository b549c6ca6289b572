using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The immediate-mode GUI.
    public class GUI
    {
        public delegate void WindowFunction(int id);

        // The GUI depth of the running script: smaller is in front. Each pass starts at 1.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Runs one window's function inside the window's layout group. The group, skin and style
        // handling come with the GUI layout classes.
        static void CallWindowDelegate(WindowFunction func, int id, object skin, int forceRect, float width, float height, GUIStyle style)
        {
        }
    }
}
