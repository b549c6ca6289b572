#pragma once
// Packing textures into one atlas texture: a guillotine tree of split areas, grown in powers of
// two up to the maximum size, shrinking the inputs in rounds when even the maximum is too small.
// DXT1/DXT5 inputs with matching mip settings keep a block-compressed atlas (blocks copied
// directly); anything else gives an ARGB32 atlas with the inputs blitted in.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

class Texture2D;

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

// Packs textures (null entries allowed: they get an empty rectangle) into atlas and writes each
// input's normalised rectangle to outRects. The same texture given twice is packed once.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects,
                      int padding, bool upload, bool markNoLongerReadable);

// The packing itself, for distinct non-null textures. extraFlags go to the atlas's InitTexture.
bool PackAtlasTextures(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects,
                       int padding, int extraFlags);

// Places rectangles on square pages of pageSize, adding pages as needed; a rectangle larger
// than a page is scaled down to fit (its new size written back into sizes).
void PackRectanglesIntoPages(dynamic_array<Vector2f>& sizes, int pageSize, float padding, dynamic_array<Vector2f>& positions,
                             dynamic_array<int>& pageIndices, int& pageCount);
