// The polygon path list's default square and its two proximity queries: nearest edge over closed
// or open paths (ties keep the earlier edge) and nearest vertex, with distances computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Math/Polygon2D.h"
#include "Support/LogCapture.h"

namespace
{
Polygon2D::TPath Path(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path;
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

Polygon2D Paths(std::initializer_list<Polygon2D::TPath> paths)
{
    Polygon2D polygon;
    polygon.SetPathCount((int)paths.size());
    int i = 0;
    for (const Polygon2D::TPath& path : paths)
        polygon.SetPath(i++, path);
    return polygon;
}

float Distance(Vector2f a, Vector2f b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace

TEST(Polygon2D, StartsAsTheSquareAndSetsPathsInBounds)
{
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1);
    const Polygon2D::TPath& square = polygon.GetPath(0);
    ASSERT_EQ(square.size(), 4u);
    const Vector2f expected[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(square[i].x, expected[i].x);
        EXPECT_EQ(square[i].y, expected[i].y);
    }
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(polygon.SetPath(1, Path({{0, 0}})));
    EXPECT_FALSE(polygon.SetPath(-1, Path({{0, 0}})));
    EXPECT_EQ(log.Texts(LogType::Error), (std::vector<std::string>{"Failed setting path. Index is out of bounds.",
                                                                    "Failed setting path. Index is out of bounds."}));
    EXPECT_TRUE(polygon.SetPath(0, Path({{5, 5}})));
    EXPECT_EQ(polygon.GetPath(0).size(), 1u);
}

TEST(Polygon2D, NearestEdge)
{
    struct Case
    {
        const char* name;
        Polygon2D polygon;
        Vector2f point;
        bool closed;
        bool found;
        int path, start, end;
        float distance;
    };
    const float root2 = std::sqrt(2.0f);
    const Case cases[] = {
        {"square above", Polygon2D(), {0, 2}, true, true, 0, 1, 2, 1.0f},
        {"square above, open", Polygon2D(), {0, 2}, false, true, 0, 1, 2, 1.0f},
        // The closing edge 3 -> 0 runs along y = -1.
        {"square below", Polygon2D(), {0, -2}, true, true, 0, 3, 0, 1.0f},
        // Open: edges 0 and 2 end at (-1, -1) and (1, -1), both sqrt(2) away; the first wins.
        {"square below, open", Polygon2D(), {0, -2}, false, true, 0, 0, 1, Distance({-1, -1}, {0, -2})},
        // Projection clamped to the segment's end.
        {"beyond a corner", Polygon2D(), {3, 4}, true, true, 0, 1, 2, Distance({1, 1}, {3, 4})},
        // Inside: edge 0 (x = -1) is 0.5 away, the others further.
        {"inside", Polygon2D(), {-0.5f, 0.25f}, true, true, 0, 0, 1, 0.5f},
        // A single point: closing tests the edge from it to itself; open tests nothing.
        {"one point closed", Paths({Path({{2, 3}})}), {5, 7}, true, true, 0, 0, 0, 5.0f},
        {"one point open", Paths({Path({{2, 3}})}), {5, 7}, false, false, -1, -1, -1, -1.0f},
        {"no paths", Paths({}), {0, 0}, true, false, -1, -1, -1, -1.0f},
        {"empty paths", Paths({Path({}), Path({})}), {0, 0}, true, false, -1, -1, -1, -1.0f},
        // The second path's segment is nearer; an equal copy in the third does not replace it.
        {"later path", Paths({Path({{0, 10}, {1, 10}}), Path({{0, 1}, {4, 1}}), Path({{0, 1}, {4, 1}})}),
         {2, 0}, false, true, 1, 0, 1, 1.0f},
        // A diagonal edge: distance to the line x + y = 2 from the origin.
        {"diagonal", Paths({Path({{2, 0}, {0, 2}})}), {0, 0}, false, true, 0, 0, 1, root2},
        // An edge shorter than the threshold keeps its unnormalised direction.
        {"tiny edge", Paths({Path({{1, 1}, {1.000001f, 1}})}), {1, 4}, false, true, 0, 0, 1,
         Distance({1, 1}, {1, 4})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int path = -1, start = -1, end = -1;
        float distance = -1.0f;
        EXPECT_EQ(c.polygon.FindNearestEdge(c.point, path, start, end, distance, c.closed), c.found);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_NEAR(distance, c.distance, 1e-5f);
    }
}

TEST(Polygon2D, NearestVertex)
{
    struct Case
    {
        const char* name;
        Polygon2D polygon;
        Vector2f point;
        bool found;
        int path, index;
        float distance;
    };
    const Case cases[] = {
        {"square above", Polygon2D(), {0, 2}, true, 0, 1, Distance({-1, 1}, {0, 2})},
        {"square near the last", Polygon2D(), {2, -1.5f}, true, 0, 3, Distance({1, -1}, {2, -1.5f})},
        {"one point", Paths({Path({{2, 3}})}), {5, 7}, true, 0, 0, 5.0f},
        {"no paths", Paths({}), {0, 0}, false, -1, -1, -1.0f},
        {"empty paths", Paths({Path({}), Path({})}), {0, 0}, false, -1, -1, -1.0f},
        // Equal points: the first path's wins.
        {"tie across paths", Paths({Path({{9, 9}, {1, 1}}), Path({{1, 1}})}), {0, 0}, true, 0, 1,
         Distance({1, 1}, {0, 0})},
        {"second path nearer", Paths({Path({{9, 9}}), Path({{3, 3}, {0, 0.5f}})}), {0, 0}, true, 1, 1, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int path = -1, index = -1;
        float distance = -1.0f;
        EXPECT_EQ(c.polygon.FindNearestVertex(c.point, path, index, distance), c.found);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(index, c.index);
        EXPECT_NEAR(distance, c.distance, 1e-5f);
    }
}

namespace
{
// Stands in for a sprite: one traced outline per call, written as the outline generator does.
struct OutlineSource
{
    void GenerateOutlinePaths(float detail, int32_t alphaTolerance, bool holeDetection,
                              std::vector<dynamic_array<Vector2f>>& paths, int32_t extrude) const
    {
        EXPECT_FLOAT_EQ(detail, 0.25f);
        EXPECT_EQ(alphaTolerance, 200);
        EXPECT_TRUE(holeDetection);
        EXPECT_EQ(extrude, 0);
        EXPECT_TRUE(paths.empty());
        paths.resize(2);
        paths[0].push_back(Vector2f(0, 0));
        paths[0].push_back(Vector2f(1, 0));
        paths[0].push_back(Vector2f(0, 1));
        paths[1].push_back(Vector2f(5, 5));
    }
};
} // namespace

TEST(Polygon2D, PathCountPointsAndEmptyStore)
{
    Polygon2D polygon;
    LogCapture log(LogCapture::kQuietConsole);
    // A negative count (a script's pathCount) is refused, not taken as a huge size.
    EXPECT_FALSE(polygon.SetPathCount(-1));
    EXPECT_FALSE(polygon.SetPathCount(INT32_MIN));
    EXPECT_EQ(log.Texts(LogType::Error), (std::vector<std::string>{"Failed setting path count. -1 is negative.",
                                                                    "Failed setting path count. -2147483648 is negative."}));
    EXPECT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetTotalPointCount(), 4);

    EXPECT_TRUE(polygon.SetPathCount(3));
    EXPECT_EQ(polygon.GetPathCount(), 3);
    EXPECT_EQ(polygon.GetTotalPointCount(), 4);
    EXPECT_TRUE(polygon.SetPathCount(0));
    EXPECT_EQ(polygon.GetPathCount(), 0);
    // Index 0 of an empty store adds the first path.
    EXPECT_TRUE(polygon.SetPath(0, Path({{1, 2}, {3, 4}})));
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0)[1].y, 4.0f);

    const Vector2f points[] = {{0, 0}, {1, 0}, {1, 1}};
    polygon.SetPathCount(4);
    polygon.SetPoints(points, 3);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetTotalPointCount(), 3);
    polygon.SetPoints(nullptr, 0);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetTotalPointCount(), 0);
}

TEST(Polygon2D, GenerateFromAnOutlineSource)
{
    Polygon2D polygon;
    polygon.GenerateFrom(OutlineSource(), Vector2f(0, 0), 0.25f, 200, true);
    ASSERT_EQ(polygon.GetPathCount(), 2);
    EXPECT_EQ(polygon.GetPath(0)[1].x, 1.0f);
    polygon.GenerateFrom(OutlineSource(), Vector2f(2, -1), 0.25f, 200, true);
    ASSERT_EQ(polygon.GetPathCount(), 2);
    EXPECT_EQ(polygon.GetPath(0)[1].x, 3.0f);
    EXPECT_EQ(polygon.GetPath(1)[0].y, 4.0f);
}
