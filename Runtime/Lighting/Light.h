#pragma once
// A light component: its stored settings, the values derived from them and from its transform
// (world-to-light matrix, position, final colour, cone values, light texture, keyword), its place in
// the light manager while enabled on an active game object, and the per-light steps the render
// loops call (light texture matrix, pass colour and texture, keyword, fixed-function light).
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RenderLoopLighting.h"

class GfxDevice;
class Texture;

// The record handed to the device's fixed-function light slots.
typedef VertexLightDesc DeviceLight;

// Light types beyond the four named ones are reported where they are dispatched.
enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};
enum LightmappingMode : int32_t
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};
// Which light texture matrix a light uses.
enum LightTextureKind : int32_t
{
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureDirectional = 3,
};

struct ShadowSettings
{
    int32_t m_Type = kShadowNone;
    int32_t m_Resolution = -1; // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// A reference to a lens flare asset, stored as "PPtr<Flare>".
struct FlareReferenceType
{
    static const char* GetClassStringStatic() { return "Flare"; }
};

// Membership in the light manager's circular list.
class Light;
struct LightListNode
{
    LightListNode* previous = nullptr;
    LightListNode* next = nullptr;
    Light* owner = nullptr; // null for the manager's sentinel
};

class Light : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Light, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Light)

public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    // "OnTransformChanged" refreshes the cached transform values.
    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void TransformChanged();

    // ---- settings (the script calls use these)
    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    // Kept in [0, 8].
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    // Negative values and NaN store 0.
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    // The cookie texture, else null (also for a reference that no longer resolves).
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    int32_t GetCookieID() const { return m_Cookie.GetInstanceID(); }
    // The lens flare asset, else null.
    Object* GetFlare() const;
    void SetFlare(Object* flare);
    int32_t GetFlareID() const { return m_Flare.GetInstanceID(); }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool on);
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    int32_t GetShadowType() const { return m_Shadows.m_Type; }
    void SetShadowType(int32_t type) { m_Shadows.m_Type = type; }
    void SetShadowResolution(int32_t resolution) { m_Shadows.m_Resolution = resolution; }
    void SetShadowStrength(float strength) { m_Shadows.m_Strength = strength; }
    void SetShadowBias(float bias) { m_Shadows.m_Bias = bias; }
    void SetShadowSoftness(float softness) { m_Shadows.m_Softness = softness; }
    void SetShadowSoftnessFade(float fade) { m_Shadows.m_SoftnessFade = fade; }
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode);
    int32_t GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int32_t mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool on);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    // 2 for an area light, else the stored mode when the lightmaps hold the light, else 0.
    int32_t GetLightmappingForRender() const;

    // ---- cached values
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLightMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The world direction of the light's +z axis.
    Vector3f GetWorldDirection() const;
    // The colour in the working colour space, times the intensity.
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetConeCotangent() const { return m_ConeCotangent; }
    float GetConeSecant() const { return m_ConeSecant; }
    int32_t GetLightTextureID() const { return m_LightTexture; }
    int32_t GetLightTextureKind() const { return m_LightTextureKind; }
    int32_t GetLightKeyword() const { return m_LightKeyword; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    bool IsDeviceLightValid() const { return m_DeviceLightValid; }
    const DeviceLight& GetDeviceLight() const { return m_DeviceLight; }
    // Luminance of the colour times the intensity, times 16 for a shadowed directional light: what
    // the light choice weighs before attenuation and render mode. NaN from a damaged file stays NaN;
    // compare with IsMoreImportant.
    float GetBaseImportance() const;

    // ---- rendering
    // m_Shadows.m_Resolution, else the current quality level's; clamped to 0..3.
    int32_t GetShadowResolution() const;
    // 1 / (1 + 25 d² / range²).
    float AttenuationForSqrDistance(float sqrDistance) const;
    // Clears the five light keywords and sets this light's.
    void SetLightKeyword() const;
    // The light texture matrix ("_LightMatrix0") from a world-to-light matrix; a directional light
    // without cookie leaves out untouched.
    void ComputeLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // "_LightColor0" = final colour x fade; "_LightTexture0" on the global sheet when there is one.
    void SetLightColorAndTexture(float fade) const;
    void FillDeviceLight(DeviceLight& light) const;
    // Refills the cached record when stale and hands it to device light index, rgb times fade.
    void SetupVertexLight(int32_t index, float fade);
    // Refills the cached record when stale.
    const DeviceLight& GetValidDeviceLight();

    void RecomputeDerivedValues();
    void UpdateHalo();
    void UpdateFlare();

    LightListNode& GetListNode() { return m_ListNode; }

private:
    void CacheTransformValues();
    bool IsEnabledOnActiveGameObject();
    void InvalidateDeviceLight() { m_DeviceLightValid = false; }

    LightListNode m_ListNode;
    Matrix4x4f m_WorldToLightMatrix;
    Vector3f m_WorldPosition = Vector3f::zero;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    PPtr<FlareReferenceType> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask{0xFFFFFFFFu};
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_ConeCotangent = 3.7320508f;
    float m_ConeSecant = 1.0352762f;
    int32_t m_RenderMode = kLightRenderModeAuto;
    int32_t m_Lightmapping = kLightmappingAuto;
    int32_t m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    int32_t m_LightTexture = 0;
    int32_t m_LightTextureKind = kLightTexturePoint;
    int32_t m_LightKeyword = 1;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    DeviceLight m_DeviceLight;
    bool m_DeviceLightValid = false;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    // Older files sized directional cookies from the cone.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = 2.0f * m_SpotAngle;
    else
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

// Inline: the per-object light sort weighs every light of every object with these.
inline float Light::GetBaseImportance() const
{
    float importance = (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b) * m_Intensity;
    if (m_Type == kLightDirectional && m_Shadows.m_Type != kShadowNone)
        importance *= 16.0f;
    return importance;
}

inline float Light::AttenuationForSqrDistance(float sqrDistance) const
{
    // 1 / (1 + 25 d² / r²), with one division.
    const float range2 = m_Range * m_Range;
    return range2 / (range2 + 25.0f * sqrDistance);
}

// ---- importance: a NaN (damaged colour or intensity) counts as the lowest importance
// Whether a is strictly more important than b.
inline bool IsMoreImportant(float a, float b)
{
    if (a != a)
        return false;
    if (b != b)
        return true;
    return a > b;
}

// ---- attenuation
// 25 / range².
float QuadraticAttenuationForRange(float range);
// The falloff the attenuation texture holds, at x = d² / r².
float LightFalloff(float sqrDistanceOverSqrRange);

// ---- fixed-function lights
// Ambient (half the render settings' ambient, linearised in linear space), then the non-null lights
// of the list into device lights 0, 1, ...; the lights after them are switched off.
void SetupVertexLights(const Light* const* lights, int32_t count);

// ---- scissor around a light
// rect in viewport units, viewport in pixels; offset by the viewport's corner unless relative.
void SetLightScissorRect(const Rectf& rect, const Rectf& viewport, bool relative, GfxDevice& device);
void RestoreScissorRect(bool wasEnabled, const int32_t rect[4], GfxDevice& device);

// ---- halo and flare hand-offs
// What a light hands its halo and lens flare to. Filled by the halo and lens-flare managers' own
// code; until then every member is null and lights keep no handle (halo 0, flare -1).
struct LightEffectManagers
{
    // The loaded level's halo manager (null when the level has none).
    void* (*getHaloManager)() = nullptr;
    int32_t (*addHalo)(void* manager) = nullptr;
    void (*updateHalo)(void* manager, int32_t handle, const Vector3f& position, const ColorRGBA32& color, float size,
                       uint32_t layerMask) = nullptr;
    void (*removeHalo)(void* manager, int32_t handle) = nullptr;
    void* (*getFlareManager)() = nullptr;
    int32_t (*addFlare)(void* manager) = nullptr;
    void (*updateFlare)(void* manager, int32_t handle, Object& flare, const Vector3f& positionOrDirection,
                        bool directional, float brightness, const ColorRGBAf& color, float fadeSpeed,
                        uint32_t layerMask, uint32_t ignoreLayers) = nullptr;
    void (*removeFlare)(void* manager, int32_t handle) = nullptr;
};
LightEffectManagers& GetLightEffectManagers();
// B(v): clamped to [0, 1], times 255, rounded.
uint8_t HaloColorByte(float value);
