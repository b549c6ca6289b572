using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The 2D body of a game object; the 2D collision messages name it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Rigidbody2D : Component
    {
    }
}
