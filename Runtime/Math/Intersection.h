#pragma once
// Geometric predicates on boxes, planes, rays, segments, spheres and triangles. Pure functions;
// boundary values count exactly as each comment says. Outputs may alias inputs.
#include <cmath>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Math/Vector3f.h"

// Boxes.

// Closest point of the box to point and its squared distance; a point inside or on the box is
// returned bit for bit with distance 0.
void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
bool IsContainedInAABB(const AABB& inner, const AABB& outer);
// Affine matrices only; the bottom row is ignored.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& result);
// Transforms the 8 corners (shear allowed) and boxes them.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& result);
void TransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result);
void InverseTransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result);
// Empty boxes (min all +inf or max all -inf) take no part.
MinMaxAABB CombineMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// Touching boxes do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);

// Planes. A box is rejected by a plane when centre distance + projected radius < 0, so a box
// touching a plane from behind is kept.

// Inlined: these run per box in every culling loop.
inline bool IsAABBBehindPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    const float distance = Dot(n, box.m_Center) + plane.distance;
    const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return distance + radius < 0.0f;
}

inline bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        if (IsAABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

inline bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

// Plane i is tested when bit i of mask is set; at most 32 planes.
inline bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (uint32_t i = 0; i < 32; ++i)
    {
        const uint32_t bit = 1u << i;
        if (bit > mask)
            break;
        if ((mask & bit) && IsAABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

inline bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box)
{
    uint32_t mask = 0;
    if (planeCount == 6)
        mask = 63;
    else
        for (int i = 0; i < planeCount; ++i)
            mask |= 1u << (i & 31);
    return IntersectAABBPlanesMasked(box, planes, mask);
}

// The smallest distance by which the point lies behind any plane it is behind; 0 when behind none.
float CalculateOutsideDistance(const Vector3f& point, const Plane* planes, int planeCount);
// True for a hit at distance > 0; distance is written unless the ray is parallel (|n.d| < 1e-6).
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* distance);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* point);

// Rays and triangles.

// Slab test; the enter distance is negative when the origin is inside the box.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter, float* exit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter);
bool IntersectRayAABB(const Ray& ray, const AABB& box);
// Both faces; edges (u = 0, v = 0, u + v = 1) and t = 0 count as hits.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Spheres.

bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);
// The ray's direction must be unit length for the distances to be distances.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* nearDistance, float* farDistance);
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// The ray is taken as an infinite line; its direction need not be unit.
float SqrDistancePointLine(const Ray& line, const Vector3f& point);
Sphere CalculateBoundingSphereAtOrigin(const Vector3f* points, int count);
float CalculateMergedSphereRadius(const Sphere& a, const Sphere& b);
Sphere MergeSpheres(const Sphere& a, const Sphere& b);
