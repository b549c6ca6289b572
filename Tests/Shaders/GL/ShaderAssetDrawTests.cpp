// Shader assets on the OpenGL device (llvmpipe): a text that cannot run draws the built-in
// default magenta and says so; a fallback chain found through the name map and a UsePass draw the
// passes they lend. Each case draws the active sub-shader over a cleared target and compares the
// centre pixel with the computed colour.
#include "Shaders/GL/ShaderDrawTestSupport.h"

#include <string>

#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetFixture.h"

namespace
{
// A logic blend operation, which no device of this player offers: the sub-shader cannot run.
#define BROKEN_PASS "Pass { Color (1,1,1,1) Blend One One BlendOp LogicalCopy }"

// ShaderDrawTest's quad helper is protected; the draws here are the same.
struct QuadAccess : ShaderDrawTest
{
    using ShaderDrawTest::DrawClipSpaceQuadNoColor;
};

class ShaderAssetDraw : public ShaderAssetFixture
{
protected:
    void SetUp() override
    {
        ShaderAssetFixture::SetUp();
        ShaderLang::InstallDeviceValueLookups();
        ShaderLang::InitializeShaderLang();
        ResetTestDeviceState();
    }
    void TearDown() override
    {
        ShaderAssetFixture::TearDown();
        GfxDeviceGL& device = TestGLDevice();
        device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0);
        device.ResetContextState();
        device.InvalidateState();
        ResetTestDeviceState();
    }

    // Every pass of the active sub-shader through the asset, with the shader's default values.
    static Pixel DrawActive(const Shader& shader)
    {
        GfxDeviceGL& device = TestGLDevice();
        device.Clear(kGfxClearAll, kDest, 1.0f, 0);
        ShaderLang::RuntimeShader* runtime = shader.GetRuntimeShader();
        ShaderLang::PropertySheet* sheet = shader.CreatePropertySheet();
        const uint32_t key = ShaderLang::ComputePropertyValuesHash(runtime->GetStatePropertyIDs(), sheet);
        runtime->PrepareStateObjects(key, sheet);
        const int32_t active = shader.GetActiveSubShaderIndex();
        for (int32_t i = 0; i < runtime->GetSubShader(active).GetValidPassCount(); ++i)
        {
            shader.ApplyPass(active, i, key, sheet);
            QuadAccess::DrawClipSpaceQuadNoColor();
        }
        if (sheet != nullptr)
            sheet->Release();
        return ReadPixel(device.GetCurrentTargetWidth() / 2, device.GetCurrentTargetHeight() / 2);
    }
};

} // namespace

TEST_F(ShaderAssetDraw, AShaderThatCannotRunDrawsMagentaAndSaysUnsupported)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"NoSubShaderRuns", "Shader \"NoSubShaderRuns\" { SubShader { " BROKEN_PASS " } }"},
        {"SyntaxError", "Shader \"SyntaxError\" { SubShader { Pass { Colour (1,1,1,1) } } }"},
    };
    // The default texture slots show a white texture in the player; here the stage gets one.
    WhiteTexture white;
    ShaderLang::GetGlobalPropertySheet().SetTexture(PropertyID("_Dummy"), &white);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        Shader* shader = NewShader(c.text);
        EXPECT_FALSE(shader->IsSupported());
        bool said = false;
        for (const ConsoleLine& line : log.ConsoleLines())
            said = said || line.text == std::string("Unsupported: ") + c.name + "\n";
        EXPECT_TRUE(said);
        EXPECT_TRUE(PixelNear(DrawActive(*shader), 255, 0, 255, 255));
    }
    // The default shader object draws the same.
    EXPECT_TRUE(PixelNear(DrawActive(*GetDefaultShader()), 255, 0, 255, 255));
    ShaderLang::GetGlobalPropertySheet().SetTexture(PropertyID("_Dummy"), nullptr);
}

TEST_F(ShaderAssetDraw, AFallbackChainAndAUsePassDrawTheLentPasses)
{
    // Two passes: an opaque colour, then an additive one.
    NewMappedShader("Shader \"lib/base\" { SubShader { Pass { Name \"Fill\" Color (0.5, 0.25, 0, 1) } "
                    "Pass { Name \"Add\" Blend One One Color (0, 0.25, 0.5, 0) } } }");
    NewMappedShader("Shader \"lib/middle\" { SubShader { " BROKEN_PASS " } Fallback \"lib/base\" }");
    Shader* chained = NewShader("Shader \"T\" { SubShader { " BROKEN_PASS " } Fallback \"lib/middle\" }");
    ASSERT_TRUE(chained->IsSupported());
    EXPECT_EQ(chained->GetSubShaderCount(), 1);
    EXPECT_TRUE(PixelNear(DrawActive(*chained), Byte(0.5f), Byte(0.5f), Byte(0.5f), 255));
    ASSERT_EQ(chained->GetDependencies().size(), 1u); // what the name map gave: the middle one
    EXPECT_STREQ(chained->GetDependencies()[0]->GetName(), "lib/middle");

    // Only the additive pass, over the cleared colour.
    Shader* borrower = NewShader("Shader \"U\" { SubShader { UsePass \"lib/base/ADD\" } }");
    ASSERT_TRUE(borrower->IsSupported());
    EXPECT_TRUE(PixelNear(DrawActive(*borrower), Byte(0.2f), Byte(0.65f), Byte(1.0f), Byte(0.8f)));

    // Parsed again (the device restored its programs): the same pixels.
    Shader::ReloadAll();
    EXPECT_TRUE(PixelNear(DrawActive(*chained), Byte(0.5f), Byte(0.5f), Byte(0.5f), 255));
    EXPECT_TRUE(PixelNear(DrawActive(*borrower), Byte(0.2f), Byte(0.65f), Byte(1.0f), Byte(0.8f)));
}
