#pragma once
// Frustum corners and slices, light volumes and convex polygon clipping for the light and shadow
// code. Everything works on fixed-size stack buffers; only ClipFrustumSliceAgainstBox appends to a
// caller's list.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3f.h"

// Corners in frustum order: near square (-x-y, +x-y, +x+y, -x+y), then the far square.
// clipToWorld is the inverse of a view-projection; a corner whose w is within 1e-7 of 0 becomes 0.
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// The slice between depth fractions nearFraction and farFraction, along the four side edges.
void GetFrustumSlice(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8]);
// Point 0 is the light position, points 1-4 the far corners of the spot pyramid.
void CalculateSpotLightCorners(float range, float cotanHalfSpotAngle, const Matrix4x4f& lightToWorld, Vector3f outPoints[5]);
// Circumscribed sphere; coplanar points give a non-finite result.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
void CalculateBoundingSphereFromFrustumCorners(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);

// One Sutherland-Hodgman step: keeps the part of a convex polygon on the inner side of the plane.
// outVertices needs room for vertexCount + 1 points. Crossing points are also appended to
// crossingPoints (up to crossingCapacity). False when nothing is left (or fewer than 3 vertices came in).
bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& crossingCount, Vector3f* crossingPoints, int crossingCapacity);
// Clipping with a 0.001 band around the plane in which vertices count as on it. scratchFlags holds
// vertexCount ints; outVertices needs room for vertexCount + 1 points. Returns the output count.
int ClipPolygonByPlaneWithTolerance(int vertexCount, const Vector3f* vertices, const Plane& plane, int* scratchFlags,
                                    Vector3f* outVertices);

// Screen rectangle of a light volume: every polygon clipped by clipPlane (the near plane), the kept
// vertices projected by matrix into bounds (which the caller starts empty); x and y end up within [-1, 1].
void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* vertexCounts, uint8_t polygonCount,
                                     const Plane& clipPlane, const Matrix4x4f& matrix, MinMaxAABB& bounds);

// Most points ClipFrustumSliceAgainstBoxPoints can produce.
constexpr int kMaxFrustumSliceBoxPoints = 512;
// The points a directional light's shadow camera must cover: the slice clipped to the box, each
// point followed by where the ray towards the light (against lightDirection) leaves the box.
// outPoints needs kMaxFrustumSliceBoxPoints entries; returns the count.
int ClipFrustumSliceAgainstBoxPoints(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                     Vector3f* outPoints);

// The same, appended to a list offering size, reserve and push_back.
template<class PointList>
void ClipFrustumSliceAgainstBox(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                PointList& points)
{
    Vector3f buffer[kMaxFrustumSliceBoxPoints];
    const int count = ClipFrustumSliceAgainstBoxPoints(corners, lightDirection, box, buffer);
    if (count == 0)
        return;
    points.reserve(points.size() + (size_t)count);
    for (int i = 0; i < count; ++i)
        points.push_back(buffer[i]);
}
