using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A plane: the points p with dot(normal, p) + distance = 0; the normal points to the positive side.
    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        Vector3 m_Normal;
        float m_Distance;

        public Plane(Vector3 inNormal, float d)
        {
            float length = (float)System.Math.Sqrt(inNormal.x * inNormal.x + inNormal.y * inNormal.y + inNormal.z * inNormal.z);
            m_Normal = length > 1e-5f ? new Vector3(inNormal.x / length, inNormal.y / length, inNormal.z / length)
                                      : new Vector3(0, 0, 0);
            m_Distance = d;
        }

        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }

        public float GetDistanceToPoint(Vector3 inPt) { return m_Normal.x * inPt.x + m_Normal.y * inPt.y + m_Normal.z * inPt.z + m_Distance; }
        public bool GetSide(Vector3 inPt) { return GetDistanceToPoint(inPt) > 0.0f; }
    }
}
