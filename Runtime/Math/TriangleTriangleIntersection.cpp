/*
 * Intersects two triangles by cutting each along the line where their planes meet and comparing
 * the two intervals. IntersectTriangleTriangleWithLine first rejects a pair when one triangle lies
 * strictly on one side of the other's plane, then has ComputeTriangleLineInterval turn the signed
 * distances into interval ends and matching points. When the first such call reports a shared
 * plane, the answer comes from 2D edge and containment tests instead, and no segment is written.
 */
#include "Runtime/Math/TriangleTriangleIntersection.h"

#include <cmath>
#include <utility>

// Compared with distances taken from unnormalised normals, so they are scaled by twice the
// triangle's area and this is not a length in world units.
static const float kPlaneEpsilon = 1e-6f;

// Interval end and point on the edges leaving the lone vertex l towards a and b.
static void IntervalFromLoneVertex(const Vector3f& vl, const Vector3f& va, const Vector3f& vb, float pl, float pa, float pb,
                                   float dl, float da, float db, float& isect0, float& isect1, Vector3f& point0,
                                   Vector3f& point1)
{
    // The distances vary linearly along an edge, so this is where they reach zero: dl = 1 and da =
    // -3 give t = 0.25. The caller picks l so that neither da nor db equals dl, which keeps both
    // divisions finite.
    float t = dl / (dl - da);
    isect0 = pl + (pa - pl) * t;
    point0 = vl + (va - vl) * t;
    t = dl / (dl - db);
    isect1 = pl + (pb - pl) * t;
    point1 = vl + (vb - vl) * t;
}

bool ComputeTriangleLineInterval(const Vector3f& vert0, const Vector3f& vert1, const Vector3f& vert2, float p0, float p1,
                                 float p2, float d0, float d1, float d2, float d0d1, float d0d2, float& isect0,
                                 float& isect1, Vector3f& isectPoint0, Vector3f& isectPoint1)
{
    // Two vertices on the same side leave the third alone, and both crossing edges start there.
    // With d = (2, 3, -1), d0d1 is 6, so vertex 2 is alone and its edges are cut at t = 1/3 and
    // 1/4. The later cases handle vertices lying on the plane; only three zeros mean coplanar.
    if (d0d1 > 0.0f)
        IntervalFromLoneVertex(vert2, vert0, vert1, p2, p0, p1, d2, d0, d1, isect0, isect1, isectPoint0, isectPoint1);
    else if (d0d2 > 0.0f)
        IntervalFromLoneVertex(vert1, vert0, vert2, p1, p0, p2, d1, d0, d2, isect0, isect1, isectPoint0, isectPoint1);
    else if (d1 * d2 > 0.0f || d0 != 0.0f)
        IntervalFromLoneVertex(vert0, vert1, vert2, p0, p1, p2, d0, d1, d2, isect0, isect1, isectPoint0, isectPoint1);
    else if (d1 != 0.0f)
        IntervalFromLoneVertex(vert1, vert0, vert2, p1, p0, p2, d1, d0, d2, isect0, isect1, isectPoint0, isectPoint1);
    else if (d2 != 0.0f)
        IntervalFromLoneVertex(vert2, vert0, vert1, p2, p0, p1, d2, d0, d1, isect0, isect1, isectPoint0, isectPoint1);
    else
        return true;
    return false;
}

// 2D tests on the axis plane (i0, i1).
static bool EdgeEdgeTest(const Vector3f& v0, float ax, float ay, const Vector3f& u0, const Vector3f& u1, int i0, int i1)
{
    const float bx = u0[i0] - u1[i0];
    const float by = u0[i1] - u1[i1];
    const float cx = v0[i0] - u0[i0];
    const float cy = v0[i1] - u0[i1];
    // The edges cross at d/f along the V edge and e/f along the U edge. Comparing d and e with f
    // instead of dividing keeps f = 0 harmless. For (0,0)-(2,0) against (1,-1)-(1,1), f = 4, d = 2
    // and e = 2, so they meet at both midpoints.
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f))
    {
        const float e = ax * cy - ay * cx;
        if (f > 0.0f)
        {
            if (e >= 0.0f && e <= f)
                return true;
        }
        else if (e <= 0.0f && e >= f)
        {
            return true;
        }
    }
    // Parallel edges have f = 0 and end here, even when they overlap on one line.
    return false;
}

static bool EdgeAgainstTriangleEdges(const Vector3f& v0, const Vector3f& v1, const Vector3f& u0, const Vector3f& u1,
                                     const Vector3f& u2, int i0, int i1)
{
    const float ax = v1[i0] - v0[i0];
    const float ay = v1[i1] - v0[i1];
    return EdgeEdgeTest(v0, ax, ay, u0, u1, i0, i1) || EdgeEdgeTest(v0, ax, ay, u1, u2, i0, i1) ||
           EdgeEdgeTest(v0, ax, ay, u2, u0, i0, i1);
}

static bool PointInTriangle(const Vector3f& p, const Vector3f& u0, const Vector3f& u1, const Vector3f& u2, int i0, int i1)
{
    auto side = [&](const Vector3f& a, const Vector3f& b) {
        const float na = b[i1] - a[i1];
        const float nb = -(b[i0] - a[i0]);
        const float nc = -na * a[i0] - nb * a[i1];
        return na * p[i0] + nb * p[i1] + nc;
    };
    const float d0 = side(u0, u1);
    const float d1 = side(u1, u2);
    const float d2 = side(u2, u0);
    // Comparing signs with each other rather than with zero makes either winding work. A point
    // exactly on an edge gives a zero product and does not count as inside.
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

static bool CoplanarTriangleTriangle(const Vector3f& n, const Vector3f& v0, const Vector3f& v1, const Vector3f& v2,
                                     const Vector3f& u0, const Vector3f& u1, const Vector3f& u2)
{
    // Project onto the axis plane that drops the normal's largest component.
    const Vector3f a = Abs(n);
    // Dropping the largest component keeps the projection from collapsing to a line: a normal of
    // (0, 0, 1) selects x and y.
    int i0, i1;
    if (a.x > a.y)
    {
        if (a.x > a.z) { i0 = 1; i1 = 2; }
        else { i0 = 0; i1 = 1; }
    }
    else
    {
        if (a.z > a.y) { i0 = 0; i1 = 1; }
        else { i0 = 0; i1 = 2; }
    }
    if (EdgeAgainstTriangleEdges(v0, v1, u0, u1, u2, i0, i1) || EdgeAgainstTriangleEdges(v1, v2, u0, u1, u2, i0, i1) ||
        EdgeAgainstTriangleEdges(v2, v0, u0, u1, u2, i0, i1))
        return true;
    // With no edges crossing, the triangles are either apart or one holds the other entirely, so
    // one vertex of each is enough.
    if (PointInTriangle(v0, u0, u1, u2, i0, i1))
        return true;
    if (PointInTriangle(u0, v0, v1, v2, i0, i1))
        return true;
    return false;
}

static inline float SnapToPlane(float d)
{
    // A vertex this close counts as on the plane. Its products become zero, so the early
    // rejections let touching triangles through.
    return std::fabs((double)d) < (double)kPlaneEpsilon ? 0.0f : d;
}

bool IntersectTriangleTriangleWithLine(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                                       const Vector3f& u1, const Vector3f& u2, int* coplanar, Vector3f* s0, Vector3f* s1)
{
    *coplanar = 0;

    const Vector3f n1 = Cross(v1 - v0, v2 - v0);
    const float d1 = -Dot(n1, v0);
    const float du0 = SnapToPlane(Dot(n1, u0) + d1);
    const float du1 = SnapToPlane(Dot(n1, u1) + d1);
    const float du2 = SnapToPlane(Dot(n1, u2) + d1);
    const float du0du1 = du0 * du1;
    const float du0du2 = du0 * du2;
    if (du0du1 > 0.0f && du0du2 > 0.0f)
        return false;

    const Vector3f n2 = Cross(u1 - u0, u2 - u0);
    const float d2 = -Dot(n2, u0);
    const float dv0 = SnapToPlane(Dot(n2, v0) + d2);
    const float dv1 = SnapToPlane(Dot(n2, v1) + d2);
    const float dv2 = SnapToPlane(Dot(n2, v2) + d2);
    const float dv0dv1 = dv0 * dv1;
    const float dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0.0f && dv0dv2 > 0.0f)
        return false;

    const Vector3f direction = Cross(n1, n2);
    const Vector3f a = Abs(direction);
    // Coordinates on the direction's largest axis stand in for true projections on the line. They
    // keep the order of points, or reverse it for both triangles alike, so overlap is unaffected.
    int index = 0;
    float largest = a.x;
    if (a.y > largest) { largest = a.y; index = 1; }
    if (a.z > largest) { index = 2; }

    float isectA[2], isectB[2];
    Vector3f pointsA[2], pointsB[2];
    if (ComputeTriangleLineInterval(v0, v1, v2, v0[index], v1[index], v2[index], dv0, dv1, dv2, dv0dv1, dv0dv2, isectA[0],
                                    isectA[1], pointsA[0], pointsA[1]))
    {
        *coplanar = 1;
        return CoplanarTriangleTriangle(n1, v0, v1, v2, u0, u1, u2);
    }
    ComputeTriangleLineInterval(u0, u1, u2, u0[index], u1[index], u2[index], du0, du1, du2, du0du1, du0du2, isectB[0],
                                isectB[1], pointsB[0], pointsB[1]);

    // The ends arrive in either order; each point must move with its value.
    if (isectA[0] > isectA[1])
    {
        std::swap(isectA[0], isectA[1]);
        std::swap(pointsA[0], pointsA[1]);
    }
    if (isectB[0] > isectB[1])
    {
        std::swap(isectB[0], isectB[1]);
        std::swap(pointsB[0], pointsB[1]);
    }
    // Intervals that merely touch still intersect. For A = [1, 4] and B = [3, 6] the segment runs
    // from B's start at 3 to A's end at 4.
    if (isectA[1] < isectB[0] || isectB[1] < isectA[0])
        return false;

    *s0 = isectB[0] < isectA[0] ? pointsA[0] : pointsB[0];
    *s1 = isectB[1] < isectA[1] ? pointsB[1] : pointsA[1];
    return true;
}

bool IntersectTriangleTriangle(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                               const Vector3f& u1, const Vector3f& u2, bool* coplanar, Vector3f* s0, Vector3f* s1)
{
    int coplanarFlag = 0;
    const bool result = IntersectTriangleTriangleWithLine(v0, v1, v2, u0, u1, u2, &coplanarFlag, s0, s1);
    *coplanar = coplanarFlag != 0;
    return result;
}
