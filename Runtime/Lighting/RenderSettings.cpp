/*
 * Stores the level's fog, ambient, halo and flare settings and pushes them to where drawing reads
 * them. The fog setters save a value and run ApplyFog, which fills the device's built-in shader
 * vectors and the active fog mode; the halo and flare strength setters walk the loaded lights
 * instead. PostLoad repeats that work for values that arrived by loading and puts the shared
 * lighting textures into the global property sheet. The active fog mode and the cached cookie ID
 * belong to the process, not to one settings object, so they outlive a level.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <cmath>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

KAVRA_IMPLEMENT_SERIALIZE(RenderSettings)

namespace
{
// The fog mode passes with the scene's fog read (Material and pass code ask for it).
int32_t s_ActiveFogMode = kFogDisabled;
// The built-in "Soft.psd", once found.
int32_t s_DefaultSpotCookie = 0;

// Slots of the fog vectors among the device's built-in parameters. Each starts at -1, so a name
// whose lookup writes nothing is skipped by SetAmbientBuiltinVector.
struct FogVectors
{
    int start = -1, end = -1, density = -1, color = -1;
    FogVectors()
    {
        // Has to come first: the lookups below go by the names it sets up.
        InitializeBuiltinShaderParamNames();
        IsBuiltinVectorParam("kavra_FogStart", start);
        IsBuiltinVectorParam("kavra_FogEnd", end);
        IsBuiltinVectorParam("kavra_FogDensity", density);
        IsBuiltinVectorParam("kavra_FogColor", color);
    }
};

void SetAmbientBuiltinVector(BuiltinShaderValues& values, int number, const Vector4f& value)
{
    // A negative slot would index before the start of the array.
    if (number >= 0)
        values.vectors[number] = value;
}

const FastPropertyName& LightTextureBProperty()
{
    // Interned on the first call rather than during static initialisation; later calls share the
    // same object.
    static const FastPropertyName name("_LightTextureB0");
    return name;
}

const FastPropertyName& HaloFalloffProperty()
{
    static const FastPropertyName name("_HaloFalloff");
    return name;
}
} // namespace

ColorRGBAf GammaToLinearIfLinearSpace(const ColorRGBAf& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    // Each colour channel goes through the curve by itself: 0.5 becomes about 0.214, while 0 and 1
    // stay put.
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

int32_t GetActiveFogMode()
{
    return s_ActiveFogMode;
}

void RenderSettings::InitializeClass()
{
    // Data that still carries "m_Ambient" loads into the field now transferred as
    // "m_AmbientLight".
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    // The interned names the passes share.
    LightTextureBProperty();
    HaloFalloffProperty();
    CreateLightManager();
}

void RenderSettings::PostInitializeClass()
{
    // Does nothing before a device exists; the graphics start-up makes them then.
    DefaultTextures::Create();
}

void RenderSettings::CleanupClass()
{
    DestroyLightManager();
    // Nothing else clears this when the settings go away, so GetActiveFogMode would keep reporting
    // the last level's mode.
    s_ActiveFogMode = kFogDisabled;
}

// Repeats the field initialisers in the header, so a changed default has to be changed in both
// places. The texture and skybox references keep their values, and nothing is sent to the device
// until ApplyFog runs.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN from a damaged file becomes 0.
    m_FogDensity = m_FogDensity > 0.0f ? (m_FogDensity < 1.0f ? m_FogDensity : 1.0f) : 0.0f;
    // NaN fails the first comparison and lands on 0 here too; 1.7 becomes 1 and -0.2 becomes 0.
    m_HaloStrength = m_HaloStrength > 0.0f ? (m_HaloStrength < 1.0f ? m_HaloStrength : 1.0f) : 0.0f;
}

void RenderSettings::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    ShaderLang::PropertySheet& globals = ShaderLang::GetGlobalPropertySheet();
    globals.SetTexture(LightTextureBProperty().index, DefaultTextures::Attenuation());
    // Loading writes the fields directly, past the setters, so the device has not seen these
    // values yet.
    ApplyFog();
    Texture2D* halo = m_HaloTexture.Get();
    globals.SetTexture(HaloFalloffProperty().index, halo != nullptr ? halo : DefaultTextures::HaloFalloff());
    GetGfxDevice().DisableLights(0);
    if ((mode & kPostLoadReadFromFileBit) == 0)
        RefreshAllLights();
}

void RenderSettings::RefreshAllLights()
{
    // IDs are gathered instead of pointers: each light is resolved just before use, and one that
    // no longer resolves is skipped.
    dynamic_array<int32_t> lights(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Light, &lights, false);
    for (int32_t id : lights)
    {
        if (Light* light = PPtr<Light>::Deref(id))
        {
            light->UpdateHalo();
            light->UpdateFlare();
        }
    }
}

void RenderSettings::ApplyFog()
{
    int32_t mode = m_Fog ? m_FogMode : kFogDisabled;
    // A mode no pass or device knows (from a file or a script) draws without fog; the stored value
    // stays for scripts to read.
    if (mode < kFogDisabled || mode > kFogExp2)
        mode = kFogDisabled;
    s_ActiveFogMode = mode;
    // Values for fog that is off. By the usual linear formula a point 100 away gets (20000 - 100)
    // / 10000 = 1.99, clamped to 1, which is no fog; density 0 gives exp(0) = 1, the same result.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    if (mode != kFogDisabled)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
    }
    // Built on the first ApplyFog, then reused, so the name lookups run once.
    static const FogVectors vectors;
    BuiltinShaderValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetAmbientBuiltinVector(values, vectors.start, Vector4f(start, start, start, start));
    SetAmbientBuiltinVector(values, vectors.end, Vector4f(end, end, end, end));
    SetAmbientBuiltinVector(values, vectors.density, Vector4f(density, density, density, density));
    // Only the copy sent to the device is converted; m_FogColor stays as set, so reading it back
    // and storing it again does not darken it.
    const ColorRGBAf color = GammaToLinearIfLinearSpace(m_FogColor);
    SetAmbientBuiltinVector(values, vectors.color, Vector4f(color.r, color.g, color.b, color.a));
}

void RenderSettings::SetupAmbient() const
{
    const ColorRGBAf color = GammaToLinearIfLinearSpace(m_AmbientLight);
    // Alpha is halved along with the colour. In gamma space the default 0.2 is sent as 0.1, and
    // alpha 1 as 0.5.
    const float ambient[4] = {color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f};
    GetGfxDevice().SetAmbient(ambient);
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie.Get())
        return cookie;
    // The ID is resolved on every call, so a default cookie that has gone away leads to a new
    // lookup instead of a stale pointer.
    if (Texture2D* cached = PPtr<Texture2D>::Deref(s_DefaultSpotCookie))
        return cached;
    Object* found = GetBuiltinResourceManager().GetResource(ClassID_Texture2D, "Soft.psd");
    Texture2D* cookie = found != nullptr ? PPtr<Texture2D>::Deref(found->GetInstanceID()) : nullptr;
    // A failed lookup stores 0, so the next call searches again.
    s_DefaultSpotCookie = cookie != nullptr ? cookie->GetInstanceID() : 0;
    return cookie;
}

float RenderSettings::GetFogAmount(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01, distance 100 gives 1 - exp(-1), about 0.63, and distance 0 gives 0.
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

void RenderSettings::SetUseFog(bool on)
{
    m_Fog = on;
    // Switching fog replaces the whole set of device values, moving between the stored ones and
    // the far-away ones.
    ApplyFog();
}

void RenderSettings::SetFogMode(int32_t mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    ApplyFog();
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    // Walks every Light object on each call, even when the strength has not changed.
    RefreshAllLights();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshAllLights();
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    RefreshAllLights();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Get();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = material;
}

void RenderSettings::SetSpotCookie(Texture2D* texture)
{
    m_SpotCookie = texture;
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    m_HaloTexture = texture;
}
