// Volume textures without a real device: creation with its checks and sizes, whole-level reads and
// writes slice after slice, the mip chain averaging slice pairs, the first-slice extraction and
// uploads (none without device support).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/Texture3D.h"
#include "Support/LogCapture.h"

namespace
{
// Fills volumes through InitVolume and SetPixels and checks the stored bytes, the colours read
// back and the upload count. A volume is one block: level after level, and within a level slice
// after slice, so a level can be handled as a tall image whose height is height times depth. The
// tests of pixel access, mip rebuilding and extraction all rest on that layout. The fixture saves
// and restores the global GraphicsCaps, because the upload test switches volume support off and
// on.
class Texture3DTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(Texture3DTest, InitVolumeChecksAndSizesTheBlock)
{
    struct Case
    {
        int width, height, depth, format;
        bool mipMap;
        uint32_t dataSize; // when created
        const char* message; // null: created
    };
    // Every dimension halves down to 1, so 8 x 2 x 1 goes on as 4 x 1 x 1, 2 x 1 x 1 and 1 x 1 x
    // 1. INT_MIN has a single bit set and could pass a bit test for powers of two, yet it must be
    // reported as out of range. In the last row each side is allowed, but 1024 x 1024 x 1024 x 4
    // is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {16, 16, 16, kTexFormatRGBA32, false, 16384, nullptr},
        {16, 16, 16, kTexFormatRGBA32, true, 16384 + 2048 + 256 + 32 + 4, nullptr},
        {8, 2, 1, kTexFormatAlpha8, true, 16 + 4 + 2 + 1, nullptr},
        {1024, 1, 1, kTexFormatARGBFloat, false, 1024 * 16, nullptr},
        {16, 16, 12, kTexFormatRGBA32, false, 0, "Texture3D has non-power of two size"},
        {16, -16, 16, kTexFormatRGBA32, false, 0, "Texture3D has non-power of two size"},
        {16, 16, 16, kTexFormatDXT1, false, 0, "Invalid texture format for Texture3D"},
        {16, 16, 16, 0, false, 0, "Invalid texture format for Texture3D"},
        {16, 16, 16, kTexFormatBGRA32, false, 0, "Invalid texture format for Texture3D"},
        {2048, 16, 16, kTexFormatRGBA32, false, 0, "Texture3D has out of range width / height / depth"},
        {16, INT_MIN, 16, kTexFormatRGBA32, false, 0, "Texture3D has out of range width / height / depth"},
        {1024, 1024, 1024, kTexFormatRGBA32, false, 0, "Texture3D of 1024 x 1024 x 1024 in format 4 is too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.depth) +
                     " format " + std::to_string(c.format));
        Texture3D volume;
        // This small volume is what a refused InitVolume has to leave in place.
        ASSERT_TRUE(volume.InitVolume(2, 2, 2, kTexFormatRGB24, false));
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(volume.InitVolume(c.width, c.height, c.depth, c.format, c.mipMap), c.message == nullptr);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(volume.GetDataSize(), c.dataSize);
            EXPECT_EQ(volume.GetLevelsByteSize(), c.dataSize);
            EXPECT_EQ(volume.GetDepth(), c.depth);
            EXPECT_FLOAT_EQ(volume.GetTexelSizeX(), 1.0f / (float)c.width);
            const uint8_t* texels = volume.GetVolumeData();
            // Mismatches are counted and checked once, so a bad fill gives one failure instead of
            // thousands.
            int notFilled = 0;
            for (uint32_t i = 0; i < c.dataSize; ++i)
                notFilled += texels[i] != 0xCD;
            EXPECT_EQ(notFilled, 0);
        }
        else
        {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.message);
            EXPECT_EQ(volume.GetImageWidth(), 2);
            EXPECT_EQ(volume.GetFormat(), kTexFormatRGB24);
            // A row of two RGB24 texels takes 6 bytes without padding, so a slice is 12 bytes and
            // the two slices 24.
            EXPECT_EQ(volume.GetDataSize(), 12u * 2u);
        }
        // The dimension is 3 whether or not the second InitVolume succeeded.
        EXPECT_EQ(volume.GetTextureDimension(), 3);
    }
}

// Level 1 of an 8 x 8 x 8 volume is 4 x 4 x 4: 64 colours, 16 per slice, read and written as one
// image of 4 x 16 texels at the level's offset.
TEST_F(Texture3DTest, LevelsAreReadAndWrittenSliceAfterSlice)
{
    Texture3D volume;
    ASSERT_TRUE(volume.InitVolume(8, 8, 8, kTexFormatRGBA32, true));
    // The levels are 8, 4, 2 and 1 texels wide, so 0 to 3 are the valid indices.
    EXPECT_EQ(volume.GetGLMipCount(), 4);
    EXPECT_EQ(volume.GetLevelOffset(1), 8u * 8u * 8u * 4u);
    std::vector<ColorRGBAf> colors(64);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                colors[(z * 4 + y) * 4 + x] = ColorRGBAf(x / 255.0f, y / 255.0f, z / 255.0f, 1.0f);
    // The first argument is the number of colours, which must cover the whole level: 4 x 4 x 4 =
    // 64. The components are whole 255ths, so they survive storage in 8 bits.
    volume.SetPixels(64, colors.data(), 1);
    const uint8_t* level1 = volume.GetVolumeData() + volume.GetLevelOffset(1);
    // Texel (x 3, y 1, slice 2).
    const uint8_t* texel = level1 + ((2 * 4 + 1) * 4 + 3) * 4;
    EXPECT_EQ(texel[0], 3);
    EXPECT_EQ(texel[1], 1);
    EXPECT_EQ(texel[2], 2);
    EXPECT_EQ(volume.GetVolumeData()[0], 0xCD); // level 0 untouched

    std::vector<ColorRGBAf> read(64);
    ASSERT_TRUE(volume.GetPixels(read.data(), 1));
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], colors[i]) << i;
    // A null destination with a valid level still counts as success.
    EXPECT_TRUE(volume.GetPixels(nullptr, 1));

    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(volume.GetPixels(read.data(), 4));
    volume.SetPixels(64, colors.data(), -1);
    // One colour short of 64 is an error, while the count of 0 on the next call is passed over
    // silently.
    volume.SetPixels(63, colors.data(), 1);
    volume.SetPixels(0, colors.data(), 1);
    Texture3D empty;
    EXPECT_FALSE(empty.GetPixels(read.data(), 0));
    // Five calls but four messages, in call order; the count of 0 adds none.
    const std::vector<std::string> expected = {"Invalid mip level", "Invalid mip level",
                                               "Array size must be at least width*height", "Texture has no data"};
    EXPECT_EQ(log.Texts(LogType::Error), expected);
}

TEST_F(Texture3DTest, TheMipChainAveragesSlicePairs)
{
    Texture3D volume;
    ASSERT_TRUE(volume.InitVolume(2, 2, 2, kTexFormatRGBA32, true));
    std::vector<ColorRGBAf> colors(8);
    // Slice 0 is all zero and slice 1 one flat colour, so the result depends only on how the two
    // slices are mixed.
    for (int i = 0; i < 8; ++i)
        colors[i] = i < 4 ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f);
    volume.SetPixels(8, colors.data(), 0);
    volume.RegenerateMipmaps();
    std::vector<ColorRGBAf> top(1);
    ASSERT_TRUE(volume.GetPixels(top.data(), 1));
    // Halves of 200, 100 and 255 are 100, 50 and 127.5; the tolerance of 1 accepts the last
    // rounded either way.
    EXPECT_NEAR(top[0].r * 255.0f, 100.0f, 1.0f);
    EXPECT_NEAR(top[0].g * 255.0f, 50.0f, 1.0f);
    EXPECT_NEAR(top[0].a * 255.0f, 127.0f, 1.0f);
}

// The first slice of level 0 stands for the volume where one picture is wanted.
TEST_F(Texture3DTest, ExtractionShowsTheFirstSlice)
{
    Texture3D volume;
    Image view(2, 2, kTexFormatRGBA32);
    // A volume that was never initialised has no slice to show, so extraction returns false.
    EXPECT_FALSE(volume.ExtractImageInto(view, 0));
    ASSERT_TRUE(volume.InitVolume(2, 2, 2, kTexFormatRGB24, false));
    std::vector<ColorRGBAf> colors(8);
    for (int i = 0; i < 8; ++i)
        colors[i] = ColorRGBAf(i < 4 ? 1.0f : 0.0f, 0, 0, 1);
    volume.SetPixels(8, colors.data(), 0);
    // The 3 does not choose a slice: the volume has two, and the first is still expected.
    ASSERT_TRUE(volume.ExtractImageInto(view, 3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.GetData()[i * 4], 255) << i;
}

// No volume support: nothing uploaded and nothing said. With it: uploaded, again in place by Apply;
// post-load of a run-time object without texels does nothing.
TEST_F(Texture3DTest, UploadsFollowTheDeviceSupport)
{
    Texture3D volume;
    ASSERT_TRUE(volume.InitVolume(4, 4, 4, kTexFormatAlpha8, true));
    // Opened before the first upload attempt and read at the very end, so silence is required of
    // the whole test.
    LogCapture log(LogCapture::kQuietConsole);
    GetGraphicsCaps().supports3DTextures = false;
    volume.Apply(true);
    EXPECT_FALSE(volume.IsTextureUploaded());
    EXPECT_EQ(volume.GetUploadCount(), 0);
    GetGraphicsCaps().supports3DTextures = true;
    volume.Apply(false);
    volume.PostLoad(kPostLoadReadOnMainThread);
    EXPECT_TRUE(volume.IsTextureUploaded());
    // Apply and the post-load each upload once; the Apply made without support did not count.
    EXPECT_EQ(volume.GetUploadCount(), 2);
    volume.ReleaseDeviceTexture(false);
    EXPECT_FALSE(volume.IsTextureUploaded());
    // The texels stay in memory after the device texture is released, so it can be made again from
    // them.
    volume.ReuploadDeviceTexture();
    EXPECT_TRUE(volume.IsTextureUploaded());
    // The whole chain counts once, 64 + 8 + 1 = 73 bytes, even while a device texture exists.
    EXPECT_EQ(volume.GetRuntimeMemorySize(), (int32_t)volume.GetDataSize());

    Texture3D empty;
    empty.PostLoad(kPostLoadCreated);
    // Unlike a Texture2D without pixels, an empty volume reports no error in this mode either.
    empty.PostLoad(kPostLoadReadOnMainThread);
    EXPECT_EQ(empty.GetUploadCount(), 0);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
}
