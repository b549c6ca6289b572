using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Base of the texture classes.
    [StructLayout(LayoutKind.Sequential)]
    public class Texture : Object
    {
    }

    // A 2D picture; scripts receive the ones the engine makes (for example a player's photo).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Texture2D : Texture
    {
    }

    // A texture that cameras render into.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RenderTexture : Texture
    {
    }
}
