/*
 * Keeps a light's settings, the values derived from them and the copies of them held by the light,
 * halo and flare managers. Setters store a value, mark the cached device record stale and call
 * RecomputeDerivedValues, which picks texture and keyword, computes the final colour and cone
 * terms, and pushes halo and flare. The device record is rebuilt lazily, when GetValidDeviceLight
 * is next asked for it. World position and matrix are cached from the Transform, so
 * CacheTransformValues has to run before anything that sends them on. Halo and flare are reached
 * through a table of function pointers whose entries may be null, and the light owns one handle to
 * each.
 */
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

KAVRA_IMPLEMENT_SERIALIZE(Light)

namespace
{
int BuiltinVectorNumber(const char* name)
{
    // The name table must be filled before the lookup, or a valid name would not be found. The
    // result is -1 when the name is not a built-in vector.
    InitializeBuiltinShaderParamNames();
    int number = -1;
    return IsBuiltinVectorParam(name, number) ? number : -1;
}

int LightColorVector()
{
    // Looked up once on first call and kept for the whole run, including a result of -1, which
    // SetLightColorAndTexture takes as a reason to skip the write.
    static const int number = BuiltinVectorNumber("_LightColor0");
    return number;
}

const FastPropertyName& LightTextureProperty()
{
    static const FastPropertyName name("_LightTexture0");
    return name;
}

void HandleLightTransformChanged(Object* receiver, int32_t, MessageData&)
{
    // The cast is unchecked and relies on InitializeClass registering this handler under
    // ClassID_Light only.
    static_cast<Light*>(receiver)->TransformChanged();
}

Transform* TransformOf(Light& light)
{
    GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
}

// Maps null to 0, the ID that stands for no object in the comparisons and texture IDs below.
int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Starts zero-initialised, so until hooks are installed through GetLightEffectManagers every entry
// is null. That is why each use tests the pointer before calling it.
LightEffectManagers s_EffectManagers;
} // namespace

LightEffectManagers& GetLightEffectManagers()
{
    return s_EffectManagers;
}

uint8_t HaloColorByte(float value)
{
    // NaN from a damaged file counts as 0.
    if (!(value > 0.0f))
        return 0;
    // Testing the upper bound first keeps the cast below within a byte. Adding 0.5 before
    // truncating rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    if (value >= 1.0f)
        return 255;
    return (uint8_t)std::trunc(value * 255.0f + 0.5f);
}

float QuadraticAttenuationForRange(float range)
{
    // Scaled so that factor times squared distance is 25 at the edge of the range. A range of 10
    // gives 25 / 100 = 0.25, and 0.25 * 100 is 25 again.
    return 25.0f / (range * range);
}

float LightFalloff(float x)
{
    return LightAttenuationCurve(x);
}

// ---- life cycle

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The node sits inside the light, so whoever walks the list needs this pointer to get back to
    // it.
    m_ListNode.owner = this;
    m_WorldToLightMatrix.SetIdentity();
    m_DeviceLight.position[0] = m_DeviceLight.position[1] = m_DeviceLight.position[2] = 0.0f;
    m_DeviceLight.position[3] = 1.0f;
    m_DeviceLight.spotDirection[0] = m_DeviceLight.spotDirection[1] = 0.0f;
    m_DeviceLight.spotDirection[2] = m_DeviceLight.spotDirection[3] = 1.0f;
    m_DeviceLight.color[0] = m_DeviceLight.color[1] = m_DeviceLight.color[2] = 0.0f;
    m_DeviceLight.color[3] = 1.0f;
    m_DeviceLight.range = 0.0f;
    m_DeviceLight.attenuationFactor = 0.0f;
    m_DeviceLight.spotAngle = 0.0f;
    m_DeviceLight.type = kLightDirectional;
}

Light::~Light()
{
    // A light can outlive the manager at shutdown. Its node may then still be linked to
    // neighbours, so it is unlinked by hand to keep them from pointing into freed memory; a null
    // next means it is in no list.
    if (LightManager* manager = GetLightManagerPtr())
        manager->RemoveLight(*this);
    else if (m_ListNode.next != nullptr)
    {
        m_ListNode.previous->next = m_ListNode.next;
        m_ListNode.next->previous = m_ListNode.previous;
    }
}

void Light::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Light, kOnTransformChanged, &HandleLightTransformChanged, ParamInt);
}

void Light::Reset()
{
    Super::Reset();
    m_Shadows = ShadowSettings();
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Lightmapping = kLightmappingAuto;
    // These two belong to the 30 degree angle set above: the half angle is 15 degrees, with
    // cotangent 3.732 and secant 1.035. Change them together with m_SpotAngle.
    m_ConeCotangent = 3.7320508f;
    m_ConeSecant = 1.0352762f;
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

// Brings settings into the ranges the derived values depend on. SetSpotAngle, SetCookieSize and
// SetCookie store the raw value first and call this before recomputing.
void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Get())
    {
        const bool isCube = cookie->GetClassID() == ClassID_Cubemap;
        // A point light takes only a cubemap and the other types take anything but one. A cookie
        // of the wrong kind is dropped silently, while a non-square spot cookie also logs an
        // error.
        if (m_Type == kLightPoint ? !isCube : isCube)
            m_Cookie = nullptr;
        else if (m_Type == kLightSpot && cookie->GetImageWidth() != cookie->GetImageHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = nullptr;
        }
    }
    // NaN settings from a damaged file become the lower bound.
    m_Range = m_Range > 0.0f ? m_Range : 0.0f;
    // With the angle held to 1..179 the half angle stays within 0.5..89.5 degrees, so neither the
    // sine nor the cosine that RecomputeDerivedValues divides by reaches zero.
    m_SpotAngle = m_SpotAngle > 1.0f ? std::min(179.0f, m_SpotAngle) : 1.0f;
    m_CookieSize = m_CookieSize > 0.0f ? m_CookieSize : 0.0f;
    m_Shadows.m_Bias = m_Shadows.m_Bias > 0.0f ? std::min(10.0f, m_Shadows.m_Bias) : 0.0f;
    m_Shadows.m_Softness = m_Shadows.m_Softness > 1.0f ? std::min(8.0f, m_Shadows.m_Softness) : 1.0f;
    m_Shadows.m_SoftnessFade = m_Shadows.m_SoftnessFade > 0.1f ? std::min(5.0f, m_Shadows.m_SoftnessFade) : 0.1f;
}

bool Light::IsEnabledOnActiveGameObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActive();
}

void Light::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if ((mode & kPostLoadReadFromFileBit) == 0 && IsEnabledOnActiveGameObject())
    {
        // The transform is cached first because UpdateHalo and UpdateFlare send m_WorldPosition.
        // When the mode has the read-from-file bit this is skipped, and AddToManager does the same
        // caching.
        CacheTransformValues();
        UpdateHalo();
        UpdateFlare();
    }
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

// Without a Transform the previous matrix and position are kept.
void Light::CacheTransformValues()
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // Built from position and rotation alone, so scaling the game object changes neither the
    // light's reach nor its cookie size.
    m_WorldToLightMatrix.SetTRInverse(position, rotation);
    m_WorldPosition = position;
}

// Reads the Transform on each call instead of a cached value. The light points along its local +Z
// axis, which is also the answer when there is no Transform.
Vector3f Light::GetWorldDirection() const
{
    Transform* transform = TransformOf(const_cast<Light&>(*this));
    if (transform == nullptr)
        return Vector3f(0, 0, 1);
    return RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1));
}

void Light::AddToManager()
{
    // Must come first, so that the manager, the halo and the flare see the current position and
    // not one from before the light was disabled.
    CacheTransformValues();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    if (LightManager* manager = GetLightManagerPtr())
        manager->RemoveLight(*this);
    LightEffectManagers& effects = GetLightEffectManagers();
    if (m_HaloHandle != 0)
    {
        void* halos = effects.getHaloManager != nullptr ? effects.getHaloManager() : nullptr;
        if (halos != nullptr && effects.removeHalo != nullptr)
            effects.removeHalo(halos, m_HaloHandle);
        // Cleared even when the manager is gone and nothing could be released; otherwise a later
        // UpdateHalo would reuse a dead handle instead of adding a new one. The flare handle below
        // follows the same rule, but its empty value is -1.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        void* flares = effects.getFlareManager != nullptr ? effects.getFlareManager() : nullptr;
        if (flares != nullptr && effects.removeFlare != nullptr)
            effects.removeFlare(flares, m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged()
{
    // A light that is not added skips the refresh, since AddToManager caches the transform when it
    // joins. The recompute is what moves the halo and flare to the new position.
    if (IsAddedToManager())
    {
        CacheTransformValues();
        RecomputeDerivedValues();
    }
    // Done in either case, because the device record holds position and direction.
    InvalidateDeviceLight();
}

// ---- settings

void Light::SetType(int32_t type)
{
    m_Type = type;
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = std::clamp(intensity, 0.0f, 8.0f);
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

void Light::SetRange(float range)
{
    // Written so that NaN fails the comparison and becomes 0, as in CheckConsistency.
    m_Range = range > 0.0f ? range : 0.0f;
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    // Clamps the angle just stored, so it has to run before the cone terms are derived from it:
    // 200 becomes 179.
    CheckConsistency();
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    CheckConsistency();
    InvalidateDeviceLight();
    RecomputeDerivedValues();
}

Texture* Light::GetCookie() const
{
    return m_Cookie.Get();
}

void Light::SetCookie(Texture* cookie)
{
    // Compares instance IDs, so the old cookie need not be loaded, and setting the same one again
    // costs nothing.
    if (m_Cookie.GetInstanceID() == InstanceIDOf(cookie))
        return;
    m_Cookie = cookie;
    // May clear the cookie just set if it does not suit the light type. The device record needs no
    // invalidation, because FillDeviceLight does not read the cookie.
    CheckConsistency();
    RecomputeDerivedValues();
}

Object* Light::GetFlare() const
{
    // Resolved by ID and class, so an ID that belongs to some other kind of object yields null.
    return CastInstanceIDToObject(m_Flare.GetInstanceID(), ClassID_Flare);
}

void Light::SetFlare(Object* flare)
{
    const int32_t id = InstanceIDOf(flare);
    if (m_Flare.GetInstanceID() == id)
        return;
    m_Flare.SetInstanceID(id);
    // An inactive light only stores the ID, and AddToManager pushes it later. For an active one, a
    // null flare makes UpdateFlare give its slot back.
    if (IsEnabledOnActiveGameObject())
        UpdateFlare();
}

void Light::SetDrawHalo(bool on)
{
    m_DrawHalo = on;
    UpdateHalo();
}

void Light::SetRenderMode(int32_t mode)
{
    m_RenderMode = mode;
    InvalidateDeviceLight();
}

void Light::SetActuallyLightmapped(bool on)
{
    if (m_ActuallyLightmapped == on)
        return;
    m_ActuallyLightmapped = on;
    InvalidateDeviceLight();
}

// Area lights are baked whatever is stored. For the other types the stored mode counts only once
// the light is marked as actually lightmapped; until then it renders as realtime.
int32_t Light::GetLightmappingForRender() const
{
    if (m_Type == kLightArea)
        return kLightmappingBakedOnly;
    return m_ActuallyLightmapped ? m_Lightmapping : kLightmappingRealtimeOnly;
}

// ---- derived values

void Light::RecomputeDerivedValues()
{
    Texture* cookie = m_Cookie.Get();
    switch (m_Type)
    {
    case kLightPoint:
        // A point light without a cookie still needs a texture, so it falls back to the shared
        // attenuation one.
        m_LightTexture = cookie != nullptr ? cookie->GetInstanceID() : InstanceIDOf(DefaultTextures::Attenuation());
        m_LightTextureKind = kLightTexturePoint;
        m_LightKeyword = cookie != nullptr ? kKeywordPointCookie : kKeywordPoint;
        break;
    case kLightDirectional:
        // Without a cookie this is 0, and SetLightColorAndTexture then binds no texture.
        m_LightTexture = InstanceIDOf(cookie);
        m_LightTextureKind = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureDirectional;
        m_LightKeyword = cookie != nullptr ? kKeywordDirectionalCookie : kKeywordDirectional;
        break;
    case kLightSpot:
        // The scene's spot cookie stands in for a missing one only in this local variable;
        // m_Cookie stays unset, so the fallback is never stored as the light's own setting.
        if (cookie == nullptr)
            if (RenderSettings* settings = GetRenderSettingsPtr())
                cookie = settings->GetSpotCookie();
        m_LightTexture = InstanceIDOf(cookie);
        m_LightTextureKind = kLightTextureSpot;
        m_LightKeyword = kKeywordSpot;
        break;
    default:
        break;
    }

    // The colour is converted before the intensity is applied. Multiplying first would put the
    // intensity through the gamma curve as well, and doubling it would no longer double the light.
    m_FinalColor = GammaToLinearIfLinearSpace(m_Color);
    m_FinalColor.r *= m_Intensity;
    m_FinalColor.g *= m_Intensity;
    m_FinalColor.b *= m_Intensity;
    m_FinalColor.a *= m_Intensity;

    // Half the spot angle in radians: 30 degrees gives 15 / 360 * 2 * pi, about 0.262.
    const float h = (m_SpotAngle * 0.5f / 360.0f) * 2.0f * 3.1415927f;
    m_ConeCotangent = std::cos(h) / std::sin(h);
    m_ConeSecant = 1.0f / std::cos(h);

    // Last, because UpdateFlare sends m_FinalColor computed above.
    UpdateHalo();
    UpdateFlare();
}

// Makes the halo match the settings: adds it when first needed, updates it while wanted, and
// removes it once the option is off or the light is inactive. It can be called repeatedly, since
// the handle tells whether a halo exists.
void Light::UpdateHalo()
{
    LightEffectManagers& effects = GetLightEffectManagers();
    if (m_DrawHalo && IsEnabledOnActiveGameObject())
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
        // A level file need not hold a halo manager: without one there is no halo.
        void* halos = effects.getHaloManager != nullptr ? effects.getHaloManager() : nullptr;
        if (m_HaloHandle == 0 && halos != nullptr && effects.addHalo != nullptr)
            m_HaloHandle = effects.addHalo(halos);
        if (m_HaloHandle == 0 || halos == nullptr)
            return;
        // Uses the raw m_Color, not the converted m_FinalColor. A white light of intensity 1 and
        // strength 0.5 gives k = 0.5 and bytes of 128. Alpha is a factor of k too, so it counts
        // twice in the alpha byte.
        const float k = m_Intensity * strength * m_Color.a;
        const ColorRGBA32 color(HaloColorByte(m_Color.r * k), HaloColorByte(m_Color.g * k),
                                HaloColorByte(m_Color.b * k), HaloColorByte(m_Color.a * k));
        // The size follows strength and range, so 0.5 and 10 give 5. Masking the layer with 31
        // keeps the shift within 32 bits.
        if (effects.updateHalo != nullptr)
            effects.updateHalo(halos, m_HaloHandle, m_WorldPosition, color, strength * m_Range,
                               1u << (GetGameObject().GetLayer() & 31));
    }
    else if (m_HaloHandle != 0)
    {
        void* halos = effects.getHaloManager != nullptr ? effects.getHaloManager() : nullptr;
        if (halos != nullptr && effects.removeHalo != nullptr)
            effects.removeHalo(halos, m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// The flare counterpart of UpdateHalo, with the same add, update and remove steps. A flare that no
// longer resolves counts as none, so its slot is released.
void Light::UpdateFlare()
{
    LightEffectManagers& effects = GetLightEffectManagers();
    Object* flare = GetFlare();
    void* flares = effects.getFlareManager != nullptr ? effects.getFlareManager() : nullptr;
    if (flare != nullptr && IsEnabledOnActiveGameObject())
    {
        if (flares == nullptr)
            return;
        const bool directional = m_Type == kLightDirectional;
        // A directional light has no meaningful position, so its direction goes in the same
        // argument and the directional flag tells the receiver how to read it.
        const Vector3f where = directional ? GetWorldDirection() : m_WorldPosition;
        if (m_FlareHandle == -1 && effects.addFlare != nullptr)
            m_FlareHandle = effects.addFlare(flares);
        if (m_FlareHandle == -1)
            return;
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float brightness = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
        const float fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
        // The light's intensity is already in m_FinalColor, so brightness carries only the scene's
        // flare strength. The last mask, 6, sets bits 1 and 2 and equals the default of
        // LensFlare::m_IgnoreLayers.
        if (effects.updateFlare != nullptr)
            effects.updateFlare(flares, m_FlareHandle, *flare, where, directional, brightness, m_FinalColor, fadeSpeed,
                                1u << (GetGameObject().GetLayer() & 31), 6u);
    }
    else if (m_FlareHandle != -1)
    {
        if (flares != nullptr && effects.removeFlare != nullptr)
            effects.removeFlare(flares, m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---- rendering

int32_t Light::GetShadowResolution() const
{
    // A stored value outside 0..3 (a damaged file) would size shadow maps by shifting out of range.
    if (m_Shadows.m_Resolution != -1)
        return std::min(std::max(m_Shadows.m_Resolution, 0), 3);
    // A stored -1 means the current quality level decides. Its value is clamped in the same way,
    // and with no quality levels the result is 0.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualityLevelCount() > 0
               ? std::min(std::max(quality->GetCurrent().shadowResolution, 0), 3)
               : 0;
}

void Light::SetLightKeyword() const
{
    // Clears the whole group first so that exactly one light keyword is on afterwards. This relies
    // on the light keywords being numbered without gaps from kKeywordSpot to kKeywordPointCookie.
    for (int32_t keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        GlobalShaderKeywords.Disable(keyword);
    GlobalShaderKeywords.Enable(m_LightKeyword);
}

void Light::ComputeLightTextureMatrix(const Matrix4x4f& worldToLightIn, Matrix4x4f& out) const
{
    // out may be the input.
    const Matrix4x4f worldToLight = worldToLightIn;
    const float invRange = 1.0f / m_Range;
    switch (m_LightTextureKind)
    {
    case kLightTextureSpot:
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        Matrix4x4f projection;
        projection.SetIdentity();
        // Makes w equal to z times twice the tangent of the half angle, so dividing by w maps the
        // cone to -0.5..0.5. At 30 degrees the factor is 0.536; at z = 1 the cone edge is x =
        // 0.268, and 0.268 / 0.536 = 0.5.
        projection.Get(3, 2) = 2.0f / m_ConeCotangent;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, worldToLight, scaled);
        // The range scale applies first, then the projection. It cancels in x / w and y / w but
        // leaves z as a fraction of the range.
        MultiplyMatrices4x4(projection, scaled, out);
        break;
    }
    case kLightTexturePoint:
    {
        Matrix4x4f scale;
        // Distances become fractions of the range, so the light's reach is the unit sphere around
        // it: with range 10, a point 5 away has length 0.5.
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        MultiplyMatrices4x4(scale, worldToLight, out);
        break;
    }
    case kLightTextureDirectionalCookie:
    {
        const float invSize = 1.0f / m_CookieSize;
        Matrix4x4f scale;
        // Depth is scaled to 0 because a directional cookie looks the same at every distance.
        scale.SetScale(Vector3f(invSize, invSize, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, worldToLight, scaled);
        // Scaling before shifting puts the light's axis at the middle of the cookie. With size 10,
        // x = -5 maps to 0 and x = 5 maps to 1; the other order would shrink the 0.5 shift as
        // well.
        MultiplyMatrices4x4(translate, scaled, out);
        break;
    }
    default:
        break;
    }
}

void Light::SetLightColorAndTexture(float fade) const
{
    GfxDevice& device = GetGfxDevice();
    const int number = LightColorVector();
    if (number >= 0)
        device.GetBuiltinParamValues().vectors[number] =
            Vector4f(m_FinalColor.r * fade, m_FinalColor.g * fade, m_FinalColor.b * fade, m_FinalColor.a * fade);
    // The texture is held as an ID, so one destroyed since the last recompute resolves to null
    // here, and the global property keeps its previous texture.
    if (m_LightTexture != 0)
        if (Texture* texture = PPtr<Texture>::Deref(m_LightTexture))
            ShaderLang::GetGlobalPropertySheet().SetTexture(LightTextureProperty().index, texture);
}

// Writes only the fields that apply to the type, so an area light leaves position, spot direction,
// spot angle and attenuation as they were in the record.
void Light::FillDeviceLight(DeviceLight& light) const
{
    light.type = m_Type;
    switch (m_Type)
    {
    case kLightSpot:
    case kLightPoint:
    {
        light.position[0] = m_WorldPosition.x;
        light.position[1] = m_WorldPosition.y;
        light.position[2] = m_WorldPosition.z;
        // A w of 1 marks a real position. The directional case stores its direction in the same
        // array with w = 0.
        light.position[3] = 1.0f;
        if (m_Type == kLightSpot)
        {
            const Vector3f direction = GetWorldDirection();
            light.spotDirection[0] = direction.x;
            light.spotDirection[1] = direction.y;
            light.spotDirection[2] = direction.z;
            light.spotDirection[3] = 0.0f;
            light.spotAngle = m_SpotAngle;
        }
        else
        {
            light.spotDirection[0] = 1.0f;
            light.spotDirection[1] = light.spotDirection[2] = light.spotDirection[3] = 0.0f;
            // An angle of -1 tells the device there is no cone; the spot direction is then just a
            // fixed filler.
            light.spotAngle = -1.0f;
        }
        light.attenuationFactor = QuadraticAttenuationForRange(m_Range);
        break;
    }
    case kLightDirectional:
    {
        const Vector3f direction = GetWorldDirection();
        light.position[0] = direction.x;
        light.position[1] = direction.y;
        light.position[2] = direction.z;
        light.position[3] = 0.0f;
        light.spotDirection[0] = 1.0f;
        light.spotDirection[1] = light.spotDirection[2] = light.spotDirection[3] = 0.0f;
        light.spotAngle = -1.0f;
        light.attenuationFactor = 0.0f;
        break;
    }
    case kLightArea:
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    light.color[0] = m_FinalColor.r;
    light.color[1] = m_FinalColor.g;
    light.color[2] = m_FinalColor.b;
    light.color[3] = m_FinalColor.a;
    light.range = m_Range;
}

// Rebuilds the record only if something invalidated it. A setter that forgets to invalidate would
// therefore leave the device with old values.
const DeviceLight& Light::GetValidDeviceLight()
{
    if (!m_DeviceLightValid)
    {
        FillDeviceLight(m_DeviceLight);
        m_DeviceLightValid = true;
    }
    return m_DeviceLight;
}

void Light::SetupVertexLight(int32_t index, float fade)
{
    GetValidDeviceLight();
    // The fade is written into the cached record, which stays marked valid. The colour is
    // therefore set again from m_FinalColor on each call, so fades never accumulate: 0.5 twice
    // gives half, not a quarter.
    m_DeviceLight.color[0] = m_FinalColor.r * fade;
    m_DeviceLight.color[1] = m_FinalColor.g * fade;
    m_DeviceLight.color[2] = m_FinalColor.b * fade;
    GetGfxDevice().SetLight(index, m_DeviceLight);
}

void SetupVertexLights(const Light* const* lights, int32_t count)
{
    GfxDevice& device = GetGfxDevice();
    ColorRGBAf ambient(0, 0, 0, 1);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        ambient = GammaToLinearIfLinearSpace(settings->GetAmbientLight());
    // Only the colour channels are halved; alpha passes unchanged.
    const float ambientValues[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device.SetAmbient(ambientValues);
    int32_t index = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Light* light = const_cast<Light*>(lights[i]);
        if (light == nullptr)
            continue;
        // Works on a copy and restores the unfaded colour, because an earlier SetupVertexLight may
        // have left a faded one in the cached record.
        DeviceLight record = light->GetValidDeviceLight();
        const ColorRGBAf& color = light->GetFinalColor();
        record.color[0] = color.r;
        record.color[1] = color.g;
        record.color[2] = color.b;
        device.SetLight(index, record);
        // Advances only for lights that were set, so null entries leave no gap. A list of light,
        // null, light fills slots 0 and 1, and DisableLights(2) then switches off whatever an
        // earlier call left behind.
        ++index;
    }
    device.DisableLights(index);
}

void SetLightScissorRect(const Rectf& rect, const Rectf& viewport, bool relative, GfxDevice& device)
{
    // The rectangle is in fractions of the viewport. For an 800 by 600 viewport at (100, 50), x
    // 0.25 and width 0.5 give 200 and 400; the viewport offset then moves x to 300 unless the
    // caller asked for relative coordinates.
    Rectf pixels(rect.x * viewport.width, rect.y * viewport.height, rect.width * viewport.width,
                 rect.height * viewport.height);
    if (!relative)
    {
        pixels.x += viewport.x;
        pixels.y += viewport.y;
    }
    // The flip comes last because it needs final pixel coordinates.
    const RectInt scissor = FlipScreenRectIfNeeded(device, RectfToRectInt(pixels));
    device.SetScissorRect(scissor.x, scissor.y, scissor.width, scissor.height);
}

// Puts back a state the caller saved before SetLightScissorRect. The rectangle is read only if
// scissoring was on, so it may hold anything otherwise.
void RestoreScissorRect(bool wasEnabled, const int32_t rect[4], GfxDevice& device)
{
    if (wasEnabled)
        device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    else
        device.DisableScissor();
}
