#pragma once
// Shadow maps: per shadowed light and camera, the map's size and format, its casters rendered from
// the light into a temporary render texture (a cube for point lights, an atlas of cascades for
// directional ones), and the constants the receivers need (cascade splits, distance fade, the
// shadow range test).
#include <cstdint>

#include "Runtime/Lighting/ShadowCulling.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"

class Camera;
class RenderTexture;
struct ActiveLight;
struct RenderLoopLightingHooks;

// The render loop's copy of the camera's shadow culling block, followed by what RenderShadowMap
// fills for the receivers.
struct ShadowCascadeInfo
{
    ShadowCullData cullData;
    int32_t cascadeCount = 1; // 1, 2 or 4
    // Entry 0 the near clip, entry cascadeCount the shadow distance; later entries continue x1.1.
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    // Centre and squared radius of each cascade (stable fit); (0, 0, 0, -inf) otherwise.
    Vector4f splitSpheres[4];
    int32_t sizeShift = 0; // 3 - the light's shadow resolution
};

// The split rule: distances[0] = near, distances[count] = far, the inner borders at 1/3 (two
// cascades) or 1/15, 3/15, 7/15 (four); entries past count are the previous one x1.1.
void CalculateShadowSplits(float nearDistance, float farDistance, int32_t count, float distances[5],
                           float fractions[5]);

// The map's edge before the memory budget: from the light type, its screen rectangle (viewport
// units), the camera's pixel viewport, the size shift, the video memory in MB and the device's
// largest texture and cube map.
int32_t CalculateShadowMapSize(int32_t lightType, const Rectf& screenRect, float viewportWidth, float viewportHeight,
                               int32_t sizeShift, float videoMemoryMB, int32_t maxTextureSize, int32_t maxCubemapSize);
// Halves width and height until the map's estimated size is below the budget (KB), or until either
// edge was below 10 before a halving.
void FitShadowMapToBudget(int32_t& width, int32_t& height, int32_t colorFormat, bool cube, int64_t budgetKB);
// 30% of the video memory the device's textures and render textures leave free, in KB.
int64_t GetShadowMapBudgetKB();

// A temporary render texture holding the light's shadow map (the caller releases it to the pool),
// or null for no shadows. Fills the cascade data of info and the four world-to-shadow matrices
// (each placed in its cascade's tile; from the cascade count on all zeros; a point light leaves
// matrix 0 as it was). Leaves the shadow map as the render target.
RenderTexture* RenderShadowMap(ShadowCascadeInfo& info, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                               Matrix4x4f outMatrices[4]);

// "_World2Shadow1..3", the split distances and the split spheres for the receivers.
void SetCascadedShadowShaderParams(const Matrix4x4f matrices[4], const float splitDistances[5],
                                   const float splitSpheres[16]);
// "_LightShadowData" and "kavra_ShadowFadeCenterAndType"; true when the stable-fit sphere is used.
bool CalculateShadowFadeParams(const Camera& camera, float strength, Vector4f& shadowData, Vector4f& fadeCenterAndType);
// Whether a box can receive shadows: inside the shadow sphere, or not beyond the shadow distance.
bool IsInsideShadowRange(const ShadowCullData& data, const AABB& bounds);

// The shadow map hooks of the render loops.
void InstallShadowMapHooks(RenderLoopLightingHooks& hooks);
