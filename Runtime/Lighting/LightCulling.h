#pragma once
// Light culling for one camera: the lights of the light manager that can reach what the camera
// sees, grouped into the camera's active lights with bounds, screen rectangles and fades; and per
// visible renderer, the active lights that touch it.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CullResults.h"

class Light;
struct ShadowCullData;

// What light culling reads of the camera.
struct LightCullingView
{
    uint32_t cullingMask = 0xffffffffu;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Vector3f position = Vector3f::zero;
    // World direction the camera looks along.
    Vector3f viewDirection = Vector3f(0, 0, 1);
    Matrix4x4f worldToClip;
    // The smaller of the far plane and the quality level's shadow distance.
    float shadowDistance = 0.0f;
    Vector3f shadowSphereCenter = Vector3f::zero;
    float shadowSphereRadius = 0.0f;
    bool shadowSphereValid = false;
    // The camera's shadow culling block, when its culling prepared one: boxes are tested against
    // its shadow range.
    const ShadowCullData* shadowCullData = nullptr;
};

// The view of the camera the parameters were made for (its transform, clip planes and the current
// quality level's shadow distance).
// The light's own values in a record (what every record of the light shares, whatever its group).
void FillActiveLightRecord(ActiveLight& record, Light& light);

void MakeLightCullingView(const Camera& camera, const CullingParameters& parameters, LightCullingView& view);

// Fills out (cleared first) from the light manager.
void CullLights(const CullingParameters& parameters, const LightCullingView& view, ActiveLights& out);

// Screen rectangle (viewport units) of a spot or point light volume; false when nothing of it is
// in front of the near plane. lightToWorld is the light's matrix without scale.
bool CalculateLightScreenRect(const Light& light, const Matrix4x4f& lightToWorld, const Matrix4x4f& worldToClip,
                              Rectf& rect);

// Appends the indices of the records that touch a renderer, in record order.
void CullLightsForRenderer(const ActiveLights& lights, const AABB& worldBounds, const AABB& localBounds,
                           const Matrix4x4f& localToWorld, float inverseScale, uint32_t layerBit, bool lightmapped,
                           bool dualLightmaps, dynamic_array<int32_t>& out);

// The light step of a camera's culling: active lights into results.activeLights and, when asked,
// each visible node's run lightIndices[lightOffsets[j]..lightOffsets[j + 1]].
void CullLightsForCamera(const Camera* camera, const CullingParameters& parameters, CullResults& results);
