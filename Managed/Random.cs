using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The engine's random-number generator; one state shared by every call.
    public sealed class Random
    {
        // The current state word: it equals the seed only until the next draw.
        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Both ends are inclusive.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // min inclusive, max exclusive (and the other way round when min > max).
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RandomRangeInt(int min, int max);

        public static extern float value { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Vector3 insideUnitSphere
        {
            get { Vector3 value; INTERNAL_get_insideUnitSphere(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_insideUnitSphere(out Vector3 value);
        public static Vector3 onUnitSphere
        {
            get { Vector3 value; INTERNAL_get_onUnitSphere(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_onUnitSphere(out Vector3 value);
        public static Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rotation(out Quaternion value);
        public static Quaternion rotationUniform
        {
            get { Quaternion value; INTERNAL_get_rotationUniform(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rotationUniform(out Quaternion value);

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 result;
                GetRandomUnitCircle(out result);
                return result;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetRandomUnitCircle(out Vector2 output);
    }
}
