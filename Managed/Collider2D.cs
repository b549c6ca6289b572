using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The base of the 2D colliders: the 2D trigger messages carry the other collider, the contacts of
    // the 2D collision messages both colliders.
    [StructLayout(LayoutKind.Sequential)]
    public class Collider2D : Behaviour
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class BoxCollider2D : Collider2D
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class CircleCollider2D : Collider2D
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public class PolygonColliderBase2D : Collider2D
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class PolygonCollider2D : PolygonColliderBase2D
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class EdgeCollider2D : Collider2D
    {
    }
}
