namespace KavraEngine
{
    public partial class GUI
    {
        public delegate void WindowFunction(int id);

        // Runs one window's function inside the window's layout group. The group, skin and style
        // handling come with the GUI windows.
        static void CallWindowDelegate(WindowFunction func, int id, object skin, int forceRect, float width, float height, GUIStyle style)
        {
        }
    }
}
