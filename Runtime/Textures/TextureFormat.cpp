/*
 * Answers size questions about texture formats, with GetBytesPerPixel and GetDXTBlockSize as the
 * two tables the rest is built on. A format is non-zero in at most one of them, and zero in both
 * means unsupported.
 */
#include "Runtime/Textures/TextureFormat.h"

bool IsSupportedTextureFormat(int format)
{
    return GetBytesPerPixel(format) != 0 || GetDXTBlockSize(format) != 0;
}

int GetBytesPerPixel(int format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return 1;
        case kTexFormatRGB24: return 3;
        case kTexFormatRGBA32:
        case kTexFormatARGB32: return 4;
        default: return 0;
    }
}

int GetDXTBlockSize(int format)
{
    switch (format)
    {
        case kTexFormatDXT1: return 8;
        case kTexFormatDXT3:
        case kTexFormatDXT5: return 16;
        default: return 0;
    }
}

size_t CalculateImageSize(int width, int height, int format)
{
    if (width < 0 || height < 0)
        return 0;
    // Zero means no DXT format and falls through to the per-pixel size. A 5 x 5 DXT1 image takes 2
    // x 2 blocks, 32 bytes.
    if (const int block = GetDXTBlockSize(format))
        return (size_t)((width + 3) / 4) * (size_t)((height + 3) / 4) * (size_t)block;
    return (size_t)width * (size_t)height * (size_t)GetBytesPerPixel(format);
}

size_t CalculateMipChainSize(int width, int height, int format, int levels)
{
    size_t total = 0;
    for (int m = 0; m < levels; ++m)
    {
        total += CalculateImageSize(width, height, format);
        // Each side stops at 1 on its own: 8 x 2 goes on to 4 x 1, 2 x 1 and 1 x 1.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total;
}

int CalculateMipMapCount(int width, int height)
{
    // The longer side decides, so 8 x 2 has 4 levels.
    int size = width > height ? width : height;
    int levels = 1;
    while (size > 1)
    {
        size /= 2;
        ++levels;
    }
    return levels;
}
