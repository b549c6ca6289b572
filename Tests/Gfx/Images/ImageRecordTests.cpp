// Image records: the pixel-format rule, clipping, layout changes, filling, mirroring, edges, the
// software mip chain and the block-row operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/ColorRGBA32.h"

namespace
{
std::vector<uint8_t> Bytes(const ImageView& v)
{
    std::vector<uint8_t> out;
    const int rowBytes = GetRowBytesFromWidthAndFormat(v.GetWidth(), v.GetFormat());
    for (int y = 0; y < v.GetHeight(); ++y)
        out.insert(out.end(), v.GetData() + (size_t)y * v.GetRowBytes(), v.GetData() + (size_t)y * v.GetRowBytes() + rowBytes);
    return out;
}
} // namespace

TEST(ImageRecords, OnlyTheTenFormatsHavePixels)
{
    uint8_t memory[64] = {};
    for (int code = -1; code <= 60; ++code)
    {
        const bool addressable = (code >= 1 && code <= 8) || code == 13 || code == 37;
        EXPECT_EQ(ImageView(2, 2, 8, code, memory).HasPixels(), addressable) << code;
        EXPECT_EQ(IsValidImageFormatAndSize(2, 2, code), addressable) << code;
        Image image(2, 2, code);
        EXPECT_EQ(image.HasPixels(), addressable) << code;
        EXPECT_EQ(image.GetRowBytes(), 2 * GetBytesFromTextureFormat(code)) << code;
        // Storage is 16-byte aligned.
        EXPECT_EQ((uintptr_t)image.GetData() % 16, 0u) << code;
    }
    EXPECT_FALSE(IsValidImageFormatAndSize(0, 2, kTexFormatRGBA32));
    EXPECT_FALSE(IsValidImageFormatAndSize(2, -2, kTexFormatRGBA32));
    EXPECT_FALSE(Image(0, 3, kTexFormatRGBA32).HasPixels());

    // The kit's descriptions.
    const pixelconvert::PixelFormat bgr = GetKitPixelFormat(kTexFormatBGR24);
    EXPECT_TRUE(bgr == GetKitPixelFormat(kTexFormatRGB24));
    EXPECT_EQ(GetKitPixelFormat(kTexFormatARGB32).alpha, 0xFFu);
    EXPECT_EQ(GetKitPixelFormat(kTexFormatAlpha8).kind, pixelconvert::kPixelLuminance);
    EXPECT_EQ(GetKitPixelFormat(kTexFormatARGBFloat).bits, 128u);
    EXPECT_EQ(GetKitPixelFormat(kTexFormatAlpha16).bits, 0u);
    EXPECT_EQ(GetKitPixelFormat(kTexFormatDXT1).kind, pixelconvert::kPixelNone);
}

TEST(ImageRecords, ClipRectangles)
{
    Image image(4, 4, kTexFormatRGBA32);
    struct Case { int x, y, w, h; int ew, eh, ex, ey; };
    const Case cases[] = {
        {-2, 0, 3, 1, 3, 1, 0, 0}, // moved to column 0, not shortened
        {3, 3, 5, 5, 1, 1, 3, 3},  // the last texel
        {4, 0, 2, 2, 0, 2, 4, 0},  // width 0: no pixels
        {1, 1, 2, 2, 2, 2, 1, 1},
        {0, -5, 4, 9, 4, 4, 0, 0},
        {2, 2, -1, 1, 0, 1, 2, 2},
    };
    for (const Case& c : cases)
    {
        const ImageView clip = image.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clip.GetWidth(), c.ew) << c.x << "," << c.y;
        EXPECT_EQ(clip.GetHeight(), c.eh) << c.x << "," << c.y;
        EXPECT_EQ(clip.GetRowBytes(), 16);
        EXPECT_EQ(clip.GetFormat(), kTexFormatRGBA32);
        if (c.ew > 0 && c.eh > 0)
            EXPECT_EQ(clip.GetData(), image.GetData() + c.ex * 4 + c.ey * 16);
        else
            EXPECT_FALSE(clip.HasPixels());
    }
    const ImageView empty = ImageView(4, 4, 16, kTexFormatDXT1, image.GetData()).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_EQ(empty.GetRowBytes(), 0);
    EXPECT_EQ(empty.GetFormat(), kTexFormatDXT1);
}

TEST(ImageRecords, ReformatKeepsLargeEnoughStorage)
{
    MemoryManager& memory = GetMemoryManager();
    Image image(8, 8, kTexFormatRGBA32);
    uint8_t* const first = image.GetData();
    const size_t before = memory.GetTotalAllocatedMemory();
    EXPECT_TRUE(image.Reformat(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(image.GetData(), first);
    EXPECT_EQ(image.GetRowBytes(), 16);
    EXPECT_EQ(memory.GetTotalAllocatedMemory(), before);
    // Exact: 4 x 4 needs 68 bytes where 260 are held, so new storage is taken.
    Image exact(8, 8, kTexFormatRGBA32);
    const size_t held = memory.GetTotalAllocatedMemory();
    EXPECT_TRUE(exact.Reformat(4, 4, kTexFormatRGBA32, true));
    EXPECT_LT(memory.GetTotalAllocatedMemory(), held);
    // Exact with the same size keeps it; a format without pixels drops it.
    uint8_t* const kept = exact.GetData();
    EXPECT_TRUE(exact.Reformat(16, 1, kTexFormatRGBA32, true));
    EXPECT_EQ(exact.GetData(), kept);
    EXPECT_FALSE(exact.Reformat(4, 4, kTexFormatDXT5));
    EXPECT_EQ(exact.GetFormat(), kTexFormatDXT5);
    EXPECT_EQ(exact.GetWidth(), 4);
    // Growing takes new storage that holds the new size.
    EXPECT_TRUE(image.Reformat(32, 2, kTexFormatARGBFloat));
    std::memset(image.GetData(), 1, 32 * 2 * 16);
}

TEST(ImageRecords, ConvertCopyAndEquals)
{
    const uint8_t padded[2 * 8] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    Image copy(2, 2, 8, kTexFormatRGB24, padded); // rows packed on the way in
    EXPECT_EQ(copy.GetRowBytes(), 6);
    EXPECT_EQ(Bytes(copy), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    Image converted;
    converted.ConvertFrom(copy, 1, 2, kTexFormatRGBA32, kImageBlitPointScale);
    EXPECT_EQ(Bytes(converted), (std::vector<uint8_t>{4, 5, 6, 255, 10, 11, 12, 255}));

    // Converting an image into itself reads the old storage first.
    copy.Convert(2, 2, kTexFormatARGB32, kImageBlitCopy);
    EXPECT_EQ(copy.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(Bytes(copy), (std::vector<uint8_t>{255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12}));
    uint8_t* const storage = copy.GetData();
    copy.Convert(2, 2, kTexFormatARGB32, kImageBlitCopy); // nothing differs: nothing happens
    EXPECT_EQ(copy.GetData(), storage);

    Image other;
    other.CopyFrom(copy);
    EXPECT_TRUE(other.Equals(copy));
    other.GetData()[5] ^= 1;
    EXPECT_FALSE(other.Equals(copy));
    other.CopyFrom(other); // itself: unchanged
    EXPECT_EQ(other.GetWidth(), 2);
    EXPECT_TRUE(ImageView(2, 2, 8, kTexFormatDXT1, nullptr).Equals(ImageView(2, 2, 8, kTexFormatDXT1, nullptr)));
    EXPECT_FALSE(ImageView(2, 2, 8, kTexFormatARGB32, copy.GetData()).Equals(ImageView(2, 2, 8, kTexFormatARGB32, nullptr)));
    EXPECT_FALSE(ImageView(2, 2, 8, kTexFormatARGB32, copy.GetData()).Equals(ImageView(2, 2, 8, kTexFormatRGBA32, copy.GetData())));

    Image none(4, 4, kTexFormatDXT1);
    none.ConvertFrom(converted, 4, 4, kTexFormatDXT1, kImageBlitCopy);
    EXPECT_FALSE(none.HasPixels());
}

// Channel bits of Fill: colour (1), alpha (2); bits of the other channel keep their values.
TEST(ImageRecords, FillWritesTheChosenChannels)
{
    const ColorRGBA32 color(0x12, 0x34, 0x56, 0x78);
    struct Case
    {
        int format;
        int channels;
        std::vector<uint8_t> before, after;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 3, {1, 2, 3, 4}, {0x12, 0x34, 0x56, 0x78}},
        {kTexFormatRGBA32, 1, {1, 2, 3, 4}, {0x12, 0x34, 0x56, 4}},
        {kTexFormatRGBA32, 2, {1, 2, 3, 4}, {1, 2, 3, 0x78}},
        {kTexFormatARGB32, 1, {9, 2, 3, 4}, {9, 0x12, 0x34, 0x56}},
        {kTexFormatBGRA32, 3, {1, 2, 3, 4}, {0x56, 0x34, 0x12, 0x78}},
        {kTexFormatRGB24, 2, {1, 2, 3}, {1, 2, 3}},
        {kTexFormatRGB24, 1, {1, 2, 3}, {0x12, 0x34, 0x56}},
        {kTexFormatAlpha8, 1, {5}, {5}},
        {kTexFormatAlpha8, 2, {5}, {0x78}},
        // ARGB4444: colour nibbles 1, 3, 5 into bits 8-11, 4-7, 0-3; alpha nibble 0xF kept.
        {kTexFormatARGB4444, 1, {0xFF, 0xFF}, {0x35, 0xF1}},
        {kTexFormatARGB4444, 2, {0x00, 0x00}, {0x00, 0x70}},
        {kTexFormatRGB565, 3, {0, 0}, {(uint8_t)((0x34 >> 2) << 5 | (0x56 >> 3)), (uint8_t)((0x12 >> 3) << 3 | (0x34 >> 2) >> 3)}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> texels;
        for (int i = 0; i < 3; ++i)
            texels.insert(texels.end(), c.before.begin(), c.before.end());
        ImageView(3, 1, (int)texels.size(), c.format, texels.data()).Fill(color, c.channels);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::vector<uint8_t>(texels.begin() + i * c.before.size(), texels.begin() + (i + 1) * c.before.size()), c.after)
                << "format " << c.format << " channels " << c.channels;
    }
    // Floats: 255 -> 1.0, alpha only keeps the colour components.
    float texel[4] = {0.5f, 0.25f, 0.25f, 0.25f};
    ImageView(1, 1, 16, kTexFormatARGBFloat, texel).Fill(ColorRGBA32(255, 0, 51, 0), kImageFillColor);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{0.5f, 1.0f, 0.0f, 0.2f}));
    ImageView(1, 1, 16, kTexFormatARGBFloat, texel).Fill(ColorRGBA32(0, 0, 0, 255), kImageFillAlpha);
    EXPECT_EQ(texel[0], 1.0f);
    EXPECT_EQ(texel[1], 1.0f);
}

TEST(ImageRecords, MirrorRowsLeavesThePaddingAlone)
{
    // 2 x 3 RGB24 view with 8-byte rows: the two padding bytes of each row stay where they are.
    std::vector<uint8_t> memory(24);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = (uint8_t)i;
    ImageView(2, 3, 8, kTexFormatRGB24, memory.data()).MirrorRows();
    const std::vector<uint8_t> expected = {16, 17, 18, 19, 20, 21, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                           0, 1, 2, 3, 4, 5, 22, 23};
    EXPECT_EQ(memory, expected);
}

TEST(ImageRecords, ExtendEdgesFromTheLastColumnAndRow)
{
    uint8_t six[6 * 4];
    for (int i = 0; i < 24; ++i)
        six[i] = (uint8_t)(i + 1);
    ImageView(3, 2, 12, kTexFormatRGBA32, six).ExtendEdges(1, 1);
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(std::vector<uint8_t>(six + t * 4, six + t * 4 + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << t;

    // 4 x 3 Alpha8 with 2 x 2 used: a b | c d -> rows "a b b b", "c d d d", "c d d d".
    uint8_t grid[12] = {'a', 'b', 0, 0, 'c', 'd', 0, 0, 0, 0, 0, 0};
    ImageView(4, 3, 4, kTexFormatAlpha8, grid).ExtendEdges(2, 2);
    EXPECT_EQ(std::string((char*)grid, 12), "abbbcdddcddd");
    // Used sizes out of range change nothing.
    ImageView(4, 3, 4, kTexFormatAlpha8, grid).ExtendEdges(0, 2);
    ImageView(4, 3, 4, kTexFormatAlpha8, grid).ExtendEdges(5, 2);
    EXPECT_EQ(std::string((char*)grid, 12), "abbbcdddcddd");
}

TEST(ImageRecords, BuildMipChainOfAFlatImage)
{
    // 4 x 4 RGBA32: level 1 (2 x 2) at byte 64, level 2 (1 x 1) at byte 80.
    std::vector<uint8_t> chain((size_t)GetMipChainSize(4, 4, kTexFormatRGBA32), 0xEE);
    ASSERT_EQ(chain.size(), 84u);
    for (int i = 0; i < 16; ++i)
    {
        chain[(size_t)i * 4 + 0] = (uint8_t)(i * 10);
        chain[(size_t)i * 4 + 1] = 7;
        chain[(size_t)i * 4 + 2] = (uint8_t)(i % 2 == 0 ? 0 : 255);
        chain[(size_t)i * 4 + 3] = 255;
    }
    BuildMipChain(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    // Level 1 texel (x, y) averages texels (2x.., 2y..): red (i0 + i0+1 + i0+4 + i0+5) * 10 / 4.
    const int firsts[4] = {0, 2, 8, 10};
    for (int t = 0; t < 4; ++t)
    {
        const int i0 = firsts[t];
        EXPECT_EQ(chain[64 + (size_t)t * 4 + 0], (uint8_t)((i0 * 4 + 10) * 10 / 4)) << t;
        EXPECT_EQ(chain[64 + (size_t)t * 4 + 1], 7);
        EXPECT_EQ(chain[64 + (size_t)t * 4 + 2], 128); // (0 + 255 + 0 + 255) / 4 = 127.5
        EXPECT_EQ(chain[64 + (size_t)t * 4 + 3], 255);
    }
    // Level 2 from level 1's reds 25, 45, 105, 125: 75.
    EXPECT_EQ(chain[80], 75);
    EXPECT_EQ(chain[82], 128);

    // Formats without pixels build nothing.
    std::vector<uint8_t> blocks(24, 0x11);
    BuildMipChain(blocks.data(), 4, 4, 1, kTexFormatDXT1);
    EXPECT_EQ(blocks, std::vector<uint8_t>(24, 0x11));
}

TEST(ImageRecords, BuildMipChainAveragesVolumeSlices)
{
    // 2 x 2 x 2 Alpha8: slice 0 halves to (10 + 11 + 12 + 13) / 4 = 11.5 -> 12, slice 1 to
    // (1 + 2 + 3 + 5) / 4 = 2.75 -> 3; the 1 x 1 x 1 level is (12 + 3) / 2 = 7, rounded down.
    uint8_t volume[8 + 1] = {10, 11, 12, 13, 1, 2, 3, 5, 0xEE};
    BuildMipChain(volume, 2, 2, 2, kTexFormatAlpha8);
    EXPECT_EQ(volume[8], 7);

    // 2 x 2 x 3: the odd last slice does not contribute; level 1 is 1 x 1 x 1.
    uint8_t odd[12 + 1] = {10, 11, 12, 13, 1, 2, 3, 5, 255, 255, 255, 255, 0xEE};
    BuildMipChain(odd, 2, 2, 3, kTexFormatAlpha8);
    EXPECT_EQ(odd[12], 7);

    // 1 x 1 x 4: two levels, slices averaged pairwise then again: (8 + 20) / 2 = 14, (100 + 0) / 2 = 50, then 32.
    uint8_t column[4 + 2 + 1] = {8, 20, 100, 0, 0xEE, 0xEE, 0xEE};
    BuildMipChain(column, 1, 1, 4, kTexFormatAlpha8);
    EXPECT_EQ(std::vector<uint8_t>(column + 4, column + 7), (std::vector<uint8_t>{14, 50, 32}));
}

// Wider texels average in their own channel type: a byte-wise mean mixes packed fields and
// float bits.
TEST(ImageRecords, BuildMipChainAveragesVolumeSlicesInTheirChannelType)
{
    {
        float volume[8 + 4] = {1, 2, 3, 4, 3, 6, -1, 0.5f, 0, 0, 0, 0};
        BuildMipChain(reinterpret_cast<uint8_t*>(volume), 1, 1, 2, kTexFormatARGBFloat);
        EXPECT_EQ(std::vector<float>(volume + 8, volume + 12), (std::vector<float>{2, 4, 1, 2.25f}));
    }
    {
        // 565: red 31 and 1 -> 16, green 63 and 0 -> 31, blue 0 and 31 -> 15.
        uint16_t volume[2 + 1] = {(uint16_t)((31 << 11) | (63 << 5) | 0), (uint16_t)((1 << 11) | (0 << 5) | 31), 0};
        BuildMipChain(reinterpret_cast<uint8_t*>(volume), 1, 1, 2, kTexFormatRGB565);
        EXPECT_EQ(volume[2], (uint16_t)((16 << 11) | (31 << 5) | 15));
    }
    {
        uint16_t volume[2 + 1] = {0xF0F1, 0x1F0F, 0};
        BuildMipChain(reinterpret_cast<uint8_t*>(volume), 1, 1, 2, kTexFormatRGBA4444);
        EXPECT_EQ(volume[2], 0x8778); // (F+1)/2 (0+F)/2 (F+0)/2 (1+F)/2 per nibble, high to low
    }
}

TEST(ImageRecords, CopyBlockRowsBetweenWidths)
{
    // DXT5 8 x 8 into 16 x 16 with zero pad: two block rows of 32 bytes into rows 64 bytes apart.
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> dest(256, 0xAA);
    CopyBlockRows(kTexFormatDXT5, source.data(), 8, 8, dest.data(), 16, 16, true);
    for (size_t i = 0; i < dest.size(); ++i)
    {
        const size_t row = i / 64, column = i % 64;
        const uint8_t expected = row < 2 && column < 32 ? source[row * 32 + column] : 0;
        ASSERT_EQ(dest[i], expected) << i;
    }
    std::vector<uint8_t> keep(256, 0xAA);
    CopyBlockRows(kTexFormatDXT5, source.data(), 8, 8, keep.data(), 16, 16, false);
    EXPECT_EQ(keep[32], 0xAA);
    EXPECT_EQ(keep[64], 33);
    EXPECT_EQ(keep[128], 0xAA);

    // Block bytes by code: 8 for DXT1, ETC, ATC RGB, EAC R and the two 4-bit ETC2 codes.
    for (int code : {10, 11, 12, 34, 35, 36, 41, 42, 43, 44, 45, 46, 47, 48, 59})
    {
        const bool eight = code == 10 || code == 34 || code == 35 || code == 41 || code == 42 || code == 45 || code == 46;
        std::vector<uint8_t> one(32, 0);
        CopyBlockRows(code, source.data(), 4, 4, one.data(), 8, 4, false);
        EXPECT_EQ(one[7], 8) << code;
        EXPECT_EQ(one[8], eight ? 0 : 9) << code;
    }

    // A source height of 0 copies nothing; a 1-texel-high source copies one block row.
    std::vector<uint8_t> thin(32, 0xAA);
    CopyBlockRows(kTexFormatDXT1, source.data(), 4, 0, thin.data(), 4, 4, false);
    EXPECT_EQ(thin[0], 0xAA);
    CopyBlockRows(kTexFormatDXT1, source.data(), 4, 1, thin.data(), 4, 4, false);
    EXPECT_EQ(thin[7], 8);
    EXPECT_EQ(thin[8], 0xAA);
}

TEST(ImageRecords, ExpandDXT1BlocksToDXT5)
{
    // 8 x 5 DXT1 (2 x 2 blocks) into a DXT5 image 12 wide: rows 48 bytes apart, third block untouched.
    std::vector<uint8_t> source(32);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> dest(96, 0xAA);
    ExpandDXT1BlocksToDXT5(source.data(), 8, 5, dest.data(), 12);
    for (int row = 0; row < 2; ++row)
    {
        for (int block = 0; block < 3; ++block)
        {
            const uint8_t* d = &dest[(size_t)row * 48 + (size_t)block * 16];
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(d[i], block < 2 ? 0xFF : 0xAA) << row << "," << block;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(d[8 + i], block < 2 ? source[(size_t)(row * 2 + block) * 8 + i] : 0xAA) << row << "," << block;
        }
    }
    std::vector<uint8_t> untouched(16, 0xAA);
    ExpandDXT1BlocksToDXT5(source.data(), 0, 4, untouched.data(), 4);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xAA));
}

TEST(ImageRecords, CopyBlockRowsIntoWiderImage)
{
    // Source 8 x 4 (two DXT1 blocks), destination 16 x 8 (four blocks a row, two rows).
    uint8_t src[16];
    for (int i = 0; i < 16; ++i)
        src[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> dst(64, 0xAA);
    CopyBlockRows(kTexFormatDXT1, src, 8, 4, dst.data(), 16, 8, true);
    EXPECT_EQ(std::memcmp(dst.data(), src, 16), 0);
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ(dst[i], 0) << i; // rest of the row and the remaining row cleared

    std::vector<uint8_t> keep(64, 0xAA);
    CopyBlockRows(kTexFormatDXT1, src, 8, 4, keep.data(), 16, 8, false);
    EXPECT_EQ(keep[16], 0xAA);
    // A source wider than the destination writes no more than the destination row.
    std::vector<uint8_t> narrow(9, 0xAA);
    CopyBlockRows(kTexFormatDXT1, src, 8, 4, narrow.data(), 4, 4, false);
    EXPECT_EQ(narrow[8], 0xAA);

    std::vector<uint8_t> dxt5(32 * 2, 0);
    ExpandDXT1BlocksToDXT5(src, 8, 4, dxt5.data(), 16);
    for (int b = 0; b < 2; ++b)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dxt5[b * 16 + i], 0xFF);
        EXPECT_EQ(std::memcmp(&dxt5[b * 16 + 8], src + b * 8, 8), 0);
    }
    EXPECT_EQ(dxt5[32], 0);
}
