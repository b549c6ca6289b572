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
class RenderTexture;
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
};

// The installed hooks (the no-lights answers until the lights layer installs its own).
const RenderLoopLightingHooks& GetRenderLoopLightingHooks();
// Copied; null members keep the no-lights answer.
void SetRenderLoopLightingHooks(const RenderLoopLightingHooks& hooks);
// Back to the no-lights answers.
void ResetRenderLoopLightingHooks();
