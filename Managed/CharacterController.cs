using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A collider moved by explicit displacements; hits reach scripts as OnControllerColliderHit.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CharacterController : Collider
    {
    }
}
