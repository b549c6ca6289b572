using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // Settings of the GUI that come from the system.
    public sealed class GUISettings
    {
        // Text cursor blinks per second.
        public float cursorFlashSpeed
        {
            get { return Internal_GetCursorFlashSpeed(); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetCursorFlashSpeed();
    }
}
