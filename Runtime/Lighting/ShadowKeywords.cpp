/*
 * Switches the global shader keywords that select how shaders sample shadows, and answers whether
 * the device and quality level allow shadows at all or soft ones. The keyword indices live in one
 * shared table that InitializeShadowKeywords fills by name. Both setters write all seven keywords,
 * so nothing set for an earlier light carries over to the next.
 */
#include "Runtime/Lighting/ShadowKeywords.h"

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

namespace
{
// The defaults are the built-in indices, so the setters have usable values before
// InitializeShadowKeywords has run.
struct ShadowKeywordIndices
{
    int32_t off = kKeywordShadowsOff;
    int32_t depth = kKeywordShadowsDepth;
    int32_t screen = kKeywordShadowsScreen;
    int32_t cube = kKeywordShadowsCube;
    int32_t soft = kKeywordShadowsSoft;
    int32_t splitSpheres = kKeywordShadowsSplitSpheres;
    int32_t native = kKeywordShadowsNative;
};
ShadowKeywordIndices s_Keywords;

void Set(int32_t keyword, bool on)
{
    if (on)
        GlobalShaderKeywords.Enable(keyword);
    else
        GlobalShaderKeywords.Disable(keyword);
}

// The level in force; none (or an empty list) counts as no shadows.
const QualitySetting* CurrentShadowQualityLevel()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualityLevelCount() > 0 ? &quality->GetCurrent() : nullptr;
}
} // namespace

void InitializeShadowKeywords()
{
    // In this order, so that the indices match the built-in ones.
    s_Keywords.off = GetShaderKeywordIndex("SHADOWS_OFF");
    s_Keywords.depth = GetShaderKeywordIndex("SHADOWS_DEPTH");
    s_Keywords.screen = GetShaderKeywordIndex("SHADOWS_SCREEN");
    s_Keywords.cube = GetShaderKeywordIndex("SHADOWS_CUBE");
    s_Keywords.soft = GetShaderKeywordIndex("SHADOWS_SOFT");
    s_Keywords.splitSpheres = GetShaderKeywordIndex("SHADOWS_SPLIT_SPHERES");
    s_Keywords.native = GetShaderKeywordIndex("SHADOWS_NATIVE");
    FastPropertyName projectionParams;
    projectionParams.Init("_ShadowProjectionParams");
}

void SetNoShadowsKeywords()
{
    Set(s_Keywords.off, true);
    Set(s_Keywords.depth, false);
    Set(s_Keywords.screen, false);
    Set(s_Keywords.cube, false);
    Set(s_Keywords.soft, false);
    Set(s_Keywords.splitSpheres, false);
    Set(s_Keywords.native, false);
}

// Exactly one of screen, depth and cube ends up on. A soft directional light collected in screen
// space under stable fit, with soft shadows allowed, gets screen, soft and split spheres.
void SetShadowsKeywords(int32_t lightType, int32_t shadowType, bool screenSpace, bool softAllowed)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const QualitySetting* quality = CurrentShadowQualityLevel();
    const bool stableFit = quality != nullptr && quality->shadowProjection == 1;
    Set(s_Keywords.off, false);
    // Cleared first, so the branches below only have to turn it on; the point light branch never
    // does.
    Set(s_Keywords.native, false);
    Set(s_Keywords.soft, shadowType == kShadowSoft && softAllowed);
    Set(s_Keywords.splitSpheres, lightType == kLightDirectional && shadowType != kShadowNone && stableFit);
    if (screenSpace)
    {
        Set(s_Keywords.screen, true);
        Set(s_Keywords.depth, false);
        Set(s_Keywords.cube, false);
        // Native comparison is used here only if the device does not collect shadows into a screen
        // texture.
        if (caps.supportsShadowCompare && !caps.collectsShadowsInScreenSpace)
            Set(s_Keywords.native, true);
    }
    else if (lightType == kLightPoint)
    {
        Set(s_Keywords.cube, true);
        Set(s_Keywords.depth, false);
        Set(s_Keywords.screen, false);
    }
    else
    {
        Set(s_Keywords.depth, true);
        Set(s_Keywords.cube, false);
        Set(s_Keywords.screen, false);
        // Some devices compare natively for other lights but not for spot lights.
        if (caps.supportsShadowCompare && !(lightType == kLightSpot && caps.noNativeSpotShadows))
            Set(s_Keywords.native, true);
    }
}

// Every one of these capabilities is required; lacking a single one rules out shadows altogether.
bool CheckPlatformSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Render-texture format 1 is the depth format.
    return caps.supportsRenderTextures && caps.graphicsShaderLevel >= 20 && caps.renderTextureFormatSupported[1] &&
           caps.supportsRenderToCubemap && caps.npotRenderTextureSupport != 0;
}

// A shadows setting below 2, a zero shadow distance or a missing quality level each rule soft
// shadows out, whatever the light asks for.
bool GetSoftShadowsEnabled()
{
    const QualitySetting* quality = CurrentShadowQualityLevel();
    return quality != nullptr && quality->shadows >= 2 && quality->shadowDistance > 0.0f &&
           !GetGraphicsCaps().disableSoftShadows;
}
