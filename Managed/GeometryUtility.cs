using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public sealed class GeometryUtility
    {
        // The six planes (left, right, bottom, top, near, far) of a world-to-projection matrix,
        // normals pointing inward.
        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }

        // The six planes of what the camera sees: its projection times its world-to-camera matrix.
        public static Plane[] CalculateFrustumPlanes(Camera camera)
        {
            return CalculateFrustumPlanes(Multiply(camera.projectionMatrix, camera.worldToCameraMatrix));
        }

        // a times b, column-major (element row r, column c at index r + 4 c).
        static Matrix4x4 Multiply(Matrix4x4 a, Matrix4x4 b)
        {
            float[] x = Elements(a), y = Elements(b), p = new float[16];
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    p[r + 4 * c] = x[r] * y[4 * c] + x[r + 4] * y[1 + 4 * c] + x[r + 8] * y[2 + 4 * c] + x[r + 12] * y[3 + 4 * c];
            Matrix4x4 m;
            m.m00 = p[0]; m.m10 = p[1]; m.m20 = p[2]; m.m30 = p[3];
            m.m01 = p[4]; m.m11 = p[5]; m.m21 = p[6]; m.m31 = p[7];
            m.m02 = p[8]; m.m12 = p[9]; m.m22 = p[10]; m.m32 = p[11];
            m.m03 = p[12]; m.m13 = p[13]; m.m23 = p[14]; m.m33 = p[15];
            return m;
        }

        static float[] Elements(Matrix4x4 m)
        {
            return new float[] { m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31,
                                 m.m02, m.m12, m.m22, m.m32, m.m03, m.m13, m.m23, m.m33 };
        }

        // False when the box lies wholly behind one of the planes.
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds)
        {
            return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds);
        }

        static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix)
        {
            INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes, ref Matrix4x4 worldToProjectionMatrix);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds);
    }
}
