// A texture assigned to a property sheet, drawn through a fixed-function combiner stage on the
// OpenGL device and read back: the device takes the texture and its matrix only through the shader
// layer's lookups, and the texture's UV-scale changes reach the binding and every sheet's "_ST".
#include "Gfx/GL/GLTestSupport.h"

#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Shaders/ShaderTestSupport.h"

using namespace ShaderLang;

namespace
{
// Four texels, bottom row first: (0,0) red, (1,0) green, (0,1) blue, (1,1) white-ish.
const uint8_t kTexels[16] = {200, 20, 10, 255, 30, 180, 40, 255, 10, 50, 220, 255, 240, 230, 90, 255};

// A 2 x 2 texture uploaded through the device with point sampling.
class UploadedTestTexture : public TestTexEnvTexture
{
public:
    UploadedTestTexture() : TestTexEnvTexture(TestGLDevice().CreateTextureID(), kTexDimension2D, 2, 2)
    {
        GfxDeviceGL& device = TestGLDevice();
        device.UploadTexture2D(m_TextureID, kTexDimension2D, kTexels, sizeof(kTexels), 2, 2, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        device.SetTextureParams(m_TextureID, kTexDimension2D, 0, 1, 1, false, 0);
    }
    ~UploadedTestTexture() override { TestGLDevice().DeleteTexture(m_TextureID); }
};

Pixel Texel(int x, int y)
{
    const uint8_t* t = kTexels + (y * 2 + x) * 4;
    return Pixel{t[0], t[1], t[2], t[3]};
}

// A stage that takes the texture's colour and alpha as they are.
ShaderLang::TextureStage ReplaceStage(int32_t textureName)
{
    ShaderLang::TextureStage stage;
    stage.textureProperty = textureName;
    stage.colorCombiner = 1u << 16;                  // texture colour
    stage.alphaCombiner = (1u << 16) | (1u << 18); // texture alpha
    return stage;
}

class TexEnvDrawTest : public ShaderLangTest
{
protected:
    void SetUp() override
    {
        InstallDeviceValueLookups();
        ResetTestDeviceState();
        const float black[4] = {0, 0, 0, 0};
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        GfxDeviceGL& device = TestGLDevice();
        TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
        device.SetTextureCombiners(none, nullptr);
        device.DeleteTextureCombiners(none);
        device.ResetContextState();
        device.InvalidateState();
        ShaderLangTest::TearDown();
    }

    // Draws the quad with one stage reading the sheet's texture; the quadrants' centre pixels,
    // bottom-left, bottom-right, top-left, top-right.
    std::vector<Pixel> DrawWithSheet(const PropertySheet& sheet, int32_t textureName)
    {
        GfxDeviceGL& device = TestGLDevice();
        const ShaderLang::TextureStage stage = ReplaceStage(textureName);
        TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, &sheet);
        EXPECT_NE(combiners, nullptr);
        if (combiners == nullptr)
            return {};
        device.SetTextureCombiners(combiners, &sheet);
        DrawClipSpaceTexturedQuad();
        device.DeleteTextureCombiners(combiners);
        const int w = device.GetCurrentTargetWidth();
        const int h = device.GetCurrentTargetHeight();
        return {ReadPixel(w / 4, h / 4), ReadPixel(3 * w / 4, h / 4), ReadPixel(w / 4, 3 * h / 4),
                ReadPixel(3 * w / 4, 3 * h / 4)};
    }
};

::testing::AssertionResult PixelIs(const Pixel& p, const Pixel& texel)
{
    return PixelNear(p, texel.r, texel.g, texel.b, texel.a, 1);
}

TEST_F(TexEnvDrawTest, ACombinerStageShowsTheSheetsTexture)
{
    UploadedTestTexture texture;
    PropertySheet material, other;
    const int32_t mainTex = PropertyID("_DrawMainTex");
    material.SetTexture(mainTex, &texture);
    other.SetTexture(mainTex, &texture);

    std::vector<Pixel> pixels = DrawWithSheet(material, mainTex);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_TRUE(PixelIs(pixels[0], Texel(0, 0)));
    EXPECT_TRUE(PixelIs(pixels[1], Texel(1, 0)));
    EXPECT_TRUE(PixelIs(pixels[2], Texel(0, 1)));
    EXPECT_TRUE(PixelIs(pixels[3], Texel(1, 1)));

    // Half the texture holds the image: both sheets' "_ST" follow at once, and the bound texture
    // matrix samples only the bottom-left texel.
    texture.SetUVScale(0.5f, 0.5f);
    EXPECT_EQ(*material.FindVector(PropertyID("_DrawMainTex_ST")), Vector4f(0.5f, 0.5f, 0, 0));
    EXPECT_EQ(*other.FindVector(PropertyID("_DrawMainTex_ST")), Vector4f(0.5f, 0.5f, 0, 0));
    pixels = DrawWithSheet(material, mainTex);
    ASSERT_EQ(pixels.size(), 4u);
    for (const Pixel& p : pixels)
        EXPECT_TRUE(PixelIs(p, Texel(0, 0)));
}

TEST_F(TexEnvDrawTest, TheGlobalSheetsTextureWhenTheMaterialHasNone)
{
    UploadedTestTexture texture;
    PropertySheet material;
    const int32_t name = PropertyID("_DrawGlobalTex");
    GetGlobalPropertySheet().SetTextureWithPlacement(name, &texture, 1, 1, 0.5f, 0.0f);
    // Offset by half the texture: the left quadrants show the right column, clamped at the edge.
    const std::vector<Pixel> pixels = DrawWithSheet(material, name);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_TRUE(PixelIs(pixels[0], Texel(1, 0)));
    EXPECT_TRUE(PixelIs(pixels[1], Texel(1, 0)));
    EXPECT_TRUE(PixelIs(pixels[2], Texel(1, 1)));
    EXPECT_TRUE(PixelIs(pixels[3], Texel(1, 1)));
}
} // namespace
