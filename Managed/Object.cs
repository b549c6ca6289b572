using System;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The wrapper of an engine object. Native code reads and writes the two fields directly:
    // keep them first and in this order.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        internal int m_InstanceID;
        internal IntPtr m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }
    }
}
