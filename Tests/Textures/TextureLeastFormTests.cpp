#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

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
