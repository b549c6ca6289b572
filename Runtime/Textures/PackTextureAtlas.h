#pragma once
// Packing textures into one atlas texture: a guillotine tree of split areas, grown in powers of
// two up to the maximum size, shrinking the inputs in rounds when even the maximum is too small.
// DXT1/DXT5 inputs with matching mip settings keep a block-compressed atlas (blocks copied
// directly); anything else gives an ARGB32 atlas with the inputs blitted in.
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Rectf.h"

class Texture2D;

// Packs textures (null entries allowed: they get an empty rectangle) into atlas and writes each
// input's normalised rectangle to outRects. The same texture given twice is packed once.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects,
                      int padding, bool upload, bool markNoLongerReadable);

// The packing itself, for distinct non-null textures. extraFlags go to the atlas's InitTexture.
bool PackAtlasTextures(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects,
                       int padding, int extraFlags);
