using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Base of the texture classes.
    [StructLayout(LayoutKind.Sequential)]
    public class Texture : Object
    {
    }

    // A texture that cameras render into.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RenderTexture : Texture
    {
    }
}
