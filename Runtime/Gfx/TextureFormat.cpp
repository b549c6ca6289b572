/*
 * Describes texture format codes from one constant table indexed by the code itself, and swaps the
 * byte order of texel data. Table reads go through Row, which maps out-of-range codes to an empty
 * row, so raw stored values can be passed in. Compression, block size and swap word size are not
 * in the table but written out as code ranges or cases in the functions, so adding a code means
 * checking those as well.
 */
#include "Runtime/Gfx/TextureFormat.h"

#include <cstring>

namespace
{
struct FormatRow
{
    const char* display; // null: no format
    const char* family;
    // Zero for block formats, which have no whole number of bytes per texel: DXT1 packs 16 texels
    // into 8 bytes, half a byte each.
    int8_t bytesPerPixel;
    bool alpha;
};

// Only display is null here; family stays a real string, so the row can be read like any other.
const FormatRow kNoRow = {nullptr, "Uncompressed", 0, false};

// A row's position is its format code, so the kNoRow fillers for 14-29 must stay: without them
// code 30 would no longer land on the first PVRTC row. Adding rows at the end also means raising
// the array size and the bound in Row.
const FormatRow kRows[60] = {
    kNoRow,
    {"Alpha 8", "Uncompressed", 1, true},
    {"ARGB 16 bit", "Uncompressed", 2, true},
    {"RGB 24 bit", "Uncompressed", 3, false},
    {"RGBA 32 bit", "Uncompressed", 4, true},
    {"ARGB 32 bit", "Uncompressed", 4, true},
    {"ARGB float", "Uncompressed", 16, true},
    {"RGB 16 bit", "Uncompressed", 2, false},
    {"BGR 24 bit", "Uncompressed", 3, false},
    {"Alpha 16 bit", "Uncompressed", 2, true},
    {"RGB Compressed DXT1", "DXT1", 0, false},
    {"RGBA Compressed DXT3", "DXT3", 0, true},
    {"RGBA Compressed DXT5", "DXT5", 0, true},
    {"RGBA 16 bit", "Uncompressed", 2, true},
    kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, // 14-21
    kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, // 22-29
    {"RGB Compressed PVRTC 2 bits", "PVRTC", 0, false},
    {"RGBA Compressed PVRTC 2 bits", "PVRTC", 0, true},
    {"RGB Compressed PVRTC 4 bits", "PVRTC", 0, false},
    {"RGBA Compressed PVRTC 4 bits", "PVRTC", 0, true},
    {"RGB Compressed ETC 4 bits", "ETC1", 0, false},
    {"RGB Compressed ATC 4 bits", "ATC", 0, false},
    {"RGBA Compressed ATC 8 bits", "ATC", 0, true},
    {"BGRA 32 bit", "Uncompressed", 4, true},
    {"RGB Compressed DXT1", "DXT1", 0, false},
    {"RGBA JPG Compressed", "JPG", 0, true},
    {"RGB JPG Compressed", "JPG", 0, false},
    {"11-bit R Compressed EAC 4 bit", "EAC", 0, false},
    {"11-bit signed R Compressed EAC 4 bit", "EAC", 0, false},
    {"11-bit RG Compressed EAC 8 bit", "EAC", 0, false},
    {"11-bit signed RG Compressed EAC 8 bit", "EAC", 0, false},
    {"RGB Compressed ETC2 4 bits", "ETC2", 0, false},
    {"RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2", 0, true},
    {"RGBA Compressed ETC2 8 bits", "ETC2", 0, true},
    {"RGB Compressed ASTC 4x4 block", "ASTC", 0, false},
    {"RGB Compressed ASTC 5x5 block", "ASTC", 0, false},
    {"RGB Compressed ASTC 6x6 block", "ASTC", 0, false},
    {"RGB Compressed ASTC 8x8 block", "ASTC", 0, false},
    {"RGB Compressed ASTC 10x10 block", "ASTC", 0, false},
    {"RGB Compressed ASTC 12x12 block", "ASTC", 0, false},
    {"RGBA Compressed ASTC 4x4 block", "ASTC", 0, true},
    {"RGBA Compressed ASTC 5x5 block", "ASTC", 0, true},
    {"RGBA Compressed ASTC 6x6 block", "ASTC", 0, true},
    {"RGBA Compressed ASTC 8x8 block", "ASTC", 0, true},
    {"RGBA Compressed ASTC 10x10 block", "ASTC", 0, true},
    {"RGBA Compressed ASTC 12x12 block", "ASTC", 0, true},
};

const FormatRow& Row(int format)
{
    return format >= 0 && format < 60 ? kRows[format] : kNoRow;
}

// The 4x4 block codes whose device sizes and decompression work in whole blocks.
bool IsFourByFourBlockFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47);
}
} // namespace

int GetBytesFromTextureFormat(int format)
{
    return Row(format).bytesPerPixel;
}

int GetRowBytesFromWidthAndFormat(int width, int format)
{
    // Tightly packed, with no row padding: 256 texels of RGB24 give 768. Block-compressed and
    // invalid codes give 0, so this cannot size their data.
    return width * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int format)
{
    return Row(format).display != nullptr;
}

bool IsCompressedTextureFormat(int format)
{
    // The gap at 37 is deliberate: BGRA32 sits between compressed codes but stores four plain
    // bytes per texel.
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

bool HasAlphaTextureFormat(int format)
{
    return Row(format).alpha;
}

int GetTextureSizeMultiple(int format)
{
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int GetDecompressionMinimumSize(int format)
{
    // PVRTC is tested first because its minimum depends on the bit rate: an 8x8 level meets the
    // minimum of the 4-bit codes but not that of the 2-bit ones.
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

const char* GetTextureFormatString(int format)
{
    const char* display = Row(format).display;
    return display != nullptr ? display : "Unsupported";
}

const char* GetCompressionTypeString(int format)
{
    // The range test decides, not the row, so this agrees with IsCompressedTextureFormat for every
    // code.
    return IsCompressedTextureFormat(format) ? Row(format).family : "Uncompressed";
}

const char* GetColorSpaceString(int colorSpace)
{
    switch (colorSpace)
    {
        case 0: return "Linear";
        case 1: return "sRGB";
        case 2: return "sRGB (Xenon)";
        default: return "Unsupported";
    }
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    // Render-texture formats are numbered separately from TextureFormat: 1 is a depth format here
    // but Alpha8 there.
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

int GetTextureByteSwapWordSize(int format)
{
    switch (format)
    {
        case kTexFormatARGB4444:
        case kTexFormatRGB565:
        case kTexFormatRGBA4444: return 2;
        case kTexFormatARGBFloat: return 4;
        default: return 0;
    }
}

void SwapTextureDataByteOrder(int format, uint8_t* data, size_t bytes)
{
    const int word = GetTextureByteSwapWordSize(format);
    // Leaving on word size 0 also protects the division below. Formats of plain bytes pass through
    // unchanged.
    if (data == nullptr || word == 0)
        return;
    // Rounds down, so 7 bytes of RGB565 make 3 words and the last byte is untouched.
    const size_t words = bytes / (size_t)word;
    if (word == 2)
    {
        for (size_t i = 0; i < words; ++i)
        {
            uint16_t v;
            // Goes through memcpy because data is a byte pointer that need not be aligned for a
            // 16-bit access.
            std::memcpy(&v, data + i * 2, 2);
            v = __builtin_bswap16(v);
            std::memcpy(data + i * 2, &v, 2);
        }
        return;
    }
    // Only word size 4 gets here. An ARGBFloat texel is four such words, each reversed in its own
    // place, so the channel order stays alpha, red, green, blue. Swapping the same data twice
    // restores it.
    for (size_t i = 0; i < words; ++i)
    {
        uint32_t v;
        std::memcpy(&v, data + i * 4, 4);
        v = __builtin_bswap32(v);
        std::memcpy(data + i * 4, &v, 4);
    }
}
