// Triangle lists to strips and back: the documented cases, then a table of meshes whose strips must
// draw each of their non-degenerate triangles once, in its winding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Meshes/Fuzz/StripifyFuzzBody.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Support/ToVector.h"

namespace
{
typedef std::vector<uint32_t> IndexList;

// Each window of three consecutive indices counts when its indices all differ. In {0, 1, 2, 2, 3}
// only (0, 1, 2) does; {0, 1, 2, 0, 1, 2} counts 4, because repeats of a triangle are not filtered
// out.
TEST(TriStripper, CountTrianglesInStripSkipsDegenerateWindows)
{
    struct Case
    {
        IndexList strip;
        int count;
    };
    const Case cases[] = {
        {{}, 0}, {{0}, 0}, {{0, 1}, 0}, {{0, 1, 2}, 1}, {{0, 1, 2, 2, 3}, 1}, {{0, 1, 2, 3}, 2}, {{4, 4, 4, 4}, 0},
        {{0, 1, 0, 1}, 0}, {{0, 1, 2, 0, 1, 2}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.strip));
        // The same strip in 16 bits goes through the other index width and must give the same
        // count. The table's values all fit.
        const std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), (int)c.strip.size()), c.count);
        EXPECT_EQ(CountTrianglesInStrip(strip16.data(), (int)strip16.size()), c.count);
    }
    const uint32_t one[] = {5, 6, 7};
    EXPECT_EQ(CountTrianglesInStrip(one, -3), 0);
}

// A strip's odd windows are wound backwards, so their first two indices are swapped on output: {0,
// 1, 2, 3} has window 1 as (1, 2, 3), listed as (2, 1, 3). Degenerate windows are dropped but
// still count towards odd and even.
TEST(TriStripper, DestripifyKeepsEveryTrianglesWinding)
{
    struct Case
    {
        IndexList strip;
        IndexList list;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3}, {0, 1, 2}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        // The odd window of a joined strip swaps too: window 3 here is (2, 3, 4), drawn (3, 2, 4).
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        // Indices only differ in the width of the strip: 0x10000 and 0 are different.
        {{0x10000, 0, 1}, {0x10000, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.strip));
        dynamic_array<uint32_t> list;
        // A strip too short for a triangle is no failure: {0, 1} returns true with an empty list.
        ASSERT_TRUE(Destripify(c.strip.data(), (int)c.strip.size(), list));
        EXPECT_EQ(ToVector(list), c.list);
        EXPECT_EQ(StripifyFuzz::CheckDestripify(c.strip.data(), (int)c.strip.size()), "");
    }
}

TEST(TriStripper, StripifyDocumentedCases)
{
    struct Case
    {
        const char* name;
        IndexList list;
        bool stripped;
        IndexList strip;
    };
    // Separate strips are joined by repeating the last index and the next strip's first one. The
    // next strip must start at an even position to keep its winding, so its first index may be
    // needed once more: in {2, 0, 1, 1, 3, 3, 3, 1, 2} the third 3 moves (3, 1, 2) from window 5
    // to window 6. An edge used three times refuses the whole list, and a degenerate triangle such
    // as (0, 0, 1) already uses edge (0, 1) twice.
    const Case cases[] = {
        {"one triangle", {0, 1, 2}, true, {2, 0, 1}},
        {"two sharing an edge, wound alike", {0, 1, 2, 2, 1, 3}, true, {3, 2, 1, 0}},
        {"two whose shared edge runs the same way", {0, 1, 2, 1, 2, 3}, true, {2, 0, 1, 1, 3, 3, 3, 1, 2}},
        {"an edge of three triangles", {0, 1, 2, 1, 0, 3, 0, 1, 4}, false, {}},
        {"a degenerate triangle's doubled edge used again", {0, 0, 1, 0, 1, 2}, false, {}},
        {"a triangle of one index", {3, 3, 3}, false, {}},
        {"one trailing index", {0, 1, 2, 7}, true, {2, 0, 1}},
        {"two trailing indices", {0, 1, 2, 7, 8}, true, {2, 0, 1}},
        // Isolated triangles start first, then the pair, joined by degenerate triangles.
        {"isolated first", {0, 1, 2, 2, 1, 3, 10, 11, 12}, true, {12, 10, 11, 11, 3, 3, 3, 2, 1, 0}},
        {"no whole triangle", {0, 1}, false, {}},
        {"nothing", {}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The output starts with old values, so a refused list must clear it and a stripped one
        // must replace it.
        dynamic_array<uint32_t> strip{42u, 43u};
        EXPECT_EQ(Stripify(c.list.empty() ? nullptr : c.list.data(), (int)c.list.size(), strip), c.stripped);
        EXPECT_EQ(ToVector(strip), c.strip);
        EXPECT_EQ(StripifyFuzz::CheckStripify(c.list.data(), (int)c.list.size()), "");
    }
}

TEST(TriStripper, StripifyRefusesNegativeAndMissingInput)
{
    const uint32_t list[] = {0, 1, 2};
    dynamic_array<uint32_t> strip{1u};
    EXPECT_FALSE(Stripify(list, -3, strip));
    EXPECT_TRUE(strip.empty());
    // Filled again, as the refusal above emptied it and the next check would otherwise prove
    // nothing.
    strip.push_back(1);
    EXPECT_FALSE(Stripify(nullptr, 3, strip));
    EXPECT_TRUE(strip.empty());
}

// Mesh makers for the property table.
void AddQuad(IndexList& list, uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool flipDiagonal)
{
    // a b / c d counter-clockwise as a, c, d, b.
    if (flipDiagonal)
        list.insert(list.end(), {a, c, b, b, c, d});
    else
        list.insert(list.end(), {a, c, d, a, d, b});
}

// Vertices are numbered row by row from base, columns + 1 to a row, and neighbouring quads share
// them. Pattern 0 keeps one diagonal, 1 uses the other, and 2 alternates them like a chessboard.
IndexList Grid(uint32_t columns, uint32_t rows, int diagonalPattern, uint32_t base = 0)
{
    IndexList list;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
        {
            const uint32_t a = base + y * (columns + 1) + x;
            const bool flip = diagonalPattern == 1 || (diagonalPattern == 2 && ((x + y) & 1));
            AddQuad(list, a, a + 1, a + columns + 1, a + columns + 2, flip);
        }
    return list;
}

// Every second triangle of a grid turned the other way round.
IndexList GridMixedWinding(uint32_t columns, uint32_t rows)
{
    IndexList list = Grid(columns, rows, 0);
    // A quad takes six indices, so this step lands on the first triangle of each; swapping two of
    // its vertices reverses it.
    for (size_t i = 0; i + 3 <= list.size(); i += 6)
        std::swap(list[i + 1], list[i + 2]);
    return list;
}

// Eight shared corners and twelve triangles: each edge belongs to exactly two triangles, so there
// is no open edge to start from.
IndexList Cube()
{
    return {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
}

// Latitude rings between two shared pole vertices.
IndexList Sphere(uint32_t segments, uint32_t rings)
{
    IndexList list;
    const uint32_t north = 0, south = 1;
    // Vertices 0 and 1 are the poles, hence the 2. The modulo closes the ring: with 3 segments,
    // ring(0, 3) is vertex 2 again.
    auto ring = [&](uint32_t r, uint32_t s) { return 2 + r * segments + s % segments; };
    for (uint32_t s = 0; s < segments; ++s)
        list.insert(list.end(), {north, ring(0, s), ring(0, s + 1)});
    for (uint32_t r = 0; r + 1 < rings; ++r)
        for (uint32_t s = 0; s < segments; ++s)
            list.insert(list.end(), {ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s), ring(r + 1, s + 1), ring(r, s + 1)});
    // The rim is walked backwards compared with the north cap, which keeps the winding consistent
    // with the band above.
    for (uint32_t s = 0; s < segments; ++s)
        list.insert(list.end(), {south, ring(rings - 1, s + 1), ring(rings - 1, s)});
    return list;
}

// A closed fan around vertex 0.
IndexList Fan(uint32_t blades)
{
    IndexList list;
    // The modulo closes the fan: with 7 blades the last triangle is (0, 7, 1).
    for (uint32_t i = 0; i < blades; ++i)
        list.insert(list.end(), {0, 1 + i, 1 + (i + 1) % blades});
    return list;
}

// A band of quads closed with a half twist: it cannot be wound consistently.
IndexList Moebius(uint32_t quads)
{
    IndexList list;
    for (uint32_t i = 0; i < quads; ++i)
    {
        const uint32_t a = 2 * i, b = 2 * i + 1;
        uint32_t c = 2 * (i + 1), d = 2 * (i + 1) + 1;
        // The last quad meets the first with its ends crossed, 1 before 0. Both triangles at that
        // seam then run along the edge from 0 to 1, where consistently wound neighbours would run
        // in opposite directions.
        if (i + 1 == quads)
            c = 1, d = 0;
        list.insert(list.end(), {a, b, c, c, b, d});
    }
    return list;
}

// Indices may repeat within a triangle, so degenerate ones occur. The same seed gives the same
// list.
IndexList Random(uint32_t triangles, uint32_t vertices, uint32_t seed)
{
    std::mt19937 random(seed);
    IndexList list;
    for (uint32_t i = 0; i < triangles * 3; ++i)
        list.push_back(random() % vertices);
    return list;
}

// Indices are not shifted, so a part that names another part's vertices is attached to it.
IndexList Concat(std::initializer_list<IndexList> parts)
{
    IndexList list;
    for (const IndexList& part : parts)
        list.insert(list.end(), part.begin(), part.end());
    return list;
}

TEST(TriStripper, StripsOfMeshesDrawEachTriangleOnceInItsWinding)
{
    struct Case
    {
        std::string name;
        IndexList list;
        bool stripped;
    };
    // The 255x255 grid has 256 * 256 vertices, so its highest index is 65535. The grid from
    // 0x7FFFFF80 reaches 0x80000028, past the sign bit. In the 2x2 grid edge (0, 1) lies on the
    // border with one user, so a second triangle on it is accepted, while (0, 4) is a diagonal
    // with two, and a third is refused.
    const Case cases[] = {
        {"grid 1x1", Grid(1, 1, 0), true},
        {"grid 7x5", Grid(7, 5, 0), true},
        {"grid 6x6 other diagonals", Grid(6, 6, 1), true},
        {"grid 9x4 alternating diagonals", Grid(9, 4, 2), true},
        {"grid 1x40", Grid(1, 40, 0), true},
        {"grid 40x1 alternating", Grid(40, 1, 2), true},
        {"grid 200x150", Grid(200, 150, 0), true},
        {"grid 16-bit limit", Grid(255, 255, 2), true},
        {"grid across the sign bit", Grid(12, 12, 2, 0x7FFFFF80u), true},
        {"grid at the top of 32 bits", Grid(10, 10, 0, 0xFFFFFF00u), true},
        {"grid with mixed winding", GridMixedWinding(8, 8), true},
        {"cube", Cube(), true},
        {"sphere", Sphere(16, 9), true},
        {"sphere of three segments", Sphere(3, 2), true},
        {"closed fan", Fan(7), true},
        {"open fan", IndexList{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, true},
        {"moebius band", Moebius(9), true},
        {"bow tie on one vertex", IndexList{0, 1, 2, 0, 3, 4}, true},
        {"the same triangle twice", IndexList{0, 1, 2, 0, 1, 2}, true},
        {"a triangle and its reverse", IndexList{0, 1, 2, 0, 2, 1}, true},
        {"the same triangle rotated", IndexList{0, 1, 2, 1, 2, 0}, true},
        {"tetrahedron", IndexList{0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0}, true},
        {"tetrahedron, one face flipped", IndexList{0, 1, 2, 0, 1, 3, 1, 3, 2, 2, 3, 0}, true},
        {"degenerate triangles in a grid", Concat({Grid(4, 4, 0), {0, 0, 100, 101, 102, 102, 7, 7, 200}}), true},
        {"degenerate triangle on a grid corner", Concat({Grid(3, 3, 0), {0, 0, 500}}), true},
        {"degenerate triangle doubling a grid edge", Concat({Grid(3, 3, 0), {0, 0, 1}}), false},
        {"a triangle of one index in a grid", Concat({Grid(2, 2, 0), {50, 50, 50}}), false},
        {"a boundary edge of a grid used again", Concat({Grid(2, 2, 0), {1, 0, 99}}), true},
        {"three triangles on one edge of a grid", Concat({Grid(2, 2, 0), {0, 4, 99}}), false},
        {"many isolated triangles", Random(500, 1u << 30, 3), true},
        {"empty", IndexList{}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Checks the verdict itself against the table; the random test below has no table and
        // counts by this verdict.
        EXPECT_EQ(StripifyFuzz::ShouldStripify(c.list.data(), (int)c.list.size()), c.stripped);
        EXPECT_EQ(StripifyFuzz::CheckStripify(c.list.data(), (int)c.list.size()), "");
    }
}

TEST(TriStripper, StripsOfRandomListsOverFewVertices)
{
    // Small vertex sets give shared edges in every arrangement, refused ones included.
    int stripped = 0;
    for (uint32_t seed = 0; seed < 400; ++seed)
    {
        // Lists have 1 to 12 triangles over 3 to 11 vertices; seed 13 gives 2 triangles over 7
        // vertices.
        const IndexList list = Random(1 + seed % 12, 3 + seed % 9, seed);
        SCOPED_TRACE(::testing::PrintToString(list));
        ASSERT_EQ(StripifyFuzz::CheckStripify(list.data(), (int)list.size()), "");
        stripped += StripifyFuzz::ShouldStripify(list.data(), (int)list.size());
    }
    // The two bounds make sure that both outcomes occurred, so the loop cannot pass on refused
    // lists alone or on stripped lists alone.
    EXPECT_GT(stripped, 100);
    EXPECT_LT(stripped, 400);
}
} // namespace
