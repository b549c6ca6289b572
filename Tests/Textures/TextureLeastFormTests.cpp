#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/DXTBlocks.h"

TEST(DXTBlocksTests, DecodeBlocks)
{
    // DXT1: colour0 pure red (0xF800), colour1 pure blue (0x001F); indices 0, 1, 2, 3 in row 0.
    const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    uint8_t rgba[16 * 4];
    ASSERT_TRUE(DecompressDXTImage(kTexFormatDXT1, dxt1, 4, 4, rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[4 + 2], 255);
    EXPECT_EQ(rgba[8 + 0], 170); // two thirds red
    EXPECT_EQ(rgba[12 + 0], 85);
    EXPECT_EQ(rgba[12 + 3], 255);

    // Three-colour mode (colour0 <= colour1): index 3 is transparent black.
    const uint8_t dxt1a[8] = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0x00, 0x00, 0x00};
    ASSERT_TRUE(DecompressDXTImage(kTexFormatDXT1, dxt1a, 4, 4, rgba));
    EXPECT_EQ(rgba[12 + 3], 0);

    // DXT5 with alpha 255 / 0 and index 1 (alpha1) everywhere, white colour.
    uint8_t dxt5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_TRUE(DecompressDXTImage(kTexFormatDXT5, dxt5, 4, 4, rgba));
    for (int p = 0; p < 16; ++p)
    {
        EXPECT_EQ(rgba[p * 4 + 3], 0) << p;
        EXPECT_EQ(rgba[p * 4 + 0], 255);
    }
    EXPECT_FALSE(DecompressDXTImage(kTexFormatARGB32, dxt5, 4, 4, rgba));
}
