#pragma once
// The level's render settings: fog, ambient light, the default skybox, halo and flare strengths and
// the default spot cookie. Loading or changing the fog pushes it to the device and sets the scene's
// fog mode that passes read. Its class callbacks make the light manager and the built-in lighting
// textures.
#include <cstdint>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    KAVRA_DECLARE_SERIALIZE(RenderSettings)

public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    // Class callbacks: the "m_Ambient" rename and the light manager; the built-in textures once
    // graphics are up; the light manager's end.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void Reset() override;
    // Fog density and halo strength into [0, 1].
    void CheckConsistency() override;
    // Attenuation and halo falloff textures, fog, device lights off, and (unless read from a file)
    // every light's halo and flare.
    void PostLoad(int32_t mode) override;

    // The active fog mode (0 when fog is off or the stored mode is not one of 0..3) and the fog
    // values to the device's built-ins.
    void ApplyFog();
    // Half the ambient colour (linearised in linear space) to the device's fixed-function ambient.
    void SetupAmbient() const;
    // The stored cookie when it resolves, else the built-in "Soft.psd" (looked up once found).
    Texture2D* GetSpotCookie() const;
    // 0 with fog off, else 1 - exp(-(density² x distance²)).
    float GetFogAmount(float distance) const;

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool on);
    // The stored mode, as scripts set it (ApplyFog takes modes outside 0..3 as off).
    int32_t GetFogMode() const { return m_FogMode; }
    void SetFogMode(int32_t mode);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    void SetFlareFadeSpeed(float speed);
    // The skybox material, else null.
    Material* GetSkyboxMaterial() const;
    int32_t GetSkyboxMaterialID() const { return m_SkyboxMaterial.GetInstanceID(); }
    void SetSkyboxMaterial(Material* material);
    int32_t GetSpotCookieID() const { return m_SpotCookie.GetInstanceID(); }
    void SetSpotCookie(Texture2D* texture);
    int32_t GetHaloTextureID() const { return m_HaloTexture.GetInstanceID(); }
    void SetHaloTexture(Texture2D* texture);

private:
    // Halo and flare of every Light object.
    static void RefreshAllLights();

    ColorRGBAf m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = 3;
    ColorRGBAf m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
};

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

// The loaded level's (its manager slot); null without a level.
RenderSettings* GetRenderSettingsPtr();

// The fog mode of the last ApplyFog (0..3): what passes with the scene's fog draw with.
int32_t GetActiveFogMode();

// The sRGB curve for red, green and blue when the active colour space is linear; alpha as is.
ColorRGBAf GammaToLinearIfLinearSpace(const ColorRGBAf& color);
