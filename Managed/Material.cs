using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A shader with its property values.
    [StructLayout(LayoutKind.Sequential)]
    public class Material : Object
    {
    }
}
