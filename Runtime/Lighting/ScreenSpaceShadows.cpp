/*
 * Softens a collected screen-space shadow texture by drawing one full-screen quad through a blur
 * material into a temporary buffer. The light's settings supply the softness, ChooseShadowBlur
 * picks the material variant and the radius, and BlurScreenSpaceShadows does the drawing. If the
 * blur cannot run, the input texture comes back unblurred. If it does run, the input has been
 * released to the pool and a different texture is returned, so callers must go on with the
 * returned pointer only.
 */
#include "Runtime/Lighting/ScreenSpaceShadows.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/GraphicsPixelFillrate.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

// Eight sample offsets, each component between -1 and 1. They are scaled by the blur radius in
// texels before they reach the shader.
const float kShadowBlurOffsets[8][2] = {
    {-0.957152f, -0.387798f}, {-0.799006f, 0.953368f},  {0.940856f, 0.726248f},  {0.59923f, -0.8810998f},
    {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f}, {0.9541f, -0.130284f}, {-0.455428f, 0.317178f}};

namespace
{
const char kBlurShaderName[] = "Hidden/Shadow-ScreenBlur";
const char kRotatedBlurShaderName[] = "Hidden/Shadow-ScreenBlurRotated";

// Kept by instance ID: a material whose shader went away (its file unloaded) is made again.
PPtr<Material> s_BlurMaterial;
PPtr<Material> s_RotatedBlurMaterial;

// Returns the cached material while it still has a shader, otherwise destroys it and builds a new
// one. Returns null when the shader cannot be found.
Material* GetBlurMaterial(PPtr<Material>& slot, const char* shaderName)
{
    Material* material = slot;
    if (material != nullptr && material->GetShaderNoDefault() != nullptr)
        return material;
    if (material != nullptr)
        DestroyObjectHighLevel(material);
    // Emptied before the lookup, so a failed lookup leaves no reference to the destroyed material
    // and the next call tries again.
    slot = nullptr;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    material = Material::CreateMaterial(*shader, kHideAndDontSave);
    slot = material;
    return material;
}
} // namespace

ShadowBlurChoice ChooseShadowBlur(bool rotatedUsable, int32_t fillrate, float viewportWidth, float viewportHeight,
                                  float softness)
{
    ShadowBlurChoice choice;
    // A fillrate of -1 passes just like 4000 or more; other values below 4000 select the plain
    // blur.
    choice.rotated = rotatedUsable && (fillrate == -1 || fillrate >= 4000);
    const float softnessUsed = choice.rotated ? 0.8f * softness : softness;
    const float area = (viewportWidth / 640.0f) * (viewportHeight / 480.0f);
    // The radius grows with viewport area relative to 640x480, held between 1 and 2. At 1280x720
    // the area is 2 * 1.5 = 3, so the scale is 2; with softness 4 and the rotated blur the radius
    // is 2 * 3.2 = 6.4. At 320x240 the area is 0.25 and the scale stays 1.
    choice.scale = area < 1.0f ? 1.0f : std::min(area, 2.0f);
    choice.radius = choice.scale * softnessUsed;
    return choice;
}

RenderTexture* BlurScreenSpaceShadows(RenderTexture* collected, float cameraFar, float softness, float softnessFade)
{
    static const FastPropertyName blurParams("kavra_ShadowBlurParams");
    static const FastPropertyName mainTex("_MainTex");
    static const FastPropertyName offsetNames[8] = {
        FastPropertyName("_BlurOffsets0"), FastPropertyName("_BlurOffsets1"), FastPropertyName("_BlurOffsets2"),
        FastPropertyName("_BlurOffsets3"), FastPropertyName("_BlurOffsets4"), FastPropertyName("_BlurOffsets5"),
        FastPropertyName("_BlurOffsets6"), FastPropertyName("_BlurOffsets7")};
    if (collected == nullptr)
        return nullptr;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return collected;

    // Without the plain blur there is nothing to draw with on devices that cannot take the rotated
    // one: the shadows stay hard rather than going through a missing material.
    Material* rotated = GetBlurMaterial(s_RotatedBlurMaterial, kRotatedBlurShaderName);
    Material* plain = GetBlurMaterial(s_BlurMaterial, kBlurShaderName);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t* viewport = GetRenderManager().GetCurrentViewport();
    // The null test comes first, so a missing rotated material simply means the plain blur.
    const ShadowBlurChoice choice =
        ChooseShadowBlur(rotated != nullptr && rotated->GetShader()->IsSupported(),
                         GetGraphicsPixelFillrate(caps.graphicsDeviceVendorID, caps.graphicsDeviceID),
                         (float)viewport[2], (float)viewport[3], softness);
    Material* material = choice.rotated ? rotated : plain;
    if (material == nullptr)
    {
        // The fallback is taken on every call while the material is missing, but the error is
        // logged once per run.
        static bool s_Reported = false;
        if (!s_Reported)
        {
            s_Reported = true;
            ErrorString(std::string("Soft shadows are drawn hard: the shader \"") + kBlurShaderName + "\" is missing");
        }
        return collected;
    }

    GfxDevice& device = GetGfxDevice();
    // A far plane of 0 would divide by zero below, so 1 replaces it. With a far plane of 100 and a
    // fade of 1, the parameters are 0.002 and 0.04.
    const float farPlane = cameraFar != 0.0f ? cameraFar : 1.0f;
    ShaderLang::GetGlobalPropertySheet().SetVectorProp(blurParams.index, 0.2f / farPlane,
                                                       (4.0f / farPlane) * softnessFade, 0.0f, 0.0f);
    // The taps compare depths, which filtering between texels would mix.
    collected->GetSettings().m_FilterMode = 0;
    collected->ApplySamplerSettings();

    RenderTexture* blurred = pool->GetTempBuffer(-1, -1, 0, 0, 0, 1, 1);
    // Leaves before the render target or the wireframe state changes, so there is nothing to
    // restore on this path.
    if (blurred == nullptr)
        return collected;
    RenderTexture::SetActive(blurred, 0, -1, 12);
    // In wireframe mode the quad would be drawn as lines and leave most of the buffer at the clear
    // color, so the mode is switched off for the draw and put back afterwards.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    // Converts the radius from texels to texture coordinates: a radius of 6.4 and a texel size of
    // 1/1280 give 0.005.
    const float ox = choice.radius * collected->GetTexelSizeX();
    const float oy = choice.radius * collected->GetTexelSizeY();
    {
        // LoadOrtho replaces the device matrices, so the saved ones are held for just this block.
        SavedDeviceMatrices saved;
        const float clearColor[4] = {1, 0, 1, 0};
        device.Clear(kGfxClearColor, clearColor, 1.0f, 0);
        LoadOrtho(-1.0f, 100.0f, false);
        for (int i = 0; i < 8; ++i)
            material->SetColor(offsetNames[i],
                               ColorRGBAf(kShadowBlurOffsets[i][0] * ox, kShadowBlurOffsets[i][1] * oy, 0.0f, 0.0f));
        material->SetTexture(mainTex, collected);
        Shader* shader = material->GetShader();
        // The offsets and the texture are set on the material before this call so that the pass is
        // applied with them.
        material->SetPassWithShader(0, shader, (uint32_t)shader->GetActiveSubShaderIndex());
        device.ImmediateBegin(kPrimitiveQuads);
        // The same 0 to 1 corners serve as position and texture coordinate, which maps the whole
        // input onto the whole target.
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const float* c : corners)
        {
            device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
            device.ImmediateVertex(c[0], c[1], 0.0f);
        }
        device.ImmediateEnd();
        // Released only after the quad that samples it has been submitted; from here on the pool
        // may hand the texture out again.
        pool->ReleaseTempBuffer(collected);
    }
    device.SetWireframe(wireframe);
    return blurred;
}

RenderTexture* BlurActiveLightScreenSpaceShadows(RenderTexture* collected, float cameraFar, const ActiveLight& light)
{
    // Used when the entry carries no Light. Declared at function level so that the settings
    // reference stays valid through the call below.
    ShadowSettings defaults;
    const ShadowSettings& settings = light.light != nullptr ? light.light->GetShadowSettings() : defaults;
    return BlurScreenSpaceShadows(collected, cameraFar, settings.m_Softness, settings.m_SoftnessFade);
}
