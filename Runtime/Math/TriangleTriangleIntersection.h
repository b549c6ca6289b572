#pragma once
// Exact triangle-triangle intersection (interval overlap on the line where the two planes meet),
// also yielding the intersection segment.
#include "Runtime/Math/Vector3f.h"

// True when the triangles V and U intersect. For non-coplanar triangles the segment S0-S1 is
// written; coplanar triangles set *coplanar to 1 and leave the segment untouched.
bool IntersectTriangleTriangleWithLine(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                                       const Vector3f& u1, const Vector3f& u2, int* coplanar, Vector3f* s0, Vector3f* s1);
bool IntersectTriangleTriangle(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                               const Vector3f& u1, const Vector3f& u2, bool* coplanar, Vector3f* s0, Vector3f* s1);

// The interval a triangle covers on the intersection line: p are the vertices' projections on the
// line, d their signed distances to the other triangle's plane, d0d1 and d0d2 the products. Writes
// the interval ends and their points; returns true when the triangle lies in the other's plane.
bool ComputeTriangleLineInterval(const Vector3f& vert0, const Vector3f& vert1, const Vector3f& vert2, float p0, float p1,
                                 float p2, float d0, float d1, float d2, float d0d1, float d0d2, float& isect0,
                                 float& isect1, Vector3f& isectPoint0, Vector3f& isectPoint1);
