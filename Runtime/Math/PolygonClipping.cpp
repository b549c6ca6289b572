/*
 * Builds the corner points of frustums and spot lights, fits spheres around them and clips convex
 * polygons against planes. Clipping a frustum slice to a box starts from eight corners in the
 * shared frustum order, turns them into six faces, runs these through ClipPolygonByPlane once per
 * box plane and finally extends each surviving point towards the light. Corner i and corner i + 4
 * are the two ends of one side edge, which the slicing and the face table both depend on. No state
 * is kept between calls; results go to buffers the caller supplies.
 */
#include "Runtime/Math/PolygonClipping.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Intersection.h"

// Frustum corner order of the [-1, 1] cube.
static const float kCubeCorners[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};

// Transforms the point and divides by its homogeneous w, the bottom matrix row applied to (v, 1).
// When w is too close to 0 to divide by, or is NaN, the result is the origin instead of a huge or
// non-finite point.
static Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& v)
{
    const float w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3);
    if (std::fabs(w) > 1e-7f)
        return m.MultiplyPoint3(v) * (1.0f / w);
    return Vector3f::zero;
}

void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
        outCorners[i] = ProjectPoint(clipToWorld, Vector3f(kCubeCorners[i][0], kCubeCorners[i][1], kCubeCorners[i][2]));
}

void GetFrustumSlice(const Vector3f corners[8], float a, float b, Vector3f outCorners[8])
{
    // The local copy lets outCorners be the same array as corners. The blend is linear along each
    // side edge: with a near corner at z = 1 and its far corner at z = 101, a = 0.1 gives z = 11
    // and b = 0.5 gives z = 51.
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        result[i] = corners[i] * (1.0f - a) + corners[i + 4] * a;
        result[i + 4] = corners[i] * (1.0f - b) + corners[i + 4] * b;
    }
    for (int i = 0; i < 8; ++i)
        outCorners[i] = result[i];
}

void CalculateSpotLightCorners(float range, float cotanHalfSpotAngle, const Matrix4x4f& lightToWorld, Vector3f outPoints[5])
{
    const Vector3f position = lightToWorld.GetPosition();
    const Vector3f x = lightToWorld.GetAxisX();
    const Vector3f y = lightToWorld.GetAxisY();
    const Vector3f z = lightToWorld.GetAxisZ();
    // Dividing by the cotangent multiplies by the tangent of the half angle, giving half the side
    // of the square at distance range. Range 10 and cotangent 2 give 5. The cotangent must not be
    // 0.
    const float m = range / cotanHalfSpotAngle;
    const Vector3f center = position + z * range;
    outPoints[0] = position;
    outPoints[1] = center + (-x * m - y * m);
    outPoints[2] = center + (x * m - y * m);
    outPoints[3] = center + (x * m + y * m);
    outPoints[4] = center + (-x * m + y * m);
}

// A point on the sphere satisfies |p|^2 = 2 * dot(center, p) + k, with k = r^2 - |center|^2. Four
// points make this a linear system, solved by Cramer's rule: dx, dy and dz are matrix a with one
// coordinate column replaced by |p|^2.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    Matrix4x4f a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        const float sqr = SqrMagnitude(p);
        a.Get(i, 0) = p.x;  a.Get(i, 1) = p.y;  a.Get(i, 2) = p.z;  a.Get(i, 3) = 1.0f;
        dx.Get(i, 0) = sqr; dx.Get(i, 1) = p.y; dx.Get(i, 2) = p.z; dx.Get(i, 3) = 1.0f;
        dy.Get(i, 0) = p.x; dy.Get(i, 1) = sqr; dy.Get(i, 2) = p.z; dy.Get(i, 3) = 1.0f;
        dz.Get(i, 0) = p.x; dz.Get(i, 1) = p.y; dz.Get(i, 2) = sqr; dz.Get(i, 3) = 1.0f;
        c.Get(i, 0) = sqr;  c.Get(i, 1) = p.x;  c.Get(i, 2) = p.y;  c.Get(i, 3) = p.z;
    }
    const double detA = a.GetDeterminant();
    const double detC = c.GetDeterminant();
    outCenter.x = (float)(dx.GetDeterminant() * 0.5 / detA);
    outCenter.y = (float)(dy.GetDeterminant() * 0.5 / detA);
    outCenter.z = (float)(dz.GetDeterminant() * 0.5 / detA);
    // The columns of c are a cyclic shift of (x, y, z, |p|^2), which flips the determinant's sign,
    // so k is -detC / detA and is subtracted below. For (1, 0, 0), (-1, 0, 0), (0, 1, 0) and (0,
    // 0, 1) the center is 0, cOverA is -1 and the radius is 1.
    const float cOverA = (float)(detC / detA);
    outRadius = std::sqrt(outCenter.x * outCenter.x + outCenter.y * outCenter.y + outCenter.z * outCenter.z - cOverA);
}

void CalculateBoundingSphereFromFrustumCorners(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    // Corners 0, 3 and 7 share the left face and 5 lies off it, so for a frustum with volume the
    // four are not coplanar, as the four-point solution at the end requires.
    const Vector3f s[4] = {corners[0], corners[3], corners[5], corners[7]};

    // A sphere on the far diagonal that also holds the near diagonal's ends.
    Vector3f center = (s[2] + s[3]) * 0.5f;
    float r2 = SqrMagnitude(s[2] - center);
    // Wide, shallow frustums end here. With far half-size 10, near half-size 1 and depth 5, r2 is
    // 200 and the near corners are at 25 + 2 = 27; at depth 20 they are at 402 and the test fails.
    if (SqrMagnitude(s[0] - center) <= r2 && SqrMagnitude(s[1] - center) <= r2)
    {
        outCenter = center;
        outRadius = std::sqrt(r2);
        return;
    }
    center = (s[0] + s[1]) * 0.5f;
    r2 = SqrMagnitude(s[0] - center);
    if (SqrMagnitude(s[2] - center) <= r2 && SqrMagnitude(s[3] - center) <= r2)
    {
        outCenter = center;
        outRadius = std::sqrt(r2);
        return;
    }
    CalculateSphereFrom4Points(s, outCenter, outRadius);
}

// Crossings are added after those already counted in crossingCount, so the caller must set it to 0
// before the first polygon and can then gather one plane's crossings over many polygons. The input
// and output arrays must not overlap, because vertex 0 is read again for the last edge after
// output has been written.
bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& crossingCount, Vector3f* crossingPoints, int crossingCapacity)
{
    outCount = 0;
    if (vertexCount < 3)
        return false;

    bool outside[256];
    // Each vertex is classified once, so the two edges that share it agree on its side. A distance
    // of exactly 0 is inside.
    for (int i = 0; i < vertexCount; ++i)
        outside[i] = plane.GetDistanceToPoint(vertices[i]) < 0.0f; // NaN counts as inside

    int emitted = 0;
    auto emit = [&](const Vector3f& p) {
        // Counts are bytes; a 255-vertex input can at most lose its last point.
        if (emitted < 255)
            outVertices[emitted++] = p;
    };
    auto addCrossing = [&](const Vector3f& p) {
        if (crossingCount < 255 && crossingCount < crossingCapacity)
            crossingPoints[crossingCount++] = p;
    };

    // Each edge emits its end vertex if that is inside, preceded by the crossing when the edge
    // enters; a leaving edge emits just the crossing. The output therefore starts from vertex 1. A
    // square with only vertex 0 outside gives crossing, 1, 2, 3, crossing: five points, the
    // vertexCount + 1 maximum for a convex polygon.
    for (int i = 0; i < vertexCount; ++i)
    {
        const int j = (i + 1) % vertexCount;
        const Vector3f& vi = vertices[i];
        const Vector3f& vj = vertices[j];
        if (outside[i])
        {
            if (!outside[j])
            {
                Vector3f crossing;
                if (IntersectSegmentPlane(vi, vj, plane, &crossing))
                {
                    emit(crossing);
                    addCrossing(crossing);
                }
                emit(vj);
            }
        }
        else if (outside[j])
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(vi, vj, plane, &crossing))
            {
                emit(crossing);
                addCrossing(crossing);
            }
        }
        else
        {
            emit(vj);
        }
    }
    outCount = (uint8_t)emitted;
    return emitted != 0;
}

int ClipPolygonByPlaneWithTolerance(int vertexCount, const Vector3f* vertices, const Plane& plane, int* flags,
                                    Vector3f* outVertices)
{
    enum { kBack = -1, kOn = 0, kFront = 1 };
    const float kTolerance = 0.001f;
    bool anyFront = false;
    bool anyBack = false;
    for (int i = 0; i < vertexCount; ++i)
    {
        const float s = plane.GetDistanceToPoint(vertices[i]);
        flags[i] = s > kTolerance ? kFront : (s < -kTolerance ? kBack : kOn);
        anyFront |= flags[i] == kFront;
        anyBack |= flags[i] == kBack;
    }
    // Nothing lies behind the band, so the polygon is returned uncut, even if it lies entirely on
    // the plane. The copy allows overlapping buffers, but the cutting loop further down needs
    // separate ones since it still reads vertices while writing.
    if (!anyBack)
    {
        if (vertexCount > 0 && outVertices != vertices)
            std::memmove(outVertices, vertices, sizeof(Vector3f) * (size_t)vertexCount);
        return vertexCount;
    }
    if (!anyFront)
        return 0;

    auto crossing = [&](const Vector3f& p, const Vector3f& q) {
        const float sp = plane.GetDistanceToPoint(p);
        const float sq = plane.GetDistanceToPoint(q);
        // Called only for one front and one back vertex, whose distances differ by more than
        // 0.002, so the divisor cannot be 0. Distances 3 and -1 give t = 0.75.
        const float t = sp / (sp - sq);
        return p + (q - p) * t;
    };

    int count = 0;
    for (int i = 0; i < vertexCount; ++i)
    {
        const int previous = i == 0 ? vertexCount - 1 : i - 1;
        // A crossing is inserted only between a front and a back vertex. A vertex within the band
        // is itself the cut point, and a computed crossing beside it would be nearly a duplicate.
        if (flags[i] != kBack)
        {
            if (flags[previous] == kBack && flags[i] == kFront)
                outVertices[count++] = crossing(vertices[previous], vertices[i]);
            outVertices[count++] = vertices[i];
        }
        else if (flags[previous] == kFront)
        {
            outVertices[count++] = crossing(vertices[previous], vertices[i]);
        }
    }
    return count;
}

void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* vertexCounts, uint8_t polygonCount,
                                     const Plane& clipPlane, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    Vector3f clipped[256];
    Vector3f crossings[128];
    uint8_t crossingCount = 0;
    const Vector3f* polygon = vertices;
    for (int p = 0; p < polygonCount; ++p)
    {
        const uint8_t count = vertexCounts[p];
        uint8_t clippedCount = 0;
        // The crossing list is not needed here; keep it from filling up.
        crossingCount = 0;
        // Clipping has to come before projection: dividing by w is only meaningful for points in
        // front of the viewer, and points behind would land mirrored on the screen.
        ClipPolygonByPlane(count, polygon, clipPlane, clippedCount, clipped, crossingCount, crossings, 128);
        for (int i = 0; i < clippedCount; ++i)
            bounds.Encapsulate(ProjectPoint(matrix, clipped[i]));
        // Advances by the input count, not the clipped one, so a polygon that was clipped away
        // does not shift the next one.
        polygon += count;
    }
    // Only x and y are limited; z keeps its projected range. If nothing was kept, an initially
    // empty box stays empty, as its +inf minimum and -inf maximum pass these tests unchanged.
    if (bounds.m_Min.x < -1.0f) bounds.m_Min.x = -1.0f;
    if (bounds.m_Min.y < -1.0f) bounds.m_Min.y = -1.0f;
    if (bounds.m_Max.x > 1.0f) bounds.m_Max.x = 1.0f;
    if (bounds.m_Max.y > 1.0f) bounds.m_Max.y = 1.0f;
}

// Where the ray p - t * dir (t >= 0) leaves the box; false when it misses.
static bool FindBoxExit(const Vector3f& p, const Vector3f& dir, const MinMaxAABB& box, Vector3f& exitPoint)
{
    float tEnter = 0.0f;
    float tExit = 1e30f;
    // z >= min, z <= max, y >= min, y <= max, x >= min, x <= max, each as num - t * den >= 0.
    static const int kAxes[3] = {2, 1, 0};
    // Each box side narrows the range [tEnter, tExit]: a negative den sets a lower limit, a
    // positive one an upper limit, and the ray misses once they cross. With z from 0 to 10, p.z =
    // 4 and dir.z = -1, the upper side gives 6 / 1, so the ray leaves at z = 10.
    for (int axis : kAxes)
    {
        for (int side = 0; side < 2; ++side)
        {
            const float num = side == 0 ? p[axis] - box.m_Min[axis] : box.m_Max[axis] - p[axis];
            const float den = side == 0 ? dir[axis] : -dir[axis];
            if (den < -1e-10f)
            {
                const float t = num / den;
                if (t > tExit)
                    return false;
                if (t > tEnter)
                    tEnter = t;
            }
            else if (den > 1e-10f)
            {
                const float t = num / den;
                if (t < tEnter)
                    return false;
                if (t < tExit)
                    tExit = t;
            }
            else if (num < 0.0f)
            {
                return false;
            }
        }
    }
    exitPoint = p - dir * tExit;
    return true;
}

int ClipFrustumSliceAgainstBoxPoints(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                     Vector3f* outPoints)
{
    const int kMaxVertices = 256;
    const int kMaxPolygons = 128;
    // The passes alternate between the two buffers, as clipping cannot write over its own input.
    // Polygons are stored back to back, with their vertex counts in the matching count buffer.
    Vector3f vertexBuffers[2][kMaxVertices];
    uint8_t countBuffers[2][kMaxPolygons];
    Vector3f crossings[kMaxVertices];

    // The six faces of the slice.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };
    int polygonCount = 6;
    for (int f = 0; f < 6; ++f)
    {
        for (int k = 0; k < 4; ++k)
            vertexBuffers[0][f * 4 + k] = corners[kFaces[f][k]];
        countBuffers[0][f] = 4;
    }

    const Vector3f& mn = box.m_Min;
    const Vector3f& mx = box.m_Max;
    // The normals point into the box, so the kept side has non-negative distance. With mn.y = 2
    // the first plane gives a point at y = 5 the distance 3.
    const Plane planes[6] = {
        Plane(0, 1, 0, -mn.y), Plane(0, -1, 0, mx.y), Plane(1, 0, 0, -mn.x),
        Plane(-1, 0, 0, mx.x), Plane(0, 0, 1, -mn.z), Plane(0, 0, -1, mx.z),
    };

    int current = 0;
    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        const int next = 1 - current;
        const Vector3f* source = vertexBuffers[current];
        Vector3f* destination = vertexBuffers[next];
        int written = 0;
        int nextPolygonCount = 0;
        // Restarts for each plane but is shared by all its polygons, so the crossings together
        // outline the cut through the whole slice.
        uint8_t crossingCount = 0;
        for (int p = 0; p < polygonCount; ++p)
        {
            const uint8_t count = countBuffers[current][p];
            // Fixed buffers: a polygon that could not fit is dropped rather than overrun them.
            if (written + count + 1 <= kMaxVertices && nextPolygonCount < kMaxPolygons)
            {
                uint8_t outCount = 0;
                if (ClipPolygonByPlane(count, source, planes[planeIndex], outCount, destination + written, crossingCount,
                                       crossings, kMaxVertices))
                {
                    written += outCount;
                    countBuffers[next][nextPolygonCount++] = outCount;
                }
            }
            // Has to advance for dropped polygons too, or the following counts would be paired
            // with the wrong vertices.
            source += count;
        }
        // The cut face takes part in the later passes.
        if (planeIndex < 5 && crossingCount > 0 && written + crossingCount <= kMaxVertices &&
            nextPolygonCount < kMaxPolygons)
        {
            for (int i = 0; i < crossingCount; ++i)
                destination[written + i] = crossings[i];
            written += crossingCount;
            countBuffers[next][nextPolygonCount++] = crossingCount;
        }
        polygonCount = nextPolygonCount;
        current = next;
    }

    // At most 256 stored vertices give up to two points each, which is the 512 of
    // kMaxFrustumSliceBoxPoints. Vertices shared by several polygons are not merged, so the list
    // can hold duplicates.
    int pointCount = 0;
    const Vector3f* polygon = vertexBuffers[current];
    for (int p = 0; p < polygonCount; ++p)
    {
        const int count = countBuffers[current][p];
        for (int i = 0; i < count; ++i)
        {
            const Vector3f& point = polygon[i];
            outPoints[pointCount++] = point;
            Vector3f exitPoint;
            // When the ray reports a miss, which rounding can cause for a point on the boundary,
            // the point itself is still kept.
            if (FindBoxExit(point, lightDirection, box, exitPoint))
                outPoints[pointCount++] = exitPoint;
        }
        polygon += count;
    }
    return pointCount;
}
