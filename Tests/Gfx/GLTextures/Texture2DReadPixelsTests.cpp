// Texture2D::ReadPixels on the OpenGL device (llvmpipe): rectangles of the back buffer and of an
// active render texture, cleared to known colours, copied into the texture's pixels with their
// clipping and flip; the read texels then uploaded with Apply and drawn again.
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DPixels.h"

namespace
{

class Texture2DReadPixels : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_RenderTexture))
        {
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        ResetTestDeviceState();
        TestGLDevice().BeginFrame();
    }
    void TearDown() override
    {
        TestGLDevice().EndFrame();
        RenderTexture::SetActive(nullptr);
        ResetTestDeviceState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    // The rectangle of the current target cleared to the colour.
    static void ClearRect(int x, int y, int width, int height, const float color[4])
    {
        GfxDeviceGL& device = TestGLDevice();
        device.SetScissorRect(x, y, width, height);
        device.Clear(kGfxClearColor, color, 1.0f, 0);
        device.DisableScissor();
    }
    // A texture of the format with every byte 0.
    static void MakeBlack(Texture2D& texture, int width, int height, int format, bool mipMap = false)
    {
        ASSERT_TRUE(texture.CreateImage(width, height, format, mipMap ? Texture2D::kMipmapMask : 0));
        std::memset(texture.GetRawImageData(), 0, texture.GetRawImageDataSize());
    }
};

// Red, green, blue and alpha bytes of a texel (level 0 of image 0) as GetPixel reads it.
Pixel TexelOf(const Texture2D& texture, int x, int y)
{
    const ColorRGBAf c = texture.GetPixel(0, x, y);
    return Pixel{(int)(c.r * 255 + 0.5f), (int)(c.g * 255 + 0.5f), (int)(c.b * 255 + 0.5f), (int)(c.a * 255 + 0.5f)};
}
} // namespace

// Screen columns 0-3 red, the rest blue. Each read: the screen rectangle, where it lands and what
// it becomes after the clips (columns outside the landing place keep their black).
TEST_F(Texture2DReadPixels, BackBufferRectanglesClipped)
{
    GfxDeviceGL& device = TestGLDevice();
    const int screenWidth = device.GetCurrentTargetWidth();
    ASSERT_GE(screenWidth, 64);
    device.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    ClearRect(0, 0, 4, 8, kRed);
    ClearRect(screenWidth - 1, 0, 1, 8, kGreen);

    struct Case
    {
        const char* what;
        int x, y, width, height, destX, destY;
        int firstColumn, lastColumn; // written texture columns, rows destY .. destY + rows - 1
        int rows;
        int firstScreenColumn; // the screen column read into firstColumn
    };
    const Case cases[] = {
        {"negative x shortens the read", -3, 0, 10, 4, 0, 0, 0, 6, 4, 0},
        {"offsets in both", 2, 1, 4, 2, 10, 1, 10, 13, 2, 2},
        {"cut at the texture's edge", 0, 0, 10, 4, 14, 0, 14, 15, 4, 0},
        {"negative y shortens the read", 0, -2, 3, 4, 0, 0, 0, 2, 2, 0},
        {"cut at the screen's edge", screenWidth - 2, 0, 8, 4, 0, 0, 0, 1, 4, screenWidth - 2},
        {"nothing left to read", -20, 0, 10, 4, 0, 0, 0, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D texture;
        MakeBlack(texture, 16, 4, kTexFormatRGB24);
        LogCapture log(LogCapture::kQuietConsole);
        texture.ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool written = x >= c.firstColumn && x <= c.lastColumn && y >= c.destY && y < c.destY + c.rows;
                const int screenX = c.firstScreenColumn + x - c.firstColumn;
                const Pixel p = TexelOf(texture, x, y);
                if (!written)
                    EXPECT_TRUE(PixelNear(p, 0, 0, 0, 255, 0)) << x << ", " << y;
                else if (screenX < 4)
                    EXPECT_TRUE(PixelNear(p, 255, 0, 0, 255, 0)) << x << ", " << y;
                else if (screenX == screenWidth - 1)
                    EXPECT_TRUE(PixelNear(p, 0, 255, 0, 255, 0)) << x << ", " << y;
                else
                    EXPECT_TRUE(PixelNear(p, 0, 0, 255, 255, 0)) << x << ", " << y;
            }
    }
}

// The back buffer's coordinates start at the origin of the game's rectangle in it.
TEST_F(Texture2DReadPixels, BackBufferReadsFromTheWindowOrigin)
{
    TestGLDevice().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    ClearRect(0, 0, 4, 8, kRed);
    SetBackBufferWindowOriginHook([](int& x, int& y) {
        x = 3;
        y = 1;
    });
    Texture2D texture;
    MakeBlack(texture, 4, 4, kTexFormatRGB24);
    texture.ReadPixels(0, -1, 0, 3, 2, 0, 0, false, false);
    SetBackBufferWindowOriginHook(nullptr);
    // Screen columns 2-4 of rows 1-2: red, red, blue.
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_TRUE(PixelNear(TexelOf(texture, 0, y), 255, 0, 0, 255, 0));
        EXPECT_TRUE(PixelNear(TexelOf(texture, 1, y), 255, 0, 0, 255, 0));
        EXPECT_TRUE(PixelNear(TexelOf(texture, 2, y), 0, 0, 255, 255, 0));
        EXPECT_TRUE(PixelNear(TexelOf(texture, 3, y), 0, 0, 0, 255, 0));
    }
    EXPECT_TRUE(PixelNear(TexelOf(texture, 0, 2), 0, 0, 0, 255, 0));
}

// Outside a frame the back buffer is still read, with a report.
TEST_F(Texture2DReadPixels, BackBufferOutsideAFrameIsReadWithAReport)
{
    GfxDeviceGL& device = TestGLDevice();
    device.Clear(kGfxClearColor, kGreen, 1.0f, 0);
    device.EndFrame();
    Texture2D texture;
    MakeBlack(texture, 4, 4, kTexFormatARGB32);
    LogCapture log(LogCapture::kQuietConsole);
    texture.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    device.BeginFrame();
    const std::vector<std::string> errors = log.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    EXPECT_TRUE(PixelNear(TexelOf(texture, 3, 3), 0, 255, 0, 255, 0));
}

// Bottom rows red, top rows green: the first texture row is the bottom one, or the top one with flip;
// only the rectangle read is mirrored.
TEST_F(Texture2DReadPixels, FlipMirrorsTheRowsRead)
{
    TestGLDevice().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    ClearRect(0, 0, 8, 2, kRed);
    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip);
        Texture2D texture;
        MakeBlack(texture, 8, 8, kTexFormatARGB32);
        texture.ReadPixels(0, 0, 0, 8, 6, 0, 1, flip, false);
        EXPECT_TRUE(PixelNear(TexelOf(texture, 2, 0), 0, 0, 0, 0, 0));
        EXPECT_TRUE(PixelNear(TexelOf(texture, 2, 7), 0, 0, 0, 0, 0));
        for (int row = 1; row <= 6; ++row)
        {
            const int screenRow = flip ? 6 - row : row - 1;
            if (screenRow < 2)
                EXPECT_TRUE(PixelNear(TexelOf(texture, 2, row), 255, 0, 0, 255, 0)) << row;
            else
                EXPECT_TRUE(PixelNear(TexelOf(texture, 2, row), 0, 255, 0, 255, 0)) << row;
        }
    }
}

// From a render texture cleared to a colour: every texel of the texture, its rebuilt mip levels, and
// the texture drawn to the screen after Apply show the colour; the back buffer is not read.
TEST_F(Texture2DReadPixels, RenderTextureIntoTextureThenDrawn)
{
    GfxDeviceGL& device = TestGLDevice();
    device.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    target->Reset();
    target->SetWidth(32);
    target->SetHeight(32);
    target->PostLoad(kPostLoadCreated);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    device.EndFrame(); // a render texture needs no frame

    Texture2D texture;
    MakeBlack(texture, 32, 32, kTexFormatARGB32, true);
    LogCapture log(LogCapture::kQuietConsole);
    texture.ReadPixels(0, 0, 0, 32, 32, 0, 0, false, true);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    device.BeginFrame();
    RenderTexture::SetActive(nullptr);
    DeleteObjectInternal(target);

    std::vector<ColorRGBA32> level(32 * 32);
    for (int mip : {0, 3, 5})
    {
        SCOPED_TRACE(mip);
        ASSERT_TRUE(texture.GetPixels32(mip, level.data()));
        const int count = std::max(1, 32 >> mip) * std::max(1, 32 >> mip);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(PixelNear(Pixel{level[i].r, level[i].g, level[i].b, level[i].a}, 64, 128, 191, 255, 1)) << i;
    }

    texture.Apply(false, false);
    DrawTextureSquare((GLuint)device.GetNativeTexturePointer(texture.GetTextureID()));
    for (const auto& centre : kQuadrantCentres)
        EXPECT_TRUE(PixelNear(ReadPixel(centre[0], centre[1]), 64, 128, 191, 255, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(70, 10), 0, 0, 255, 255, 0));
}
