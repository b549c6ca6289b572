// KavraEngine.Light: each call reads a field of the light or goes through its setter, so scripts
// get the component's clamps and consistency checks; three static calls reach the current quality
// level's pixel light count and the lights of a type on a layer. A null or destroyed self raises
// NullReferenceException. Graphics.SetupVertexLights, which needs the light layer, is here too.
#include <cstdint>
#include <vector>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Textures/Texture.h"

namespace
{
int32_t Light_get_type(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetType();
}

void Light_set_type(MonoObject* self, int32_t type)
{
    ResolveScriptSelf<Light>(self)->SetType(type);
}

void Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ResolveScriptSelf<Light>(self)->GetColor();
}

void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    ResolveScriptSelf<Light>(self)->SetColor(*value);
}

float Light_get_intensity(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetIntensity();
}

void Light_set_intensity(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetIntensity(value);
}

int32_t Light_get_shadows(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetShadowType();
}

void Light_set_shadows(MonoObject* self, int32_t type)
{
    ResolveScriptSelf<Light>(self)->SetShadowType(type);
}

// The shadow values are stored as given; the light's next consistency check brings them into range.
float Light_get_shadowStrength(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetShadowSettings().m_Strength;
}

void Light_set_shadowStrength(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetShadowStrength(value);
}

float Light_get_shadowBias(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetShadowSettings().m_Bias;
}

void Light_set_shadowBias(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetShadowBias(value);
}

float Light_get_shadowSoftness(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetShadowSettings().m_Softness;
}

void Light_set_shadowSoftness(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetShadowSoftness(value);
}

float Light_get_shadowSoftnessFade(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetShadowSettings().m_SoftnessFade;
}

void Light_set_shadowSoftnessFade(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetShadowSoftnessFade(value);
}

float Light_get_range(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetRange();
}

void Light_set_range(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetRange(value);
}

float Light_get_spotAngle(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetSpotAngle();
}

void Light_set_spotAngle(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetSpotAngle(value);
}

float Light_get_cookieSize(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetCookieSize();
}

void Light_set_cookieSize(MonoObject* self, float value)
{
    ResolveScriptSelf<Light>(self)->SetCookieSize(value);
}

MonoObject* Light_get_cookie(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Light>(self)->GetCookie());
}

// Anything that is not a texture clears the cookie.
void Light_set_cookie(MonoObject* self, MonoObject* cookie)
{
    Light* light = ResolveScriptSelf<Light>(self);
    light->SetCookie(ResolveScriptObject<Texture>(cookie));
}

MonoObject* Light_get_flare(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Light>(self)->GetFlare());
}

void Light_set_flare(MonoObject* self, MonoObject* flare)
{
    Light* light = ResolveScriptSelf<Light>(self);
    light->SetFlare(ResolveScriptObject<Flare>(flare));
}

int32_t Light_get_renderMode(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetRenderMode();
}

void Light_set_renderMode(MonoObject* self, int32_t mode)
{
    ResolveScriptSelf<Light>(self)->SetRenderMode(mode);
}

mono_bool Light_get_alreadyLightmapped(MonoObject* self)
{
    return ResolveScriptSelf<Light>(self)->GetActuallyLightmapped();
}

void Light_set_alreadyLightmapped(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<Light>(self)->SetActuallyLightmapped(value != 0);
}

int32_t Light_get_cullingMask(MonoObject* self)
{
    return (int32_t)ResolveScriptSelf<Light>(self)->GetCullingMask();
}

void Light_set_cullingMask(MonoObject* self, int32_t mask)
{
    ResolveScriptSelf<Light>(self)->SetCullingMask((uint32_t)mask);
}

// The current quality level's count: 0 to read and nothing stored before the settings exist.
int32_t Light_get_pixelLightCount()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr || settings->GetQualityLevelCount() == 0)
        return 0;
    return settings->GetCurrent().pixelLightCount;
}

void Light_set_pixelLightCount(int32_t count)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetPixelLightCount(count);
}

// The listed lights (enabled, on active game objects) of the type whose culling mask has the
// layer's bit, the layer taken modulo 32; an empty array when none.
MonoArray* Light_GetLights(int32_t type, int32_t layer)
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    if (LightManager* manager = GetLightManagerPtr())
        manager->GetLights(type, layer & 31, lights);
    MonoArray* array =
        CreateScriptingArray(static_cast<MonoClass*>(GetScriptingClassForClassID(ClassID_Light)), (int32_t)lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        SetScriptingArrayElement(array, (int32_t)i, GetOrCreateScriptingWrapper(lights[i]));
    return array;
}

// Graphics.SetupVertexLights: the fixed-function lights from a script's list, each element resolved
// as a Light (null, destroyed or of another class: skipped by the set-up); a null array is an empty
// list, which leaves only the ambient and switches every light off.
void Graphics_SetupVertexLights(MonoArray* lights)
{
    const int32_t count = lights != nullptr ? GetScriptingArrayLength(lights) : 0;
    std::vector<const Light*> list((size_t)count, nullptr);
    for (int32_t i = 0; i < count; ++i)
        if (MonoObject* element = GetScriptingArrayObjectElement(lights, i))
            list[(size_t)i] = CastInstanceIDToObject<Light>(GetInstanceIDFromManagedWrapper(element));
    SetupVertexLights(list.data(), count);
}

#define KAVRA_LIGHT_ENTRY(NAME) {"KavraEngine.Light::" #NAME, (const void*)&Light_##NAME}
const InternalCallEntry kLightBindings[] = {
    KAVRA_LIGHT_ENTRY(get_type),
    KAVRA_LIGHT_ENTRY(set_type),
    KAVRA_LIGHT_ENTRY(INTERNAL_get_color),
    KAVRA_LIGHT_ENTRY(INTERNAL_set_color),
    KAVRA_LIGHT_ENTRY(get_intensity),
    KAVRA_LIGHT_ENTRY(set_intensity),
    KAVRA_LIGHT_ENTRY(get_shadows),
    KAVRA_LIGHT_ENTRY(set_shadows),
    KAVRA_LIGHT_ENTRY(get_shadowStrength),
    KAVRA_LIGHT_ENTRY(set_shadowStrength),
    KAVRA_LIGHT_ENTRY(get_shadowBias),
    KAVRA_LIGHT_ENTRY(set_shadowBias),
    KAVRA_LIGHT_ENTRY(get_shadowSoftness),
    KAVRA_LIGHT_ENTRY(set_shadowSoftness),
    KAVRA_LIGHT_ENTRY(get_shadowSoftnessFade),
    KAVRA_LIGHT_ENTRY(set_shadowSoftnessFade),
    KAVRA_LIGHT_ENTRY(get_range),
    KAVRA_LIGHT_ENTRY(set_range),
    KAVRA_LIGHT_ENTRY(get_spotAngle),
    KAVRA_LIGHT_ENTRY(set_spotAngle),
    KAVRA_LIGHT_ENTRY(get_cookieSize),
    KAVRA_LIGHT_ENTRY(set_cookieSize),
    KAVRA_LIGHT_ENTRY(get_cookie),
    KAVRA_LIGHT_ENTRY(set_cookie),
    KAVRA_LIGHT_ENTRY(get_flare),
    KAVRA_LIGHT_ENTRY(set_flare),
    KAVRA_LIGHT_ENTRY(get_renderMode),
    KAVRA_LIGHT_ENTRY(set_renderMode),
    KAVRA_LIGHT_ENTRY(get_alreadyLightmapped),
    KAVRA_LIGHT_ENTRY(set_alreadyLightmapped),
    KAVRA_LIGHT_ENTRY(get_cullingMask),
    KAVRA_LIGHT_ENTRY(set_cullingMask),
    KAVRA_LIGHT_ENTRY(get_pixelLightCount),
    KAVRA_LIGHT_ENTRY(set_pixelLightCount),
    KAVRA_LIGHT_ENTRY(GetLights),
    {"KavraEngine.Graphics::SetupVertexLights", (const void*)&Graphics_SetupVertexLights},
};
#undef KAVRA_LIGHT_ENTRY
} // namespace

void RegisterLightBindings()
{
    RegisterInternalCallTable(kLightBindings, (int)(sizeof(kLightBindings) / sizeof(kLightBindings[0])));
}
