// The shader warm-up on the OpenGL device (llvmpipe): every normal pass of every loaded shader is
// applied once per keyword combination its programs were compiled for, and the summary printed.
#include "Gfx/GL/GLTestSupport.h"

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetFixture.h"

namespace
{
// Two passes compiled for keyword lists: the first with three variants, the second with the
// same (used) pass; a grab pass; a fixed-function pass.
const char kWarmupShaderA[] = R"(Shader "RenderingHelpers/WarmA" {
SubShader {
	Pass { Name "KEYED"
		Program "vp" {
			SubProgram "opengl " { Keywords { "LIGHTMAP_OFF" } "!!ARBvp1.0
END" }
			SubProgram "opengl " { Keywords { "LIGHTMAP_ON" } "!!ARBvp1.0
END" }
			SubProgram "opengl " { Keywords { "LIGHTMAP_ON" "DIRLIGHTMAP_ON" } "!!ARBvp1.0
END" }
		}
	}
	GrabPass { }
	Pass { Color (1,1,1,1) }
}
})";
const char kWarmupShaderB[] = R"(Shader "RenderingHelpers/WarmB" {
SubShader {
	UsePass "RenderingHelpers/WarmA/KEYED"
	Pass { Color (0,1,0,1) }
}
})";
class ShaderWarmupDraw : public ShaderAssetFixture
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        ShaderAssetFixture::SetUp();
    }
    void TearDown() override
    {
        ShaderAssetFixture::TearDown();
        TestGLDevice().InvalidateState();
        ResetTestDeviceState();
    }
};
} // namespace

// Every normal pass once per keyword combination; a pass met again (used by another shader) adds
// nothing; a shader that failed to load is not counted; the keywords are restored.
TEST_F(ShaderWarmupDraw, WarmupDrawsEveryPassOncePerCompiledKeywordCombination)
{
    LogCapture log(LogCapture::kQuietConsole);
    // What is loaded already (the default shader): counted apart.
    const ShaderWarmupStats baseline = WarmupAllShaders();
    NewMappedShader(kWarmupShaderA);
    const ShaderWarmupStats a = WarmupAllShaders();
    EXPECT_EQ(baseline.shaders + 1, a.shaders);
    EXPECT_EQ(baseline.combinations + 4, a.combinations);
    NewMappedShader(kWarmupShaderB);
    // A shader read on a loading thread and not parsed yet: no runtime shader.
    Shader* empty = ::NewObject<Shader>();
    m_Shaders.push_back(empty->GetInstanceID());
    empty->PostLoadThreaded();
    ASSERT_EQ(nullptr, empty->GetRuntimeShader());
    const ShaderKeywordSet before = GlobalShaderKeywords;
    ShaderWarmupStats stats = WarmupAllShaders();
    stats.combinations -= baseline.combinations;
    EXPECT_EQ(before, GlobalShaderKeywords);
    // A: 3 + 1 (the grab pass is skipped); B: the used pass is A's, + 1.
    EXPECT_EQ(5, stats.combinations);
    // Every loaded shader with a runtime shader: the built-in default shader may be one of them.
    int32_t expectedShaders = 0;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Shader, &ids, false);
    for (int32_t id : ids)
        if (Shader* shader = PPtr<Shader>::Deref(id); shader != nullptr && shader->GetRuntimeShader() != nullptr)
            ++expectedShaders;
    EXPECT_EQ(expectedShaders, stats.shaders);
    EXPECT_EQ(baseline.shaders + 2, stats.shaders);

    // The script call runs it through the installed function and prints the summary.
    InstallShaderWarmup();
    WarmupAllShadersFromScript();
    bool printed = false;
    for (const ConsoleLine& line : log.ConsoleLines())
        if (line.text.rfind("Shader warmup: " + std::to_string(expectedShaders) + " shaders " + std::to_string(baseline.combinations + 5) + " combinations ", 0) == 0)
            printed = true;
    EXPECT_TRUE(printed);
}
