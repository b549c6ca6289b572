using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Base of script objects that live without a game object. The engine half of an instance made
    // with new is created by the scriptable-object bindings once they exist.
    [StructLayout(LayoutKind.Sequential)]
    public class ScriptableObject : Object
    {
    }
}
