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

        public override bool Equals(object other)
        {
            if (other != null && !(other is Object))
                return false;
            return CompareBaseObjects(this, other as Object);
        }

        public override int GetHashCode() { return m_InstanceID; }

        public static bool operator ==(Object x, Object y) { return CompareBaseObjects(x, y); }
        public static bool operator !=(Object x, Object y) { return !CompareBaseObjects(x, y); }

        // A wrapper whose engine object is gone counts as null, so two such wrappers are equal,
        // and live wrappers are equal when they denote the same object. A linked wrapper (cached
        // pointer set) is live; an unlinked one is taken as gone here, since telling a destroyed
        // object from one that can still be loaded needs the engine's instance-ID lookup.
        static bool CompareBaseObjects(Object lhs, Object rhs)
        {
            bool lhsNull = (object)lhs == null || lhs.m_CachedPtr == IntPtr.Zero;
            bool rhsNull = (object)rhs == null || rhs.m_CachedPtr == IntPtr.Zero;
            if (lhsNull || rhsNull)
                return lhsNull && rhsNull;
            return lhs.m_InstanceID == rhs.m_InstanceID;
        }
    }
}
