using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public enum CursorMode
    {
        Auto = 0,
        ForceSoftware = 1,
    }

    // The mouse cursor image; a null texture restores the default cursor.
    public sealed class Cursor
    {
        public static void SetCursor(Texture texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetCursor(Texture texture, ref Vector2 hotspot, CursorMode cursorMode);
    }
}
