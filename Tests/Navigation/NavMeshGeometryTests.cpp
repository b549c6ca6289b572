// The navigation geometry helpers on points and polygons worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
// The square x, z in [0, 10], its edges in the mesh's order (edge 0 at x = 0, then z = 10, x = 10, z = 0).
const float kSquare[] = {0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0};
}

TEST(NavMeshGeometry, ClosestPointOnTriangleProjectsInsideAndSnapsToRegions)
{
    const float a[] = {0, 0, 0}, b[] = {4, 0, 0}, c[] = {0, 0, 4};
    struct Case
    {
        float p[3];
        float expected[3];
    } cases[] = {
        {{1, 5, 1}, {1, 0, 1}},    // over the interior: straight down
        {{-2, 1, -3}, {0, 0, 0}},  // beyond vertex a
        {{9, 0, -1}, {4, 0, 0}},   // beyond vertex b
        {{-1, 0, 7}, {0, 0, 4}},   // beyond vertex c
        {{2, 0, -5}, {2, 0, 0}},   // outside edge ab
        {{-5, 0, 2}, {0, 0, 2}},   // outside edge ac
        {{3, 0, 3}, {2, 0, 2}},    // outside edge bc
    };
    for (const Case& k : cases)
    {
        float out[3];
        ClosestPointOnTriangle(out, k.p, a, b, c);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], k.expected[i], 1e-6f) << k.p[0] << "," << k.p[2];
    }
}

TEST(NavMeshGeometry, HeightOnTriangleAcceptsWithinItsToleranceOnly)
{
    const float a[] = {0, 1, 0}, b[] = {10, 3, 0}, c[] = {0, 5, 10};
    float h = -1;
    const float inside[] = {2, 0, 3};
    ASSERT_TRUE(HeightOnTriangle(inside, a, b, c, h));
    EXPECT_NEAR(h, 1 + 0.2f * 2 + 0.4f * 3, 1e-5f);
    // Along c - a the parameter is z / 10: 5e-5 outside the edge z = 0 is accepted, 2e-4 is not.
    const float nearEdge[] = {5, 0, -5e-5f * 10};
    EXPECT_TRUE(HeightOnTriangle(nearEdge, a, b, c, h));
    float untouched = 42;
    const float farEdge[] = {5, 0, -2e-4f * 10};
    EXPECT_FALSE(HeightOnTriangle(farEdge, a, b, c, untouched));
    EXPECT_EQ(untouched, 42);
}

TEST(NavMeshGeometry, ClipSegmentByPolygon)
{
    float t0, t1;
    int e0, e1;
    const float inA[] = {2, 0, 2}, inB[] = {8, 0, 7};
    ASSERT_TRUE(ClipSegmentByPolygonXZ(inA, inB, kSquare, 4, t0, t1, e0, e1));
    EXPECT_EQ(t0, 0.0f);
    EXPECT_EQ(t1, 1.0f);
    EXPECT_EQ(e0, -1);
    EXPECT_EQ(e1, -1);
    // From x = -10 to x = 20 at z = 5: enters through x = 0 at t = 1/3, leaves through x = 10 at 2/3.
    const float crossA[] = {-10, 0, 5}, crossB[] = {20, 0, 5};
    ASSERT_TRUE(ClipSegmentByPolygonXZ(crossA, crossB, kSquare, 4, t0, t1, e0, e1));
    EXPECT_NEAR(t0, 1.0f / 3, 1e-6f);
    EXPECT_NEAR(t1, 2.0f / 3, 1e-6f);
    EXPECT_EQ(e0, 0); // edge from point 0 to point 1: x = 0
    EXPECT_EQ(e1, 2); // edge from point 2 to point 3: x = 10
    const float missA[] = {-10, 0, 15}, missB[] = {20, 0, 15};
    EXPECT_FALSE(ClipSegmentByPolygonXZ(missA, missB, kSquare, 4, t0, t1, e0, e1));
}

TEST(NavMeshGeometry, PointInConvexPolygonCountsEdgesAsInside)
{
    const float cases[][4] = {{5, 0, 5, 1}, {0, 0, 5, 1}, {10, 0, 10, 1}, {-0.01f, 0, 5, 0}, {5, 0, 10.01f, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(IsPointInConvexPolygonXZ(k, kSquare, 4), k[3] != 0) << k[0] << "," << k[2];
}

TEST(NavMeshGeometry, ClassifyPointSideOnTheBoxEdges)
{
    const float bmin[] = {0, 0, 0}, bmax[] = {10, 0, 10};
    struct Case
    {
        float x, z;
        uint8_t side;
    } cases[] = {
        {5, 5, 0xFF}, {10, 5, 0}, {0, 5, 0xFF}, {-0.001f, 5, 4}, {10, 10, 1}, {5, 10, 2}, {-1, 10, 3},
        {-1, -1, 5}, {5, -1, 6}, {11, -1, 7}, {5, 0, 0xFF},
    };
    for (const Case& k : cases)
    {
        const float p[] = {k.x, 0, k.z};
        EXPECT_EQ(ClassifyPointSide(p, bmin, bmax), k.side) << k.x << "," << k.z;
    }
}

TEST(NavMeshGeometry, ConvexPolygonsOverlapOnlyBeyondTheTolerance)
{
    struct Case
    {
        float dx;
        bool overlap;
    } cases[] = {{5, true}, {9.99f, true}, {10, false}, {10.00005f, false}, {12, false}, {-9.99f, true}};
    for (const Case& k : cases)
    {
        float moved[12];
        for (int i = 0; i < 4; ++i)
        {
            moved[3 * i] = kSquare[3 * i] + k.dx;
            moved[3 * i + 1] = 0;
            moved[3 * i + 2] = kSquare[3 * i + 2];
        }
        EXPECT_EQ(DoConvexPolygonsOverlapXZ(kSquare, 4, moved, 4), k.overlap) << k.dx;
    }
}

TEST(NavMeshGeometry, DistanceToSegmentIncludingADegenerateOne)
{
    const float a[] = {0, 0, 0}, b[] = {10, 5, 0}, p[] = {4, 100, 3};
    float t;
    EXPECT_NEAR(DistanceSqToSegmentXZ(p, a, b, t), 9.0f, 1e-5f);
    EXPECT_NEAR(t, 0.4f, 1e-6f);
    const float beyond[] = {13, 0, 4};
    EXPECT_NEAR(DistanceSqToSegmentXZ(beyond, a, b, t), 25.0f, 1e-5f);
    EXPECT_EQ(t, 1.0f);
    EXPECT_NEAR(DistanceSqToSegmentXZ(p, a, a, t), 25.0f, 1e-5f);
    EXPECT_EQ(t, 0.0f);
}

TEST(NavMeshGeometry, PolygonEdgeDistances)
{
    float d[4], t[4];
    const float p[] = {2, 0, 7};
    EXPECT_TRUE(PolygonEdgeDistancesXZ(p, kSquare, 4, d, t));
    // Edge j runs from point j to point j + 1: x = 0, z = 10, x = 10, z = 0.
    EXPECT_NEAR(d[0], 4.0f, 1e-5f);
    EXPECT_NEAR(t[0], 0.7f, 1e-6f);
    EXPECT_NEAR(d[1], 9.0f, 1e-5f);
    EXPECT_NEAR(t[1], 0.2f, 1e-6f);
    EXPECT_NEAR(d[2], 64.0f, 1e-4f);
    EXPECT_NEAR(d[3], 49.0f, 1e-4f);
    EXPECT_NEAR(t[3], 0.8f, 1e-6f);
    const float outside[] = {12, 0, 5};
    EXPECT_FALSE(PolygonEdgeDistancesXZ(outside, kSquare, 4, d, t));
    EXPECT_NEAR(d[2], 4.0f, 1e-5f);
}
