#pragma once
// Texture format numbers as stored in data, and the sizes of images in them.
#include <cstddef>
#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
};

// The block-compressed format numbers: 10-12, 30-36 and 38-59.
inline bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

// Formats whose pixels this build can hold, read and write.
bool IsSupportedTextureFormat(int format);
// Bytes per pixel of an uncompressed format; 0 for compressed or unknown formats.
int GetBytesPerPixel(int format);
// Bytes of one 4x4 block of a DXT format; 0 otherwise.
int GetDXTBlockSize(int format);
// Byte size of one width x height image in format (block formats round up to whole blocks);
// 0 for an unknown format or a negative size.
size_t CalculateImageSize(int width, int height, int format);
// Byte size of the mip chain of levels levels starting at width x height.
size_t CalculateMipChainSize(int width, int height, int format, int levels);
// Levels of a full mip chain for width x height.
int CalculateMipMapCount(int width, int height);
