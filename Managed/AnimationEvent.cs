using System;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // An event of an animation clip handed to a script method; the first field points at the
    // clip's own event record while the method runs, and is cleared afterwards. Reading the record
    // comes with the animation-event bindings.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        internal IntPtr m_Ptr;
    }
}
