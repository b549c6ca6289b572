using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A camera component.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Camera : Behaviour
    {
    }
}
