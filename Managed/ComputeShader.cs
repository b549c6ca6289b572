using System;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The managed side of a compute buffer: the native record it owns (count, stride, type, device
    // handle), which Material.SetBuffer and Shader.SetGlobalBuffer read the handle of.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class ComputeBuffer
    {
        internal IntPtr m_Ptr;
    }
}
