using System.Runtime.CompilerServices;

namespace KavraBench
{
    public class Calls
    {
        // Kept out of line, so the loops measure a real call of each kind.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Empty() {}

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptyInternalCall();

        public static void LoopInternalCall(int count)
        {
            for (int i = 0; i < count; ++i)
                EmptyInternalCall();
        }

        public static void LoopStaticMethod(int count)
        {
            for (int i = 0; i < count; ++i)
                Empty();
        }
    }

    // A script of the game assembly loaded at start-up.
    public class Game : KavraEngine.MonoBehaviour
    {
        public float speed = 1.0f;
    }
}
