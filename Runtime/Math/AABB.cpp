/*
 * Converts boxes between corners and centre with half size, and tests or grows them in the latter
 * form.
 */
#include "Runtime/Math/AABB.h"

#include <cmath>

#include "Runtime/Math/MinMaxAABB.h"

AABB::AABB(const MinMaxAABB& box)
{
    const Vector3f half = (box.m_Max - box.m_Min) * 0.5f;
    m_Center = box.m_Min + half;
    // With min 4 and max 0, half is -2: the centre is still 2, and Abs makes the extent 2.
    m_Extent = Abs(half);
}

void AABB::GetVertices(Vector3f outVertices[8]) const
{
    const Vector3f min = m_Center - m_Extent;
    const Vector3f max = m_Center + m_Extent;
    for (int i = 0; i < 8; ++i)
    {
        // Corner 5 is binary 101: max on x, min on y, max on z.
        outVertices[i] = Vector3f((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    }
}

bool AABB::IsInside(const Vector3f& point) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < m_Center[i] - m_Extent[i])
            return false;
        if (point[i] > m_Center[i] + m_Extent[i])
            return false;
    }
    return true;
}

void AABB::Encapsulate(const Vector3f& point)
{
    const Vector3f min = Min(point, m_Center - m_Extent);
    const Vector3f max = Max(point, m_Center + m_Extent);
    m_Center = (max + min) * 0.5f;
    m_Extent = (max - min) * 0.5f;
}
