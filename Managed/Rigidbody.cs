using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The component that moves its game object (and the colliders below it) by the physics step.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Rigidbody : Component
    {
    }
}
