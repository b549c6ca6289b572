using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A piece of recorded animation: curves, events and, for the Animator, a muscle clip.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationClip : Motion
    {
    }
}
