namespace KavraEngine
{
    // The immediate-mode GUI.
    public class GUI
    {
        public delegate void WindowFunction(int id);

        // Runs one window's function inside the window's layout group. The group, skin and style
        // handling come with the GUI layout classes.
        static void CallWindowDelegate(WindowFunction func, int id, object skin, int forceRect, float width, float height, GUIStyle style)
        {
        }
    }
}
