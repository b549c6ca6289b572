using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A shader asset.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Shader : Object
    {
        // Draws every pass of every loaded shader once, so their programs are ready before the
        // first frame needs them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WarmupAllShaders();
    }
}
