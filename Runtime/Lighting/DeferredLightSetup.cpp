/*
 * Supplies the deferred lighting loop with functions that read lights, the render settings and the
 * light probes. InstallDeferredLightHooks stores pointers to them in the hooks struct, and the
 * loop reaches these file-local functions through that struct. Nothing is cached here: a call
 * reads the current light, manager or probe object and gives a neutral answer when there is none.
 */
#include "Runtime/Lighting/DeferredLightSetup.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
void GetDeferredLightInfo(const ActiveLight& record, DeferredLightInfo& out)
{
    // Resetting first means a record without a light yields the defaults and not values left from
    // an earlier light.
    out = DeferredLightInfo();
    if (record.light == nullptr)
        return;
    const Light& light = *record.light;
    out.type = light.GetType();
    out.shadowType = light.GetShadowType();
    out.shadowStrength = light.GetShadowSettings().m_Strength;
    out.color = light.GetFinalColor();
    out.position = light.GetWorldPosition();
    out.direction = light.GetWorldDirection();
    out.range = light.GetRange();
    out.coneCotangent = light.GetConeCotangent();
    out.cookieSize = light.GetCookieSize();
    out.cookie = light.GetCookie();
    // Taken before the fallback below, so a spot light that borrows the render settings' cookie
    // still reports having none of its own.
    out.hasOwnCookie = out.cookie != nullptr;
    if (out.cookie == nullptr && out.type == kLightSpot)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            out.cookie = settings->GetSpotCookie();
    out.bakedMode = light.GetLightmappingForRender();
    out.worldToLight = light.GetWorldToLightMatrix();
    if (!Matrix4x4f::InvertAffine(out.worldToLight, out.localToWorld))
        out.localToWorld.SetIdentity();
}

void SetLightKeyword(const ActiveLight& record)
{
    if (record.light != nullptr)
        record.light->SetLightKeyword();
}

uint32_t EnabledLightsCullingMask()
{
    // Starts with all bits set and keeps the layers that the non-zero masks share: 0xFF and 0x0F
    // give 0x0F. A zero mask is skipped, as it would clear the result.
    uint32_t mask = 0xFFFFFFFFu;
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return mask;
    for (Light& light : *manager)
        if (const uint32_t lightMask = light.GetCullingMask())
            mask &= lightMask;
    return mask;
}

const LightProbes* UsableProbes()
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetTetrahedraCount() > 0 ? probes : nullptr;
}

bool HasLightProbes()
{
    return UsableProbes() != nullptr;
}

void AddLightProbes(RendererBase& base, const AABB& worldBounds, float coefficients[27])
{
    const LightProbes* probes = UsableProbes();
    if (probes == nullptr)
        return;
    // Immediate-draw renderers are no Renderer components and take no probes.
    if (base.GetRendererType() == kRendererIntermediate)
        return;
    // The cast is valid only because intermediate renderers have returned above.
    Renderer& renderer = static_cast<Renderer&>(base);
    float blended[ProbeCoefficientSet::kFloatCount] = {};
    probes->GetInterpolatedLightProbe(renderer.GetLightProbeSamplePosition(worldBounds.GetCenter()), &renderer, blended);
    // The blend is added to what the caller already holds, so the array must be initialised.
    for (int i = 0; i < 27; ++i)
        coefficients[i] += blended[i];
}
} // namespace

void InstallDeferredLightHooks(RenderLoopLightingHooks& hooks)
{
    hooks.getDeferredLightInfo = &GetDeferredLightInfo;
    hooks.setLightKeyword = &SetLightKeyword;
    hooks.getEnabledLightsCullingMask = &EnabledLightsCullingMask;
    hooks.hasLightProbes = &HasLightProbes;
    hooks.addLightProbes = &AddLightProbes;
}
