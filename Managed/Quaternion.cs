using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        const float kRad2Deg = 57.29578f;
        const float kDeg2Rad = 0.017453292f;

        public static Quaternion AngleAxis(float angle, Vector3 axis) { return INTERNAL_CALL_AngleAxis(angle, ref axis); }
        static Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis)
        {
            Quaternion value;
            INTERNAL_CALL_AngleAxis_Out(angle, ref axis, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AngleAxis_Out(float angle, ref Vector3 axis, out Quaternion value);

        public static Quaternion AxisAngle(Vector3 axis, float angle) { return INTERNAL_CALL_AxisAngle(ref axis, angle); }
        static Quaternion INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle)
        {
            Quaternion value;
            INTERNAL_CALL_AxisAngle_Out(ref axis, angle, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AxisAngle_Out(ref Vector3 axis, float angle, out Quaternion value);

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            return INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection);
        }
        static Quaternion INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection)
        {
            Quaternion value;
            INTERNAL_CALL_FromToRotation_Out(ref fromDirection, ref toDirection, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_FromToRotation_Out(ref Vector3 fromDirection, ref Vector3 toDirection, out Quaternion value);

        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards) { return INTERNAL_CALL_LookRotation(ref forward, ref upwards); }
        public static Quaternion LookRotation(Vector3 forward)
        {
            Vector3 up = new Vector3(0f, 1f, 0f);
            return INTERNAL_CALL_LookRotation(ref forward, ref up);
        }
        static Quaternion INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards)
        {
            Quaternion value;
            INTERNAL_CALL_LookRotation_Out(ref forward, ref upwards, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_LookRotation_Out(ref Vector3 forward, ref Vector3 upwards, out Quaternion value);

        public static Quaternion Slerp(Quaternion from, Quaternion to, float t) { return INTERNAL_CALL_Slerp(ref from, ref to, t); }
        static Quaternion INTERNAL_CALL_Slerp(ref Quaternion from, ref Quaternion to, float t)
        {
            Quaternion value;
            INTERNAL_CALL_Slerp_Out(ref from, ref to, t, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Slerp_Out(ref Quaternion from, ref Quaternion to, float t, out Quaternion value);

        public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t) { return INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t); }
        static Quaternion INTERNAL_CALL_UnclampedSlerp(ref Quaternion from, ref Quaternion to, float t)
        {
            Quaternion value;
            INTERNAL_CALL_UnclampedSlerp_Out(ref from, ref to, t, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_UnclampedSlerp_Out(ref Quaternion from, ref Quaternion to, float t, out Quaternion value);

        public static Quaternion Lerp(Quaternion from, Quaternion to, float t) { return INTERNAL_CALL_Lerp(ref from, ref to, t); }
        static Quaternion INTERNAL_CALL_Lerp(ref Quaternion from, ref Quaternion to, float t)
        {
            Quaternion value;
            INTERNAL_CALL_Lerp_Out(ref from, ref to, t, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Lerp_Out(ref Quaternion from, ref Quaternion to, float t, out Quaternion value);

        public static Quaternion Inverse(Quaternion rotation) { return INTERNAL_CALL_Inverse(ref rotation); }
        static Quaternion INTERNAL_CALL_Inverse(ref Quaternion rotation)
        {
            Quaternion value;
            INTERNAL_CALL_Inverse_Out(ref rotation, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Inverse_Out(ref Quaternion rotation, out Quaternion value);

        // Degrees, as scripts use them; the engine works in radians.
        public Vector3 eulerAngles
        {
            get
            {
                Vector3 r = Internal_ToEulerRad(this);
                return new Vector3(r.x * kRad2Deg, r.y * kRad2Deg, r.z * kRad2Deg);
            }
            set { this = Internal_FromEulerRad(new Vector3(value.x * kDeg2Rad, value.y * kDeg2Rad, value.z * kDeg2Rad)); }
        }

        public static Quaternion Euler(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x * kDeg2Rad, y * kDeg2Rad, z * kDeg2Rad));
        }

        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
            angle *= kRad2Deg;
        }

        internal static Vector3 Internal_ToEulerRad(Quaternion rotation) { return INTERNAL_CALL_Internal_ToEulerRad(ref rotation); }
        static Vector3 INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation)
        {
            Vector3 value;
            INTERNAL_CALL_Internal_ToEulerRad_Out(ref rotation, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_ToEulerRad_Out(ref Quaternion rotation, out Vector3 value);

        internal static Quaternion Internal_FromEulerRad(Vector3 euler) { return INTERNAL_CALL_Internal_FromEulerRad(ref euler); }
        static Quaternion INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler)
        {
            Quaternion value;
            INTERNAL_CALL_Internal_FromEulerRad_Out(ref euler, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_FromEulerRad_Out(ref Vector3 euler, out Quaternion value);

        internal static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle);
    }
}
