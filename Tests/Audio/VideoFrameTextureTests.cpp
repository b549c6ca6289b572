// Video frame textures on the OpenGL device (llvmpipe): the YUV tables, frame buffer and texture
// sizes with and without non-power-of-two support, the conversion of computed 4:2:0 planes, the
// frame upload read back from the device, and the group operations over every video texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Audio/VideoFrameTexture.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/Object.h"

namespace VideoFrameTests
{
// Counts the calls that the group operations make. Neither override calls its base, so the counts
// are the sole effect of an update or unload.
class CountingVideoTexture : public VideoFrameTexture
{
public:
    CountingVideoTexture() : VideoFrameTexture(kMemTexture, kCreateObjectDefault) {}
    void Update() override { ++updates; }
    void UnloadFromGfxDevice() override { ++unloads; }
    int updates = 0, unloads = 0;
};

// The caps' non-power-of-two support for one test.
class ScopedNPOT
{
public:
    // Saves the old support before overwriting it. Create it before AllocateFrameBuffer, whose
    // sizes depend on the value in force at that moment.
    explicit ScopedNPOT(int support) : m_Saved(GetGraphicsCaps().npotSupport) { GetGraphicsCaps().npotSupport = support; }
    ~ScopedNPOT() { GetGraphicsCaps().npotSupport = m_Saved; }

private:
    int m_Saved;
};

// The tables' formulas with a flooring shift, written out.
int Floor256(int value)
{
    return value >= 0 ? value / 256 : -((-value + 255) / 256);
}
int Clamp255(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}
// Each term is floored on its own before the sum, as the tables store them; flooring the sum once
// could differ by one. With u = v = 128 each chroma term is 128 before the shift and floors to 0,
// leaving grey. Luma 235 gives (70030 - 4768) / 256, floored to 254.
void ExpectedRgb(int y, int u, int v, uint8_t out[3])
{
    const int yy = Floor256(298 * y - 4768);
    out[0] = (uint8_t)Clamp255(yy + Floor256(409 * v - 52224));
    out[1] = (uint8_t)Clamp255(yy - Floor256(100 * u - 12672) - Floor256(208 * v - 26496));
    out[2] = (uint8_t)Clamp255(yy + Floor256(516 * u - 65920));
}

// Planes with offsets and strides larger than the picture.
struct Picture
{
    int width, height, offsetX = 2, offsetY = 2;
    std::vector<uint8_t> y, u, v;
    int yStride, uvStride;
    Picture(int w, int h) : width(w), height(h)
    {
        // Padding on both sides plus three spare bytes makes a converter that confuses width with
        // stride, or skips the offsets, read wrong values. A width of 8 gives a luma stride of 15
        // and a chroma stride of 8.
        yStride = w + 2 * offsetX + 3;
        uvStride = yStride / 2 + 1;
        const int rows = h + 2 * offsetY + 2;
        y.resize((size_t)yStride * rows);
        u.resize((size_t)uvStride * (rows / 2 + 1));
        v.resize(u.size());
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = (uint8_t)((i * 37 + 11) % 256);
        for (size_t i = 0; i < u.size(); ++i)
        {
            u[i] = (uint8_t)((i * 53 + 7) % 256);
            v[i] = (uint8_t)((i * 91 + 130) % 256);
        }
    }
    // The result points into this object's vectors, so the Picture must outlive its use.
    YuvPlanes Planes() const
    {
        YuvPlanes p;
        p.y = y.data();
        p.u = u.data();
        p.v = v.data();
        p.width = width;
        p.height = height;
        p.yStride = yStride;
        p.uvStride = uvStride;
        p.offsetX = offsetX;
        p.offsetY = offsetY;
        return p;
    }
    // Picture pixel (column c, row k from the top).
    void Rgb(int c, int k, uint8_t out[3]) const
    {
        // Each 2x2 block of pixels shares one chroma sample, and the offsets are halved for the
        // chroma planes. In an 8 pixel wide picture, column 3 of row 3 reads chroma index 8 + 1 +
        // 8 + 1 = 18 and luma index 15 * 5 + 5 = 80.
        const size_t chroma = (size_t)(offsetY / 2) * uvStride + offsetX / 2 + (size_t)(k / 2 * 2 * uvStride) / 2 + c / 2;
        ExpectedRgb(y[(size_t)yStride * (offsetY + k) + offsetX + c], u[chroma], v[chroma], out);
    }
};

TEST(VideoFrameTables, VideoRangeBlackAndWhite)
{
    const YuvToRgbTables& t = GetYuvToRgbTables();
    EXPECT_EQ(0, t.vRed[128]);
    EXPECT_EQ(0, t.uBlue[128]);
    EXPECT_EQ(0, t.uGreen[128] + t.vGreen[128]);
    EXPECT_EQ(0, t.y[16]);
    EXPECT_EQ(254, t.y[235]);
    // The sum of luma and chroma can leave 0 to 255 on both sides, so the clamp must accept
    // negative indices too.
    EXPECT_EQ(0, t.Clamp(-384));
    EXPECT_EQ(0, t.Clamp(-1));
    EXPECT_EQ(200, t.Clamp(200));
    EXPECT_EQ(255, t.Clamp(639));
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ(Floor256(409 * i - 52224), t.vRed[i]);
        EXPECT_EQ(Floor256(298 * i - 4768), t.y[i]);
    }
}

class VideoFrameTextureTest : public ::testing::Test
{
protected:
    void SetUp() override { TestGLDevice(); }
    void TearDown() override
    {
        // The fixture owns what Make returns. A test that deletes a texture itself must also take
        // it out of m_Textures, or it is deleted twice.
        for (CountingVideoTexture* texture : m_Textures)
            DeleteObjectInternal(texture);
    }
    CountingVideoTexture* Make()
    {
        m_Textures.push_back(new CountingVideoTexture());
        return m_Textures.back();
    }
    std::vector<CountingVideoTexture*> m_Textures;
};

TEST_F(VideoFrameTextureTest, FrameBufferAndTextureSizesWithAndWithoutNPOT)
{
    {
        // Without support the texture grows to powers of two, 512 x 256, while the frame buffer
        // gains just one spare column and row. The UV scales are the used share: 320 / 512 = 0.625
        // and 240 / 256 = 0.9375.
        ScopedNPOT none(0);
        CountingVideoTexture* texture = Make();
        ASSERT_TRUE(texture->AllocateFrameBuffer(320, 240));
        EXPECT_EQ(512, texture->GetTextureWidth());
        EXPECT_EQ(256, texture->GetTextureHeight());
        EXPECT_EQ(321, texture->GetFrameBufferWidth());
        EXPECT_EQ(241, texture->GetFrameBufferHeight());
        EXPECT_FLOAT_EQ(0.625f, texture->GetUVScaleX());
        EXPECT_FLOAT_EQ(0.9375f, texture->GetUVScaleY());
        EXPECT_EQ(512 * 256 * 4, texture->GetRuntimeMemorySize());
        // Opaque black until the first conversion, the spare row included.
        for (int row = -1; row < 241; row += 60)
        {
            // Pixels are stored as alpha, red, green, blue. The rows probed are -1, 59, 119, 179
            // and 239; row -1 is a valid address in front of row 0.
            const uint8_t* pixel = texture->GetFrameBufferRow(row) + 100 * 4;
            EXPECT_EQ(255, pixel[0]);
            EXPECT_EQ(0, pixel[1] | pixel[2] | pixel[3]);
        }
    }
    ScopedNPOT full(2);
    CountingVideoTexture* texture = Make();
    ASSERT_TRUE(texture->AllocateFrameBuffer(320, 240));
    EXPECT_EQ(320, texture->GetTextureWidth());
    EXPECT_EQ(320, texture->GetFrameBufferWidth());
    EXPECT_EQ(240, texture->GetFrameBufferHeight());
    EXPECT_FLOAT_EQ(1.0f, texture->GetUVScaleX());
    EXPECT_FLOAT_EQ(1.0f, texture->GetUVScaleY());

    // Too large: reported, no buffer; a picture of width 0 is empty.
    LogCapture log(LogCapture::kQuietConsole);
    // 70000 * 70000 is 4.9 billion, more than 32 bits hold. The failed call must also drop the 320
    // x 240 buffer from before, hence the null row.
    EXPECT_FALSE(texture->AllocateFrameBuffer(70000, 70000));
    EXPECT_NE(std::string::npos, log.Text().find("integer overflow in multiplication"));
    EXPECT_EQ(nullptr, texture->GetFrameBufferRow(0));
    // Converting without a buffer must simply return; there is no result to check. The temporary
    // Picture lives until the end of the statement, so its plane pointers stay valid during the
    // call.
    texture->ConvertYuv420Frame(Picture(4, 4).Planes());
    EXPECT_TRUE(texture->AllocateFrameBuffer(0, 0));
    EXPECT_EQ(nullptr, texture->GetFrameBufferRow(0));
}

TEST_F(VideoFrameTextureTest, PlanesConvertUpsideDownThroughTheTablesAndReachTheDevice)
{
    struct Case
    {
        int width, height, npot;
    };
    // Odd sizes leave the last column and row with half a chroma block, and the case without
    // support adds the spare column and row.
    for (const Case& c : {Case{8, 6, 2}, Case{7, 5, 2}, Case{7, 5, 0}, Case{13, 9, 2}})
    {
        ScopedNPOT npot(c.npot);
        CountingVideoTexture* texture = Make();
        ASSERT_TRUE(texture->AllocateFrameBuffer(c.width, c.height));
        const Picture picture(c.width, c.height);
        texture->ConvertYuv420Frame(picture.Planes());
        for (int k = 0; k < c.height; ++k)
            for (int col = 0; col < c.width; ++col)
            {
                uint8_t rgb[3];
                picture.Rgb(col, k, rgb);
                // Picture rows count from the top and buffer rows from the bottom: in a picture 5
                // rows high, row 0 lands in buffer row 4.
                const uint8_t* pixel = texture->GetFrameBufferRow(c.height - 1 - k) + col * 4;
                ASSERT_EQ(255, pixel[0]);
                ASSERT_EQ(rgb[0], pixel[1]) << c.width << "x" << c.height << " at " << col << "," << k;
                ASSERT_EQ(rgb[1], pixel[2]);
                ASSERT_EQ(rgb[2], pixel[3]);
            }
        // Nothing beyond the picture: the spare column and row stay black.
        if (texture->GetFrameBufferWidth() > c.width)
        {
            // Must be checked before UploadFrame, which overwrites the spare pixels with the
            // picture's edge.
            EXPECT_EQ(0, texture->GetFrameBufferRow(0)[c.width * 4 + 1]);
        }
        EXPECT_EQ(0, texture->GetFrameBufferRow(-1)[1]);

        // The upload repeats the edge into the spare column and row; llvmpipe gives back the buffer.
        texture->UploadFrame();
        // The readback covers the whole texture, so its rows are w pixels apart. Just the frame
        // buffer's width is compared, since the upload need not define what lies beyond.
        const int w = texture->GetTextureWidth(), h = texture->GetTextureHeight();
        std::vector<uint8_t> device((size_t)w * h * 4);
        ASSERT_TRUE(TestGLDevice().ReadbackTextureLevel(texture->GetTextureID(), kTexDimension2D, 0, 0, w, h,
                                                        kTexFormatARGB32, device.data(), device.size()));
        for (int row = 0; row < texture->GetFrameBufferHeight(); ++row)
            ASSERT_EQ(0, std::memcmp(&device[(size_t)row * w * 4], texture->GetFrameBufferRow(row),
                                     (size_t)texture->GetFrameBufferWidth() * 4))
                << c.width << "x" << c.height << " row " << row;
        if (texture->GetFrameBufferWidth() > c.width)
        {
            EXPECT_EQ(0, std::memcmp(texture->GetFrameBufferRow(0) + c.width * 4,
                                     texture->GetFrameBufferRow(0) + (c.width - 1) * 4, 4));
        }
    }
}

TEST_F(VideoFrameTextureTest, GroupOperationsReachEveryVideoTextureInOrder)
{
    // Textures from elsewhere may already be registered, so counts are checked relative to this
    // one.
    const size_t before = VideoFrameTexture::GetVideoTextureCount();
    CountingVideoTexture* a = Make();
    CountingVideoTexture* b = Make();
    EXPECT_EQ(before + 2, VideoFrameTexture::GetVideoTextureCount());
    a->Play();
    VideoFrameTexture::UpdateAll();
    // Just the playing texture is updated, but StopAll below unloads both, including the one
    // PauseAll has already halted.
    EXPECT_EQ(1, a->updates);
    EXPECT_EQ(0, b->updates);
    VideoFrameTexture::PauseAll();
    EXPECT_FALSE(a->IsPlaying());
    b->Play();
    VideoFrameTexture::StopAll();
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(1, a->unloads);
    EXPECT_EQ(1, b->unloads);
    DeleteObjectInternal(b);
    // b was made last, so pop_back removes exactly the pointer just deleted and TearDown does not
    // delete it again.
    m_Textures.pop_back();
    EXPECT_EQ(before + 1, VideoFrameTexture::GetVideoTextureCount());
}
} // namespace VideoFrameTests
