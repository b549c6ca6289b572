// The per-object lightmap set-up on the OpenGL device (llvmpipe): a pass that samples each of the
// three built-in lightmap textures draws a full-screen quad, and the read-back colour tells which
// texture the set-up bound (the level's map, the default texture, or what was there before).
#include "Gfx/GL/GLTestSupport.h"

#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/TestGameObjects.h"
#include "Support/TextureSamplePass.h"

namespace
{

// Ignores the texel coordinates, so the whole texture is one flat colour and a sample gives the
// same value wherever it lands. The three fills differ in which channel is 255, so one pixel read
// back identifies the texture.
void FillRed(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 255, texel[1] = 0, texel[2] = 0, texel[3] = 255;
}
void FillGreen(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 0, texel[1] = 255, texel[2] = 0, texel[3] = 255;
}
void FillBlue(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 0, texel[1] = 0, texel[2] = 255, texel[3] = 255;
}

class LightmapBindingDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Class registration outlives a single suite, so Texture2D stands for the whole group: if
        // it is registered already, the block is skipped. The bit sets are built last, once all
        // five classes are in.
        if (!Object::IsClassRegistered(ClassID_Texture2D))
        {
            Texture::RegisterClass();
            Texture2D::RegisterClass();
            Cubemap::RegisterClass();
            Texture3D::RegisterClass();
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        TestGLDevice();
        InstallTextureDeviceHooks();
        InstallBuiltinTextureHooks();
        ShaderLang::InstallDeviceValueLookups();
        DefaultTextures::Create();
        InitializeLightmapKeywords();
        ResetTestDeviceState();
        m_Red = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillRed, false);
        m_Green = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillGreen, false);
        m_Blue = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillBlue, false);
        m_Settings = NewObject<LightmapSettings>();
        // Taken after InitializeLightmapKeywords, so TearDown returns to the initialised keyword
        // state and not to whatever the last lightmap set-up switched on or off.
        m_SavedKeywords = GlobalShaderKeywords;
    }
    void TearDown() override
    {
        GlobalShaderKeywords = m_SavedKeywords;
        for (ShaderLang::Pass* pass : m_Passes)
            pass->Release();
        // The settings refer to the textures through their lightmap entries, so they go first.
        DeleteObjectInternal(m_Settings);
        for (Texture2D* texture : {m_Red, m_Green, m_Blue})
            DeleteObjectInternal(texture);
        TestGLDevice().InvalidateState();
        ResetTestDeviceState();
        // OpenGL keeps an error flag until it is read, so this also reports an unread error raised
        // earlier in the test.
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }

    // Keeps the pass in m_Passes, which TearDown releases, so callers must not release it
    // themselves. A null result is returned but not stored.
    ShaderLang::Pass* Sample(const char* property)
    {
        ShaderLang::Pass* pass = NewTextureSamplePass(property);
        if (pass != nullptr)
            m_Passes.push_back(pass);
        return pass;
    }

    // The centre pixel of a full-screen quad drawn through a pass sampling the built-in texture.
    Pixel Sampled(const char* property)
    {
        ShaderLang::Pass* pass = Sample(property);
        // Black matches none of the expected colours, so a quad that fails to draw cannot pass for
        // a bound texture.
        TestGLDevice().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        pass->ApplyPass(0, nullptr);
        DrawClipSpaceTexturedQuad();
        return ReadPixel(TestGLDevice().GetCurrentTargetWidth() / 2, TestGLDevice().GetCurrentTargetHeight() / 2);
    }

    // The first two maps are held as pointers but the third as an instance ID, so a missing third
    // map has to become 0 here.
    LightmapData Data(Texture2D* first, Texture2D* second, Texture2D* third)
    {
        LightmapData data;
        data.m_Lightmap = first;
        data.m_IndirectLightmap = second;
        data.m_ThirdLightmap = third != nullptr ? third->GetInstanceID() : 0;
        return data;
    }

    Texture2D* m_Red = nullptr;
    Texture2D* m_Green = nullptr;
    Texture2D* m_Blue = nullptr;
    LightmapSettings* m_Settings = nullptr;
    std::vector<ShaderLang::Pass*> m_Passes;
    ShaderKeywordSet m_SavedKeywords;
};
} // namespace

TEST_F(LightmapBindingDraw, TheSetUpBindsTheEntrysMapsAndTheDefaultTextureWhereOneIsMissing)
{
    ASSERT_NE(m_Red, nullptr);
    // Entry 1 puts a different colour in each slot, so swapped bindings would show. Entry 2 lacks
    // only its first map.
    m_Settings->SetLightmaps({Data(m_Red, nullptr, nullptr), Data(m_Green, m_Blue, m_Red), Data(nullptr, m_Green, m_Blue)});

    // Only a first texture: the default texture (mid grey) in the other two slots.
    ASSERT_TRUE(SetupObjectLightmaps(*m_Settings, 0, Vector4f(1, 1, 0, 0), false));
    EXPECT_TRUE(PixelNear(Sampled("kavra_Lightmap"), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(Sampled("kavra_LightmapInd"), 128, 128, 128, 128));
    EXPECT_TRUE(PixelNear(Sampled("kavra_LightmapThird"), 128, 128, 128, 128));

    // All three maps.
    ASSERT_TRUE(SetupObjectLightmaps(*m_Settings, 1, Vector4f(1, 1, 0, 0), false));
    // Entry 0 left the default texture in the second and third slots, so these reads also show
    // that a later set-up replaces it.
    EXPECT_TRUE(PixelNear(Sampled("kavra_Lightmap"), 0, 255, 0, 255));
    EXPECT_TRUE(PixelNear(Sampled("kavra_LightmapInd"), 0, 0, 255, 255));
    EXPECT_TRUE(PixelNear(Sampled("kavra_LightmapThird"), 255, 0, 0, 255));

    // A first texture of 0 and index 255: lightmapping off, the slots keep what entry 1 bound.
    for (uint32_t index : {2u, 255u})
    {
        // Index 2 is a valid entry without a first map, while 255 lies past the three entries;
        // both must return false.
        EXPECT_FALSE(SetupObjectLightmaps(*m_Settings, index, Vector4f(1, 1, 0, 0), false)) << index;
        EXPECT_TRUE(GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex("LIGHTMAP_OFF")));
        EXPECT_FALSE(GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex("LIGHTMAP_ON")));
        EXPECT_TRUE(PixelNear(Sampled("kavra_Lightmap"), 0, 255, 0, 255)) << index;
        // Entry 2 has green as its second map. Still reading entry 1's blue shows that a missing
        // first map stops the other maps from being bound too. This relies on entry 1 being the
        // last successful set-up before the loop.
        EXPECT_TRUE(PixelNear(Sampled("kavra_LightmapInd"), 0, 0, 255, 255)) << index;
    }
}
