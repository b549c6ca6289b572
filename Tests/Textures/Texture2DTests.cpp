// Texture2D without a real device: creation and its refusals, the device size, the restricted-NPOT
// clamp, mip rebuilding, extraction (level choice, scaled and unscaled) and post-load's modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"

namespace
{
// Builds textures in plain memory with CreateImage, reaches their texels through level views or
// the raw block, and compares sizes, bytes and logged errors with worked-out values. The device is
// present only as the global GraphicsCaps, which the fixture copies before a test and puts back
// afterwards, so a test may change it freely. Where errors matter, a LogCapture is opened after
// the valid set-up calls, so it holds only what the calls under test report. Refused calls are
// checked twice, by their message and by the state they must leave alone.
class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }
    GraphicsCaps m_SavedCaps;
};

bool AllBytesAre(const uint8_t* p, size_t size, uint8_t value)
{
    for (size_t i = 0; i < size; ++i)
        if (p[i] != value)
            return false;
    return true;
}
} // namespace

TEST_F(Texture2DTest, CreationChecksSizeAndFormatAndFillsTheBlock)
{
    struct Case
    {
        int width, height, format, flags, images;
        bool created;
        const char* message; // null: none
    };
    // The limits are tested from both sides: 10000 and 0 are accepted, 10001 and -1 refused. In
    // the last row one image is 1,600,000,000 bytes and would fit 32 bits; only the six together,
    // 9,600,000,000, do not, so the image count has to be part of the size check.
    const Case cases[] = {
        {10000, 16, kTexFormatRGBA32, 0, 1, true, nullptr},
        {16, 10000, kTexFormatAlpha8, 0, 1, true, nullptr},
        {0, 0, kTexFormatRGBA32, 0, 1, true, nullptr},
        {10001, 16, kTexFormatRGBA32, 0, 1, false, "Texture has out of range width / height"},
        {-1, 16, kTexFormatRGBA32, 0, 1, false, "Texture has out of range width / height"},
        {16, 10001, kTexFormatRGBA32, 0, 1, false, "Texture has out of range width / height"},
        {16, -1, kTexFormatRGBA32, 0, 1, false, "Texture has out of range width / height"},
        {16, 16, 20, 0, 1, false, "TextureFormat is invalid!"},
        {16, 16, 0, 0, 1, false, "TextureFormat is invalid!"},
        // 10000 x 10000 x 16 bytes x 6 images does not fit 32 bits: refused without a message.
        {10000, 10000, kTexFormatARGBFloat, 0, 6, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " format " + std::to_string(c.format));
        Texture2D texture;
        // A valid texture comes first, so that a refused second call has a size, a format and a
        // mip chain it could wrongly overwrite.
        ASSERT_TRUE(texture.CreateImage(4, 2, kTexFormatRGB24, Texture2D::kMipmapMask));
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(texture.CreateImage(c.width, c.height, c.format, c.flags, c.images), c.created);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.created)
        {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(texture.GetDataWidth(), c.width);
            EXPECT_EQ(texture.GetTextureDimension(), 2);
            ASSERT_EQ(texture.GetRawImageDataSize(), (size_t)CalculateImageSize(c.width, c.height, c.format));
            // The 0 x 0 row ends with the size comparison. For the others 0xCD must fill the new
            // block to its last byte.
            if (c.width > 0)
            {
                EXPECT_TRUE(AllBytesAre(texture.GetRawImageData(), texture.GetRawImageDataSize(), 0xCD));
            }
        }
        else
        {
            // Rows that expect a refusal need a non-null message, because its first character is
            // read here. The text is matched as a substring, so the log line may hold more.
            if (c.message[0] == '\0')
                EXPECT_TRUE(errors.empty());
            else
                EXPECT_TRUE(errors.size() == 1 && errors[0].find(c.message) != std::string::npos)
                    << (errors.empty() ? "(none)" : errors[0]);
            // Unchanged.
            EXPECT_EQ(texture.GetDataWidth(), 4);
            EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
            EXPECT_TRUE(texture.HasMipMap());
        }
    }
}

TEST_F(Texture2DTest, ImagesAndLevelsLieBackToBack)
{
    Texture2D texture;
    // The chain is 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1: 171 texels, or 684 bytes per image and
    // 4104 for the six.
    ASSERT_TRUE(texture.CreateImage(16, 8, kTexFormatARGB32, Texture2D::kMipmapMask, 6));
    EXPECT_EQ(texture.CountDataMipmaps(), 5);
    EXPECT_EQ(texture.GetCompleteImageSize(), GetMipChainSize(16, 8, kTexFormatARGB32));
    EXPECT_EQ(texture.GetRawImageDataSize(), 6u * (size_t)texture.GetCompleteImageSize());
    EXPECT_EQ(texture.GetRawImageData(5) - texture.GetRawImageData(0), 5 * texture.GetCompleteImageSize());
    // Images count from 0 to 5, so 6 is the first index past the end and gives null.
    EXPECT_EQ(texture.GetRawImageData(6), nullptr);
    EXPECT_EQ(texture.GetMipLevelOffset(1), 16u * 8u * 4u);
    ImageView level;
    ASSERT_TRUE(texture.GetWriteImageView(level, 2, 4));
    EXPECT_EQ(level.GetWidth(), 1);
    EXPECT_EQ(level.GetHeight(), 1);
    // The view points into the texture's own block, so writes through it change the texture. Level
    // 4 starts 512 + 128 + 32 + 8 = 680 bytes into its image.
    EXPECT_EQ(level.GetData(), texture.GetRawImageData(2) + texture.GetMipLevelOffset(4));
    EXPECT_FALSE(texture.GetWriteImageView(level, 0, 5));
    Texture2D dxt;
    ASSERT_TRUE(dxt.CreateImage(4, 4, kTexFormatDXT1));
    // DXT1 stores 4 x 4 blocks, not single texels, so there is no texel view to hand out for
    // writing.
    EXPECT_FALSE(dxt.GetWriteImageView(level, 0, 0));
}

TEST_F(Texture2DTest, DeviceSizeFollowsTheBlockMultipleAndNPOTSupport)
{
    struct Case
    {
        int npot, width, height, format;
        bool mipMap;
        int glWidth, glHeight, wrap;
    };
    // Padding goes to the next power of two, 100 to 128 and 60 to 64. Compressed sizes are rounded
    // up to whole 4-texel blocks even with full support, which makes 30 into 32.
    const Case cases[] = {
        {2, 100, 100, kTexFormatRGBA32, true, 100, 100, 0},
        {0, 100, 100, kTexFormatRGBA32, true, 128, 128, 0},
        {0, 100, 60, kTexFormatRGBA32, false, 128, 64, 0},
        {1, 100, 60, kTexFormatRGBA32, true, 128, 64, 0}, // restricted: chains go padded
        {1, 100, 60, kTexFormatRGBA32, false, 100, 60, 1}, // restricted, no chain: clamped
        {1, 64, 32, kTexFormatRGBA32, false, 64, 32, 0},
        {2, 30, 30, kTexFormatDXT1, false, 32, 32, 0},
        {0, 30, 18, kTexFormatDXT5, false, 32, 32, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.npot) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
        // Set before the texture exists, so creation and the getters below see the same support
        // level.
        GetGraphicsCaps().npotSupport = c.npot;
        Texture2D texture;
        ASSERT_TRUE(texture.CreateImage(c.width, c.height, c.format, c.mipMap ? Texture2D::kMipmapMask : 0));
        EXPECT_EQ(texture.GetGLWidth(), c.glWidth);
        EXPECT_EQ(texture.GetGLHeight(), c.glHeight);
        // Texel size follows the padded device size: 100 texels held in 128 give 1/128, not 1/100.
        EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0f / (float)c.glWidth);
        EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), 1.0f / (float)c.glHeight);
        EXPECT_EQ(texture.GetWrapMode(), c.wrap);
        // This asks about the requested size, so 100 x 100 stays false even when the device gets
        // 128 x 128. The expression n & (n - 1) clears the lowest set bit and leaves 0 for a power
        // of two.
        EXPECT_EQ(texture.IsPowerOfTwo(), (c.width & (c.width - 1)) == 0 && (c.height & (c.height - 1)) == 0);
    }
}

TEST_F(Texture2DTest, RegenerateMipmapsAveragesEachImage)
{
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(4, 2, kTexFormatRGBA32, Texture2D::kMipmapMask, 2));
    for (int image = 0; image < 2; ++image)
    {
        ImageView level0;
        ASSERT_TRUE(texture.GetWriteImageView(level0, image, 0));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
            {
                uint8_t* p = level0.GetData() + y * level0.GetRowBytes() + x * 4;
                // Red runs 0, 40, 80, 120 along a row, plus the image index, so an average taken
                // from the wrong image would be off by one.
                p[0] = (uint8_t)(x * 40 + image);
                p[1] = p[2] = 0;
                p[3] = 255;
            }
    }
    texture.RegenerateMipmaps();
    for (int image = 0; image < 2; ++image)
    {
        ImageView level1, level2;
        ASSERT_TRUE(texture.GetWriteImageView(level1, image, 1));
        ASSERT_TRUE(texture.GetWriteImageView(level2, image, 2));
        // Level 1 holds (0 + 40) / 2 = 20 and (80 + 120) / 2 = 100, and level 2 their mean, 60.
        // Both rows are alike, so averaging in y changes nothing.
        EXPECT_EQ(level1.GetData()[0], 20 + image);
        EXPECT_EQ(level1.GetData()[4], 100 + image);
        EXPECT_EQ(level2.GetData()[0], 60 + image);
    }

    Texture2D dxt;
    ASSERT_TRUE(dxt.CreateImage(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask));
    LogCapture log(LogCapture::kQuietConsole);
    dxt.RegenerateMipmaps();
    ASSERT_EQ(log.Texts(LogType::Error).size(), 1u);
    EXPECT_EQ(log.Texts(LogType::Error)[0], "Rebuilding mipmaps of compressed textures is not supported");
    // The refusal must leave the whole chain as creation filled it, not half rebuilt.
    EXPECT_TRUE(AllBytesAre(dxt.GetRawImageData(), dxt.GetRawImageDataSize(), 0xCD));
}

// The source level is the one whose power-of-two size matches the view's; unscaled extraction copies
// it and repeats its last column and row.
TEST_F(Texture2DTest, ExtractionPicksTheLevelAndScalesOrExtends)
{
    Texture2D texture;
    // The chain is 6 x 4, 3 x 2 and 1 x 1, since halving rounds down.
    ASSERT_TRUE(texture.CreateImage(6, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    const int levels = texture.CountDataMipmaps();
    // Each texel records its own level, column and row, so an extracted pixel tells where it was
    // read.
    for (int m = 0; m < levels; ++m)
    {
        ImageView level;
        ASSERT_TRUE(texture.GetWriteImageView(level, 0, m));
        for (int y = 0; y < level.GetHeight(); ++y)
            for (int x = 0; x < level.GetWidth(); ++x)
            {
                uint8_t* p = level.GetData() + y * level.GetRowBytes() + x * 4;
                p[0] = (uint8_t)(m * 50); // the level
                p[1] = (uint8_t)(x * 10);
                p[2] = (uint8_t)(y * 10);
                p[3] = 255;
            }
    }
    // 6 x 4 -> P = 3 and 2; a 2 x 2 view -> level max(3 - 1, 2 - 1) = 2 (1 x 1).
    Image small(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(texture.ExtractImage(small, true, 0));
    // Red is the same across a level, so scaling cannot alter it: 100 / 50 names level 2.
    EXPECT_EQ(small.GetData()[0], 100);
    // An 8 x 8 view unscaled: level 0 copied, then extended.
    Image large(8, 8, kTexFormatRGBA32);
    ASSERT_TRUE(texture.ExtractImage(large, false, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = large.GetData() + y * large.GetRowBytes() + x * 4;
            EXPECT_EQ(p[0], 0);
            // Columns 6 and 7 repeat column 5 (50), and rows 4 to 7 repeat row 3 (30).
            EXPECT_EQ(p[1], std::min(x, 5) * 10) << x << "," << y;
            EXPECT_EQ(p[2], std::min(y, 3) * 10) << x << "," << y;
        }

    // Block formats are decoded first.
    Texture2D dxt;
    ASSERT_TRUE(dxt.CreateImage(8, 8, kTexFormatDXT1));
    const uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // An 8 x 8 DXT1 level is four blocks of 8 bytes, so four copies cover all 32 bytes.
    for (int b = 0; b < 4; ++b)
        std::memcpy(dxt.GetRawImageData() + b * 8, red, 8);
    // Neither 3 nor 5 is a multiple of the block size, so the result cannot be a plain copy of
    // whole blocks.
    Image decoded(3, 5, kTexFormatRGBA32);
    ASSERT_TRUE(dxt.ExtractImage(decoded, true, 0));
    for (int p = 0; p < 15; ++p)
    {
        EXPECT_EQ(decoded.GetData()[p * 4], 255);
        EXPECT_EQ(decoded.GetData()[p * 4 + 1], 0);
    }

    // Extraction reads the pixels kept in memory, so once they are released it must fail with one
    // error.
    dxt.ReleasePixels();
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(dxt.ExtractImage(decoded, true, 0));
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"Texture is not accessible."});
}

TEST_F(Texture2DTest, PostLoadUploadsUnlessARuntimeTextureHasNoPixels)
{
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(4, 4, kTexFormatRGBA32));
    texture.PostLoad(kPostLoadCreated);
    EXPECT_EQ(texture.GetUploadCount(), 1);
    EXPECT_TRUE(texture.IsTextureUploaded());

    texture.ReleasePixels();
    // Releasing the pixels also ends the uploaded state, so the calls below start with neither
    // texels nor a device copy.
    EXPECT_FALSE(texture.IsTextureUploaded());
    LogCapture log(LogCapture::kQuietConsole);
    texture.PostLoad(kPostLoadCreated);
    texture.PostLoad(kPostLoadDefault);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // Only this mode treats absent pixels as an error; the two before it pass silently.
    texture.PostLoad(kPostLoadReadOnMainThread);
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"No Texture memory available to upload"});
    // The count still stands at the one upload made while pixels existed.
    EXPECT_EQ(texture.GetUploadCount(), 1);
}
