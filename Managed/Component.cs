using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Base of everything attached to a game object.
    [StructLayout(LayoutKind.Sequential)]
    public class Component : Object
    {
    }
}
