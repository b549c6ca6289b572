#pragma once
// Texture format codes as stored in data ("m_TextureFormat"), what each one stores per texel or
// per block, and the small name tables. Valid codes are 1-13 and 30-59.
#include <cstddef>
#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6, // four floats per texel: alpha, red, green, blue
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatDXT1Alternate = 38, // a second DXT1 code: no level data
    kTexFormatJPG_RGBA = 39,      // no level data
    kTexFormatJPG_RGB = 40,       // no level data
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
};

// Bytes per texel: 0 for block-compressed codes and codes that are not formats.
int GetBytesFromTextureFormat(int format);
// width x GetBytesFromTextureFormat(format).
int GetRowBytesFromWidthAndFormat(int width, int format);
// The largest bytes per texel of any format; image storage keeps this much slack after its pixels.
inline constexpr int GetMaxBytesPerPixel() { return 16; }

bool IsValidTextureFormat(int format);
// 10-12, 30-36 and 38-59: no per-texel addressing.
bool IsCompressedTextureFormat(int format);
bool HasAlphaTextureFormat(int format);
// Device texture sizes are rounded up to this multiple (4 for the 4x4 block codes the device
// cannot address by texel).
int GetTextureSizeMultiple(int format);
// The smallest width and height at which a level is decompressed.
int GetDecompressionMinimumSize(int format);

// Display name; "Unsupported" for codes that are not formats.
const char* GetTextureFormatString(int format);
// Compression family ("Uncompressed" for every code that is not compressed, invalid ones included).
const char* GetCompressionTypeString(int format);
// 0 "Linear", 1 "sRGB", 2 "sRGB (Xenon)", else "Unsupported".
const char* GetColorSpaceString(int colorSpace);

// The depth formats among render-texture formats (1 and 3).
bool IsDepthRenderTextureFormat(int renderTextureFormat);

// Texel data follows the file's byte order only for the packed 16-bit codes (2, 7, 13: 16-bit
// words) and ARGBFloat (6: 32-bit words); every other code is plain bytes. The word size to swap
// when reading a file of the other byte order, or 0.
int GetTextureByteSwapWordSize(int format);
// Swaps the words of texel data of format in place (a trailing partial word is left alone).
void SwapTextureDataByteOrder(int format, uint8_t* data, size_t bytes);
