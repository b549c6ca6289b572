/*
 * Turns segments into boxes: a batch grows one box point by point, while a single segment or ray
 * gets a centre and extents that are scanned against the candidates until the first touch.
 */
#include "Runtime/Math/SegmentBounds.h"

#include "Runtime/Math/Intersection.h"

MinMaxAABB CalculateSegmentBatchBounds(const SegmentQuery* records, size_t count)
{
    MinMaxAABB bounds;
    for (size_t i = 0; i < count; ++i)
    {
        bounds.Encapsulate(records[i].from);
        bounds.Encapsulate(records[i].to);
    }
    return bounds;
}

static bool BoxIntersectsAny(const AABB& box, const AABB* boxes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (IntersectAABBAABBInclusive(box, boxes[i]))
            return true;
    }
    return false;
}

bool SegmentBoundsIntersectAnyAABB(const SegmentQuery& record, const AABB* boxes, size_t count)
{
    // From (4, 0, 0) to (0, 2, 0), half is (-2, 1, 0): the centre is (2, 1, 0), and Abs makes the
    // extents (2, 1, 0).
    const Vector3f half = (record.to - record.from) * 0.5f;
    return BoxIntersectsAny(AABB(record.from + half, Abs(half)), boxes, count);
}

bool RayBoundsIntersectAnyAABB(const Ray& ray, float length, const AABB* boxes, size_t count)
{
    const Vector3f& d = ray.m_Direction;
    const Vector3f half(d.x * length * 0.5f, d.y * length * 0.5f, d.z * length * 0.5f);
    return BoxIntersectsAny(AABB(ray.m_Origin + half, Abs(half)), boxes, count);
}
