using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A volume texture: width x height x depth texels.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Texture3D : Texture
    {
    }
}
