#pragma once
// What the render loops need of lights and shadows, which live in a higher layer: the lights layer
// installs its own functions with SetRenderLoopLightingHooks. Until it does, the hooks give the
// answers of a scene without lights: no light data beyond an empty record per object, no active
// lights, no shadows.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"

class Camera;
class RendererBase;
class RenderTexture;
class Texture;
struct CullResults;

// One light of a camera's active-light list; the lights layer's record, opaque here.
struct ActiveLight;

enum { kLightSpot = 0, kLightDirectional = 1, kLightPoint = 2, kLightArea = 3 };
enum { kShadowNone = 0, kShadowHard = 1, kShadowSoft = 2 };

// What the forward loop reads of an active light.
struct ActiveLightInfo
{
    int32_t type = kLightDirectional;
    int32_t shadowType = kShadowNone;
    bool castsShadows = false; // this frame
    Vector3f position = Vector3f::zero;
    float range = 0.0f;
    float shadowStrength = 1.0f;
    // Viewport pixels.
    Rectf screenRect;
};

// One object's lights, as the light manager appends it to the loop's byte buffer: this header,
// then additionalLightCount + vertexLightCount light pointers (additional pixel lights first).
struct ForwardLightData
{
    float shCoefficients[27];
    const ActiveLight* mainLight;
    int32_t additionalLightCount;
    int32_t vertexLightCount;
    float lastAdditionalLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    int32_t GetLightCount() const { return additionalLightCount + vertexLightCount; }
    size_t GetSize() const { return sizeof(ForwardLightData) + (size_t)GetLightCount() * sizeof(const ActiveLight*); }
};
static_assert(sizeof(ForwardLightData) % alignof(const ActiveLight*) == 0, "light pointers follow the header");

// What a shadow map's render answers besides the texture: the world-to-shadow matrix of each cascade
// (already placed in its tile of the atlas; a spot light fills matrix 0) and the split data the
// receivers' constants need.
struct ShadowMapCascades
{
    int32_t cascadeCount = 1;
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {};
    // Centre and squared radius of each cascade's sphere (stable fit).
    float splitSpheres[16] = {};

    ShadowMapCascades()
    {
        for (Matrix4x4f& m : worldToShadow)
            m.SetIdentity();
    }
};

// What the deferred light pass reads of an active light's Light.
struct DeferredLightInfo
{
    int32_t type = kLightPoint;
    int32_t shadowType = kShadowNone;
    float shadowStrength = 1.0f;
    // The light's colour (linear in linear colour space) times its intensity.
    ColorRGBAf color = ColorRGBAf(0, 0, 0, 0);
    Vector3f position = Vector3f::zero;
    // The light's forward (+z) axis in the world.
    Vector3f direction = Vector3f(0, 0, 1);
    float range = 0.0f;
    float coneCotangent = 1.0f;
    float cookieSize = 1.0f;
    // The cookie; for a spot light without one the render settings' spot cookie. Null for none.
    Texture* cookie = nullptr;
    bool hasOwnCookie = false;
    // 2 for an area light, the stored lightmapping mode when the lightmaps hold the light, else 0.
    int32_t bakedMode = 0;
    Matrix4x4f worldToLight;
    Matrix4x4f localToWorld;
};

struct RenderLoopLightingHooks
{
    // ---- lights
    // Appends the object's ForwardLightData for visible node nodeIndex of the results.
    void (*selectForwardLights)(dynamic_array<uint8_t>& buffer, const CullResults& results, int32_t nodeIndex,
                                bool lightmapped, bool dualLightmaps, bool vertexFallback, int32_t pixelLightCount,
                                bool noAdditionalPasses, const ColorRGBAf& ambient);
    void (*getActiveLightInfo)(const ActiveLight& light, ActiveLightInfo& out);
    void (*setupForwardAddLight)(const ActiveLight& light, float fade);
    // SH coefficients, main light and vertex lights of a base pass.
    void (*setupForwardBaseLighting)(const ForwardLightData& data);
    void (*setupVertexLights)(int32_t count, const ActiveLight* const* lights);
    void (*setSHCoefficients)(const float coefficients[27]);
    // The render settings' ambient colour (sRGB), and its hand-over to the device.
    ColorRGBAf (*getAmbientLight)();
    void (*setupAmbient)();

    // ---- shadows
    bool (*checkPlatformSupportsShadows)();
    bool (*areSoftShadowsEnabled)();
    // Whether the device collects directional shadows into a screen-space texture.
    bool (*supportsScreenSpaceShadows)();
    bool (*isInShadowRange)(const void* shadowCullingData, const AABB& bounds);
    void (*setNoShadowsKeywords)();
    void (*setShadowKeywords)(int32_t lightType, int32_t shadowType, bool screenSpace, bool soft);
    // A temporary texture (or null) and its cascades' matrices and splits.
    RenderTexture* (*renderShadowMap)(const void* shadowCullingData, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds, ShadowMapCascades& cascades);
    // Fade vector, and fade centre and type.
    void (*computeShadowFadeParams)(const Camera& camera, float strength, Vector4f& fade, Vector4f& centerAndType);
    // The cascade matrices 1..3, split distances and spheres for the receivers.
    void (*setShadowSplitParams)(const ShadowMapCascades& cascades);
    // Light colour and cookie for the collector, with a strength factor.
    void (*setupLightForCollector)(const ActiveLight& light, float factor);
    // Replaces the texture by its screen-space blur (the input goes back to the pool).
    RenderTexture* (*blurScreenSpaceShadows)(RenderTexture* shadows, float farPlane, const ActiveLight& light);

    // ---- vertex-lit lights
    // Appends the VertexLightData of visible node nodeIndex: an int32 count, then that many light
    // pointers (byte-packed: read them with memcpy), most important first.
    void (*selectVertexLights)(dynamic_array<uint8_t>& buffer, const CullResults& results, int32_t nodeIndex);
    // ---- deferred lighting
    void (*getDeferredLightInfo)(const ActiveLight& light, DeferredLightInfo& out);
    // Exactly the light's type keyword of the five on.
    void (*setLightKeyword)(const ActiveLight& light);
    // The AND of the culling masks of the enabled lights (masks of 0 skipped); all bits without lights.
    uint32_t (*getEnabledLightsCullingMask)();
    // Whether the level has light probes to interpolate.
    bool (*hasLightProbes)();
    // Adds the probes interpolated at the renderer's probe position (bounds centre as fallback).
    void (*addLightProbes)(RendererBase& renderer, const AABB& worldBounds, float coefficients[27]);
};

// The installed hooks (the no-lights answers until the lights layer installs its own).
const RenderLoopLightingHooks& GetRenderLoopLightingHooks();
// Copied; null members keep the no-lights answer.
void SetRenderLoopLightingHooks(const RenderLoopLightingHooks& hooks);
// Back to the no-lights answers.
void ResetRenderLoopLightingHooks();
