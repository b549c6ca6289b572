#include <gtest/gtest.h>

#include "MathTestUtility.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AreaMeasures.h"
#include "Runtime/Math/TangentFrames.h"
#include "Runtime/Math/TriangleTriangleIntersection.h"

TEST(TriangleTriangle, SeparatedTrianglesLeaveTheSegmentUntouched)
{
    const Vector3f v0(0, 0, 0), v1(1, 0, 0), v2(0, 1, 0);
    Vector3f s0(7, 7, 7), s1(8, 8, 8);
    bool coplanar = true;
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, Vector3f(0, 0, 1), Vector3f(1, 0, 2), Vector3f(0, 1, 3), &coplanar,
                                           &s0, &s1));
    EXPECT_FALSE(coplanar);
    EXPECT_EQ(s0, Vector3f(7, 7, 7));
    EXPECT_EQ(s1, Vector3f(8, 8, 8));
}

TEST(TriangleTriangle, CrossingTrianglesGiveTheSegment)
{
    // Triangle in z = 0 and a triangle in the plane x = 0.25 crossing it.
    const Vector3f v0(0, 0, 0), v1(2, 0, 0), v2(0, 2, 0);
    const Vector3f u0(0.25f, 0.5f, -1), u1(0.25f, 0.5f, 1), u2(0.25f, 5, 0);
    Vector3f s0, s1;
    bool coplanar = true;
    ASSERT_TRUE(IntersectTriangleTriangle(v0, v1, v2, u0, u1, u2, &coplanar, &s0, &s1));
    EXPECT_FALSE(coplanar);
    // The overlap on the line x = 0.25, z = 0 runs from y = 0.5 (the U edge) to y = 1.75 (the V hypotenuse).
    const float lo = std::min(s0.y, s1.y), hi = std::max(s0.y, s1.y);
    EXPECT_NEAR(lo, 0.5f, 1e-5f);
    EXPECT_NEAR(hi, 1.75f, 1e-5f);
    EXPECT_NEAR(s0.x, 0.25f, 1e-6f);
    EXPECT_NEAR(s1.z, 0.0f, 1e-6f);

    // Same planes but the second triangle misses the first.
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, Vector3f(0.25f, 3, -1), Vector3f(0.25f, 3, 1), Vector3f(0.25f, 5, 0),
                                           &coplanar, &s0, &s1));
}

TEST(TriangleTriangle, CoplanarCases)
{
    const Vector3f v0(0, 0, 0), v1(2, 0, 0), v2(0, 2, 0);
    struct Case { Vector3f u0, u1, u2; bool hit; };
    const Case cases[] = {
        {Vector3f(1, -1, 0), Vector3f(1, 3, 0), Vector3f(3, 1, 0), true},             // edges cross
        {Vector3f(0.2f, 0.2f, 0), Vector3f(0.5f, 0.2f, 0), Vector3f(0.2f, 0.5f, 0), true}, // U inside V
        {Vector3f(-5, -5, 0), Vector3f(5, -5, 0), Vector3f(-5, 5, 0), true},          // V inside U
        {Vector3f(3, 3, 0), Vector3f(4, 3, 0), Vector3f(3, 4, 0), false},
    };
    for (const Case& c : cases)
    {
        Vector3f s0(7, 7, 7), s1(7, 7, 7);
        int coplanar = 0;
        EXPECT_EQ(IntersectTriangleTriangleWithLine(v0, v1, v2, c.u0, c.u1, c.u2, &coplanar, &s0, &s1), c.hit);
        EXPECT_EQ(coplanar, 1);
        EXPECT_EQ(s0, Vector3f(7, 7, 7));
    }
}

TEST(TriangleTriangle, RandomPairsAgreeWithSegmentPoints)
{
    MathRandom random(99);
    int hits = 0;
    for (int i = 0; i < 300; ++i)
    {
        Vector3f v[3], u[3];
        for (int k = 0; k < 3; ++k)
        {
            v[k] = random.Vector(-1, 1);
            u[k] = random.Vector(-1, 1);
        }
        Vector3f s0, s1;
        bool coplanar;
        if (!IntersectTriangleTriangle(v[0], v[1], v[2], u[0], u[1], u[2], &coplanar, &s0, &s1) || coplanar)
            continue;
        ++hits;
        // Both segment ends lie in both planes.
        const Vector3f n1 = Normalize(Cross(v[1] - v[0], v[2] - v[0]));
        const Vector3f n2 = Normalize(Cross(u[1] - u[0], u[2] - u[0]));
        for (const Vector3f& s : {s0, s1})
        {
            EXPECT_NEAR(Dot(n1, s - v[0]), 0.0f, 1e-3f) << i;
            EXPECT_NEAR(Dot(n2, s - u[0]), 0.0f, 1e-3f) << i;
        }
    }
    EXPECT_GT(hits, 10);
}

TEST(TangentFrames, PlanarGridAndDegenerateTriangles)
{
    // A quad in the xy plane with u along +x and v along +y, plus a triangle with collinear UVs.
    const Vector3f positions[7] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0),
                                   Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0)};
    const Vector2f uvs[7] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1),
                             Vector2f(0, 0), Vector2f(0.5f, 0.5f), Vector2f(1, 1)};
    Vector3f normals[7];
    for (Vector3f& n : normals)
        n = Vector3f(0, 0, 1);
    const uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 0, 1, 99};
    Matrix3x3f frames[7];
    ASSERT_TRUE(CalculateVertexTangentFrames(positions, uvs, normals, frames, 7, indices, 4));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(VectorsNear(frames[i].GetColumn(0), Vector3f(1, 0, 0), 1e-6f)) << i;
        EXPECT_TRUE(VectorsNear(frames[i].GetColumn(1), Vector3f(0, 1, 0), 1e-6f)) << i;
        EXPECT_TRUE(VectorsNear(frames[i].GetColumn(2), Vector3f(0, 0, 1), 0)) << i;
    }
    // The collinear-UV triangle added nothing: its vertices fall back to (0, 1, 0) and binormal x normal.
    EXPECT_TRUE(VectorsNear(frames[5].GetColumn(1), Vector3f(0, 1, 0), 0));
    EXPECT_TRUE(VectorsNear(frames[5].GetColumn(0), Vector3f(1, 0, 0), 0));
}

TEST(AreaMeasures, Table)
{
    // Counter-clockwise in a y-up frame gives a negative value.
    EXPECT_FLOAT_EQ(SignedTriangleArea2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)), -0.5f);
    EXPECT_FLOAT_EQ(SignedTriangleArea2D(Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)), 0.5f);
    EXPECT_FLOAT_EQ(CalculateTriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 0, 3)), 3.0f);

    // A unit square seen face-on: front and back faces contribute 1 each.
    const AABB box(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f));
    Vector3f corners[8];
    box.GetVertices(corners);
    EXPECT_FLOAT_EQ(ProjectedBoxArea(corners), 2.0f);

    const Vector3f triangle[3] = {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(0, 1, 5)};
    // s = c / (|p| a + b) = 2 / (0 + 1) with a = 0: area scales by 4.
    EXPECT_FLOAT_EQ(ProjectedTriangleAreaScaled(triangle, 0, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(ProjectedBoxAreaScaled(corners, 0, 1, 1), 2.0f);
    EXPECT_GT(ProjectedTriangleAreaPerspective(triangle, 60, 0.3f, 1000, 1080), 0.0f);
    EXPECT_GT(ProjectedBoxAreaPerspective(corners, 60, 0.3f, 1000, 1080), 0.0f);
    // Farther away is smaller.
    const Vector3f far[3] = {Vector3f(0, 0, 50), Vector3f(1, 0, 50), Vector3f(0, 1, 50)};
    EXPECT_LT(ProjectedTriangleAreaPerspective(far, 60, 0.3f, 1000, 1080),
              ProjectedTriangleAreaPerspective(triangle, 60, 0.3f, 1000, 1080));

    const Vector3f facing[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const float head = TriangleViewArea(facing, 90, 1, 1, Vector3f(0, 0, 10));
    const float edge = TriangleViewArea(facing, 90, 1, 1, Vector3f(10, 0, 0));
    EXPECT_GT(head, 0.0f);
    EXPECT_NEAR(edge, 0.0f, 1e-4f * head);
    EXPECT_EQ(TriangleViewArea(facing, 90, 1, 1, (facing[0] + facing[1] + facing[2]) / 3.0f), 0.0f);
}
