#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

TEST(TextureFormatTests, ImageSizes)
{
    struct Case { int w, h, format; int size; };
    const Case cases[] = {{4, 4, kTexFormatDXT1, 8}, {5, 4, kTexFormatDXT1, 16}, {1, 1, kTexFormatDXT5, 16}, {8, 8, kTexFormatDXT3, 64},
                          {3, 2, kTexFormatRGB24, 18}, {3, 2, kTexFormatARGB32, 24}, {3, 2, kTexFormatAlpha8, 6}, {3, 2, 99, 0}, {-1, 2, kTexFormatARGB32, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.size) << c.w << "x" << c.h << " " << c.format;
    EXPECT_EQ(GetMipLevelCount(64, 16, 1), 7);
    EXPECT_EQ(GetMipLevelCount(1, 1, 1), 1);
    EXPECT_EQ(GetMipLevelOffset(4, 4, kTexFormatARGB32, 3), 64 + 16 + 4);
    EXPECT_TRUE(IsCompressedTextureFormat(10));
    EXPECT_TRUE(IsCompressedTextureFormat(36));
    EXPECT_FALSE(IsCompressedTextureFormat(37));
    EXPECT_TRUE(IsCompressedTextureFormat(59));
    EXPECT_FALSE(IsCompressedTextureFormat(5));
}

TEST(DXTBlocksTests, CopyBlockRowsIntoWiderImage)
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

TEST(Texture2DTests, InitTextureRefusals)
{
    Texture2D t;
    ASSERT_TRUE(t.InitTexture(16, 8, kTexFormatARGB32, Texture2D::kMipmapMask));
    EXPECT_EQ(t.CountDataMipmaps(), 5);
    EXPECT_EQ(t.GetRawImageDataSize(), (size_t)GetMipChainSize(16, 8, kTexFormatARGB32));
    EXPECT_FALSE(t.InitTexture(10001, 8, kTexFormatARGB32));
    EXPECT_FALSE(t.InitTexture(-4, 8, kTexFormatARGB32));
    EXPECT_FALSE(t.InitTexture(8, -1, kTexFormatARGB32));
    EXPECT_FALSE(t.InitTexture(8, 8, 77));
    EXPECT_EQ(t.GetDataWidth(), 16); // unchanged
    EXPECT_TRUE(t.HasMipMap());

    t.PostLoad(kPostLoadDefault);
    EXPECT_TRUE(t.HasDeviceTexture());
    ASSERT_TRUE(t.InitTexture(4, 4, kTexFormatARGB32, Texture2D::kKeepDeviceTextureFlag));
    EXPECT_TRUE(t.HasDeviceTexture());
    ASSERT_TRUE(t.InitTexture(4, 4, kTexFormatARGB32));
    EXPECT_FALSE(t.HasDeviceTexture());
    t.ReleaseImageData();
    t.PostLoad(kPostLoadDefault);
    EXPECT_EQ(t.GetUploadCount(), 1);
    Image image(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(t.ExtractImage(image));
}

TEST(Texture2DTests, WriteViewsAndMipMaps)
{
    Texture2D t;
    ASSERT_TRUE(t.InitTexture(4, 2, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ImageView level0;
    ASSERT_TRUE(t.GetWriteImageView(level0, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = level0.GetData() + y * level0.GetRowBytes() + x * 4;
            p[0] = (uint8_t)(x * 40);
            p[3] = 255;
        }
    t.RebuildMipMap();
    ImageView level1;
    ASSERT_TRUE(t.GetWriteImageView(level1, 0, 1));
    EXPECT_EQ(level1.GetWidth(), 2);
    EXPECT_EQ(level1.GetHeight(), 1);
    EXPECT_EQ(level1.GetData()[0], 20);
    EXPECT_EQ(level1.GetData()[4], 100);
    ImageView level2;
    ASSERT_TRUE(t.GetWriteImageView(level2, 0, 2));
    EXPECT_EQ(level2.GetData()[0], 60);
    EXPECT_FALSE(t.GetWriteImageView(level2, 0, 3));

    Texture2D dxt;
    ASSERT_TRUE(dxt.InitTexture(4, 4, kTexFormatDXT1));
    EXPECT_FALSE(dxt.GetWriteImageView(level0, 0, 0));
}

TEST(Texture2DTests, ExtractDecodesAndScales)
{
    Texture2D dxt;
    ASSERT_TRUE(dxt.InitTexture(8, 8, kTexFormatDXT1));
    const uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    for (int b = 0; b < 4; ++b)
        std::memcpy(dxt.GetRawImageData() + b * 8, red, 8);
    Image image(3, 5, kTexFormatRGBA32);
    ASSERT_TRUE(dxt.ExtractImage(image));
    for (int p = 0; p < 15; ++p)
    {
        EXPECT_EQ(image.GetData()[p * 4], 255);
        EXPECT_EQ(image.GetData()[p * 4 + 1], 0);
        EXPECT_EQ(image.GetData()[p * 4 + 3], 255);
    }
}

TEST(ImageTests, ClipAndBlit)
{
    Image dst(4, 4, kTexFormatARGB32);
    std::memset(dst.GetData(), 0, 64);
    Image src(2, 2, kTexFormatRGBA32);
    const uint8_t pixels[16] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
    std::memcpy(src.GetData(), pixels, 16);

    ImageView region = dst.ClipImage(3, 3, 5, 5);
    EXPECT_EQ(region.GetWidth(), 1);
    EXPECT_EQ(region.GetHeight(), 1);
    EXPECT_FALSE(dst.ClipImage(5, 0, 2, 2).HasPixels());

    ImageView inner = dst.ClipImage(1, 1, 2, 2);
    inner.BlitImage(src, kImageBlitCopy);
    const uint8_t* p = dst.GetData() + 1 * 16 + 1 * 4;
    EXPECT_EQ(p[0], 40); // ARGB order
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(p[3], 30);
    EXPECT_EQ(dst.GetData()[0], 0); // outside untouched

    dst.BlitImage(src, kImageBlitBilinearScale); // uniform colour scales to itself
    EXPECT_EQ(dst.GetData()[15 * 4 + 2], 20);

    Image grown;
    EXPECT_TRUE(grown.Reformat(8, 8, kTexFormatAlpha8));
    EXPECT_EQ(grown.GetRowBytes(), 8);
    EXPECT_FALSE(grown.Reformat(8, 8, kTexFormatDXT1)); // no pixels for block formats
}
