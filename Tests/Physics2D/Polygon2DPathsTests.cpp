// The pure 2D collider geometry: polygon paths decomposed under the odd winding rule into convex
// Box2D pieces of at most eight vertices, the piece tests (including the pieces Box2D's
// b2PolygonShape::Set would weld into its 2 x 2 fallback box), regular polygons, and the edge
// chain's merge and path rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <box2d/b2_math.h>

#include "Runtime/Math/Rotations.h"
#include "Runtime/Physics2D/EdgeChain2D.h"
#include "Runtime/Physics2D/Polygon2DPaths.h"

namespace
{
typedef std::vector<Vector2f> Points;

Polygon2D::TPath Path(const Points& points)
{
    Polygon2D::TPath path;
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

// The path count is set first, so that every index exists by the time its path is assigned.
Polygon2D Paths(const std::vector<Points>& paths)
{
    Polygon2D polygon;
    polygon.SetPathCount((int)paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        polygon.SetPath((int)i, Path(paths[i]));
    return polygon;
}

Points Regular(int sides, float radius = 1.0f)
{
    Polygon2D::TPath path;
    CreateRegularPolygonPath(sides, Vector2f(radius, radius), Vector2f(0, 0), path);
    return Points(path.begin(), path.end());
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The pieces already carry pose and scale in their vertices, so they are tested under an identity
// transform. Being inside one piece is enough, because together the pieces make up the polygon.
bool AnyPieceContains(const Polygon2DShapes& shapes, const Vector2f& point)
{
    const b2Transform identity(b2Vec2(0, 0), b2Rot(0.0f));
    for (int i = 0; i < shapes.GetCount(); ++i)
        if (shapes[i].TestPoint(identity, b2Vec2(point.x, point.y)))
            return true;
    return false;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST(Polygon2DPaths, DecompositionTable)
{
    struct Case
    {
        std::string name;
        std::vector<Points> paths;
        // A range, not an exact number, because the same area can be cut into convex pieces in
        // several ways. A minimum of 0 also means that the build must return false.
        int minPieces, maxPieces;
        Points inside, outside;
    };
    // Under the odd rule the direction of the hole does not matter. A point between the squares,
    // such as (1.5, 0), is wound once and is solid. The middle is wound twice if both paths run
    // the same way and zero times if they run opposite ways; both are even, so it stays empty.
    const Points outer = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
    const Points inner = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    // Eight points fit in one Box2D piece and twelve do not, hence the minimum of 2. The L has an
    // inward corner at (1, 1), so one convex piece cannot cover it without filling (1.5, 1.5). The
    // figure eight crosses itself at the origin and leaves a left and a right triangle, with
    // nothing above or below the crossing. In the tiny triangle both later points lie within 0.005
    // of the first (squared distances 0.000016 and 0.00002), so one point is left and no piece.
    const std::vector<Case> cases = {
        {"pentagon", {Regular(5)}, 1, 1, {{0, 0}, {0, 0.9f}}, {{0, 1.1f}}},
        {"octagon stays one piece", {Regular(8)}, 1, 1, {{0, 0}}, {{1.1f, 0}}},
        {"12 points", {Regular(12)}, 2, 12, {{0, 0}, {0.9f, 0}}, {{1.1f, 0}}},
        {"L shape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 2, 4, {{0.5f, 1.5f}, {1.5f, 0.5f}}, {{1.5f, 1.5f}}},
        {"ring", {outer, inner}, 2, 16, {{1.5f, 0}, {-1.5f, 0}, {0, 1.5f}, {0, -1.5f}}, {{0, 0}, {0.9f, 0.9f}}},
        {"ring with the hole wound the same way", {outer, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, 2, 16, {{1.5f, 0}}, {{0, 0}}},
        {"figure eight", {{{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}}, 2, 4, {{-0.5f, 0}, {0.5f, 0}}, {{0, 0.5f}, {0, -0.5f}}},
        {"collinear", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, 0, 0, {}, {}},
        {"two points only", {{{0, 0}, {1, 0}}}, 0, 0, {}, {}},
        {"no path", {}, 0, 0, {}, {}},
        {"far point drops its path, the other counts", {{{0, 0}, {2e6f, 0}, {0, 1}}, inner}, 1, 2, {{0, 0}}, {{1.5f, 0}}},
        {"NaN point drops its path", {{{0, 0}, {kNaN, 0}, {0, 1}}, inner}, 1, 2, {{0, 0}}, {}},
        {"infinite point drops its path", {{{0, 0}, {kInf, kInf}, {0, 1}}}, 0, 0, {}, {}},
        {"a triangle of 0.004 sides collapses", {{{0, 0}, {0.004f, 0}, {0.002f, 0.004f}}}, 0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Polygon2DShapes shapes;
        const bool built = CreatePolygonShapes(Paths(c.paths), Identity(), Vector2f(1, 1), shapes);
        // The return value must agree with the result: true exactly when pieces are expected.
        EXPECT_EQ(built, c.minPieces > 0);
        EXPECT_GE(shapes.GetCount(), c.minPieces);
        EXPECT_LE(shapes.GetCount(), c.maxPieces);
        for (int i = 0; i < shapes.GetCount(); ++i)
        {
            EXPECT_GE(shapes[i].m_count, 3);
            EXPECT_LE(shapes[i].m_count, 8);
        }
        for (const Vector2f& p : c.inside)
            EXPECT_TRUE(AnyPieceContains(shapes, p)) << p.x << ", " << p.y;
        for (const Vector2f& p : c.outside)
            EXPECT_FALSE(AnyPieceContains(shapes, p)) << p.x << ", " << p.y;
    }
}

TEST(Polygon2DPaths, PiecesFollowPoseAndScale)
{
    // A unit square scaled by (2, -3) (mirrored) and moved by (10, 5) and turned by 90 degrees.
    Matrix4x4f pose;
    Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f);
    pose.SetTR(Vector3f(10, 5, 0), q);
    Polygon2DShapes shapes;
    ASSERT_TRUE(CreatePolygonShapes(Paths({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}), pose, Vector2f(2, -3), shapes));
    ASSERT_EQ(shapes.GetCount(), 1);
    // (x, y) -> (2x, -3y) -> turned: (3y, 2x) -> moved: (10 + 3y, 5 + 2x).
    EXPECT_TRUE(AnyPieceContains(shapes, Vector2f(11.5f, 6)));
    // This point would be inside if the minus sign of the y scale were lost: the square would then
    // span x from 7 to 10 instead of 10 to 13.
    EXPECT_FALSE(AnyPieceContains(shapes, Vector2f(9.5f, 6)));
    // The centre (0.5, 0.5) scales to (1, -1.5), turns to (1.5, 1) and moves to (11.5, 6).
    // Mirroring reverses the point order, and the centroid must still come out right.
    EXPECT_NEAR(shapes[0].m_centroid.x, 11.5f, 1e-4f);
    EXPECT_NEAR(shapes[0].m_centroid.y, 6.0f, 1e-4f);
}

TEST(Polygon2DPaths, TransformPathPointsMergesAndRefuses)
{
    struct Case
    {
        std::string name;
        Points points;
        Vector2f scale;
        Points expected;
    };
    // Each point is measured from the last kept one, not from its neighbour in the input. In the
    // first row 0.004 is dropped, but 0.008 is far enough from 0 and stays, though it is only
    // 0.004 from the dropped point. Limits apply after scaling: 1 times 2e6 is beyond 1,000,000,
    // and 3e38 times 10 overflows a float to infinity. One bad point empties the whole result, not
    // just its own place.
    const std::vector<Case> cases = {
        {"0.004 steps collapse onto the last kept point", {{0, 0}, {0.004f, 0}, {0.008f, 0}, {1, 0}}, {1, 1},
         {{0, 0}, {0.008f, 0}, {1, 0}}},
        {"0.005 apart (squared 0.000025) merges", {{0, 0}, {0.005f, 0}, {1, 0}}, {1, 1}, {{0, 0}, {1, 0}}},
        {"scale applies before the merge", {{0, 0}, {1, 0}, {6, 0}}, {0.001f, 1}, {{0, 0}, {0.006f, 0}}},
        {"within 1,000,000", {{0, 0}, {999999, 0}}, {1, 1}, {{0, 0}, {999999, 0}}},
        {"far point", {{0, 0}, {0, 1000001}}, {1, 1}, {}},
        {"far through the scale", {{0, 0}, {1, 1}}, {2e6f, 1}, {}},
        {"NaN", {{0, 0}, {kNaN, 1}}, {1, 1}, {}},
        {"NaN scale", {{0, 0}, {1, 1}}, {kNaN, 1}, {}},
        {"overflow", {{0, 0}, {3e38f, 0}}, {10, 1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Points are only ever dropped, never added, so room for the input count is enough.
        Points out(c.points.size());
        const int n = TransformPathPoints(c.points.data(), (int)c.points.size(), Identity(), c.scale,
                                          kPolygonPathMergeSqrDistance, out.data());
        // Must stop the test on a mismatch, because the loop below indexes the expected points up
        // to n.
        ASSERT_EQ(n, (int)c.expected.size());
        for (int i = 0; i < n; ++i)
        {
            EXPECT_FLOAT_EQ(out[(size_t)i].x, c.expected[(size_t)i].x);
            EXPECT_FLOAT_EQ(out[(size_t)i].y, c.expected[(size_t)i].y);
        }
    }
}

TEST(Polygon2DPaths, PieceTests)
{
    struct Case
    {
        std::string name;
        Points points;
        // The two checks are separate: valid covers count, area and finite numbers, while
        // box2dSafe also asks that Box2D keep every point. A piece can therefore be valid and
        // still not safe.
        bool valid, box2dSafe;
    };
    // Box2D welds points closer than half its linear slop of 0.005, that is 0.0025. In the first
    // welding row each far point is 0.002 from an earlier one, which leaves two. In the last row
    // (0.001, 0.001) is about 0.0014 from the origin; three points would remain, yet the piece is
    // still refused because it would lose a corner.
    const std::vector<Case> cases = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, true},
        {"octagon", Regular(8), true, true},
        {"nine points", Regular(9), false, false},
        {"two points", {{0, 0}, {1, 0}}, false, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false, false},
        {"repeated", {{1, 1}, {1, 1}, {1, 1}}, false, false},
        {"area 1e-7", {{0, 0}, {1, 0}, {0, 2e-7f}}, false, false},
        {"NaN", {{0, 0}, {1, 0}, {kNaN, 1}}, false, false},
        // Passes the piece test, but Box2D welds each far point onto its neighbour across the
        // piece and is left with two: its fallback box (and an assertion in Debian's build).
        {"welds to two points", {{0, 0}, {1, 0}, {0.002f, 0}, {1, 0.002f}}, true, false},
        {"welds one point away", {{0, 0}, {1, 0}, {1, 1}, {0.001f, 0.001f}}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidPolygonShape(c.points.data(), (int)c.points.size()), c.valid);
        EXPECT_EQ(IsBox2DPolygonSafe(c.points.data(), (int)c.points.size()), c.box2dSafe);
    }
}

TEST(Polygon2DPaths, SafePiecesKeepTheirPointsInBox2D)
{
    // What Box2D makes of a piece it is given: the hull of the same points, never the 2 x 2 box.
    const std::vector<Points> pieces = {{{0, 0}, {1, 0}, {0, 1}}, Regular(8, 0.01f), {{5, 5}, {5.003f, 5}, {5, 5.003f}}};
    for (const Points& piece : pieces)
    {
        ASSERT_TRUE(IsBox2DPolygonSafe(piece.data(), (int)piece.size()));
        std::vector<b2Vec2> v;
        for (const Vector2f& p : piece)
            v.push_back(b2Vec2(p.x, p.y));
        b2PolygonShape shape;
        shape.Set(v.data(), (int)v.size());
        // The fallback box has four vertices and no piece here has four, so the count alone tells
        // the two apart.
        EXPECT_EQ(shape.m_count, (int)piece.size());
        for (int i = 0; i < shape.m_count; ++i)
            EXPECT_LE(std::fabs(shape.m_vertices[i].x), 5.01f);
    }
}

TEST(Polygon2DPaths, RegularPolygon)
{
    Polygon2D::TPath path;
    CreateRegularPolygonPath(4, Vector2f(1, 1), Vector2f(0, 0), path);
    // Starts at the top and runs clockwise, a quarter turn per vertex. The tolerance is needed
    // because sine and cosine do not give exact zeros.
    const Points expected = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    ASSERT_EQ(path.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(path[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(path[i].y, expected[i].y, 1e-6f);
    }
    // The reset pentagon: radius 1, first vertex straight up, clockwise.
    CreateRegularPolygonPath(5, Vector2f(2, 3), Vector2f(1, -1), path);
    ASSERT_EQ(path.size(), 5u);
    // The size is a radius per axis, so the first vertex sits at the centre plus the y radius: (1,
    // -1 + 3) = (1, 2).
    EXPECT_FLOAT_EQ(path[0].x, 1.0f);
    EXPECT_FLOAT_EQ(path[0].y, 2.0f);
    // The second vertex is a fifth of a turn on, 1.2566371 radians, which puts x at about 1 + 2 *
    // 0.951 = 2.902. Being right of the centre shows that the order is clockwise.
    EXPECT_NEAR(path[1].x, 1.0f + 2.0f * std::sin(1.2566371f), 1e-6f);
    EXPECT_GT(path[1].x, 1.0f);
    // The path still holds five points from the call before, so finding it empty shows that a
    // refused side count clears the output and does not leave old points behind.
    CreateRegularPolygonPath(2, Vector2f(1, 1), Vector2f(0, 0), path);
    EXPECT_TRUE(path.empty());
    CreateRegularPolygonPath(-5, Vector2f(1, 1), Vector2f(0, 0), path);
    EXPECT_TRUE(path.empty());
}

TEST(EdgeChain2D, MergeAndPathRules)
{
    struct Case
    {
        std::string name;
        Points points;
        Vector2f scale;
        Points expected;
    };
    // In the second row 0.005 merges into 0, and 0.01 is then measured from 0 and kept; measured
    // from its dropped neighbour it would have merged too. The closed square keeps its last point
    // although it equals the first, because it is compared only with (0, 1). One point that is
    // NaN, infinite or too far empties the whole chain.
    const std::vector<Case> cases = {
        {"0.001 apart merges", {{0, 0}, {0.001f, 0}, {1, 0}}, {1, 1}, {{0, 0}, {1, 0}}},
        {"compared with the last kept point", {{0, 0}, {0.005f, 0}, {0.01f, 0}, {1, 0}}, {1, 1},
         {{0, 0}, {0.01f, 0}, {1, 0}}},
        {"scaled to 0.001 apart", {{0, 0}, {1, 0}}, {0.001f, 0.001f}, {{0, 0}}},
        {"negative x scale mirrors", {{0, 0}, {1, 2}}, {-1, 1}, {{0, 0}, {-1, 2}}},
        {"closed square stays open", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {1, 1},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"NaN point", {{0, 0}, {kNaN, 0}, {1, 0}}, {1, 1}, {}},
        {"infinite point", {{0, 0}, {1, kInf}}, {1, 1}, {}},
        {"far point", {{0, 0}, {1, 0}, {2e6f, 0}}, {1, 1}, {}},
        {"repeated points", {{3, 3}, {3, 3}, {3, 3}}, {1, 1}, {{3, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Points out(c.points.size());
        const int n = TransformEdgePoints(c.points.data(), (int)c.points.size(), Identity(), c.scale, out.data());
        ASSERT_EQ(n, (int)c.expected.size());
        for (int i = 0; i < n; ++i)
        {
            EXPECT_FLOAT_EQ(out[(size_t)i].x, c.expected[(size_t)i].x);
            EXPECT_FLOAT_EQ(out[(size_t)i].y, c.expected[(size_t)i].y);
        }
        std::vector<b2EdgeShape> edges;
        CreateEdgeShapes(c.points.data(), (int)c.points.size(), Identity(), c.scale, edges);
        // A chain of n points gives n - 1 edges, so the closed square's five points give four.
        // With no point or one point left there is no edge, and the guard keeps the subtraction
        // from going below zero.
        ASSERT_EQ(edges.size(), n >= 2 ? (size_t)n - 1 : 0u);
        for (size_t i = 0; i < edges.size(); ++i)
        {
            // The edges must collide from both sides, so no neighbouring ghost vertices decide
            // which side is solid.
            EXPECT_FALSE(edges[i].m_oneSided);
            // Edge i runs from kept point i to i + 1, so each edge starts where the one before it
            // ended.
            EXPECT_FLOAT_EQ(edges[i].m_vertex1.x, c.expected[i].x);
            EXPECT_FLOAT_EQ(edges[i].m_vertex2.y, c.expected[i + 1].y);
        }
    }
}

TEST(EdgeChain2D, LongChainsUseTheTemporaryAllocator)
{
    // 1,000 points need more than the stack buffer.
    Points points;
    // Neighbours differ by 0.1 in x and 1 in y, far more than the merge distance, so all 1,000
    // points survive and give 999 edges. The last one ends at x = 999 * 0.1 = 99.9.
    for (int i = 0; i < 1000; ++i)
        points.push_back(Vector2f((float)i * 0.1f, (float)(i % 2)));
    std::vector<b2EdgeShape> edges;
    CreateEdgeShapes(points.data(), (int)points.size(), Identity(), Vector2f(1, 1), edges);
    ASSERT_EQ(edges.size(), 999u);
    EXPECT_FLOAT_EQ(edges[998].m_vertex2.x, 99.9f);
    Polygon2DShapes shapes;
    // The polygon build gets the same load. At radius 10 the sides are about 0.063 long, so
    // merging does not thin the outline, and with at most eight vertices per piece it has to be
    // split.
    EXPECT_TRUE(CreatePolygonShapes(Paths({Regular(1000, 10)}), Identity(), Vector2f(1, 1), shapes));
    EXPECT_GE(shapes.GetCount(), 2);
}
