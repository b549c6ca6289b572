using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A component that can be enabled and disabled.
    [StructLayout(LayoutKind.Sequential)]
    public class Behaviour : Component
    {
    }
}
