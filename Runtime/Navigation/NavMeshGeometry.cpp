/*
 * Answers the low-level geometry questions of the navigation mesh: nearest points, clipping,
 * heights, containment, box sides, overlap and edge distances. The functions share no state.
 * Segment clipping and the convex containment test need the same winding, the one where wx * ez -
 * wz * ex is zero or more inside; the overlap test and the crossing test accept either. In the
 * edge loops j trails i by one and starts at the last point, so edge j runs from point j to point
 * i and the closing edge comes first.
 */
#include "Runtime/Navigation/NavMeshGeometry.h"

#include <cmath>

namespace
{
inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Sub3(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void MAdd3(float* out, const float* a, const float* d, float s)
{
    out[0] = a[0] + d[0] * s;
    out[1] = a[1] + d[1] * s;
    out[2] = a[2] + d[2] * s;
}
}

// Decides from dot products alone whether a corner, an edge or the interior is nearest, and
// returns at the first match. The interior needs no test of its own because the six other cases
// have already returned by then.
void ClosestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    Sub3(ab, b, a);
    Sub3(ac, c, a);
    Sub3(ap, p, a);
    const float d1 = Dot3(ab, ap), d2 = Dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
        return;
    }
    float bp[3];
    Sub3(bp, p, b);
    const float d3 = Dot3(ab, bp), d4 = Dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        out[0] = b[0], out[1] = b[1], out[2] = b[2];
        return;
    }
    // A vc of zero or less puts p beyond edge ab. Since d1 - d3 is the squared length of ab, the
    // quotient is the fraction along it: a (0,0,0), b (4,0,0) and p (1,0,-2) give 4 / (4 + 12) =
    // 0.25, the point (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        MAdd3(out, a, ab, d1 / (d1 - d3));
        return;
    }
    float cp[3];
    Sub3(cp, p, c);
    const float d5 = Dot3(ab, cp), d6 = Dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        out[0] = c[0], out[1] = c[1], out[2] = c[2];
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        MAdd3(out, a, ac, d2 / (d2 - d6));
        return;
    }
    // Here d4 - d3 measures p along bc from b and d5 - d6 measures it back from c; their sum is
    // the squared length of bc.
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        float bc[3];
        Sub3(bc, c, b);
        MAdd3(out, b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    // The three areas become weights that sum to one. With a (0,0,0), b (4,0,0), c (0,0,4) and p
    // (1,2,1), va, vb and vc are 128, 64 and 64, so v and w are 0.25 and the result is (1,0,1).
    const float s = 1.0f / (va + vb + vc);
    const float v = vb * s, w = vc * s;
    out[0] = a[0] + ab[0] * v + ac[0] * w;
    out[1] = a[1] + ab[1] * v + ac[1] * w;
    out[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Narrows the range 0..1 of the segment edge by edge and fails once it is empty. An edge index of
// -1 means the segment starts or ends inside. After a false return the outputs hold whatever had
// been reached.
bool ClipSegmentByPolygonXZ(const float* p0, const float* p1, const float* points, int count,
    float& tEntry, float& tExit, int& entryEdge, int& exitEdge)
{
    tEntry = 0.0f;
    tExit = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    const float dx = p1[0] - p0[0], dz = p1[2] - p0[2];
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = points + 3 * i;
        const float* vj = points + 3 * j;
        const float ex = vi[0] - vj[0], ez = vi[2] - vj[2];
        const float wx = p0[0] - vj[0], wz = p0[2] - vj[2];
        const float num = wx * ez - wz * ex;
        const float den = dz * ex - dx * ez;
        // A segment parallel to the edge never crosses it, so only the side of p0 matters;
        // dividing by den would be meaningless here.
        if (std::fabs(den) < 1e-8f)
        {
            if (num < 0.0f)
                return false;
            continue;
        }
        const float t = num / den;
        // The inside measure at t is num - t * den, so a negative den means entering and a
        // positive one leaving. Crossing a unit square from x = -1 to x = 3 gives -1 / -4 = 0.25
        // on entry and 2 / 4 = 0.5 on exit.
        if (den < 0.0f)
        {
            if (t > tEntry)
            {
                tEntry = t;
                entryEdge = j;
                if (tEntry > tExit)
                    return false;
            }
        }
        else if (t < tExit)
        {
            tExit = t;
            exitEdge = j;
            if (tExit < tEntry)
                return false;
        }
    }
    return true;
}

// Solves for p in the ground plane as a + u * (c - a) + v * (b - a) and applies the same weights
// to y. The height is written only on success.
bool HeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& height)
{
    const float ex = c[0] - a[0], ez = c[2] - a[2];
    const float fx = b[0] - a[0], fz = b[2] - a[2];
    const float gx = p[0] - a[0], gz = p[2] - a[2];
    const float d00 = ex * ex + ez * ez, d01 = ex * fx + ez * fz, d02 = ex * gx + ez * gz;
    const float d11 = fx * fx + fz * fz, d12 = fx * gx + fz * gz;
    const float inv = 1.0f / (d00 * d11 - d01 * d01);
    const float u = (d11 * d02 - d01 * d12) * inv;
    const float v = (d00 * d12 - d01 * d02) * inv;
    const float kEpsilon = 1e-4f;
    // The tolerance lets a point on an edge shared by two triangles match despite rounding.
    if (u >= -kEpsilon && v >= -kEpsilon && (u + v) <= 1.0f + kEpsilon)
    {
        height = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * v;
        return true;
    }
    return false;
}

// Only a point strictly outside an edge fails, so the border counts as inside.
bool IsPointInConvexPolygonXZ(const float* p, const float* points, int count)
{
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = points + 3 * i;
        const float* vj = points + 3 * j;
        if ((p[2] - vj[2]) * (vi[0] - vj[0]) > (p[0] - vj[0]) * (vi[2] - vj[2]))
            return false;
    }
    return true;
}

// Numbers the eight regions around the box from 0 at +x, through 2 at +z and 4 at -x, to 7 at +x
// -z, so opposite sides differ by 4. The maximum faces count as outside and the minimum faces as
// inside; a point within gets 0xFF.
uint8_t ClassifyPointSide(const float* p, const float* boxMin, const float* boxMax)
{
    int bits = 0;
    if (p[0] >= boxMax[0])
        bits |= 1;
    if (p[2] >= boxMax[2])
        bits |= 2;
    if (p[0] < boxMin[0])
        bits |= 4;
    if (p[2] < boxMin[2])
        bits |= 8;
    switch (bits)
    {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    case 6: return 3;
    case 4: return 4;
    case 12: return 5;
    case 8: return 6;
    case 9: return 7;
    default: return 0xFF;
    }
}

namespace
{
void ProjectXZ(const float* axis, const float* points, int count, float& lo, float& hi)
{
    lo = hi = axis[0] * points[0] + axis[1] * points[2];
    for (int i = 1; i < count; ++i)
    {
        const float d = axis[0] * points[3 * i] + axis[1] * points[3 * i + 2];
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
    }
}

bool SeparatedByEdgesOf(const float* edges, int edgeCount, const float* a, int countA, const float* b, int countB)
{
    const float kEpsilon = 1e-4f;
    for (int i = 0, j = edgeCount - 1; i < edgeCount; j = i++)
    {
        const float* vi = edges + 3 * i;
        const float* vj = edges + 3 * j;
        // The axis is the edge normal, left at the length of the edge, so the tolerance below
        // scales with that length too.
        const float axis[2] = {vi[2] - vj[2], -(vi[0] - vj[0])};
        float minA, maxA, minB, maxB;
        ProjectXZ(axis, a, countA, minA, maxA);
        ProjectXZ(axis, b, countB, minB, maxB);
        // Ranges that merely touch count as separated: 0..1 against 1..2 passes because 1 > 1 -
        // 0.0001. Neighbours sharing a border therefore do not overlap.
        if (maxB < minA + kEpsilon || minB > maxA - kEpsilon)
            return true;
    }
    return false;
}
}

// Both edge sets are needed, as the separating axis may belong to just one polygon.
bool DoConvexPolygonsOverlapXZ(const float* a, int countA, const float* b, int countB)
{
    if (SeparatedByEdgesOf(a, countA, a, countA, b, countB))
        return false;
    return !SeparatedByEdgesOf(b, countB, a, countA, b, countB);
}

// Returns the squared distance and sets t to the clamped fraction along the segment. For a (0,0),
// b (4,0) and p (5,3), t is 20 / 16, clamped to 1, and the result is 1 + 9 = 10.
float DistanceSqToSegmentXZ(const float* p, const float* a, const float* b, float& t)
{
    const float pqx = b[0] - a[0], pqz = b[2] - a[2];
    const float dx = p[0] - a[0], dz = p[2] - a[2];
    const float len = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (len != 0.0f)
    {
        t /= len;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    else
    {
        t = 0.0f;
        return dx * dx + dz * dz;
    }
    const float ex = pqx * t - dx, ez = pqz * t - dz;
    return ex * ex + ez * ez;
}

// Fills one squared distance and one parameter per edge, so both arrays need count entries.
// Containment flips at each edge crossed by a ray towards +x, which also suits concave outlines.
bool PolygonEdgeDistancesXZ(const float* p, const float* points, int count, float* distances, float* parameters)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = points + 3 * i;
        const float* vj = points + 3 * j;
        // The first test admits only edges whose ends differ in z, which keeps the division from
        // meeting zero.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        distances[j] = DistanceSqToSegmentXZ(p, vj, vi, parameters[j]);
    }
    return inside;
}
