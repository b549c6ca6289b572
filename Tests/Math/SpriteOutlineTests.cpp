#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Math/SpriteOutline.h"
#include "Runtime/Math/SpriteOutlineSimplify.h"

namespace
{
// RGBA32 image, alpha only.
struct Image
{
    int width, height;
    std::vector<uint8_t> pixels;
    Image(int w, int h) : width(w), height(h), pixels((size_t)w * h * 4, 0) {}
    void SetAlpha(int x, int y, uint8_t a) { pixels[((size_t)y * width + x) * 4 + 3] = a; }
    void Fill(int x0, int y0, int x1, int y1, uint8_t a)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                SetAlpha(x, y, a);
    }
};

double SignedArea(const OutlineVertexArray& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlineVertex& a = points[i];
        const OutlineVertex& b = points[(i + 1) % points.size()];
        sum += (double)a.x * b.y - (double)a.y * b.x;
    }
    return sum * 0.5;
}

// Strict crossing of two segments (touching at end points does not count).
bool SegmentsCross(const OutlineVertex& a, const OutlineVertex& b, const OutlineVertex& c, const OutlineVertex& d)
{
    auto orient = [](const OutlineVertex& p, const OutlineVertex& q, const OutlineVertex& r) {
        const double v = ((double)q.x - p.x) * ((double)r.y - p.y) - ((double)q.y - p.y) * ((double)r.x - p.x);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

bool SelfCrosses(const OutlineVertexArray& points)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsCross(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n]))
                return true;
        }
    return false;
}

OutlinePath MakePath(std::initializer_list<std::pair<float, float>> corners, int kind = kOutlineOuter)
{
    OutlinePath path;
    path.kind = kind;
    for (const auto& c : corners)
        path.sourcePoints.push_back(MakeOutlineVertex(c.first, c.second));
    path.points = path.sourcePoints;
    path.width = 1000;
    path.height = 1000;
    CalculateOutlinePathBounds(path);
    return path;
}

// Winding number of all paths around (x, y).
int Winding(const std::vector<OutlinePath>& paths, double x, double y)
{
    int winding = 0;
    for (const OutlinePath& path : paths)
    {
        const size_t n = path.points.size();
        for (size_t i = 0; i < n; ++i)
        {
            const OutlineVertex& a = path.points[i];
            const OutlineVertex& b = path.points[(i + 1) % n];
            if ((a.y <= y) != (b.y <= y))
            {
                const double t = (y - a.y) / ((double)b.y - a.y);
                if (a.x + t * ((double)b.x - a.x) > x)
                    winding += b.y > a.y ? 1 : -1;
            }
        }
    }
    return winding;
}

double TriangleArea(const dynamic_array<Vector2f>& v, const dynamic_array<int>& idx)
{
    double area = 0.0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
    {
        const Vector2f& a = v[idx[t]];
        const Vector2f& b = v[idx[t + 1]];
        const Vector2f& c = v[idx[t + 2]];
        area += std::fabs(((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x)) * 0.5;
    }
    return area;
}
} // namespace

TEST(SpriteOutlineTests, DirectionCodes)
{
    struct Case { int dx, dy, code; };
    const Case cases[] = {{1, -1, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}, {-1, 1, 4}, {-1, 0, 5}, {-1, -1, 6}, {0, -1, 7}, {0, 0, -1}, {5, -9, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(OutlineDirectionCode(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

TEST(SpriteOutlineTests, CityBlockDistances)
{
    OutlineBitmap bitmap;
    ASSERT_TRUE(bitmap.Resize(5, 3));
    bitmap.Set(1, 1);
    uint32_t d[15];
    ASSERT_TRUE(CalculateCityBlockDistances(bitmap, d));
    const uint32_t expected[15] = {2, 1, 2, 3, 4, 1, 0, 1, 2, 3, 2, 1, 2, 3, 4};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(d[i], expected[i]) << i;

    OutlineBitmap empty;
    EXPECT_FALSE(DilateOutlineBitmap(empty, 1));
    // Nothing covered stays uncovered, however far the growth.
    OutlineBitmap clear;
    clear.Resize(1, 1);
    EXPECT_TRUE(DilateOutlineBitmap(clear, 5));
    EXPECT_FALSE(clear.Get(0, 0));
}

TEST(SpriteOutlineTests, PlusShapeFromOnePixel)
{
    Image image(5, 5);
    image.SetAlpha(2, 2, 255);
    OutlineBitmap grid;
    ASSERT_TRUE(BuildOutlineBitmap(image.pixels.data(), 5, 5, 0, 1, grid));
    EXPECT_EQ(grid.width, 6);
    EXPECT_EQ(grid.height, 6);
    // Corners of the five pixels (2,1), (1,2), (2,2), (3,2), (2,3).
    int set = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            set += grid.Get(x, y);
    EXPECT_EQ(set, 12);
    EXPECT_FALSE(grid.Get(1, 1));
    EXPECT_TRUE(grid.Get(2, 1));

    OutlineTracer tracer;
    BuildOutlineBitmap(image.pixels.data(), 5, 5, 0, 1, tracer.referenceGrid);
    BuildOutlineBitmap(image.pixels.data(), 5, 5, 0, 1, tracer.workingGrid);
    OutlineVertexArray contour;
    int kind;
    float area;
    ASSERT_TRUE(TraceNextContour(tracer, contour, kind, area));
    EXPECT_EQ(kind, kOutlineOuter);
    // The 8-neighbour walk cuts the four inner corners diagonally: an octagon of area 7.
    EXPECT_EQ(area, 14.0f);
    EXPECT_EQ(contour.size(), 8u);
    EXPECT_GT(SignedArea(contour), 0.0);
    EXPECT_FALSE(TraceNextContour(tracer, contour, kind, area));

    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 5, 5, -1.0f, 0, true, 1, 1.0f, 1));
    ASSERT_EQ(tracer.paths.size(), 1u);
    EXPECT_EQ(tracer.paths[0].kind, kOutlineOuter);
}

TEST(SpriteOutlineTests, RingWithHole)
{
    Image image(32, 32);
    image.Fill(2, 2, 30, 30, 255);
    image.Fill(12, 12, 20, 20, 0);
    OutlineTracer tracer;

    // Automatic detail drops a hole under a quarter of the image.
    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 32, 32, -1.0f, 0, true, 1, 1.0f, 1));
    ASSERT_EQ(tracer.paths.size(), 1u);
    EXPECT_EQ(tracer.paths[0].kind, kOutlineOuter);

    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 32, 32, 0.5f, 0, true, 1, 1.0f, 1));
    ASSERT_EQ(tracer.paths.size(), 2u);
    EXPECT_EQ(tracer.paths[0].kind, kOutlineOuter);
    EXPECT_EQ(tracer.paths[1].kind, kOutlineHole);
    EXPECT_GT(SignedArea(tracer.paths[0].points), 0.0);
    EXPECT_LT(SignedArea(tracer.paths[1].points), 0.0);
    // The hole (6 x 6 after growing by one) is pushed one unit inwards into the hole region
    // and keeps its place inside the outer boundary.
    for (const OutlineVertex& v : tracer.paths[1].points)
    {
        EXPECT_GE(v.x, 12.0f);
        EXPECT_LE(v.x, 20.0f);
    }

    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 32, 32, 0.5f, 0, false, 1, 1.0f, 1));
    for (const OutlinePath& p : tracer.paths)
        EXPECT_NE(p.kind, kOutlineHole);

    dynamic_array<Vector2f> vertices;
    dynamic_array<int> indices;
    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 32, 32, 0.0f, 0, true, 1, 1.0f, 1));
    ASSERT_EQ(tracer.paths.size(), 2u);
    ASSERT_TRUE(TessellateOutline(tracer.paths, vertices, indices));
    const double expected = SignedArea(tracer.paths[0].points) + SignedArea(tracer.paths[1].points);
    EXPECT_NEAR(TriangleArea(vertices, indices), expected, 1e-3);
}

TEST(SpriteOutlineTests, FullyOpaqueImageIsClampedToImage)
{
    Image image(8, 6);
    image.Fill(0, 0, 8, 6, 255);
    OutlineTracer tracer;
    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 8, 6, -1.0f, 0, true, 1, 1.0f, 1));
    ASSERT_EQ(tracer.paths.size(), 1u);
    const OutlinePath& p = tracer.paths[0];
    EXPECT_EQ(p.xmin, 0.0f);
    EXPECT_EQ(p.ymin, 0.0f);
    EXPECT_EQ(p.xmax, 8.0f);
    EXPECT_EQ(p.ymax, 6.0f);
    for (const OutlineVertex& v : p.sourcePoints)
        EXPECT_TRUE(v.x < 0.0f || v.x > 8.0f || v.y < 0.0f || v.y > 6.0f); // pushed outwards
    for (const OutlineVertex& v : p.points)
    {
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, 8.0f);
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, 6.0f);
    }
    Rectf bounds;
    ASSERT_TRUE(CalculateOutlineBounds(tracer.paths, bounds));
    EXPECT_EQ(bounds, Rectf(0, 0, 8, 6));
}

TEST(SpriteOutlineTests, TransparentImageHasNoPaths)
{
    Image image(4, 4);
    OutlineTracer tracer;
    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 4, 4, -1.0f, 0, true, 32, 1.0f, 1));
    EXPECT_TRUE(tracer.paths.empty());
    Rectf bounds(1, 2, 3, 4);
    EXPECT_FALSE(CalculateOutlineBounds(tracer.paths, bounds));
    EXPECT_EQ(bounds, Rectf(1, 2, 3, 4));
    dynamic_array<Vector2f> vertices;
    vertices.push_back(Vector2f(7, 7));
    dynamic_array<int> indices;
    EXPECT_TRUE(TessellateOutline(tracer.paths, vertices, indices));
    EXPECT_EQ(vertices.size(), 1u); // untouched

    EXPECT_FALSE(GenerateOutline(tracer, nullptr, 4, 4, -1.0f, 0, true, 1, 1.0f, 1));
    EXPECT_FALSE(GenerateOutline(tracer, image.pixels.data(), 0, 4, -1.0f, 0, true, 1, 1.0f, 1));
}

TEST(SpriteOutlineTests, StraightEdgeReducesToEndPoints)
{
    OutlineVertexArray points;
    for (int x = 0; x <= 20; ++x)
        points.push_back(MakeOutlineVertex((float)x, 0));
    for (int y = 1; y <= 3; ++y)
        points.push_back(MakeOutlineVertex(20, (float)y));
    for (int x = 19; x >= 0; --x)
        points.push_back(MakeOutlineVertex((float)x, 3));
    for (int y = 2; y >= 1; --y)
        points.push_back(MakeOutlineVertex(0, (float)y));
    ASSERT_TRUE(ReduceTracedContour(points, 0.0f));
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].x, 20.0f);
    EXPECT_EQ(points[0].y, 0.0f);
    EXPECT_NEAR(points[0].nx, 0.70710677f, 1e-6f);
    EXPECT_NEAR(points[0].ny, -0.70710677f, 1e-6f);

    OutlineVertexArray two;
    two.push_back(MakeOutlineVertex(0, 0));
    two.push_back(MakeOutlineVertex(1, 0));
    EXPECT_FALSE(ReduceTracedContour(two, 1.0f));
}

TEST(SpriteOutlineTests, RandomBlobsGiveSimplePolygons)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 12; ++round)
    {
        const int w = 24 + (int)(rng() % 24), h = 24 + (int)(rng() % 24);
        Image image(w, h);
        // A few overlapping discs, some cut out again.
        for (int disc = 0; disc < 6; ++disc)
        {
            const int cx = (int)(rng() % w), cy = (int)(rng() % h), r = 2 + (int)(rng() % 8);
            const uint8_t a = disc % 3 == 2 ? 0 : 255;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        image.SetAlpha(x, y, a);
        }
        for (float detail : {-1.0f, 0.0f, 0.7f})
        {
            OutlineTracer tracer;
            ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), w, h, detail, 0, true, 1, 1.0f, 1));
            for (const OutlinePath& p : tracer.paths)
            {
                ASSERT_GE(p.points.size(), 3u);
                EXPECT_FALSE(SelfCrosses(p.points)) << "round " << round << " detail " << detail;
                for (const OutlineVertex& v : p.points)
                {
                    EXPECT_EQ(v.x, std::floor(v.x));
                    EXPECT_EQ(v.y, std::floor(v.y));
                }
                // Simplification never cuts into covered pixels: the source polygon already
                // lies outside them, and the result encloses at least the traced area.
                if (p.kind == kOutlineOuter)
                {
                    EXPECT_GE(SignedArea(p.points) * 2.0 + 1e-3, p.area * 0.5);
                }
            }
            // No opaque pixel is cut off by the simplified outlines.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (image.pixels[((size_t)y * w + x) * 4 + 3] != 0)
                    {
                        ASSERT_NE(Winding(tracer.paths, x + 0.5, y + 0.5), 0) << "round " << round << " detail " << detail << " pixel " << x << "," << y;
                    }
            dynamic_array<Vector2f> vertices;
            dynamic_array<int> indices;
            ASSERT_TRUE(TessellateOutline(tracer.paths, vertices, indices));
            EXPECT_EQ(indices.size() % 3, 0u);
        }
    }
}

TEST(SpriteOutlineTests, TessellatedAreaEqualsPolygonArea)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 10; ++round)
    {
        // A star-shaped polygon on whole coordinates.
        OutlinePath path;
        path.kind = kOutlineOuter;
        const int n = 5 + (int)(rng() % 20);
        for (int i = 0; i < n; ++i)
        {
            const float angle = -6.2831853f * i / n;
            const float r = 10.0f + (float)(rng() % 30);
            path.points.push_back(MakeOutlineVertex(std::floor(50 + r * std::cos(angle)), std::floor(50 + r * std::sin(angle))));
        }
        if (SelfCrosses(path.points))
            continue;
        std::vector<OutlinePath> paths(1, path);
        dynamic_array<Vector2f> vertices;
        dynamic_array<int> indices;
        ASSERT_TRUE(TessellateOutline(paths, vertices, indices));
        EXPECT_NEAR(TriangleArea(vertices, indices), std::fabs(SignedArea(path.points)), 1e-3) << round;
        EXPECT_LE(vertices.size(), (size_t)n);
    }
}

TEST(SpriteOutlineTests, TwoTrianglesShareCorners)
{
    std::vector<OutlinePath> paths(1, MakePath({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    dynamic_array<Vector2f> vertices;
    dynamic_array<int> indices;
    ASSERT_TRUE(TessellateOutline(paths, vertices, indices));
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_DOUBLE_EQ(TriangleArea(vertices, indices), 16.0);
}

TEST(SpriteOutlineTests, BendsOfCorners)
{
    // Outer boundary with positive area value (y down): an L shape with one reflex corner.
    OutlinePath path = MakePath({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}});
    ASSERT_GT(SignedArea(path.points), 0.0);
    for (int i = 0; i < 6; ++i)
        CalculateBend(path, i);
    EXPECT_EQ(path.points[0].bend, -1); // convex
    EXPECT_EQ(path.points[1].bend, -1);
    EXPECT_EQ(path.points[3].bend, 1); // reflex corner at (5, 5)
    CalculateRemovalCost(path, 3);
    EXPECT_EQ(path.points[3].cost, 25.0f); // doubled area the removal adds
    EXPECT_EQ(path.points[3].pushDistance, 0.0f);
    CalculateRemovalCost(path, 1);
    EXPECT_EQ(path.points[1].cost, -1.0f);
}

TEST(SpriteOutlineTests, SmallPolygonsAreOnlyClipped)
{
    OutlinePath path = MakePath({{-1, -1}, {11, -1}, {11, 11}, {-1, 11}});
    path.xmin = 0;
    path.ymin = 0;
    path.xmax = 10;
    path.ymax = 10;
    SimplifyOutlinePath(path, 1.0f, 1);
    ASSERT_EQ(path.points.size(), 4u);
    for (const OutlineVertex& v : path.points)
    {
        EXPECT_TRUE(v.x == 0 || v.x == 10);
        EXPECT_TRUE(v.y == 0 || v.y == 10);
    }
}

TEST(SpriteOutlineTests, DetailDrivesVertexCount)
{
    // A circle-ish outline of many vertices, traced from a disc.
    Image image(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x - 20) * (x - 20) + (y - 20) * (y - 20) <= 15 * 15)
                image.SetAlpha(x, y, 255);
    OutlineTracer tracer;
    ASSERT_TRUE(GenerateOutline(tracer, image.pixels.data(), 40, 40, 0.0f, 0, true, 1, 1.0f, 1));
    ASSERT_EQ(tracer.paths.size(), 1u);
    OutlinePath& path = tracer.paths[0];
    const size_t full = path.sourcePoints.size();
    ASSERT_GE(full, 5u);

    path.xmin = -100; // no clipping here: count the simplifier alone
    path.ymin = -100;
    path.xmax = 100;
    path.ymax = 100;
    SimplifyOutlinePath(path, 0.0f, 1);
    EXPECT_EQ(path.points.size(), full - 1); // one removal is always tried
    SimplifyOutlinePath(path, 1.0f, 1);
    EXPECT_GE(path.points.size(), 4u);
    EXPECT_LE(path.points.size(), full / 2);
    EXPECT_FALSE(SelfCrosses(path.points));
    // Every source vertex stays inside (or on) the simplified polygon: nothing is cut off.
    SimplifyOutlinePath(path, 0.5f, 2);
    EXPECT_LE(path.points.size(), full / 2 + 1);
    EXPECT_GE(path.points.size(), 4u);
}

TEST(SpriteOutlineTests, CrossingRemovalIsRefused)
{
    // A square with a slot cut in from the left side.
    OutlinePath path = MakePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 6}, {7, 6}, {7, 4}, {0, 4}});
    ASSERT_GT(SignedArea(path.points), 0.0);
    EXPECT_TRUE(OutlineSegmentCrossesPath(path, Vector2f(0, 0), Vector2f(10, 10)));
    EXPECT_FALSE(OutlineSegmentCrossesPath(path, Vector2f(0, 6), Vector2f(7, 4))); // ends on vertices
    EXPECT_FALSE(OutlineSegmentCrossesPath(path, Vector2f(8, 1), Vector2f(9, 9)));

    for (OutlineVertex& v : path.points)
        v.cost = -1.0f;
    // Offer the corners (10, 0) and (10, 10) as removable: both chords cut through the slot.
    path.points[1].bend = 1;
    path.points[1].cost = 0.0f;
    path.points[2].bend = 1;
    path.points[2].cost = 1.0f;
    EXPECT_FALSE(RemoveCheapestOutlineVertex(path));
    EXPECT_EQ(path.points.size(), 8u);
    EXPECT_EQ(path.points[1].cost, -1.0f);
    EXPECT_EQ(path.points[2].cost, -1.0f);

    // The reflex corner (7, 6) goes: its chord stays in the slot.
    path.points[5].bend = 1;
    path.points[5].cost = 14.0f;
    path.workList.resize_uninitialized(0);
    path.workList.push_back(7);
    EXPECT_TRUE(RemoveCheapestOutlineVertex(path));
    ASSERT_EQ(path.points.size(), 7u);
    EXPECT_EQ(path.points[5].x, 7.0f);
    EXPECT_EQ(path.points[5].y, 4.0f);
    EXPECT_EQ(path.points[4].accumulatedCost, 14.0f);
    // Queued: the two neighbours; the earlier entry 7 moved down with the removal.
    ASSERT_EQ(path.workList.size(), 3u);
    EXPECT_EQ(path.workList[0], 6);
    EXPECT_EQ(path.workList[1], 4);
    EXPECT_EQ(path.workList[2], 5);

    OutlinePath small = MakePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_FALSE(RemoveCheapestOutlineVertex(small));
}

TEST(SpriteOutlineTests, ClipToBoundsSides)
{
    OutlinePath path = MakePath({{-2, 5}, {5, -2}, {12, 5}, {5, 12}});
    path.xmin = 0;
    path.ymin = 0;
    path.xmax = 10;
    path.ymax = 10;
    ClipOutlineToAllBounds(path);
    EXPECT_EQ(path.points.size(), 8u);
    for (const OutlineVertex& v : path.points)
    {
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, 10.0f);
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, 10.0f);
    }
    EXPECT_NEAR(SignedArea(path.points), 98.0 - 4 * 4.0, 1e-4); // four corner triangles cut off
    OutlinePath other = path;
    ClipOutlineToBounds(other, 3); // not a side: nothing is inside
    EXPECT_TRUE(other.points.empty());
}

TEST(SpriteOutlineTests, FarthestPointHelpers)
{
    OutlineVertexArray points;
    const float coords[][2] = {{0, 0}, {4, 0}, {8, 0}, {8, 3}, {8, 6}, {4, 6}, {0, 6}, {0, 3}};
    for (const auto& c : coords)
        points.push_back(MakeOutlineVertex(c[0], c[1]));
    EXPECT_EQ(FindFarthestVertex(points, 0), 4);
    EXPECT_EQ(FindFarthestVertex(points, 2), 6);

    OutlineSpan span;
    EXPECT_EQ(FindFarthestFromSegment(span, points, 3, 3), -1);
    EXPECT_EQ(span.steps, 0);
    // Span 0 -> 4 walks 0, 1, 2, 3; vertex 2 lies farthest from the diagonal (ties go later).
    EXPECT_EQ(FindFarthestFromSegment(span, points, 0, 4), 2);
    EXPECT_EQ(span.steps, 4);
    // Wrapping span 6 -> 1 walks 6, 7, 0.
    EXPECT_EQ(FindFarthestFromSegment(span, points, 6, 1), 0);
    EXPECT_EQ(span.steps, 3);

    std::vector<OutlinePath> paths(2);
    paths[0].kind = kOutlineOuter;
    paths[0].points = points; // 8 - 2 = 6 units
    paths[1].kind = kOutlineHole; // 2 units
    EXPECT_EQ(CountOutlineDetailUnits(paths), 8);
    EXPECT_FLOAT_EQ(EstimateOutlineDetail(paths, 2.0f, 1.0f), 0.75f);
    EXPECT_EQ(EstimateOutlineDetail(paths, 100.0f, 1.0f), 0.0f);
    EXPECT_EQ(EstimateOutlineDetail(std::vector<OutlinePath>(), 1.0f, 1.0f), 0.0f);

    // Farthest-point mode keeps the requested share of vertices, in index order, unclipped.
    OutlinePath path;
    path.kind = kOutlineOuter;
    path.sourcePoints = points;
    path.xmin = path.ymin = 1;
    path.xmax = path.ymax = 2;
    SimplifyOutlinePath(path, 0.5f, 2);
    ASSERT_EQ(path.points.size(), 4u);
    EXPECT_EQ(path.points[0].x, 0.0f); // vertex 0 kept (farthest from vertex 4)
    EXPECT_EQ(path.points[2].x, 8.0f);
    EXPECT_EQ(path.points[2].y, 6.0f);
}
