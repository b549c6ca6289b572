/*
 * Checks convex polygon clipping against a plane and the frustum geometry around it: corners,
 * slices, bounding spheres, projected screen bounds and slices cut by a box. Inputs are small
 * shapes whose cuts can be worked out by hand, and expected arrays also fix the order in which
 * vertices come out. Frustum corners are indexed with the near square in 0 to 3 and the far square
 * in 4 to 7, and the slice, sphere and box tests all rely on that layout. Buffers belong to the
 * caller and are sized for the one extra vertex a plane can add to a convex polygon.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MathTestUtility.h"
#include "Runtime/Math/PolygonClipping.h"

// The signed distance is dot(normal, point) + d, so a positive d moves the boundary against the
// normal: with this normal, d = 5 would keep x >= -5.
static const Plane kKeepPositiveX(Vector3f(1, 0, 0), 0); // keeps x >= 0

TEST(ClipPolygonByPlane, TriangleInsideStartsWithSecondVertex)
{
    const Vector3f triangle[3] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    Vector3f out[4];
    Vector3f crossings[8];
    // The stale 9 makes sure the count is really written by the call.
    uint8_t count = 9, crossingCount = 0;
    EXPECT_TRUE(ClipPolygonByPlane(3, triangle, kKeepPositiveX, count, out, crossingCount, crossings, 8));
    ASSERT_EQ(count, 3);
    // Walking the edges from vertex 0 and emitting each edge's end puts vertex 1 first and vertex
    // 0 last. The winding is unchanged, only the starting point rotates.
    EXPECT_EQ(out[0], triangle[1]);
    EXPECT_EQ(out[1], triangle[2]);
    EXPECT_EQ(out[2], triangle[0]);
    EXPECT_EQ(crossingCount, 0);

    const Vector3f outside[3] = {Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)};
    EXPECT_FALSE(ClipPolygonByPlane(3, outside, kKeepPositiveX, count, out, crossingCount, crossings, 8));
    EXPECT_EQ(count, 0);
    // Two vertices don't make a polygon, so the call fails with a count of zero even though both
    // points lie inside.
    EXPECT_FALSE(ClipPolygonByPlane(2, triangle, kKeepPositiveX, count, out, crossingCount, crossings, 8));
    EXPECT_EQ(count, 0);
}

TEST(ClipPolygonByPlane, QuadCutsGiveCountsAndCrossingPoints)
{
    // Square with corners at x = -1 or +1; shifting the plane puts 1, 2 or 3 corners outside.
    const Vector3f quad[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // The count is the kept corners plus two crossings: 3 + 2, 2 + 2 and 1 + 2. Crossings are
    // listed in walking order, so for x + y >= -1 the bottom edge's (0, -1) precedes the left
    // edge's (-1, 0).
    struct Case { Plane plane; int count; Vector3f crossing0; Vector3f crossing1; };
    const Case cases[] = {
        // One corner outside: x + y >= -1 cuts off (-1, -1).
        {Plane(Normalize(Vector3f(1, 1, 0)), 1.0f / std::sqrt(2.0f)), 5, Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
        // Two adjacent corners outside: x >= 0.
        {kKeepPositiveX, 4, Vector3f(0, -1, 0), Vector3f(0, 1, 0)},
        // Three outside: x + y >= 1 keeps only (1, 1).
        {Plane(Normalize(Vector3f(1, 1, 0)), -1.0f / std::sqrt(2.0f)), 3, Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Vector3f out[5];
        Vector3f crossings[8];
        uint8_t count = 0, crossingCount = 0;
        EXPECT_TRUE(ClipPolygonByPlane(4, quad, c.plane, count, out, crossingCount, crossings, 8));
        EXPECT_EQ(count, c.count);
        // This must stop the test on a mismatch, because both crossing entries are read next.
        ASSERT_EQ(crossingCount, 2);
        EXPECT_TRUE(VectorsNear(crossings[0], c.crossing0, 1e-6f));
        EXPECT_TRUE(VectorsNear(crossings[1], c.crossing1, 1e-6f));
        // Cut points are rounded, so they may sit a hair behind the plane.
        for (int i = 0; i < count; ++i)
            EXPECT_GE(c.plane.GetDistanceToPoint(out[i]), -1e-6f);
    }
}

TEST(ClipPolygonByPlane, CrossingListRespectsCapacity)
{
    const Vector3f quad[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    Vector3f out[5];
    Vector3f crossings[1];
    uint8_t count = 0, crossingCount = 0;
    // Both cut points still go into the polygon; only the separate list is limited, and its count
    // tells how many were stored rather than how many were found.
    EXPECT_TRUE(ClipPolygonByPlane(4, quad, kKeepPositiveX, count, out, crossingCount, crossings, 1));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(crossingCount, 1);
}

TEST(ClipPolygonByPlane, NaNDistanceCountsAsInside)
{
    const Vector3f triangle[3] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    Vector3f out[4];
    Vector3f crossings[8];
    uint8_t count = 0, crossingCount = 0;
    // A NaN offset makes every distance NaN, and NaN is not less than zero, so no vertex counts as
    // outside and no edge as crossing.
    EXPECT_TRUE(ClipPolygonByPlane(3, triangle, Plane(Vector3f(1, 0, 0), NAN), count, out, crossingCount, crossings, 8));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(crossingCount, 0);
}

TEST(ClipPolygonByPlaneWithTolerance, BandAroundThePlane)
{
    const Vector3f quad[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // One entry per input vertex, filled by the clipper.
    int flags[4];
    Vector3f out[5];
    // The distances are 4 and 6, so the polygon is copied as it is. The copy starts at vertex 0,
    // unlike the output of ClipPolygonByPlane.
    EXPECT_EQ(ClipPolygonByPlaneWithTolerance(4, quad, Plane(Vector3f(1, 0, 0), 5), flags, out), 4); // all front
    EXPECT_EQ(out[0], quad[0]);
    EXPECT_EQ(ClipPolygonByPlaneWithTolerance(4, quad, Plane(Vector3f(1, 0, 0), -5), flags, out), 0); // all back
    // Vertices within 0.001 count as on the plane: no back vertex, copied unchanged.
    EXPECT_EQ(ClipPolygonByPlaneWithTolerance(4, quad, Plane(Vector3f(1, 0, 0), 1.0005f), flags, out), 4);

    // Vertex 0 is behind, so the output opens with the cut on edge 0-1, continues with the two
    // front corners and ends with the cut on edge 2-3.
    ASSERT_EQ(ClipPolygonByPlaneWithTolerance(4, quad, kKeepPositiveX, flags, out), 4);
    EXPECT_EQ(out[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out[1], quad[1]);
    EXPECT_EQ(out[2], quad[2]);
    EXPECT_EQ(out[3], Vector3f(0, 1, 0));

    // A vertex on the plane produces no crossing point.
    const Vector3f triangle[3] = {Vector3f(0, 0, 0), Vector3f(1, -1, 0), Vector3f(-1, -1, 0)};
    // Vertex 0 has distance 0 and is copied once. Edge 1-2 is cut at (0, -1, 0), while edge 2-0
    // ends on the plane and adds nothing, which leaves three points.
    const int count = ClipPolygonByPlaneWithTolerance(3, triangle, kKeepPositiveX, flags, out);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[0], triangle[0]);
    EXPECT_EQ(out[1], triangle[1]);
    EXPECT_EQ(out[2], Vector3f(0, -1, 0));
}

TEST(FrustumCorners, CornersAndSlices)
{
    Matrix4x4f projection, inverse;
    // With a 90 degree view the half extent equals the distance: 1 at the near plane and 10 at the
    // far one, looking down negative z.
    projection.SetPerspective(90, 1, 1, 10);
    ASSERT_TRUE(Matrix4x4f::InvertFull(projection, inverse));
    Vector3f corners[8];
    GetFrustumCorners(inverse, corners);
    EXPECT_TRUE(VectorsNear(corners[0], Vector3f(-1, -1, -1), 1e-4f));
    EXPECT_TRUE(VectorsNear(corners[2], Vector3f(1, 1, -1), 1e-4f));
    EXPECT_TRUE(VectorsNear(corners[6], Vector3f(10, 10, -10), 1e-3f));
    EXPECT_TRUE(VectorsNear(corners[7], Vector3f(-10, 10, -10), 1e-3f));

    Matrix4x4f zero;
    zero.SetZero();
    // A zero matrix gives w = 0 for every corner, so there is nothing to divide by and the corner
    // falls back to zero.
    GetFrustumCorners(zero, corners);
    EXPECT_EQ(corners[3], Vector3f::zero);

    // The degenerate call overwrote the corners, so they are computed again before slicing.
    GetFrustumCorners(inverse, corners);
    Vector3f slice[8];
    GetFrustumSlice(corners, 0, 1, slice);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slice[i], corners[i]);
    // Equal fractions collapse the slice, so near and far corners must coincide exactly.
    GetFrustumSlice(corners, 0.5f, 0.5f, slice);
    EXPECT_TRUE(VectorsNear(slice[0], slice[4], 0));
    // In place.
    GetFrustumSlice(corners, 0.25f, 0.75f, corners);
    // Corner 0 runs from -1 to -10, so a quarter of the way is -1 - 0.25 * 9 = -3.25. Each near
    // and far pair has to be read before either is written, since the output overlaps the input.
    EXPECT_TRUE(VectorsNear(corners[0], Vector3f(-3.25f, -3.25f, -3.25f), 1e-3f));
}

TEST(FrustumCorners, SpotLightCorners)
{
    Matrix4x4f light;
    light.SetTranslate(Vector3f(1, 2, 3));
    Vector3f points[5];
    // Point 0 is the light's position. The other four form a square 10 units along z, at 3 + 10 =
    // 13, with half side 10 / 2 = 5, hence x = 1 +- 5 and y = 2 +- 5.
    CalculateSpotLightCorners(10, 2, light, points);
    EXPECT_EQ(points[0], Vector3f(1, 2, 3));
    EXPECT_EQ(points[1], Vector3f(-4, -3, 13));
    EXPECT_EQ(points[2], Vector3f(6, -3, 13));
    EXPECT_EQ(points[3], Vector3f(6, 7, 13));
    EXPECT_EQ(points[4], Vector3f(-4, 7, 13));
}

TEST(FrustumCorners, BoundingSpheres)
{
    // Four points on the sphere of radius 3 around (1, 2, 3).
    const Vector3f c(1, 2, 3);
    // The points must not share a plane, otherwise they would not determine a single sphere.
    const Vector3f points[4] = {c + Vector3f(3, 0, 0), c + Vector3f(0, 3, 0), c + Vector3f(0, 0, 3), c + Vector3f(-3, 0, 0)};
    Vector3f center;
    float radius;
    CalculateSphereFrom4Points(points, center, radius);
    EXPECT_TRUE(VectorsNear(center, c, 1e-4f));
    EXPECT_NEAR(radius, 3.0f, 1e-4f);

    // A symmetric slice whose near square fits in the sphere on the far diagonal.
    const Vector3f slice[8] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                               Vector3f(-4, -4, 2), Vector3f(4, -4, 2), Vector3f(4, 4, 2), Vector3f(-4, 4, 2)};
    // The far square's half diagonal is sqrt(16 + 16), about 5.66. Near corners are only sqrt(1 +
    // 1 + 4), about 2.45, from its centre, so that sphere already holds all eight.
    CalculateBoundingSphereFromFrustumCorners(slice, center, radius);
    EXPECT_TRUE(VectorsNear(center, Vector3f(0, 0, 2), 1e-6f));
    EXPECT_NEAR(radius, std::sqrt(32.0f), 1e-5f);

    // A long thin slice needs the circumscribed sphere of the four chosen corners.
    const Vector3f thin[8] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                              Vector3f(-1, -1, 10), Vector3f(1, -1, 10), Vector3f(1, 1, 10), Vector3f(-1, 1, 10)};
    // Here the far square's sphere has radius sqrt(2), but near corners are about 10.1 away from
    // its centre, so it cannot be used.
    CalculateBoundingSphereFromFrustumCorners(thin, center, radius);
    // These four corners are not coplanar, so equal distances identify the circumscribed sphere:
    // centre (0, 0, 5) and radius sqrt(27).
    const Vector3f chosen[4] = {thin[0], thin[3], thin[5], thin[7]};
    for (const Vector3f& p : chosen)
        EXPECT_NEAR(Magnitude(p - center), radius, 1e-3f);
}

TEST(ProjectedPolygonBounds, BehindTheCameraAndFullScreen)
{
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    // Near plane z <= -1 in eye space, moved by -|d| * 1e-4 as the caller does.
    const Plane nearPlane(Vector3f(0, 0, -1), -1.0f - 1e-4f);

    // A quad behind the camera.
    const Vector3f behind[4] = {Vector3f(-1, -1, 5), Vector3f(1, -1, 5), Vector3f(1, 1, 5), Vector3f(-1, 1, 5)};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    // Clipping leaves nothing of this quad, so no point extends the bounds and they stay invalid.
    CalculateProjectedPolygonBounds(behind, counts, 1, nearPlane, projection, bounds);
    EXPECT_FALSE(bounds.IsValid());

    // A huge quad in front covers the screen: clamped to exactly [-1, 1].
    const Vector3f wide[4] = {Vector3f(-100, -100, -10), Vector3f(100, -100, -10), Vector3f(100, 100, -10),
                              Vector3f(-100, 100, -10)};
    // Resetting keeps the previous call's result from reaching this one.
    bounds.Init();
    CalculateProjectedPolygonBounds(wide, counts, 1, nearPlane, projection, bounds);
    // At depth 10 the corners project to +-100 / 10 = +-10. Exact equality holds because the
    // result is clamped rather than computed.
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Min.y, -1.0f);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);
    EXPECT_EQ(bounds.m_Max.y, 1.0f);

    // A small quad straddling the near plane is clipped and keeps only its front part.
    const Vector3f straddle[8] = {Vector3f(0, 0, -2), Vector3f(1, 0, -2), Vector3f(1, 1, -2), Vector3f(0, 1, -2),
                                  Vector3f(0, 0, -4), Vector3f(0.5f, 0, -4), Vector3f(0.5f, 0, 4), Vector3f(0, 0, 4)};
    // The eight vertices are read as two consecutive quads: one wholly in front at z = -2, one
    // reaching from z = -4 to behind the camera.
    const uint8_t twoCounts[2] = {4, 4};
    bounds.Init();
    CalculateProjectedPolygonBounds(straddle, twoCounts, 2, nearPlane, projection, bounds);
    // The first quad gives 1 / 2 = 0.5 on both axes. The second is cut just beyond z = -1, where x
    // = 0.5 projects to slightly under 0.5, so it does not widen the bounds.
    EXPECT_NEAR(bounds.m_Min.x, 0.0f, 1e-6f);
    EXPECT_NEAR(bounds.m_Max.x, 0.5f, 1e-3f);
    EXPECT_NEAR(bounds.m_Max.y, 0.5f, 1e-6f);
}

TEST(ClipFrustumSliceAgainstBox, ContainedSliceGivesFortyEightPoints)
{
    const Vector3f slice[8] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                               Vector3f(-2, -2, 4), Vector3f(2, -2, 4), Vector3f(2, 2, 4), Vector3f(-2, 2, 4)};
    const MinMaxAABB box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    const Vector3f lightForward(0, -1, 0); // the light shines down: its rays run up towards it
    std::vector<Vector3f> points;
    ClipFrustumSliceAgainstBox(slice, lightForward, box, points);
    // Six faces with four vertices each make 24, and each is stored with its exit point. A corner
    // shared by three faces therefore appears three times.
    ASSERT_EQ(points.size(), 48u);
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_TRUE(box.IsInside(points[i]));
        // Each vertex is followed by its exit point on the box side facing the light.
        EXPECT_EQ(points[i + 1].x, points[i].x);
        EXPECT_EQ(points[i + 1].z, points[i].z);
        EXPECT_FLOAT_EQ(points[i + 1].y, 10.0f);
    }
}

TEST(ClipFrustumSliceAgainstBox, ClippedAndOutsideSlices)
{
    const Vector3f slice[8] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                               Vector3f(-1, -1, 4), Vector3f(1, -1, 4), Vector3f(1, 1, 4), Vector3f(-1, 1, 4)};
    std::vector<Vector3f> points;
    // The slice ends at x = 1 and the box begins at x = 5, so every face is clipped away.
    ClipFrustumSliceAgainstBox(slice, Vector3f(0, 0, 1), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), points);
    EXPECT_TRUE(points.empty());

    // The box cuts the slice at z = 2: every kept point lies inside the box.
    const MinMaxAABB box(Vector3f(-5, -5, -5), Vector3f(5, 5, 2));
    ClipFrustumSliceAgainstBox(slice, Vector3f(0, 0, 1), box, points);
    ASSERT_FALSE(points.empty());
    // Points come in pairs, and the loop reads i + 1, so an odd size has to stop the test.
    ASSERT_EQ(points.size() % 2, 0u);
    // Points cut at the box sides carry rounding error, so the containment check gets a small
    // margin.
    const MinMaxAABB grown(box.m_Min - Vector3f(1e-4f, 1e-4f, 1e-4f), box.m_Max + Vector3f(1e-4f, 1e-4f, 1e-4f));
    bool sawCut = false;
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_TRUE(grown.IsInside(points[i]));
        // Containment alone would also hold if the faces crossing z = 2 were dropped, so at least
        // one point must lie on the cut.
        sawCut |= std::fabs(points[i].z - 2.0f) < 1e-5f;
        EXPECT_FLOAT_EQ(points[i + 1].z, -5.0f); // exits towards the light at the box's min z
    }
    EXPECT_TRUE(sawCut);
}
