/*
 * Builds the triangles of a terrain patch for each edge mask and caches them as strips. A list is
 * put together from three kinds of pieces that do not overlap: stitched border runs, the corners
 * they touch, and plain quads over the remaining rectangle. GetPatchIndexStrip passes the list to
 * the strip builder on first request and serves later requests from the shared table.
 */
#include "Runtime/Terrain/PatchIndexStrips.h"

#include <memory>

#include "Runtime/Meshes/TriStripper.h"

namespace
{
// Moving one step in z adds 1 and one step in x adds 17, so (1, 0) is 17 and the last vertex (16,
// 16) is 288.
uint32_t V(int x, int z)
{
    return (uint32_t)(17 * x + z);
}

struct Triangle
{
    int x0, z0, x1, z1, x2, z2;
};

void Add(dynamic_array<uint32_t>& out, const Triangle& t)
{
    out.push_back(V(t.x0, t.z0));
    out.push_back(V(t.x1, t.z1));
    out.push_back(V(t.x2, t.z2));
}

// Positions 2..14 of a stitched side; the corners take 0..2 and 14..16.
void AddStitchedEdgeTriangles(int side, dynamic_array<uint32_t>& out)
{
    // Each of the six rounds covers two border cells with three triangles instead of four, leaving
    // out the odd vertex on the edge. For side 0 and k = 0 the middle triangle runs straight from
    // (0, 2) to (0, 4), skipping (0, 3).
    for (int k = 0; k <= 10; k += 2)
    {
        switch (side)
        {
            case 0:
                Add(out, {1, k + 2, 0, k + 2, 1, k + 3});
                Add(out, {0, k + 2, 0, k + 4, 1, k + 3});
                Add(out, {0, k + 4, 1, k + 4, 1, k + 3});
                break;
            case 1:
                Add(out, {15, k + 2, 15, k + 3, 16, k + 2});
                Add(out, {16, k + 2, 15, k + 3, 16, k + 4});
                Add(out, {16, k + 4, 15, k + 3, 15, k + 4});
                break;
            case 2:
                Add(out, {k + 2, 16, k + 3, 15, k + 2, 15});
                Add(out, {k + 3, 15, k + 2, 16, k + 4, 16});
                Add(out, {k + 4, 16, k + 4, 15, k + 3, 15});
                break;
            default:
                Add(out, {k + 2, 0, k + 2, 1, k + 3, 1});
                Add(out, {k + 3, 1, k + 4, 0, k + 2, 0});
                Add(out, {k + 4, 0, k + 3, 1, k + 4, 1});
                break;
        }
    }
}

// Corner c lies between sides first and second; the inner quad of its 2 x 2 belongs to the inner quads.
void AddPatchCornerTriangles(int corner, bool firstStitched, bool secondStitched, dynamic_array<uint32_t>& out)
{
    // [corner][case]: 0 both stitched, 1 first only, 2 second only.
    static const Triangle kCorners[4][3][4] = {
        {{{0, 14, 1, 15, 1, 14}, {1, 15, 2, 16, 2, 15}, {0, 16, 1, 15, 0, 14}, {2, 16, 1, 15, 0, 16}},
         {{1, 15, 1, 14, 0, 14}, {0, 16, 1, 15, 0, 14}, {1, 15, 0, 16, 1, 16}, {}},
         {{0, 16, 1, 15, 0, 15}, {1, 15, 2, 16, 2, 15}, {2, 16, 1, 15, 0, 16}, {}}},
        {{{15, 15, 16, 14, 15, 14}, {14, 16, 15, 15, 14, 15}, {15, 15, 16, 16, 16, 14}, {15, 15, 14, 16, 16, 16}},
         {{15, 14, 15, 15, 16, 14}, {15, 15, 16, 16, 16, 14}, {16, 16, 15, 15, 15, 16}, {}},
         {{15, 15, 16, 16, 16, 15}, {14, 16, 15, 15, 14, 15}, {15, 15, 14, 16, 16, 16}, {}}},
        {{{1, 1, 0, 2, 1, 2}, {2, 0, 1, 1, 2, 1}, {1, 1, 0, 0, 0, 2}, {1, 1, 2, 0, 0, 0}},
         {{1, 2, 1, 1, 0, 2}, {1, 1, 0, 0, 0, 2}, {0, 0, 1, 1, 1, 0}, {}},
         {{1, 1, 0, 0, 0, 1}, {2, 0, 1, 1, 2, 1}, {1, 1, 2, 0, 0, 0}, {}}},
        {{{16, 2, 15, 1, 15, 2}, {15, 1, 14, 0, 14, 1}, {16, 0, 15, 1, 16, 2}, {14, 0, 15, 1, 16, 0}},
         {{15, 1, 15, 2, 16, 2}, {16, 0, 15, 1, 16, 2}, {15, 1, 16, 0, 15, 0}, {}},
         {{16, 0, 15, 1, 16, 1}, {15, 1, 14, 0, 14, 1}, {14, 0, 15, 1, 16, 0}, {}}},
    };
    // One of the two flags must be set: with neither, this would pick the second-only case. The
    // caller checks that.
    const int variant = firstStitched && secondStitched ? 0 : (firstStitched ? 1 : 2);
    // The one-sided cases hold three triangles; their empty fourth entry is padding and would add
    // a degenerate triangle at vertex 0.
    const int count = variant == 0 ? 4 : 3;
    for (int t = 0; t < count; ++t)
        Add(out, kCorners[corner][variant][t]);
}

// The built flag is separate from the indices, so a mask whose strip failed can be told from one
// not yet requested.
struct StripEntry
{
    int count = 0;
    std::unique_ptr<uint16_t[]> indices;
    bool built = false;
};

// Lives to process exit: patches of every terrain share the 16 strips.
StripEntry s_Strips[16];
} // namespace

void BuildPatchTriangleList(int mask, dynamic_array<uint32_t>& triangles)
{
    triangles.clear();
    // Larger than the longest list, 512 triangles or 1536 indices for mask 15, so the array does
    // not grow while it is filled.
    triangles.reserve(1734);
    // A clear bit means the neighbour is coarser and the side is stitched. The order here (low x,
    // high x, high z, low z) is the side numbering that AddStitchedEdgeTriangles and cornerSides
    // use.
    const bool stitched[4] = {(mask & kPatchEdgeLowX) == 0, (mask & kPatchEdgeHighX) == 0,
                              (mask & kPatchEdgeHighZ) == 0, (mask & kPatchEdgeLowZ) == 0};
    for (int side = 0; side < 4; ++side)
        if (stitched[side])
            AddStitchedEdgeTriangles(side, triangles);
    // Corners 0 (0, 16), 1 (16, 16), 2 (0, 0), 3 (16, 0) and the sides that meet there.
    const int cornerSides[4][2] = {{0, 2}, {1, 2}, {0, 3}, {1, 3}};
    for (int corner = 0; corner < 4; ++corner)
    {
        const bool first = stitched[cornerSides[corner][0]];
        const bool second = stitched[cornerSides[corner][1]];
        // A corner between two full sides needs nothing special: the quads below reach into it.
        if (first || second)
            AddPatchCornerTriangles(corner, first, second, triangles);
    }
    // Each stitched side takes its row of border cells away from the quads. For mask 14 only x = 0
    // is stitched: 15 x 16 quads give 480 triangles, the border run 18 and two corners 3 each, 504
    // in all.
    const int x0 = stitched[0] ? 1 : 0, x1 = stitched[1] ? 15 : 16;
    const int z0 = stitched[3] ? 1 : 0, z1 = stitched[2] ? 15 : 16;
    for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x)
        {
            // The quad is cut along the diagonal from (x, z) to (x + 1, z + 1), which is v + 18; v
            // + 17 is (x + 1, z).
            const uint32_t v = V(x, z);
            triangles.push_back(v);
            triangles.push_back(v + 1);
            triangles.push_back(v + 18);
            triangles.push_back(v);
            triangles.push_back(v + 18);
            triangles.push_back(v + 17);
        }
}

// The returned memory belongs to the table and must not be freed. Bits above the lowest four of
// the mask are ignored.
const uint16_t* GetPatchIndexStrip(int mask, int& count)
{
    StripEntry& entry = s_Strips[mask & 15];
    if (!entry.built)
    {
        // Set before the attempt, so a mask that cannot be made into one strip is not tried again
        // and keeps giving null and count 0.
        entry.built = true;
        dynamic_array<uint32_t> triangles;
        BuildPatchTriangleList(mask & 15, triangles);
        dynamic_array<uint32_t> strip;
        if (Stripify(triangles.data(), (int)triangles.size(), strip))
        {
            entry.indices.reset(new uint16_t[strip.size()]);
            // Patch vertices end at index 288, so 16 bits hold them without loss.
            for (size_t i = 0; i < strip.size(); ++i)
                entry.indices[i] = (uint16_t)(strip[i] & 0xFFFF);
            entry.count = (int)strip.size();
        }
    }
    count = entry.count;
    return entry.indices.get();
}
