#pragma once
// The index sets of a 17 x 17 vertex terrain patch (vertex (x, z) is index 17 x + z). A patch next
// to a coarser one must use only the even vertices along that side or the seam cracks: the four
// bits of the edge mask say which sides are full (bit set: the neighbour is as fine or finer).
//   bit 0 (1): x = 0, bit 1 (2): x = 16, bit 2 (4): z = 16, bit 3 (8): z = 0.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

enum PatchEdge
{
    kPatchEdgeLowX = 1,
    kPatchEdgeHighX = 2,
    kPatchEdgeHighZ = 4,
    kPatchEdgeLowZ = 8,
    kPatchEdgesAll = 15,
};

// The triangles (three indices each) of a mask: 512 for mask 15, 8 fewer per stitched side, every
// cell covered once, all wound like the inner quads.
void BuildPatchTriangleList(int mask, dynamic_array<uint32_t>& triangles);

// One triangle strip of the mask (mask & 15), built on first request and kept for the process;
// count 0 when the strip builder cannot make a single strip.
const uint16_t* GetPatchIndexStrip(int mask, int& count);
