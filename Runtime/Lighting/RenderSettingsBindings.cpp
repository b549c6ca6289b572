// KavraEngine.RenderSettings: fog, ambient light, halo and flare strength and the skybox of the
// loaded level. Setters store unchanged and re-apply what depends on the value; without a loaded
// level the getters answer zero (no skybox) and the setters do nothing.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Defines a getter and setter pair for a plain number. TYPE must accept a cast from 0 and travel
// by value, which is why the colours, the flag and the skybox are written out by hand. PROPERTY is
// pasted into the function names, so it must match the spelling in the table below.
#define KAVRA_RENDER_SETTING(PROPERTY, TYPE, GETTER, SETTER) \
    TYPE RenderSettings_get_##PROPERTY() \
    { \
        const RenderSettings* settings = GetRenderSettingsPtr(); \
        return settings != nullptr ? (TYPE)settings->GETTER() : (TYPE)0; \
    } \
    void RenderSettings_set_##PROPERTY(TYPE value) \
    { \
        if (RenderSettings* settings = GetRenderSettingsPtr()) \
            settings->SETTER(value); \
    }
// Expands to RenderSettings_get_fogMode and RenderSettings_set_fogMode. The mode crosses as a bare
// integer, and ApplyFog decides whether it can be drawn.
KAVRA_RENDER_SETTING(fogMode, int32_t, GetFogMode, SetFogMode)
KAVRA_RENDER_SETTING(fogDensity, float, GetFogDensity, SetFogDensity)
KAVRA_RENDER_SETTING(fogStartDistance, float, GetLinearFogStart, SetLinearFogStart)
KAVRA_RENDER_SETTING(fogEndDistance, float, GetLinearFogEnd, SetLinearFogEnd)
KAVRA_RENDER_SETTING(haloStrength, float, GetHaloStrength, SetHaloStrength)
KAVRA_RENDER_SETTING(flareStrength, float, GetFlareStrength, SetFlareStrength)
KAVRA_RENDER_SETTING(flareFadeSpeed, float, GetFlareFadeSpeed, SetFlareFadeSpeed)
#undef KAVRA_RENDER_SETTING

mono_bool RenderSettings_get_fog()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // The && binds before the ?:, so a missing level gives 0 without GetUseFog being called.
    return settings != nullptr && settings->GetUseFog() ? 1 : 0;
}

void RenderSettings_set_fog(mono_bool value)
{
    // Any nonzero value counts as true, not just 1.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetUseFog(value != 0);
}

// The colour goes back through the caller's storage, which must not be null. It is written on both
// paths, so without a level the caller reads transparent black rather than leftover memory.
void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* value)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    *value = settings != nullptr ? settings->GetFogColor() : ColorRGBAf(0, 0, 0, 0);
}

void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    // The colour is copied into the settings during the call, so the pointer need not stay valid
    // afterwards.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFogColor(*value);
}

void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* value)
{
    // Answers the colour as stored, not the linearised and halved one that SetupAmbient sends to
    // the device.
    const RenderSettings* settings = GetRenderSettingsPtr();
    *value = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0);
}

void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientLight(*value);
}

// Whatever object the stored ID names (no class test).
MonoObject* RenderSettings_get_skybox()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Passes the stored ID on instead of going through GetSkyboxMaterial, so this function does
    // not resolve the material itself.
    return settings != nullptr ? GetScriptingWrapperForInstanceID(settings->GetSkyboxMaterialID(), ClassID_Material)
                               : nullptr;
}

void RenderSettings_set_skybox(MonoObject* value)
{
    // Resolved before the level is looked up, so this step runs for the script object even when
    // there are no settings to store it in.
    Material* material = ResolveScriptObject<Material>(value);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetSkyboxMaterial(material);
}

// Builds the managed name and the function address from one token, so the two cannot drift apart:
// get_fog gives "KavraEngine.RenderSettings::get_fog" and &RenderSettings_get_fog. A misspelt NAME
// does not compile.
#define KAVRA_RENDER_SETTINGS_ENTRY(NAME) {"KavraEngine.RenderSettings::" #NAME, (const void*)&RenderSettings_##NAME}
// The functions above are local to this file, so scripts reach them only through this table; a new
// property needs its entries here as well as its functions. The addresses are stored as const
// void*, so the compiler cannot check a signature against its managed declaration.
const InternalCallEntry kRenderSettingsBindings[] = {
    KAVRA_RENDER_SETTINGS_ENTRY(get_fog),
    KAVRA_RENDER_SETTINGS_ENTRY(set_fog),
    KAVRA_RENDER_SETTINGS_ENTRY(get_fogMode),
    KAVRA_RENDER_SETTINGS_ENTRY(set_fogMode),
    KAVRA_RENDER_SETTINGS_ENTRY(INTERNAL_get_fogColor),
    KAVRA_RENDER_SETTINGS_ENTRY(INTERNAL_set_fogColor),
    KAVRA_RENDER_SETTINGS_ENTRY(get_fogDensity),
    KAVRA_RENDER_SETTINGS_ENTRY(set_fogDensity),
    KAVRA_RENDER_SETTINGS_ENTRY(get_fogStartDistance),
    KAVRA_RENDER_SETTINGS_ENTRY(set_fogStartDistance),
    KAVRA_RENDER_SETTINGS_ENTRY(get_fogEndDistance),
    KAVRA_RENDER_SETTINGS_ENTRY(set_fogEndDistance),
    KAVRA_RENDER_SETTINGS_ENTRY(INTERNAL_get_ambientLight),
    KAVRA_RENDER_SETTINGS_ENTRY(INTERNAL_set_ambientLight),
    KAVRA_RENDER_SETTINGS_ENTRY(get_haloStrength),
    KAVRA_RENDER_SETTINGS_ENTRY(set_haloStrength),
    KAVRA_RENDER_SETTINGS_ENTRY(get_flareStrength),
    KAVRA_RENDER_SETTINGS_ENTRY(set_flareStrength),
    KAVRA_RENDER_SETTINGS_ENTRY(get_flareFadeSpeed),
    KAVRA_RENDER_SETTINGS_ENTRY(set_flareFadeSpeed),
    KAVRA_RENDER_SETTINGS_ENTRY(get_skybox),
    KAVRA_RENDER_SETTINGS_ENTRY(set_skybox),
};
#undef KAVRA_RENDER_SETTINGS_ENTRY
} // namespace

void RegisterRenderSettingsBindings()
{
    // The count comes from the array itself, so adding an entry needs no change here. The table
    // has static storage and stays valid after the call returns.
    RegisterInternalCallTable(kRenderSettingsBindings,
                              (int)(sizeof(kRenderSettingsBindings) / sizeof(kRenderSettingsBindings[0])));
}
