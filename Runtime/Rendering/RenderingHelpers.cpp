#include "Runtime/Rendering/RenderingHelpers.h"

#include <cstring>
#include <set>

#include "Platform/Linux/TimeSinceStartup.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBindings.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"

namespace
{
int32_t s_KeywordLightmapOff = kKeywordLightmapOff;
int32_t s_KeywordLightmapOn = kKeywordLightmapOn;
int32_t s_KeywordDirLightmapOff = kKeywordDirLightmapOff;
int32_t s_KeywordDirLightmapOn = kKeywordDirLightmapOn;

void InitializeLightmapKeywordsAtStartup()
{
    InitializeLightmapKeywords();
}
RegisterRuntimeInitializeAndCleanup s_LightmapKeywords(&InitializeLightmapKeywordsAtStartup, nullptr);

// The device's built-in slots the lightmaps are bound to, by name once.
struct LightmapBuiltins
{
    int textures[3] = {-1, -1, -1};
    int tilingOffset = -1;
    int matrix = -1;

    LightmapBuiltins()
    {
        InitializeBuiltinShaderParamNames();
        const char* const names[3] = {"kavra_Lightmap", "kavra_LightmapInd", "kavra_LightmapThird"};
        for (int i = 0; i < 3; ++i)
            if (!IsBuiltinTexEnvParam(names[i], textures[i]))
                textures[i] = -1;
        if (!IsBuiltinVectorParam("kavra_LightmapST", tilingOffset))
            tilingOffset = -1;
        if (!IsBuiltinMatrixParam("kavra_LightmapMatrix", matrix))
            matrix = -1;
    }
};

const LightmapBuiltins& GetLightmapBuiltins()
{
    static const LightmapBuiltins s_Builtins;
    return s_Builtins;
}

void SetLightmapKeywords(bool lightmapped, bool directional)
{
    ShaderKeywordSet& keywords = GlobalShaderKeywords;
    keywords.Enable(lightmapped ? s_KeywordLightmapOn : s_KeywordLightmapOff);
    keywords.Disable(lightmapped ? s_KeywordLightmapOff : s_KeywordLightmapOn);
    keywords.Enable(directional ? s_KeywordDirLightmapOn : s_KeywordDirLightmapOff);
    keywords.Disable(directional ? s_KeywordDirLightmapOff : s_KeywordDirLightmapOn);
}

// Projection over the unit square, identity view: a full-screen pass needs no camera.
void SetUnitOrthoProjection(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    if (device.UsesHalfPixelOffset())
    {
        int32_t viewport[4];
        device.GetViewport(viewport);
        if (viewport[2] > 0 && viewport[3] > 0)
        {
            Matrix4x4f offset;
            offset.SetTranslate(Vector3f(-1.0f / viewport[2], 1.0f / viewport[3], 0.0f));
            offset *= projection;
            projection = offset;
        }
    }
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

enum { kWarmupChannels = 0x3F, kWarmupVertexCount = 3 };

// The keyword-variant list a pass's programs were compiled for: the larger of vertex and fragment
// (the fragment one on equal counts); null without programs.
ShaderLang::ProgramVariants* ChooseVariantList(const ShaderLang::Pass& pass)
{
    ShaderLang::ProgramVariants* vertex = pass.GetState().programs[1];
    ShaderLang::ProgramVariants* fragment = pass.GetState().programs[2];
    if (vertex != nullptr && fragment != nullptr)
        return vertex->GetCount() > fragment->GetCount() ? vertex : fragment;
    return vertex != nullptr ? vertex : fragment;
}

void WarmupShaderFunction()
{
    WarmupAllShaders();
}
} // namespace

void ApplyObjectMatrix(const Matrix4x4f& matrix, int32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, transformType);
}

bool IsSoftVegetationEnabled()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr || settings->GetQualityLevelCount() == 0)
        return false;
    return settings->GetCurrent().softVegetation;
}

bool AreRGBMCombinersUsable()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.maxTextureUnits > 2 && caps.supportsRGBMCombiners;
}

bool CheckShouldRenderPass(int32_t passIndex, Material& material)
{
    Shader* shader = material.GetShader();
    const ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return false;
    const ShaderLang::SubShader& subShader = runtime->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return false;
    uint32_t requirements = (uint32_t)subShader.GetPass(passIndex)->GetLightModeWord() & 0xFFFFu;
    if (IsSoftVegetationEnabled())
        requirements &= ~(uint32_t)ShaderLang::kPassOptionSoftVegetation;
    return requirements == 0;
}

void InitializeLightmapKeywords()
{
    s_KeywordLightmapOff = GetShaderKeywordIndex("LIGHTMAP_OFF");
    s_KeywordLightmapOn = GetShaderKeywordIndex("LIGHTMAP_ON");
    s_KeywordDirLightmapOff = GetShaderKeywordIndex("DIRLIGHTMAP_OFF");
    s_KeywordDirLightmapOn = GetShaderKeywordIndex("DIRLIGHTMAP_ON");
}

bool SetupObjectLightmaps(const LightmapSettings& settings, uint32_t lightmapIndex, const Vector4f& tilingOffset,
                          bool setMatrix)
{
    const LightmapTextures* table = settings.GetLightmapTextures();
    if (lightmapIndex >= (uint32_t)settings.GetLightmapTextureCount() || table[lightmapIndex].lightmap == 0)
    {
        SetLightmapKeywords(false, false);
        return false;
    }
    SetLightmapKeywords(true, settings.GetLightmapsMode() == 2);

    const LightmapTextures& entry = table[lightmapIndex];
    const TextureID fallback = DefaultTextures::ForDimension(ShaderLang::kTexDim2D);
    const TextureID textures[3] = {entry.lightmap, entry.indirect != 0 ? entry.indirect : fallback,
                                   entry.third != 0 ? entry.third : fallback};
    const LightmapBuiltins& builtins = GetLightmapBuiltins();
    for (int i = 0; i < 3; ++i)
        if (ShaderLang::TexEnv* slot = ShaderLang::GetBuiltinTexEnv((uint32_t)builtins.textures[i]))
            slot->SetTexture(textures[i], ShaderLang::kTexDim2D, nullptr, nullptr);

    BuiltinShaderValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (builtins.tilingOffset >= 0)
        values.vectors[builtins.tilingOffset] = tilingOffset;
    if (setMatrix && builtins.matrix >= 0)
    {
        Matrix4x4f& matrix = values.matrices[builtins.matrix];
        matrix.SetIdentity();
        matrix.Get(0, 0) = tilingOffset.x;
        matrix.Get(1, 1) = tilingOffset.y;
        matrix.Get(0, 3) = tilingOffset.z;
        matrix.Get(1, 3) = tilingOffset.w;
    }
    return true;
}

ShaderWarmupStats WarmupAllShaders()
{
    ShaderWarmupStats stats;
    const double start = GetTimeSinceStartup();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.ReserveChunk(kWarmupChannels, kWarmupVertexCount, 0, kDrawTriangleStrip, &vertices, nullptr))
        return stats;
    memset(vertices, 0, (size_t)DynamicVBO::GetDefaultStride(kWarmupChannels) * kWarmupVertexCount);
    vbo.CommitChunk(kWarmupVertexCount, 0);

    SavedDeviceMatrices savedMatrices;
    SetUnitOrthoProjection(device, -1.0f, 100.0f);

    std::set<const ShaderLang::Pass*> warmedPasses;
    std::set<const ShaderLang::ProgramVariants*> warmedLists;
    dynamic_array<int32_t> shaderIDs(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Shader, &shaderIDs, false);
    for (int32_t instanceID : shaderIDs)
    {
        Shader* shader = PPtr<Shader>::Deref(instanceID);
        ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        ++stats.shaders;
        const ShaderKeywordSet savedKeywords = GlobalShaderKeywords;
        const ShaderLang::PropertySheet* sheet = runtime->GetDefaultProperties();
        for (int32_t s = 0; s < runtime->GetSubShaderCount(); ++s)
        {
            ShaderLang::SubShader& subShader = runtime->GetSubShader(s);
            for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
            {
                ShaderLang::Pass* pass = subShader.GetPass(p);
                if (pass->GetKind() != ShaderLang::kPassNormal || !warmedPasses.insert(pass).second)
                    continue;
                ShaderLang::ProgramVariants* list = ChooseVariantList(*pass);
                if (list == nullptr)
                {
                    if (const VertexChannelBindings* bindings = shader->ApplyPass(s, p, 0, sheet))
                        vbo.DrawChunk(*bindings);
                    ++stats.combinations;
                    continue;
                }
                if (!warmedLists.insert(list).second)
                    continue;
                for (int32_t k = 0; k < list->GetCount(); ++k)
                {
                    GlobalShaderKeywords = list->GetKeywords(k);
                    if (const VertexChannelBindings* bindings = shader->ApplyPass(s, p, 0, sheet))
                        vbo.DrawChunk(*bindings);
                }
                stats.combinations += list->GetCount();
            }
        }
        GlobalShaderKeywords = savedKeywords;
    }
    ConsolePrintf("Shader warmup: %i shaders %i combinations %.3fs\n", stats.shaders, stats.combinations,
                  GetTimeSinceStartup() - start);
    return stats;
}

void InstallShaderWarmup()
{
    SetWarmupAllShadersFunction(&WarmupShaderFunction);
    SetScriptPassFilterFunction(&CheckShouldRenderPass);
}
