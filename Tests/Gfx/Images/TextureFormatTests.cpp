// The texture format table, code by code, and the size arithmetic of levels and chains in every
// format against a model of the storage rules written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"

namespace
{
// Selects the formula ModelLevelBytes uses for a row, and with it the meaning of the row's a, b
// and c.
enum Storage
{
    kNone,        // not a format
    kPerPixel,    // bpp bytes per texel
    kBlock4,      // bytes per 4x4 block
    // The minimum size dominates small levels: at 2 bits with a 16 x 8 minimum, a 1 x 1 level
    // still takes 16 * 8 * 2 / 8 = 32 bytes.
    kBitRate,     // bits per pixel over at least minW x minH
    kAstc,        // 16 bytes per b x b block
    // These codes are valid and have names, but their expected level size is 0 whatever the
    // dimensions, so their chains are 0 bytes too.
    kNoLevelData, // 0 bytes
};

// One row holds what the queries must answer for one code. The per-code test and the size tests
// read the same rows, so an edit here changes the expectations of both.
struct FormatCase
{
    // The key for FindCase. It must be unique, because the search stops at the first match and a
    // second row with the same code would not be reached there.
    int code;
    const char* display;
    const char* family;
    bool compressed;
    // Stays 0 for the compressed rows, whose size can't be given as whole bytes per texel; their
    // expected row bytes are then 0 as well.
    int bpp;
    Storage storage;
    // Unused slots are 0. For kBitRate the minimums must be filled in, since the model takes the
    // larger of them and the real size.
    int a, b, c; // kBlock4: bytes; kBitRate: bits, minW, minH; kAstc: block size
    // The expected size multiple is separate from the minimum size: the PVRTC rows have multiple 1
    // but a decompression minimum of 8 or 16.
    int multiple;
    int decompressMin;
    bool alpha;
};

// The codes have gaps: 0 and 14 to 29 have no row, and the table ends at 59. A code without a row
// is expected to be refused, so adding a format to the library needs a row here as well.
const FormatCase kFormats[] = {
    {1, "Alpha 8", "Uncompressed", false, 1, kPerPixel, 0, 0, 0, 1, 1, true},
    {2, "ARGB 16 bit", "Uncompressed", false, 2, kPerPixel, 0, 0, 0, 1, 1, true},
    {3, "RGB 24 bit", "Uncompressed", false, 3, kPerPixel, 0, 0, 0, 1, 1, false},
    {4, "RGBA 32 bit", "Uncompressed", false, 4, kPerPixel, 0, 0, 0, 1, 1, true},
    {5, "ARGB 32 bit", "Uncompressed", false, 4, kPerPixel, 0, 0, 0, 1, 1, true},
    {6, "ARGB float", "Uncompressed", false, 16, kPerPixel, 0, 0, 0, 1, 1, true},
    {7, "RGB 16 bit", "Uncompressed", false, 2, kPerPixel, 0, 0, 0, 1, 1, false},
    {8, "BGR 24 bit", "Uncompressed", false, 3, kPerPixel, 0, 0, 0, 1, 1, false},
    {9, "Alpha 16 bit", "Uncompressed", false, 2, kPerPixel, 0, 0, 0, 1, 1, true},
    {10, "RGB Compressed DXT1", "DXT1", true, 0, kBlock4, 8, 0, 0, 4, 4, false},
    {11, "RGBA Compressed DXT3", "DXT3", true, 0, kBlock4, 16, 0, 0, 4, 4, true},
    {12, "RGBA Compressed DXT5", "DXT5", true, 0, kBlock4, 16, 0, 0, 4, 4, true},
    {13, "RGBA 16 bit", "Uncompressed", false, 2, kPerPixel, 0, 0, 0, 1, 1, true},
    {30, "RGB Compressed PVRTC 2 bits", "PVRTC", true, 0, kBitRate, 2, 16, 8, 1, 16, false},
    {31, "RGBA Compressed PVRTC 2 bits", "PVRTC", true, 0, kBitRate, 2, 16, 8, 1, 16, true},
    {32, "RGB Compressed PVRTC 4 bits", "PVRTC", true, 0, kBitRate, 4, 8, 8, 1, 8, false},
    {33, "RGBA Compressed PVRTC 4 bits", "PVRTC", true, 0, kBitRate, 4, 8, 8, 1, 8, true},
    {34, "RGB Compressed ETC 4 bits", "ETC1", true, 0, kBitRate, 4, 4, 4, 4, 4, false},
    {35, "RGB Compressed ATC 4 bits", "ATC", true, 0, kBlock4, 8, 0, 0, 4, 4, false},
    {36, "RGBA Compressed ATC 8 bits", "ATC", true, 0, kBlock4, 16, 0, 0, 4, 4, true},
    {37, "BGRA 32 bit", "Uncompressed", false, 4, kPerPixel, 0, 0, 0, 1, 1, true},
    {38, "RGB Compressed DXT1", "DXT1", true, 0, kNoLevelData, 0, 0, 0, 1, 1, false},
    {39, "RGBA JPG Compressed", "JPG", true, 0, kNoLevelData, 0, 0, 0, 1, 1, true},
    {40, "RGB JPG Compressed", "JPG", true, 0, kNoLevelData, 0, 0, 0, 1, 1, false},
    {41, "11-bit R Compressed EAC 4 bit", "EAC", true, 0, kBitRate, 4, 4, 4, 4, 4, false},
    {42, "11-bit signed R Compressed EAC 4 bit", "EAC", true, 0, kBitRate, 4, 4, 4, 4, 4, false},
    {43, "11-bit RG Compressed EAC 8 bit", "EAC", true, 0, kBitRate, 8, 4, 4, 4, 4, false},
    {44, "11-bit signed RG Compressed EAC 8 bit", "EAC", true, 0, kBitRate, 8, 4, 4, 4, 4, false},
    {45, "RGB Compressed ETC2 4 bits", "ETC2", true, 0, kBitRate, 4, 4, 4, 4, 4, false},
    {46, "RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2", true, 0, kBitRate, 4, 4, 4, 4, 4, true},
    {47, "RGBA Compressed ETC2 8 bits", "ETC2", true, 0, kBitRate, 8, 4, 4, 4, 4, true},
    {48, "RGB Compressed ASTC 4x4 block", "ASTC", true, 0, kAstc, 4, 0, 0, 1, 1, false},
    {49, "RGB Compressed ASTC 5x5 block", "ASTC", true, 0, kAstc, 5, 0, 0, 1, 1, false},
    {50, "RGB Compressed ASTC 6x6 block", "ASTC", true, 0, kAstc, 6, 0, 0, 1, 1, false},
    {51, "RGB Compressed ASTC 8x8 block", "ASTC", true, 0, kAstc, 8, 0, 0, 1, 1, false},
    {52, "RGB Compressed ASTC 10x10 block", "ASTC", true, 0, kAstc, 10, 0, 0, 1, 1, false},
    {53, "RGB Compressed ASTC 12x12 block", "ASTC", true, 0, kAstc, 12, 0, 0, 1, 1, false},
    {54, "RGBA Compressed ASTC 4x4 block", "ASTC", true, 0, kAstc, 4, 0, 0, 1, 1, true},
    {55, "RGBA Compressed ASTC 5x5 block", "ASTC", true, 0, kAstc, 5, 0, 0, 1, 1, true},
    {56, "RGBA Compressed ASTC 6x6 block", "ASTC", true, 0, kAstc, 6, 0, 0, 1, 1, true},
    {57, "RGBA Compressed ASTC 8x8 block", "ASTC", true, 0, kAstc, 8, 0, 0, 1, 1, true},
    {58, "RGBA Compressed ASTC 10x10 block", "ASTC", true, 0, kAstc, 10, 0, 0, 1, 1, true},
    {59, "RGBA Compressed ASTC 12x12 block", "ASTC", true, 0, kAstc, 12, 0, 0, 1, 1, true},
};

// Returns a pointer into the static table, so the result stays valid for the whole run.
const FormatCase* FindCase(int code)
{
    for (const FormatCase& c : kFormats)
        if (c.code == code)
            return &c;
    // Null stands for "not a format"; the callers turn it into the fallback answers 0, 1, false or
    // "Unsupported".
    return nullptr;
}

// Computes the expected bytes of one level from the row alone, without calling the library, so
// that the two can disagree. Width and height are expected to be 0 or more; the negative sizes are
// checked with literals instead.
long ModelLevelBytes(const FormatCase& f, long w, long h)
{
    switch (f.storage)
    {
        case kPerPixel: return w * h * f.bpp;
        // Rounds each side up to whole blocks: 5 x 5 gives 2 x 2 blocks, so 32 bytes at 8 bytes
        // per block. A width of 0 gives no blocks and 0 bytes.
        case kBlock4: return ((w + 3) / 4) * ((h + 3) / 4) * f.a;
        // Counts bits, not blocks, and rounds up to a whole byte: 5 x 5 at 4 bits is 100 bits, and
        // (100 + 7) / 8 = 13. Because of the minimums, a 0 x 4 level with a 4 x 4 minimum still
        // comes to 8 bytes. The explicit long is needed since w is a long and f.b an int.
        case kBitRate: return (std::max<long>(w, f.b) * std::max<long>(h, f.c) * f.a + 7) / 8;
        // Same rounding with the row's own block size: 13 x 13 in 12 x 12 blocks needs (13 + 11) /
        // 12 = 2 blocks a side, so 4 * 16 = 64 bytes.
        case kAstc: return ((w + f.a - 1) / f.a) * ((h + f.a - 1) / f.a) * 16;
        default: return 0;
    }
}
} // namespace

// Asks every query about each code in the range, valid or not, so the fallback answers are pinned
// down as firmly as the real ones.
TEST(TextureFormatTable, EveryCodeFromMinusOneToSixty)
{
    // The range reaches one step past both ends of the table and runs through the gaps inside it.
    for (int code = -1; code <= 60; ++code)
    {
        SCOPED_TRACE(code);
        const FormatCase* f = FindCase(code);
        EXPECT_EQ(IsValidTextureFormat(code), f != nullptr);
        EXPECT_EQ(GetBytesFromTextureFormat(code), f != nullptr ? f->bpp : 0);
        // Seven texels make an odd row length, so any padding would show: 3 bytes per texel must
        // give 21, not 24.
        EXPECT_EQ(GetRowBytesFromWidthAndFormat(7, code), 7 * (f != nullptr ? f->bpp : 0));
        EXPECT_EQ(IsCompressedTextureFormat(code), f != nullptr && f->compressed);
        EXPECT_EQ(HasAlphaTextureFormat(code), f != nullptr && f->alpha);
        // Both size queries fall back to 1, not 0, for an unknown code.
        EXPECT_EQ(GetTextureSizeMultiple(code), f != nullptr ? f->multiple : 1);
        EXPECT_EQ(GetDecompressionMinimumSize(code), f != nullptr ? f->decompressMin : 1);
        EXPECT_STREQ(GetTextureFormatString(code), f != nullptr ? f->display : "Unsupported");
        // An unknown code reports "Uncompressed" here although its display name is "Unsupported",
        // so this string can't be used to tell whether a code is valid.
        EXPECT_STREQ(GetCompressionTypeString(code), f != nullptr && f->compressed ? f->family : "Uncompressed");
    }
    // The largest bpp in the table, that of code 6. A wider format would have to raise it.
    EXPECT_EQ(GetMaxBytesPerPixel(), 16);
    // Literal expectations from here on, which hold even if a table row is edited by mistake.
    EXPECT_EQ(GetBytesFromTextureFormat(37), 4);
    EXPECT_EQ(GetBytesFromTextureFormat(10), 0);
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(7, 3), 21);
    // Code 38 has no level data in the model but still names the same family as code 10.
    EXPECT_STREQ(GetCompressionTypeString(38), "DXT1");
    EXPECT_STREQ(GetTextureFormatString(20), "Unsupported");
    EXPECT_EQ(GetBytesFromTextureFormat(1000), 0);
}

TEST(TextureFormatTable, NameTablesAndDepthFormats)
{
    const char* const spaces[] = {"Linear", "sRGB", "sRGB (Xenon)", "Unsupported", "Unsupported"};
    // Index -1 would read before the array, so negative values are sent to entry 3, which is the
    // expected fallback text.
    for (int i = -1; i < 4; ++i)
        EXPECT_STREQ(GetColorSpaceString(i), spaces[i < 0 ? 3 : i]) << i;
    // Runs past the two depth values on both sides, so a range check in place of the two exact
    // values would fail.
    for (int rt = -1; rt <= 21; ++rt)
        EXPECT_EQ(IsDepthRenderTextureFormat(rt), rt == 1 || rt == 3) << rt;
}

// Only the packed 16-bit codes and the float code follow the file's byte order.
TEST(TextureFormatTable, ByteOrderSwapsOnlyPackedAndFloatTexels)
{
    for (int code = 0; code <= 60; ++code)
    {
        SCOPED_TRACE(code);
        // The expected word size in bytes: 2 for codes 2, 7 and 13, 4 for code 6, and 0 where the
        // data must stay as it is. Code 9 also has 2 bytes per texel but is not swapped.
        const int word = code == 2 || code == 7 || code == 13 ? 2 : code == 6 ? 4 : 0;
        EXPECT_EQ(GetTextureByteSwapWordSize(code), word);
        // Nine bytes divide by neither 2 nor 4, so the last byte is an incomplete word and must
        // come through unchanged. The array is rebuilt for each code because the swap works in
        // place.
        uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        SwapTextureDataByteOrder(code, data, sizeof(data));
        const std::vector<uint8_t> got(data, data + 9);
        // The extra parentheses around the expected vectors keep the macro from splitting its
        // arguments at the commas of the list.
        if (word == 2)
            EXPECT_EQ(got, (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7, 9}));
        else if (word == 4)
            EXPECT_EQ(got, (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 9}));
        else
            EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

// One level of every code at sizes around the block and minimum-size edges, against the model.
TEST(ImageSizes, LevelBytesOfEveryCode)
{
    // Includes odd sizes, sizes one past a block edge, long thin ones and a zero width, where the
    // bit-rate formats still give a non-zero size.
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {4, 4}, {5, 5}, {6, 6}, {7, 3}, {8, 8},
                            {13, 13}, {16, 8}, {17, 9}, {31, 2}, {64, 32}, {100, 1}, {0, 4}};
    for (int code = -1; code <= 60; ++code)
    {
        const FormatCase* f = FindCase(code);
        for (const auto& s : sizes)
        {
            // Codes without a row must give 0 for every size.
            const long expected = f != nullptr ? ModelLevelBytes(*f, s[0], s[1]) : 0;
            EXPECT_EQ(CalculateImageSize(s[0], s[1], code), expected) << code << " " << s[0] << "x" << s[1];
        }
    }
    // The worked examples.
    EXPECT_EQ(CalculateImageSize(1, 1, kTexFormatDXT1), 8);
    EXPECT_EQ(CalculateImageSize(5, 5, kTexFormatDXT1), 32);
    EXPECT_EQ(CalculateImageSize(5, 5, kTexFormatDXT5), 64);
    // The PVRTC minimums meet at the same figure: 16 * 8 * 2 bits and 8 * 8 * 4 bits are both 32
    // bytes.
    EXPECT_EQ(CalculateImageSize(1, 1, kTexFormatPVRTC_RGB2), 32);
    EXPECT_EQ(CalculateImageSize(1, 1, kTexFormatPVRTC_RGBA4), 32);
    EXPECT_EQ(CalculateImageSize(2, 2, kTexFormatETC_RGB4), 8);
    // ETC is counted by bits here, so 5 x 5 gives 13 bytes, not the 32 that whole 4 x 4 blocks
    // would take as in DXT1 above.
    EXPECT_EQ(CalculateImageSize(5, 5, kTexFormatETC_RGB4), 13);
    EXPECT_EQ(CalculateImageSize(6, 6, kTexFormatETC_RGB4), 18);
    EXPECT_EQ(CalculateImageSize(13, 13, kTexFormatASTC_RGB_12x12), 64);
    // A negative side gives 0 and not a negative product.
    EXPECT_EQ(CalculateImageSize(-1, 4, kTexFormatRGBA32), 0);
    // Sizes past an int saturate, so a check against a buffer length refuses them.
    EXPECT_EQ(CalculateImageSize(65536, 65536, kTexFormatARGBFloat), INT32_MAX);
}

TEST(ImageSizes, MipLevelCountsOffsetsAndChains)
{
    struct Count { int w, h, d, levels; };
    // The count follows the largest of the three sides, halved and rounded down until it reaches
    // 1: 5, 2, 1 is three levels, and a depth of 16 alone gives five. Zero or negative sides don't
    // count as long as another side is positive.
    const Count counts[] = {{256, 128, 1, 9}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}, {5, 3, 1, 3},
                            {1, 1, 16, 5}, {64, 16, 1, 7}, {1, 1000, 1, 10}, {-4, 2, 1, 2}};
    for (const Count& c : counts)
        EXPECT_EQ(GetMipLevelCount(c.w, c.h, c.d), c.levels) << c.w << "x" << c.h << "x" << c.d;

    // The levels 4 x 4, 2 x 2 and 1 x 1 each take one whole block.
    EXPECT_EQ(GetMipChainSize(4, 4, kTexFormatDXT1), 8 + 8 + 8);
    EXPECT_EQ(GetMipLevelOffset(8, 8, kTexFormatRGBA32, 2), 256 + 64);
    EXPECT_EQ(GetMipLevelOffset(8, 8, kTexFormatRGBA32, 0), 0);
    // An empty image has offset 0 at any level; clamping its zero side to 1 would wrongly give a
    // non-zero offset.
    EXPECT_EQ(GetMipLevelOffset(8, 0, kTexFormatRGBA32, 2), 0);
    EXPECT_EQ(GetMipChainSize(0, 8, kTexFormatRGBA32), 0);

    // Every code: a chain is the sum of its levels, each level never below 1 x 1.
    for (const FormatCase& f : kFormats)
    {
        for (const auto& s : {std::pair{16, 4}, std::pair{5, 9}, std::pair{1, 1}, std::pair{32, 32}})
        {
            long total = 0;
            // Works out the level count without GetMipLevelCount: for 5 x 9 it is 1 +
            // floor(log2(9)) = 4, the levels being 9, 4, 2 and 1 high.
            const int levels = 1 + (int)std::floor(std::log2((double)std::max(s.first, s.second)));
            for (int k = 0; k < levels; ++k)
            {
                // Must be compared before this level is added, since the offset of level k is the
                // sum of the levels before it and level 0 starts at 0.
                EXPECT_EQ(GetMipLevelOffset(s.first, s.second, f.code, k), total) << f.code << " level " << k;
                // The short side reaches 1 first and stays there: 16 x 4 at level 3 is 2 x 1, not
                // 2 x 0.
                total += ModelLevelBytes(f, std::max(s.first >> k, 1), std::max(s.second >> k, 1));
            }
            EXPECT_EQ(GetMipChainSize(s.first, s.second, f.code), total) << f.code << " " << s.first << "x" << s.second;
        }
    }
    // A level count from untrusted data past any real chain keeps adding 1 x 1 levels, no overflow.
    EXPECT_EQ(GetMipLevelOffset(1, 1, kTexFormatRGBA32, 40), 160);
}

TEST(TextureFormatTests, ImageSizes)
{
    struct Case { int w, h, format; int size; };
    // These sizes don't go through the model. 5 x 4 in DXT1 is 2 x 1 blocks, or 16 bytes; 3 x 2 in
    // RGB24 is 18 bytes with no row padding; the unknown code 99 and the negative width give 0.
    const Case cases[] = {{4, 4, kTexFormatDXT1, 8}, {5, 4, kTexFormatDXT1, 16}, {1, 1, kTexFormatDXT5, 16}, {8, 8, kTexFormatDXT3, 64},
                          {3, 2, kTexFormatRGB24, 18}, {3, 2, kTexFormatARGB32, 24}, {3, 2, kTexFormatAlpha8, 6}, {3, 2, 99, 0}, {-1, 2, kTexFormatARGB32, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.size) << c.w << "x" << c.h << " " << c.format;
    EXPECT_EQ(GetMipLevelCount(64, 16, 1), 7);
    EXPECT_EQ(GetMipLevelCount(1, 1, 1), 1);
    // A 4 x 4 image has three levels, so level 3 is one past the last and its offset equals the
    // size of the whole chain, 84 bytes.
    EXPECT_EQ(GetMipLevelOffset(4, 4, kTexFormatARGB32, 3), 64 + 16 + 4);
    // Codes 36 and 37 sit on either side of a change from compressed to uncompressed, so a plain
    // "10 and above" test would fail.
    EXPECT_TRUE(IsCompressedTextureFormat(10));
    EXPECT_TRUE(IsCompressedTextureFormat(36));
    EXPECT_FALSE(IsCompressedTextureFormat(37));
    EXPECT_TRUE(IsCompressedTextureFormat(59));
    EXPECT_FALSE(IsCompressedTextureFormat(5));
}
