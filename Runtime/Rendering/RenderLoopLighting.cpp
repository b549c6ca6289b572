/*
 * Holds the single table of function pointers through which the render loops reach lights and
 * shadows, with a fallback function for every entry. The table starts out as a copy of the
 * constant fallbacks; installing hooks replaces it member by member, putting the fallback wherever
 * the caller passes null, and resetting copies the fallbacks back. No entry is therefore ever
 * null, and callers can call through the table without checking. The fallbacks still fill their
 * outputs and append their records, so a loop reads valid data whether or not lights are
 * installed.
 */
#include "Runtime/Rendering/RenderLoopLighting.h"

#include <cmath>
#include <cstring>

namespace
{
// ---- a scene without lights
void NoLightsSelectForwardLights(dynamic_array<uint8_t>& buffer, const CullResults&, int32_t, bool, bool, bool,
                                 int32_t, bool, const ColorRGBAf&)
{
    // The record's place is kept as an offset because the resize may move the storage; the pointer
    // is taken only afterwards.
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + sizeof(ForwardLightData));
    ForwardLightData data;
    // Zeroing gives a null main light and both counts 0, so GetSize() is just the header and no
    // light pointers follow it.
    memset(&data, 0, sizeof(data));
    data.lastAdditionalLightFade = 1.0f;
    data.lastVertexLightFade = 1.0f;
    memcpy(buffer.data() + offset, &data, sizeof(data));
}
void NoLightsGetActiveLightInfo(const ActiveLight&, ActiveLightInfo& out)
{
    out = ActiveLightInfo();
}
void NoLightsSetupForwardAddLight(const ActiveLight&, float) {}
void NoLightsSetupForwardBaseLighting(const ForwardLightData&) {}
void NoLightsSetupVertexLights(int32_t, const ActiveLight* const*) {}
void NoLightsSetSHCoefficients(const float*) {}
ColorRGBAf NoLightsGetAmbientLight()
{
    return ColorRGBAf(0, 0, 0, 0);
}
void NoLightsSetupAmbient() {}
bool NoShadows()
{
    return false;
}
bool NoShadowRange(const void*, const AABB&)
{
    return false;
}
void NoShadowKeywords() {}
void NoShadowKeywordsFor(int32_t, int32_t, bool, bool) {}
// Resets the cascades as well as returning null, so a struct the caller reuses keeps no matrices
// or splits of an earlier light: one cascade, identity matrices.
RenderTexture* NoShadowMap(const void*, const ActiveLight&, const MinMaxAABB&, ShadowMapCascades& cascades)
{
    cascades = ShadowMapCascades();
    return nullptr;
}
void NoShadowFade(const Camera&, float strength, Vector4f& fade, Vector4f& centerAndType)
{
    // Only x depends on the strength: 0.75 gives 0.25, and full strength gives 0.
    fade = Vector4f(1.0f - strength, INFINITY, 0.0f, 1.0f);
    centerAndType = Vector4f(0, 0, 0, 0);
}
void NoSplitParams(const ShadowMapCascades&) {}
void NoCollectorLight(const ActiveLight&, float) {}
// Hands the input back unchanged, so nothing is released and the caller goes on owning the same
// texture.
RenderTexture* NoBlur(RenderTexture* shadows, float, const ActiveLight&)
{
    return shadows;
}
// Appends only the int32 count 0, the shortest valid record, which a reader can parse without a
// special case.
void NoVertexLights(dynamic_array<uint8_t>& buffer, const CullResults&, int32_t)
{
    const int32_t count = 0;
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + sizeof(count));
    memcpy(buffer.data() + offset, &count, sizeof(count));
}

void NoDeferredLightInfo(const ActiveLight&, DeferredLightInfo& out)
{
    out = DeferredLightInfo();
}
void NoLightKeyword(const ActiveLight&) {}
uint32_t NoLightsCullingMask()
{
    // All bits set is the neutral value of an AND, so a mask combined with it stays as it was.
    return 0xFFFFFFFFu;
}
// The hook adds to the coefficients, so doing nothing leaves the caller's values intact.
void NoLightProbes(RendererBase&, const AABB&, float*) {}

// Filled by position, in the member order of the struct. The four entries using NoShadows share
// one signature, so a swap among such members compiles silently; a member left off the end would
// be null.
constexpr RenderLoopLightingHooks kNoLights = {
    NoLightsSelectForwardLights,
    NoLightsGetActiveLightInfo,
    NoLightsSetupForwardAddLight,
    NoLightsSetupForwardBaseLighting,
    NoLightsSetupVertexLights,
    NoLightsSetSHCoefficients,
    NoLightsGetAmbientLight,
    NoLightsSetupAmbient,
    NoShadows,
    NoShadows,
    NoShadows,
    NoShadowRange,
    NoShadowKeywords,
    NoShadowKeywordsFor,
    NoShadowMap,
    NoShadowFade,
    NoSplitParams,
    NoCollectorLight,
    NoBlur,
    NoVertexLights,
    NoDeferredLightInfo,
    NoLightKeyword,
    NoLightsCullingMask,
    NoShadows,
    NoLightProbes,
};

// Constant-initialised from a constexpr table, so it is usable even while other files' static
// objects are being constructed.
RenderLoopLightingHooks s_Hooks = kNoLights;

// F is deduced from all three arguments, so members of different signatures do not compile
// together.
template <typename F>
void Take(F& target, F source, F fallback)
{
    target = source != nullptr ? source : fallback;
}
} // namespace

// Refers to the live table: a reference that is kept sees later installs and resets.
const RenderLoopLightingHooks& GetRenderLoopLightingHooks()
{
    return s_Hooks;
}

// Null means the fallback, not the function installed before, so two partial installs do not add
// up: the second drops what only the first supplied. A new hook needs its own line here, or the
// installed function is ignored.
void SetRenderLoopLightingHooks(const RenderLoopLightingHooks& hooks)
{
    Take(s_Hooks.selectForwardLights, hooks.selectForwardLights, kNoLights.selectForwardLights);
    Take(s_Hooks.getActiveLightInfo, hooks.getActiveLightInfo, kNoLights.getActiveLightInfo);
    Take(s_Hooks.setupForwardAddLight, hooks.setupForwardAddLight, kNoLights.setupForwardAddLight);
    Take(s_Hooks.setupForwardBaseLighting, hooks.setupForwardBaseLighting, kNoLights.setupForwardBaseLighting);
    Take(s_Hooks.setupVertexLights, hooks.setupVertexLights, kNoLights.setupVertexLights);
    Take(s_Hooks.setSHCoefficients, hooks.setSHCoefficients, kNoLights.setSHCoefficients);
    Take(s_Hooks.getAmbientLight, hooks.getAmbientLight, kNoLights.getAmbientLight);
    Take(s_Hooks.setupAmbient, hooks.setupAmbient, kNoLights.setupAmbient);
    Take(s_Hooks.checkPlatformSupportsShadows, hooks.checkPlatformSupportsShadows, kNoLights.checkPlatformSupportsShadows);
    Take(s_Hooks.areSoftShadowsEnabled, hooks.areSoftShadowsEnabled, kNoLights.areSoftShadowsEnabled);
    Take(s_Hooks.supportsScreenSpaceShadows, hooks.supportsScreenSpaceShadows, kNoLights.supportsScreenSpaceShadows);
    Take(s_Hooks.isInShadowRange, hooks.isInShadowRange, kNoLights.isInShadowRange);
    Take(s_Hooks.setNoShadowsKeywords, hooks.setNoShadowsKeywords, kNoLights.setNoShadowsKeywords);
    Take(s_Hooks.setShadowKeywords, hooks.setShadowKeywords, kNoLights.setShadowKeywords);
    Take(s_Hooks.renderShadowMap, hooks.renderShadowMap, kNoLights.renderShadowMap);
    Take(s_Hooks.computeShadowFadeParams, hooks.computeShadowFadeParams, kNoLights.computeShadowFadeParams);
    Take(s_Hooks.setShadowSplitParams, hooks.setShadowSplitParams, kNoLights.setShadowSplitParams);
    Take(s_Hooks.setupLightForCollector, hooks.setupLightForCollector, kNoLights.setupLightForCollector);
    Take(s_Hooks.blurScreenSpaceShadows, hooks.blurScreenSpaceShadows, kNoLights.blurScreenSpaceShadows);
    Take(s_Hooks.selectVertexLights, hooks.selectVertexLights, kNoLights.selectVertexLights);
    Take(s_Hooks.getDeferredLightInfo, hooks.getDeferredLightInfo, kNoLights.getDeferredLightInfo);
    Take(s_Hooks.setLightKeyword, hooks.setLightKeyword, kNoLights.setLightKeyword);
    Take(s_Hooks.getEnabledLightsCullingMask, hooks.getEnabledLightsCullingMask, kNoLights.getEnabledLightsCullingMask);
    Take(s_Hooks.hasLightProbes, hooks.hasLightProbes, kNoLights.hasLightProbes);
    Take(s_Hooks.addLightProbes, hooks.addLightProbes, kNoLights.addLightProbes);
}

void ResetRenderLoopLightingHooks()
{
    s_Hooks = kNoLights;
}
