#pragma once
// Single texels and rectangles of texels of raw image memory (pixels, width, height, TextureFormat;
// rows packed tightly), with coordinates wrapped or clamped as a sampler would. DXT is decoded on the
// fly, one block or one band of blocks at a time. Refusals are logged once per call; reads then give
// white and block operations false.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"

class ImageView;

// Sampler wrap modes as texel access sees them: 0 repeats, anything else clamps.
enum TexelWrapMode : int
{
    kTexelWrapRepeat = 0,
    kTexelWrapClamp = 1,
};

// A coordinate outside 0..size-1 repeated or clamped into it (0 for an empty size).
int WrapTexelCoordinate(int coordinate, int size, int wrapMode);

// The texel at (x, y) after wrapping, as bytes. Alpha8 reads as (255, 255, 255, a).
ColorRGBA32 ReadTexel(const uint8_t* pixels, int width, int height, int format, int wrapMode, int x, int y);

// Bilinear sample at (u, v) with texel corners at integer positions (u x width, v x height).
ColorRGBAf SampleBilinear(const uint8_t* pixels, int width, int height, int format, int wrapMode, float u, float v);

// blockWidth x blockHeight texels from (x, y) into colors, row by row; the rectangle must lie inside.
bool ReadTexelBlock(const uint8_t* pixels, int width, int height, int format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* colors);

// One colour written at (x, y) of the view after wrapping (Alpha8, RGB24, RGBA32, ARGB32, RGB565).
void WriteTexel(const ImageView& view, int x, int y, int wrapMode, const ColorRGBAf& color);

// colors[i * blockWidth + j] written to texel (x + j, y + i); arraySize is the length of colors.
bool WriteTexelBlock(uint8_t* pixels, int width, int height, int format, int x, int y, int blockWidth,
                     int blockHeight, int arraySize, const ColorRGBAf* colors);
