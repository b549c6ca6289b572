// Runtime shaders on the OpenGL device (llvmpipe): which sub-shader draws is decided by the LOD
// limit, the support test, the fallback and UsePass; each case draws the active sub-shader's
// passes over a cleared target and compares the centre pixel with the computed colour.
#include "Shaders/GL/ShaderDrawTestSupport.h"

#include <climits>
#include <string>

#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Support/TestShaderFinder.h"

using namespace ShaderLang;

namespace
{
// A logic blend operation, which no device of this player offers: the pass cannot run, so its
// sub-shader is dropped.
#define BROKEN_PASS "Pass { Color (1,1,1,1) Blend One One BlendOp LogicalCopy }"

class RuntimeShaderDrawTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        InstallDeviceValueLookups();
        InitializeShaderLang();
        ResetTestDeviceState();
    }
    void TearDown() override
    {
        for (RuntimeShader* shader : m_Shaders)
            DestroyRuntimeShader(shader);
        SetGlobalMaximumShaderLOD(INT_MAX);
        ShaderDrawTest::TearDown();
    }

    RuntimeShader* Parse(const std::string& text)
    {
        ShaderErrors errors;
        RuntimeShader* shader = ParseRuntimeShader(text, &m_Finder, errors, kGfxRendererOpenGL);
        if (shader != nullptr)
            m_Shaders.push_back(shader);
        return shader;
    }

    // Clears, draws every counted pass of the active sub-shader over one clip-space quad as a
    // material of the shader's defaults would (state objects keyed by the hash of the values its
    // render states read) and reads the centre.
    Pixel DrawActive(RuntimeShader& shader)
    {
        GfxDeviceGL& device = TestGLDevice();
        device.Clear(kGfxClearAll, kDest, 1.0f, 0);
        const PropertySheet* sheet = shader.GetDefaultProperties();
        const uint32_t key = ComputePropertyValuesHash(shader.GetStatePropertyIDs(), sheet);
        shader.PrepareStateObjects(key, sheet);
        const SubShader& sub = shader.GetActiveSubShader();
        for (int32_t i = 0; i < sub.GetValidPassCount(); ++i)
        {
            sub.GetPass(i)->ApplyPass(key, sheet);
            DrawClipSpaceQuadNoColor();
        }
        return Centre();
    }

    TestShaderFinder m_Finder;
    std::vector<RuntimeShader*> m_Shaders;
};
} // namespace

TEST_F(RuntimeShaderDrawTest, TheLODLimitPicksTheSubShaderThatDraws)
{
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { LOD 300 Pass { Color (1,0,0,1) } } "
                                  "SubShader { LOD 100 Pass { Color (0,1,0,1) } } }");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(PixelNear(DrawActive(*shader), 255, 0, 0, 255));
    SetGlobalMaximumShaderLOD(200);
    shader->PostLoadFinalize();
    EXPECT_TRUE(PixelNear(DrawActive(*shader), 0, 255, 0, 255));
    shader->SetMaximumLOD(50); // none within: the first
    EXPECT_TRUE(PixelNear(DrawActive(*shader), 255, 0, 0, 255));
}

TEST_F(RuntimeShaderDrawTest, ASubShaderThatCannotRunGivesWayToTheNext)
{
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { " BROKEN_PASS " } "
                                  "SubShader { Pass { Color (0,0,1,1) } } }");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    EXPECT_TRUE(PixelNear(DrawActive(*shader), 0, 0, 255, 255));
}

TEST_F(RuntimeShaderDrawTest, FallbackAndUsePassDrawTheLentPasses)
{
    // Two passes: an opaque colour, then an additive one (names are stored upper-cased).
    ASSERT_NE(Parse("Shader \"lib/base\" { SubShader { Pass { Name \"Fill\" Color (0.5, 0.25, 0, 1) } "
                    "Pass { Name \"Add\" Blend One One Color (0, 0.25, 0.5, 0) } } }"),
              nullptr);
    m_Finder.Register("lib/base", m_Shaders.back());
    m_Shaders.pop_back();

    RuntimeShader* fallback = Parse("Shader \"T\" { SubShader { " BROKEN_PASS " } Fallback \"lib/base\" }");
    ASSERT_NE(fallback, nullptr);
    ASSERT_EQ(fallback->GetSubShaderCount(), 1);
    EXPECT_TRUE(PixelNear(DrawActive(*fallback), Byte(0.5f), Byte(0.5f), Byte(0.5f), 255));

    // Only the additive pass, over the cleared colour.
    RuntimeShader* borrower = Parse("Shader \"U\" { SubShader { UsePass \"lib/base/ADD\" } }");
    ASSERT_NE(borrower, nullptr);
    EXPECT_TRUE(PixelNear(DrawActive(*borrower), Byte(0.2f), Byte(0.65f), Byte(1.0f), Byte(0.8f)));
}

TEST_F(RuntimeShaderDrawTest, DefaultPropertiesFeedThePass)
{
    RuntimeShader* shader = Parse("Shader \"T\" { Properties { _Tint (\"tint\", Color) = (0.25, 0.5, 0.75, 1) "
                                  "_Src (\"src\", Float) = 1 _Dst (\"dst\", Float) = 1 } "
                                  "SubShader { Pass { Color [_Tint] Blend [_Src] [_Dst] } } }");
    ASSERT_NE(shader, nullptr);
    // One One: the tint added to the cleared colour.
    EXPECT_TRUE(PixelNear(DrawActive(*shader), Byte(0.45f), Byte(0.9f), Byte(1.0f), 255));
}
