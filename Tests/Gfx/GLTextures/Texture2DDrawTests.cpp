// Texture2D on the OpenGL device: every uncompressed format and DXT1/3/5 uploaded by the texture
// itself and drawn through a fixed-function combiner stage reading it from a property sheet; the
// padded copy made for devices without non-power-of-two support; the master texture limit.
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <cstring>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/Texture2D.h"
#include "Shaders/ShaderTestSupport.h"

namespace
{
// Quadrants (bottom-left, bottom-right, top-left, top-right): colours exact in every 4- and 5-bit
// layout; alphas multiples of 17 (exact in 4 bits).
const uint8_t kColors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
const uint8_t kAlphas[4] = {255, 170, 85, 51};

int QuadrantOf(int x, int y, int size)
{
    return (y >= size / 2 ? 2 : 0) + (x >= size / 2 ? 1 : 0);
}

bool IsAlphaOnly(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatAlpha16;
}

// An 8 x 8 texture of the four quadrants in its format: most uncompressed ones converted from
// RGBA32 with the image blit, DXT ones one solid block per quadrant.
void FillQuadrants(Texture2D& texture)
{
    const int format = texture.GetTextureFormat();
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
    {
        uint8_t* block = texture.GetRawImageData();
        for (int q = 0; q < 4; ++q)
        {
            if (format == kTexFormatDXT3)
            {
                std::memset(block, 0xFF, 8);
                block += 8;
            }
            else if (format == kTexFormatDXT5)
            {
                const uint8_t alpha[8] = {255, 0, 0, 0, 0, 0, 0, 0};
                std::memcpy(block, alpha, 8);
                block += 8;
            }
            const uint16_t c = (uint16_t)((kColors[q][0] >> 3) << 11 | (kColors[q][1] >> 2) << 5 | (kColors[q][2] >> 3));
            const uint8_t color[8] = {(uint8_t)(c & 0xFF), (uint8_t)(c >> 8), 0, 0, 0, 0, 0, 0};
            std::memcpy(block, color, 8);
            block += 8;
        }
        return;
    }
    if (format == kTexFormatBGR24 || format == kTexFormatAlpha16)
    {
        // Not addressable by the blit (Alpha16), or described by it with red first (BGR24): the
        // stored bytes written directly.
        uint8_t* p = texture.GetRawImageData();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const int q = QuadrantOf(x, y, 8);
                if (format == kTexFormatAlpha16)
                {
                    *p++ = kAlphas[q];
                    *p++ = kAlphas[q];
                }
                else
                {
                    *p++ = kColors[q][2];
                    *p++ = kColors[q][1];
                    *p++ = kColors[q][0];
                }
            }
        return;
    }
    Image source(8, 8, kTexFormatRGBA32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int q = QuadrantOf(x, y, 8);
            uint8_t* p = source.GetData() + y * source.GetRowBytes() + x * 4;
            p[0] = kColors[q][0];
            p[1] = kColors[q][1];
            p[2] = kColors[q][2];
            p[3] = kAlphas[q];
        }
    ImageView level;
    ASSERT_TRUE(texture.GetWriteImageView(level, 0, 0));
    level.BlitImage(source, kImageBlitCopy);
}

class Texture2DDraw : public ShaderLangTest
{
protected:
    void SetUp() override
    {
        ShaderLang::InstallDeviceValueLookups();
        m_SavedCaps = GetGraphicsCaps();
        m_SavedLimit = Texture::GetMasterTextureLimit();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        Texture::SetMasterTextureLimit(m_SavedLimit, false);
        GfxDeviceGL& device = TestGLDevice();
        TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
        device.SetTextureCombiners(none, nullptr);
        device.DeleteTextureCombiners(none);
        device.ResetContextState();
        device.InvalidateState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
        ShaderLangTest::TearDown();
    }

    // The 64 x 64 square drawn with one stage showing the sheet's texture (its alpha as colour for
    // alpha-only formats).
    void DrawThroughStage(Texture2D& texture, bool alphaAsColor)
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.SetViewport(0, 0, 64, 64);
        ShaderLang::PropertySheet sheet;
        const int32_t name = PropertyID("_Texture2DDrawTex");
        sheet.SetTexture(name, &texture);
        ShaderLang::TextureStage stage;
        stage.textureProperty = name;
        stage.colorCombiner = alphaAsColor ? (1u << 16) | (1u << 18) : 1u << 16;
        stage.alphaCombiner = (1u << 16) | (1u << 18);
        TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, &sheet);
        ASSERT_NE(combiners, nullptr);
        device.SetTextureCombiners(combiners, &sheet);
        DrawClipSpaceTexturedQuad();
        device.DeleteTextureCombiners(combiners);
    }

    static GLint LevelWidth(TextureID id, int level)
    {
        const GLuint name = (GLuint)TestGLDevice().GetNativeTexturePointer(id);
        gGL.glBindTexture(GL_TEXTURE_2D, name);
        GLint value = 0;
        gGL.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &value);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    GraphicsCaps m_SavedCaps;
    int m_SavedLimit = 0;
};

TEST_F(Texture2DDraw, EveryFormatShowsItsTexelsThroughAFixedFunctionStage)
{
    const int formats[] = {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24,   kTexFormatRGBA32,
                           kTexFormatARGB32, kTexFormatARGBFloat, kTexFormatRGB565, kTexFormatBGR24,
                           kTexFormatAlpha16, kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatDXT1,
                           kTexFormatDXT3,   kTexFormatDXT5};
    for (const int format : formats)
    {
        SCOPED_TRACE(GetTextureFormatString(format));
        Texture2D texture;
        ASSERT_TRUE(texture.CreateImage(8, 8, format));
        FillQuadrants(texture);
        texture.SetFilterMode(0);
        texture.Apply(false, false);
        ASSERT_TRUE(texture.IsTextureUploaded());
        EXPECT_FALSE(texture.IsPaddedTextureUploaded());
        EXPECT_EQ(texture.GetPaddedTextureID(), texture.GetTextureID());
        DrawThroughStage(texture, IsAlphaOnly(format));
        for (int q = 0; q < 4; ++q)
        {
            const Pixel p = ReadPixel(kQuadrantCentres[q][0], kQuadrantCentres[q][1]);
            const int r = IsAlphaOnly(format) ? kAlphas[q] : kColors[q][0];
            const int g = IsAlphaOnly(format) ? kAlphas[q] : kColors[q][1];
            const int b = IsAlphaOnly(format) ? kAlphas[q] : kColors[q][2];
            EXPECT_TRUE(PixelNear(Pixel{p.r, p.g, p.b, 255}, r, g, b, 255, 3)) << "quadrant " << q;
        }
    }
}

// Without non-power-of-two support a 100 x 100 mipmapped texture goes to the device as 128 x 128:
// a scaled copy under its ID and a padded copy (edges repeated) under the padded ID.
TEST_F(Texture2DDraw, ANonPowerOfTwoTextureSamplesItsPaddedCopy)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(100, 100, kTexFormatRGBA32, Texture2D::kMipmapMask));
    EXPECT_EQ(texture.GetGLWidth(), 128);
    EXPECT_EQ(texture.GetGLHeight(), 128);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0f / 128.0f);
    EXPECT_EQ(texture.GetGLMipCount(), 8);
    EXPECT_EQ(texture.CountDataMipmaps(), 7);
    ImageView level0;
    ASSERT_TRUE(texture.GetWriteImageView(level0, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = level0.GetData() + y * level0.GetRowBytes() + x * 4;
            p[0] = (uint8_t)(x * 2);
            p[1] = (uint8_t)(y * 2);
            p[2] = 40;
            p[3] = 255;
        }
    texture.Apply(true, false);
    ASSERT_TRUE(texture.IsPaddedTextureUploaded());
    ASSERT_NE(texture.GetPaddedTextureID(), texture.GetTextureID());
    EXPECT_EQ(LevelWidth(texture.GetTextureID(), 0), 128);
    EXPECT_EQ(LevelWidth(texture.GetPaddedTextureID(), 0), 128);
    EXPECT_EQ(LevelWidth(texture.GetPaddedTextureID(), 7), 1);

    // Pixel p of the square samples texel 2p + 1 of level 0.
    DrawTextureSquare((GLuint)TestGLDevice().GetNativeTexturePointer(texture.GetPaddedTextureID()));
    int wrong = 0;
    for (int py = 0; py < 64; ++py)
        for (int px = 0; px < 64; ++px)
        {
            const int tx = std::min(2 * px + 1, 99), ty = std::min(2 * py + 1, 99);
            if (!PixelNear(ReadPixel(px, py), tx * 2, ty * 2, 40, 255, 1))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Texture2DDraw, ABlockTextureOfUnevenSizeGoesScaledAsRGBA32AndPaddedAsBlocks)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(30, 30, kTexFormatDXT1));
    EXPECT_EQ(texture.GetGLWidth(), 32);
    std::memset(texture.GetRawImageData(), 0, texture.GetRawImageDataSize());
    texture.Apply(false, false);
    ASSERT_TRUE(texture.IsPaddedTextureUploaded());
    EXPECT_EQ(LevelWidth(texture.GetTextureID(), 0), 30);
    EXPECT_EQ(LevelWidth(texture.GetPaddedTextureID(), 0), 32);
}

// The master texture limit skips top levels: limit 2 on an 8 x 8 chain starts at 2 x 2; a texture
// without a chain keeps its only level.
TEST_F(Texture2DDraw, TheMasterTextureLimitChoosesTheBaseLevel)
{
    Texture::SetMasterTextureLimit(2, false);
    Texture2D mipmapped;
    ASSERT_TRUE(mipmapped.CreateImage(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    mipmapped.Apply(true, false);
    EXPECT_EQ(LevelWidth(mipmapped.GetTextureID(), 0), 2);
    Texture2D plain;
    ASSERT_TRUE(plain.CreateImage(8, 8, kTexFormatRGBA32));
    plain.Apply(false, false);
    EXPECT_EQ(LevelWidth(plain.GetTextureID(), 0), 8);
}

// Dropping the pixels on Apply keeps the device texture, and reloads leave it alone.
TEST_F(Texture2DDraw, ApplyMakingTheTextureUnreadableKeepsTheDeviceTexture)
{
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(8, 8, kTexFormatRGBA32));
    FillQuadrants(texture);
    texture.SetFilterMode(0);
    texture.Apply(false, true);
    EXPECT_EQ(texture.GetRawImageData(), nullptr);
    EXPECT_EQ(texture.GetCompleteImageSize(), 0);
    EXPECT_EQ(texture.GetDataWidth(), 8);
    EXPECT_TRUE(texture.IsUnreloadable());
    texture.ReleaseDeviceTexture(false);
    texture.ReuploadDeviceTexture();
    EXPECT_TRUE(texture.IsTextureUploaded());
    DrawThroughStage(texture, false);
    const Pixel p = ReadPixel(kQuadrantCentres[3][0], kQuadrantCentres[3][1]);
    EXPECT_TRUE(PixelNear(Pixel{p.r, p.g, p.b, 255}, 255, 255, 255, 255, 3));
}
} // namespace
