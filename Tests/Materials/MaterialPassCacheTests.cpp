// Pass application: the material's keywords join the global set for the call only; the threaded
// device client (as "-force-gfx-mt" makes it) records each applied pass once and replays it until a
// property, the keyword set or (for normal passes) the fog mode changes; the direct device records
// nothing.
#include "Materials/MaterialTestSupport.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Support/LogCapture.h"

namespace
{
const char kCacheShader[] = R"(Shader "MaterialTest/Cache" {
Properties { _Color ("Color", Color) = (1,0,0,1) _Cutoff ("Cutoff", Float) = 0.5 }
SubShader {
	Pass { Cull Off Color [_Color] }
	Pass { Cull Off Color (0,1,0,1) }
	Pass { Tags { "LightMode"="ShadowCaster" } Cull Off Color (0,0,0,1) }
}
})";

int32_t s_FogMode = 0;
int32_t TestFogMode()
{
    return s_FogMode;
}

class MaterialPassCacheTest : public MaterialTest
{
protected:
    void TearDown() override
    {
        MaterialTest::TearDown(); // materials and shaders before their device
        ShaderLang::SetSceneFogModeGetter(nullptr);
        s_FogMode = 0;
        if (m_Device != nullptr)
        {
            SetGfxDevice(nullptr);
            KAVRA_DELETE(m_Device, kMemGfxDevice);
            SetGfxDeviceMode(0);
            ResetToMasterGraphicsContext();
            DestroyMasterGraphicsContext();
        }
    }
    GfxDevice* CreateDevice(uint32_t flags)
    {
        // The shared default shader outlives this device: made before it, none of its combiners
        // are the device's (they would be lost with it).
        Shader::GetDefaultRuntimeShader();
        m_Device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
        if (m_Device != nullptr)
            SetGfxDevice(m_Device);
        ShaderLang::SetSceneFogModeGetter(&TestFogMode);
        return m_Device;
    }

    GfxDevice* m_Device = nullptr;
};
} // namespace

TEST_F(MaterialPassCacheTest, TheThreadedClientReplaysUntilSomethingChanges)
{
    const uint32_t flags = ChooseGfxDeviceCreationFlags(kGfxThreadingModeThreaded, false, 8);
    ASSERT_NE(flags & kGfxCreateThreaded, 0u);
    ASSERT_NE(CreateDevice(flags), nullptr);
    GfxDeviceClient& client = static_cast<GfxDeviceClient&>(*m_Device);
    LogCapture log(LogCapture::kQuietConsole);
    Material* material = NewMaterial(NewShader(kCacheShader));
    material->EnableKeyword("MATERIAL_CACHE_KW");
    const int32_t keyword = GetShaderKeywordIndex("MATERIAL_CACHE_KW");
    const ShaderKeywordSet before = GlobalShaderKeywords;
    m_Device->BeginFrame();

    const uint32_t start = client.GetRecordedListCount();
    auto recorded = [&] { return client.GetRecordedListCount() - start; };
    const VertexChannelBindings* first = material->SetPass(0, 0);
    EXPECT_EQ(recorded(), 1u);
    EXPECT_EQ(GlobalShaderKeywords, before);
    const auto& cache = material->GetPassCache();
    ASSERT_EQ(cache.size(), 1u);
    ASSERT_EQ(cache[0].passes.size(), 1u);
    ASSERT_NE(cache[0].passes[0].list, nullptr);
    // Recorded under the global set with the material's keyword in it.
    ShaderKeywordSet stored;
    stored.SetWord(0, cache[0].passes[0].keywords[0]);
    stored.SetWord(1, cache[0].passes[0].keywords[1]);
    EXPECT_TRUE(stored.IsEnabled(keyword));

    EXPECT_EQ(material->SetPass(0, 0), first);
    EXPECT_EQ(recorded(), 1u);
    material->SetFloat(FastPropertyName("_Cutoff"), 0.25f);
    material->SetPass(0, 0);
    EXPECT_EQ(recorded(), 2u);
    material->SetPass(0, 0);
    EXPECT_EQ(recorded(), 2u);

    // Without the cache: applied, nothing recorded or kept.
    material->SetPass(0, 0, false);
    EXPECT_EQ(recorded(), 2u);

    // A second pass grows the entry array.
    material->SetPass(1, 0);
    EXPECT_EQ(recorded(), 3u);
    EXPECT_EQ(cache[0].passes.size(), 2u);

    // Fog: normal passes are recorded again, the shadow caster is not.
    material->SetShadowCasterPass(0);
    EXPECT_EQ(recorded(), 4u);
    s_FogMode = 1;
    material->SetShadowCasterPass(0);
    EXPECT_EQ(recorded(), 4u);
    material->SetPass(0, 0);
    EXPECT_EQ(recorded(), 5u);
    material->SetPass(0, 0);
    EXPECT_EQ(recorded(), 5u);

    // Another global keyword set records again.
    GlobalShaderKeywords.Enable(GetShaderKeywordIndex("MATERIAL_CACHE_OTHER"));
    material->SetShadowCasterPass(0);
    EXPECT_EQ(recorded(), 6u);
    GlobalShaderKeywords = before;

    // Applying the pass of the material's own shader through the shader form uses the cache.
    material->SetPassWithShader(0, material->GetShaderNoDefault(), 0);
    EXPECT_EQ(recorded(), 6u);
    material->ClearPassCache();
    EXPECT_EQ(cache[0].passes[0].list, nullptr);
    EXPECT_EQ(cache[0].shadowCaster.list, nullptr);
    m_Device->EndFrame();
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

TEST_F(MaterialPassCacheTest, TheDirectDeviceRecordsNothing)
{
    ASSERT_NE(CreateDevice(kGfxCreateDirect), nullptr);
    Material* material = NewMaterial(NewShader(kCacheShader));
    m_Device->BeginFrame();
    for (int i = 0; i < 2; ++i)
    {
        material->SetPass(0, 0);
        material->SetShadowCasterPass(0);
    }
    m_Device->EndFrame();
    ASSERT_EQ(material->GetPassCache().size(), 1u);
    EXPECT_EQ(material->GetPassCache()[0].passes[0].list, nullptr);
    EXPECT_EQ(material->GetPassCache()[0].shadowCaster.list, nullptr);
}

TEST_F(MaterialTest, PassIndicesOutsideTheShaderAreRefused)
{
    Material* material = NewMaterial(NewShader(kCacheShader));
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(material->SetPass(7, 0), nullptr);
    EXPECT_EQ(material->SetPass(0, 3), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_TRUE(material->GetPassCache().empty());
}

// The cache grows to the indices applied: three records for sub-shader 2, four entries in it.
TEST_F(MaterialTest, TheCacheGrowsToTheAppliedIndices)
{
    Material* material = NewMaterial(NewShader(R"SHADER(Shader "MaterialTest/Grow" {
SubShader { Pass { Color (1,0,0,1) } }
SubShader { Pass { Color (0,1,0,1) } }
SubShader { Pass { Color (0,0,1,1) } Pass { Color (0,0,1,1) } Pass { Color (0,0,1,1) } Pass { Color (1,1,1,1) } }
})SHADER"));
    ASSERT_EQ(material->GetShader()->GetRuntimeShader()->GetSubShaderCount(), 3);
    material->SetPass(3, 2);
    const auto& cache = material->GetPassCache();
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[2].passes.size(), 4u);
    EXPECT_TRUE(cache[0].passes.empty());
    // The null device records nothing; without the cache nothing grows.
    EXPECT_EQ(cache[2].passes[3].list, nullptr);
    material->SetPass(0, 1, false);
    EXPECT_TRUE(cache[1].passes.empty());
}
