using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // An event of an animation clip handed to a script method. m_Ptr points at the clip's own event
    // record while the method runs and is cleared when it returns; reading the event afterwards
    // throws (isValid tells).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        internal IntPtr m_Ptr;

        public extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string functionName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string stringParameter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float floatParameter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int intParameter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int messageOptions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Object objectReferenceParameter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isValid { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
