#pragma once
// Box culling for batched segment queries: the box around a batch, and a cheap test whether a
// segment's bounding box touches any candidate box before an exact ray test.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3f.h"

// One segment of a physics batch query.
struct SegmentQuery
{
    int32_t identifier;
    Vector3f from;
    Vector3f to;
};

// Both endpoints of every record; no records give the empty box.
MinMaxAABB CalculateSegmentBatchBounds(const SegmentQuery* records, size_t count);
// True when the segment's box touches (inclusively) any of the boxes.
bool SegmentBoundsIntersectAnyAABB(const SegmentQuery& record, const AABB* boxes, size_t count);
// The same for the segment from origin to origin + direction * length.
bool RayBoundsIntersectAnyAABB(const Ray& ray, float length, const AABB* boxes, size_t count);
