/*
 * Exercises the libtess2 C interface by feeding it small outlines whose area and piece count can
 * be worked out by hand. A typical test adds contours, tessellates, then reads back the element,
 * vertex and vertex-index arrays, which belong to the tessellator. Contours must be added again
 * before another run on the same tessellator, because a run uses them up. The area helpers turn
 * index lists into signed numbers, so wrong orientation shows up as well as wrong coverage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Tess2/tesselator.h"

namespace
{
// Ties the tessellator to a scope, so a failing ASSERT, which returns from the test early, still
// frees it.
struct Tess
{
    TESStesselator* t = tessNewTess(nullptr);
    ~Tess() { tessDeleteTess(t); }
};

// Shoelace formula: positive for counter-clockwise corners, negative for clockwise. For kSquare
// the edge terms are 0, 100, 100 and 0, and half their sum is 100. With n of 0 the loop is skipped
// and the area is 0.
double PolygonArea(const TESSreal* v, const TESSindex* poly, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const int a = poly[i], b = poly[(i + 1) % n];
        sum += (double)v[a * 2] * v[b * 2 + 1] - (double)v[a * 2 + 1] * v[b * 2];
    }
    return sum * 0.5;
}

// polySize must equal the value given to tessTesselate, since it is the distance between elements
// in the index array. With no elements the array is never read, so a null pointer does no harm
// here.
double TotalArea(TESStesselator* t, int polySize)
{
    double area = 0.0;
    const TESSindex* e = tessGetElements(t);
    for (int i = 0; i < tessGetElementCount(t); ++i)
    {
        // Elements with fewer corners are padded with TESS_UNDEF. A quad in slots of 6 stops the
        // count at 4.
        int n = 0;
        while (n < polySize && e[i * polySize + n] != TESS_UNDEF)
            ++n;
        area += PolygonArea(tessGetVertices(t), e + i * polySize, n);
    }
    return area;
}

const float kSquare[] = {0, 0, 10, 0, 10, 10, 0, 10};
// Clockwise, against kSquare, with a signed area of -16. That gives the area between the two rings
// as 100 - 16 = 84.
const float kHoleReversed[] = {3, 3, 3, 7, 7, 7, 7, 3};
} // namespace

TEST(Tess2Tests, SquareGivesTwoCounterClockwiseTriangles)
{
    Tess tess;
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr), 1);
    ASSERT_EQ(tessGetElementCount(tess.t), 2);
    EXPECT_EQ(tessGetVertexCount(tess.t), 4);
    const TESSindex* e = tessGetElements(tess.t);
    // The areas are signed, so 50 checks the direction of each triangle as well as its size.
    for (int i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(PolygonArea(tessGetVertices(tess.t), e + i * 3, 3), 50.0);
    // An output vertex that came from the input carries its input index; TESS_UNDEF would mark one
    // made during tessellation.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(tessGetVertexIndices(tess.t)[i], TESS_UNDEF);
}

TEST(Tess2Tests, MergesIntoConvexPolygons)
{
    Tess tess;
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_NONZERO, TESS_POLYGONS, 6, 2, nullptr), 1);
    ASSERT_EQ(tessGetElementCount(tess.t), 1);
    const TESSindex* e = tessGetElements(tess.t);
    // The merged quad fills slots 0 to 3, leaving the last two of six as padding.
    EXPECT_EQ(e[4], TESS_UNDEF);
    EXPECT_EQ(e[5], TESS_UNDEF);
    EXPECT_DOUBLE_EQ(TotalArea(tess.t, 6), 100.0);

    // An L shape never merges into one polygon: it is not convex.
    const float l[] = {0, 0, 4, 0, 4, 2, 2, 2, 2, 4, 0, 4};
    // Reuses the tessellator to show that the square is gone. Had it stayed, the odd rule would
    // give 100 - 12 = 88 instead of 12.
    tessAddContour(tess.t, 2, l, sizeof(float) * 2, 6);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr), 1);
    EXPECT_GE(tessGetElementCount(tess.t), 2);
    EXPECT_DOUBLE_EQ(TotalArea(tess.t, 8), 12.0);
    const TESSindex* le = tessGetElements(tess.t);
    for (int i = 0; i < tessGetElementCount(tess.t); ++i)
    {
        int n = 0;
        while (n < 8 && le[i * 8 + n] != TESS_UNDEF)
            ++n;
        const TESSreal* v = tessGetVertices(tess.t);
        for (int k = 0; k < n; ++k)
        {
            const int a = le[i * 8 + k], b = le[i * 8 + (k + 1) % n], c = le[i * 8 + (k + 2) % n];
            // Cross product of edges a-b and b-c: positive for a left turn, zero for a straight
            // run, which is allowed. The inner corner of the L, (4,2) to (2,2) to (2,4), would
            // give -4.
            const double turn = ((double)v[b * 2] - v[a * 2]) * ((double)v[c * 2 + 1] - v[b * 2 + 1]) -
                                ((double)v[b * 2 + 1] - v[a * 2 + 1]) * ((double)v[c * 2] - v[b * 2]);
            EXPECT_GE(turn, 0.0);
        }
    }
}

TEST(Tess2Tests, WindingRulesWithHole)
{
    struct Case { int rule; double area; };
    // The hole runs the other way: non-zero and odd cut it out, positive keeps only the outside
    // ring too, negative keeps nothing.
    const Case cases[] = {{TESS_WINDING_NONZERO, 84.0}, {TESS_WINDING_ODD, 84.0}, {TESS_WINDING_POSITIVE, 84.0}, {TESS_WINDING_NEGATIVE, 0.0}};
    for (const Case& c : cases)
    {
        // A fresh tessellator for each rule keeps the cases independent. Winding is 1 in the ring
        // and 0 in the hole, so the negative rule succeeds with no elements.
        Tess tess;
        tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
        tessAddContour(tess.t, 2, kHoleReversed, sizeof(float) * 2, 4);
        ASSERT_EQ(tessTesselate(tess.t, c.rule, TESS_POLYGONS, 3, 2, nullptr), 1);
        EXPECT_DOUBLE_EQ(TotalArea(tess.t, 3), c.area) << c.rule;
    }
    // Two overlapping squares the same way round: ABS_GEQ_TWO keeps the overlap.
    Tess tess;
    // Overlaps kSquare from (5,5) to (10,10), where the winding is 2 and the area 25. The outlines
    // cross at (10,5) and (5,10), which are not input points.
    const float shifted[] = {5, 5, 15, 5, 15, 15, 5, 15};
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    tessAddContour(tess.t, 2, shifted, sizeof(float) * 2, 4);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_ABS_GEQ_TWO, TESS_POLYGONS, 3, 2, nullptr), 1);
    EXPECT_DOUBLE_EQ(TotalArea(tess.t, 3), 25.0);
    bool anyNew = false;
    for (int i = 0; i < tessGetVertexCount(tess.t); ++i)
        anyNew |= tessGetVertexIndices(tess.t)[i] == TESS_UNDEF;
    EXPECT_TRUE(anyNew); // the crossing points are new vertices
}

TEST(Tess2Tests, ConnectedPolygonsAndBoundaries)
{
    Tess tess;
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_NONZERO, TESS_CONNECTED_POLYGONS, 3, 2, nullptr), 1);
    ASSERT_EQ(tessGetElementCount(tess.t), 2);
    const TESSindex* e = tessGetElements(tess.t);
    int links = 0;
    // Connected elements take 2 * 3 slots: three vertex indices, then the neighbour across each
    // edge, or TESS_UNDEF on the outline.
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            if (e[i * 6 + 3 + k] != TESS_UNDEF)
            {
                EXPECT_EQ(e[i * 6 + 3 + k], 1 - i);
                ++links;
            }
    // The shared diagonal is counted once from each triangle; the four outline edges add nothing.
    EXPECT_EQ(links, 2);

    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    tessAddContour(tess.t, 2, kHoleReversed, sizeof(float) * 2, 4);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_NONZERO, TESS_BOUNDARY_CONTOURS, 0, 2, nullptr), 1);
    ASSERT_EQ(tessGetElementCount(tess.t), 2);
    // Boundary elements are pairs of first vertex and vertex count, so slots 1 and 3 hold the
    // counts: 4 + 4. Adding them makes the order of the two rings irrelevant.
    EXPECT_EQ(tessGetElements(tess.t)[1] + tessGetElements(tess.t)[3], 8);
}

TEST(Tess2Tests, ThreeDimensionalInput)
{
    // The square standing in the x-z plane.
    const float square[] = {0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0};
    Tess tess;
    tessAddContour(tess.t, 3, square, sizeof(float) * 3, 4);
    // A null normal leaves the tessellator to find the plane itself. The vertex size of 3 makes
    // index 1 below the y of the first vertex.
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_NONZERO, TESS_POLYGONS, 4, 3, nullptr), 1);
    EXPECT_EQ(tessGetElementCount(tess.t), 1);
    EXPECT_EQ(tessGetVertexCount(tess.t), 4);
    EXPECT_EQ(tessGetVertices(tess.t)[1], 0.0f);
}

TEST(Tess2Tests, RefusesBadInput)
{
    Tess tess;
    EXPECT_EQ(tessTesselate(tess.t, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr), 1); // nothing added
    EXPECT_EQ(tessGetElementCount(tess.t), 0);

    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    // Each refusal breaks one argument: an unknown rule, then polygons of 2 corners, then 4
    // coordinates per vertex. The contour is added anew each time so that the call has input to
    // refuse.
    EXPECT_EQ(tessTesselate(tess.t, 99, TESS_POLYGONS, 3, 2, nullptr), 0);
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    EXPECT_EQ(tessTesselate(tess.t, TESS_WINDING_ODD, TESS_POLYGONS, 2, 2, nullptr), 0);
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    EXPECT_EQ(tessTesselate(tess.t, TESS_WINDING_ODD, TESS_POLYGONS, 3, 4, nullptr), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[] = {0, 0, nan, 0, 10, 10};
    tessAddContour(tess.t, 2, bad, sizeof(float) * 2, 3);
    EXPECT_EQ(tessTesselate(tess.t, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr), 0);
    EXPECT_EQ(tessGetElementCount(tess.t), 0);
    // After a failure the results read as empty: a zero count and a null element array.
    EXPECT_EQ(tessGetElements(tess.t), nullptr);

    // Work continues normally after a refusal.
    tessAddContour(tess.t, 2, kSquare, sizeof(float) * 2, 4);
    // Also shows that refused contours are dropped. The three squares from above plus this one
    // would wind 4 times, and the odd rule would then keep nothing.
    EXPECT_EQ(tessTesselate(tess.t, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr), 1);
    EXPECT_EQ(tessGetElementCount(tess.t), 2);
    tessAddContour(nullptr, 2, kSquare, 8, 4);
    tessDeleteTess(nullptr);
}

TEST(Tess2Tests, CustomAllocatorHoldsTheTessellator)
{
    struct Counts
    {
        int allocs = 0;
        int frees = 0;
    } counts;
    // Zeroed first so that callbacks not set below are null.
    TESSalloc alloc = {};
    alloc.memalloc = [](void* user, unsigned int size) -> void* {
        ++static_cast<Counts*>(user)->allocs;
        return std::malloc(size);
    };
    alloc.memfree = [](void* user, void* ptr) {
        ++static_cast<Counts*>(user)->frees;
        std::free(ptr);
    };
    // Handed back as the first argument of both callbacks, which capture nothing and so can be
    // plain function pointers. counts has to outlive the tessellator.
    alloc.userData = &counts;
    TESStesselator* tess = tessNewTess(&alloc);
    ASSERT_NE(tess, nullptr);
    tessAddContour(tess, 2, kSquare, sizeof(float) * 2, 4);
    EXPECT_EQ(tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr), 1);
    tessDeleteTess(tess);
    // One allocation over a whole life means that contour and result storage is not expected to
    // pass through these callbacks.
    EXPECT_EQ(counts.allocs, 1);
    EXPECT_EQ(counts.frees, 1);
}

TEST(Tess2Tests, ManyCrossingsGiveIntersectionPointsInsideTheOutline)
{
    // A {31/15} star crosses itself hundreds of times: every made vertex is an intersection of two
    // of its edges, so it lies within the star's circle (a coordinate read from beside the stored
    // intersection would not).
    const int n = 31;
    std::vector<float> star;
    for (int i = 0; i < n; ++i)
    {
        // Steps 15 points round the circle each time: 0, 15, 30, 14 and so on. As 15 and 31 share
        // no factor, each point is visited once.
        const double angle = 2.0 * 3.14159265358979 * (double)((i * 15) % n) / n;
        star.push_back((float)std::cos(angle));
        star.push_back((float)std::sin(angle));
    }
    Tess tess;
    tessAddContour(tess.t, 2, star.data(), sizeof(float) * 2, n);
    ASSERT_EQ(tessTesselate(tess.t, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr), 1);
    ASSERT_GT(tessGetVertexCount(tess.t), n + 30);
    // Each vertex lies on an edge of the star (an intersection lies on two).
    auto distanceToStar = [&](double x, double y) {
        double best = 1e30;
        for (int e = 0; e < n; ++e)
        {
            const double ax = star[e * 2], ay = star[e * 2 + 1];
            const double bx = star[((e + 1) % n) * 2], by = star[((e + 1) % n) * 2 + 1];
            const double dx = bx - ax, dy = by - ay;
            // Position of the nearest point along the edge, clamped to 0..1 so that distance is
            // measured to the segment and not to its endless line.
            const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
        }
        return best;
    };
    const TESSreal* v = tessGetVertices(tess.t);
    for (int i = 0; i < tessGetVertexCount(tess.t); ++i)
    {
        ASSERT_TRUE(std::isfinite(v[i * 2]) && std::isfinite(v[i * 2 + 1])) << i;
        // The tolerance leaves room for float rounding of coordinates on a unit circle.
        EXPECT_LT(distanceToStar(v[i * 2], v[i * 2 + 1]), 1e-4) << i << ": " << v[i * 2] << ", " << v[i * 2 + 1];
    }
}
