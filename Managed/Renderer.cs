using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The base of the components that draw with materials.
    [StructLayout(LayoutKind.Sequential)]
    public class Renderer : Component
    {
    }
}
