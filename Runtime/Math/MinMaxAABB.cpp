/*
 * Converts an AABB to its two corners, lists the eight vertices and tests points against the
 * closed ranges those corners span.
 */
#include "Runtime/Math/MinMaxAABB.h"

#include "Runtime/Math/AABB.h"

MinMaxAABB::MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax())
{
}

void MinMaxAABB::GetVertices(Vector3f outVertices[8]) const
{
    const Vector3f& a = m_Min;
    const Vector3f& b = m_Max;
    outVertices[0] = Vector3f(a.x, a.y, a.z);
    outVertices[1] = Vector3f(b.x, a.y, a.z);
    outVertices[2] = Vector3f(b.x, b.y, a.z);
    outVertices[3] = Vector3f(a.x, b.y, a.z);
    outVertices[4] = Vector3f(a.x, a.y, b.z);
    outVertices[5] = Vector3f(b.x, a.y, b.z);
    outVertices[6] = Vector3f(b.x, b.y, b.z);
    outVertices[7] = Vector3f(a.x, b.y, b.z);
}

// Points on a face count as inside. The empty box rejects every finite point, since each
// coordinate is below its +inf minimum.
bool MinMaxAABB::IsInside(const Vector3f& point) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < m_Min[i] || point[i] > m_Max[i])
            return false;
    }
    return true;
}
