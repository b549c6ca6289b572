using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A game object's wrapper. Game objects are made by the engine; the scripted constructor comes
    // with the game-object bindings.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GameObject : Object
    {
        GameObject()
        {
        }
    }
}
