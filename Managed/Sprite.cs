using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A rectangle of a texture with a pivot, drawn by sprite renderers.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Sprite : Object
    {
    }
}
