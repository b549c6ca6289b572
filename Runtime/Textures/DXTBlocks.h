#pragma once
// Decoding DXT (4x4 block compressed) images to RGBA32. Copying block rows between images lives
// with the image records (CopyBlockRows, ExpandDXT1BlocksToDXT5 in Runtime/Gfx/Image.h).
#include <cstdint>

// Decodes a DXT1, DXT3 or DXT5 image to RGBA32 (width * height * 4 bytes); false for other formats.
bool DecompressDXTImage(int format, const uint8_t* src, int width, int height, uint8_t* rgba);
