#pragma once
// Rectangle packing for atlases: a guillotine tree of split areas, and the placement of
// rectangles on square pages. Packing textures themselves is the textures' part.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

// One node of the packing tree: a leaf, or split into two children (never used itself).
struct AtlasNode
{
    AtlasNode* child[2];
    float x, y;
    float width, height;
    uint8_t used;

    void Reset(float inX, float inY, float inWidth, float inHeight);
    // The leaf that takes a width x height rectangle (plus padding), splitting as needed; null
    // when it does not fit. align keeps split positions on multiples of 4 (compressed blocks).
    AtlasNode* Insert(float w, float h, float padding, bool align);
    void FreeChildren();
};

// Places rectangles on square pages of pageSize, adding pages as needed; a rectangle larger
// than a page is scaled down to fit (its new size written back into sizes).
void PackRectanglesIntoPages(dynamic_array<Vector2f>& sizes, int pageSize, float padding, dynamic_array<Vector2f>& positions,
                             dynamic_array<int>& pageIndices, int& pageCount);
