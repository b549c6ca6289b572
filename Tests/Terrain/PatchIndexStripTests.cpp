// The 16 stitched index sets of a terrain patch: triangle counts, full coverage in one winding, only
// even vertices on stitched sides, and the cached strips that draw the same triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Terrain/PatchIndexStrips.h"

namespace
{
int X(uint32_t v)
{
    return (int)v / 17;
}
int Z(uint32_t v)
{
    return (int)v % 17;
}

// Twice the signed area in the (x, z) plane.
int SignedArea2(uint32_t a, uint32_t b, uint32_t c)
{
    return (X(b) - X(a)) * (Z(c) - Z(a)) - (Z(b) - Z(a)) * (X(c) - X(a));
}

// A triangle rotated to start at its smallest index (winding kept).
std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

bool OnStitchedSide(int side, int x, int z)
{
    switch (side)
    {
        case 0: return x == 0;
        case 1: return x == 16;
        case 2: return z == 16;
        default: return z == 0;
    }
}
} // namespace

TEST(PatchIndexStrips, EveryMaskCoversThePatchOnceInOneWinding)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        dynamic_array<uint32_t> list;
        BuildPatchTriangleList(mask, list);
        int stitchedSides = 0;
        for (int bit = 0; bit < 4; ++bit)
            stitchedSides += (mask & (1 << bit)) == 0 ? 1 : 0;
        ASSERT_EQ((size_t)(512 - 8 * stitchedSides) * 3, list.size()) << mask;

        // The inner quads' winding: (x, z), (x, z + 1), (x + 1, z + 1).
        const int winding = SignedArea2(0, 1, 18) > 0 ? 1 : -1;
        int area2 = 0;
        std::set<std::pair<uint32_t, uint32_t>> edges;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            const int a = SignedArea2(list[t], list[t + 1], list[t + 2]);
            ASSERT_EQ(winding, a > 0 ? 1 : -1) << "mask " << mask << " triangle " << t / 3;
            area2 += a * winding;
            for (int e = 0; e < 3; ++e)
                ASSERT_TRUE(edges.insert({list[t + e], list[t + (e + 1) % 3]}).second)
                    << "mask " << mask << " edge used twice in one direction";
        }
        // 16 x 16 unit cells, twice.
        EXPECT_EQ(512, area2) << mask;
        // Every vertex used on a stitched side is even along it.
        for (int side = 0; side < 4; ++side)
        {
            if (mask & (1 << side))
                continue;
            std::set<int> used;
            for (uint32_t v : list)
                if (OnStitchedSide(side, X(v), Z(v)))
                    used.insert(side < 2 ? Z(v) : X(v));
            EXPECT_EQ((std::set<int>{0, 2, 4, 6, 8, 10, 12, 14, 16}), used) << "mask " << mask << " side " << side;
        }
    }
}

TEST(PatchIndexStrips, StripsAreCachedAndDrawTheListsTriangles)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        int count = 0;
        const uint16_t* strip = GetPatchIndexStrip(mask, count);
        ASSERT_NE(nullptr, strip) << mask;
        ASSERT_GT(count, 0) << mask;
        int again = 0;
        EXPECT_EQ(strip, GetPatchIndexStrip(mask, again));
        EXPECT_EQ(count, again);
        int high = 0;
        EXPECT_EQ(strip, GetPatchIndexStrip(mask + 16, high));
        EXPECT_EQ(count, high);

        dynamic_array<uint32_t> list;
        BuildPatchTriangleList(mask, list);
        dynamic_array<uint32_t> drawn;
        ASSERT_TRUE(Destripify(strip, count, drawn));
        std::multiset<std::array<uint32_t, 3>> want, got;
        for (size_t t = 0; t < list.size(); t += 3)
            want.insert(Canonical(list[t], list[t + 1], list[t + 2]));
        for (size_t t = 0; t < drawn.size(); t += 3)
            got.insert(Canonical(drawn[t], drawn[t + 1], drawn[t + 2]));
        EXPECT_EQ(want, got) << mask;
    }
}
