using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A texture of six square faces, sampled by direction.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Cubemap : Texture
    {
    }
}
