using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The base of the 3D colliders: trigger messages carry the other collider.
    [StructLayout(LayoutKind.Sequential)]
    public class Collider : Component
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class BoxCollider : Collider
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class SphereCollider : Collider
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class CapsuleCollider : Collider
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class MeshCollider : Collider
    {
    }
}
