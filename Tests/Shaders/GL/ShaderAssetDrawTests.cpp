// Shader assets on the OpenGL device (llvmpipe): a text that cannot run draws the built-in
// default magenta and says so; a fallback chain found through the name map and a UsePass draw the
// passes they lend. Each case draws the active sub-shader over a cleared target and compares the
// centre pixel with the computed colour.
#include "Shaders/GL/ShaderDrawTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

// Giving the device objects back (as before a device goes) leaves the pass without combiners, so a
// second release and the later destruction delete nothing twice.
TEST_F(ShaderAssetDraw, ReleasedCombinersAreNotDeletedAgain)
{
    Shader* shader = NewShader("Shader \"Stage\" { SubShader { Pass { SetTexture [_T] { constantColor (1,1,1,1) "
                               "combine constant } } } }");
    ASSERT_TRUE(shader->IsSupported());
    ShaderLang::Pass* pass = shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    ASSERT_NE(pass->GetCombiners(), nullptr);
    shader->GetRuntimeShader()->ReleaseDeviceResources();
    EXPECT_EQ(pass->GetCombiners(), nullptr);
    shader->GetRuntimeShader()->ReleaseDeviceResources();
    EXPECT_EQ(pass->GetCombiners(), nullptr);
}

// A pink shader says why: each message of its list reaches the log once, named and with its line,
// the driver's compile message of every failing variant included.
TEST_F(ShaderAssetDraw, EveryMessageOfABrokenShaderIsLoggedOnceWithNameAndLine)
{
    const char* const kBadGlsl = "#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
                                 "#ifdef FRAGMENT\nvoid main() { gl_FragColor = undeclared%d; }\n#endif\n";
    char red[512], green[512];
    snprintf(red, sizeof(red), kBadGlsl, 1);
    snprintf(green, sizeof(green), kBadGlsl, 2);
    const std::string twoBrokenVariants =
        std::string("Shader \"BrokenGlsl\" { SubShader { Pass {\nProgram \"vp\" {\nSubProgram \"opengl \" { \"!!GLSL\n") +
        red + "\" }\nSubProgram \"opengl \" { Keywords { \"VARIANT_GREEN\" } \"!!GLSL\n" + green + "\" }\n} } } }";
    const struct
    {
        const char* name;
        std::string text;
        const char* kind;     // "error" or "warning"
        const char* contains; // in one of the messages
        int count;            // messages of that kind for this shader
        int line;             // of the first such message; -1: any
    } cases[] = {
        {"SyntaxError", "Shader \"SyntaxError\" {\nSubShader {\nPass { Colour (1,1,1,1) } } }", "error", "Parse error", 1, 3},
        {"Warned", "Shader \"Warned\" {\n#warning look here\nSubShader { Pass { Color (1,1,1,1) } } }", "warning",
         "look here", 1, 2},
        {"BrokenGlsl", twoBrokenVariants, "error", "undeclared", 2, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        NewShader(c.text);
        const std::string prefix = std::string("Shader ") + c.kind + " in '" + c.name + "': ";
        int count = 0, firstLine = -2;
        bool contains = false;
        std::vector<std::string> seen;
        for (const LogEntry& e : log.Entries())
        {
            if (e.text.compare(0, prefix.size(), prefix) != 0)
                continue;
            EXPECT_EQ(std::find(seen.begin(), seen.end(), e.text), seen.end()) << "logged twice: " << e.text;
            seen.push_back(e.text);
            if (count++ == 0)
                firstLine = e.line;
            contains = contains || e.text.find(c.contains) != std::string::npos;
        }
        EXPECT_EQ(c.count, count);
        EXPECT_TRUE(contains);
        if (c.line >= 0)
        {
            EXPECT_EQ(c.line, firstLine);
            if (count > 0)
            {
                EXPECT_NE(seen[0].find(" at line " + std::to_string(c.line)), std::string::npos) << seen[0];
            }
        }
    }
}
