#pragma once
// Which renderers can throw a shadow onto what a camera sees: the per-camera shadow culling block
// the camera's culling prepares, the caster volume (the camera frustum cut at the shadow distance
// and swept towards the light), the per-light caster nodes and draws, and the per-cascade masks.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Rendering/CullResults.h"

class Camera;
class Light;
class Material;
class Shader;

struct ShadowCullData
{
    Camera* camera;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullingViewProjection;
    Matrix4x4f cameraViewProjection;
    Vector3f cameraPosition;
    Vector3f viewDirection; // zero when the camera's axis is degenerate
    float viewportWidth, viewportHeight;
    float layerCullDistances[32]; // 0: no limit
    bool layerCullSpherical;
    float forwardBaseDistance;
    Plane viewPlanes[6];   // left, right, bottom, top, near, far (at the far clip)
    Plane shadowPlanes[6]; // the same with the far plane at the shadow distance
    Vector3f shadowSphereCenter;
    float shadowSphereRadius;
    float shadowSphereRadiusSqr;
    bool shadowSphereValid;
    float shadowDistance;
    float projectionNear, projectionFar;
    float shadowDistanceOverProjectionFar;
    CullResults* occlusionCullResults; // set when the camera culls through the occlusion kit
    const CullingParameters* cullingParameters;
    Shader* replacementShader;
    int32_t replacementTag;
    bool replacementTagSet;
};

struct ShadowCasterRange
{
    const SceneNode* node;
    const AABB* worldAABB;
    int32_t firstCaster, endCaster;
    uint32_t cascadeMask; // bit i: drawn into cascade i
};

struct ShadowCasterEntry
{
    int32_t subMeshIndex;
    int32_t subShaderIndex;
    Shader* shader;
    Material* material;
};

enum { kMaxShadowCasterPlanes = 10, kMaxShadowCascades = 4 };

struct ShadowCasterPlanes
{
    Plane planes[kMaxShadowCasterPlanes];
    int32_t count = 0;
};

// What the cascade masks read of one cascade of the shadow map being fitted.
struct ShadowCascadeSplit
{
    bool valid = false;
    Vector3f sphereCenter = Vector3f::zero; // stable fit
    float sphereRadius = 0.0f;
    float nearDistance = 0.0f, farDistance = 0.0f; // view distances of the cascade's slice
};

// 0.4 * clamp(1 - fov / 180, 0, 1).
float GetShadowFovFactor(const Camera& camera);
// min(far clip, the quality level's shadow distance).
float GetCameraShadowDistance(const Camera& camera);
// The sphere that bounds the shadowed part of the view under stable fit; false under close fit.
bool CalculateShadowSphere(const Camera& camera, Vector3f& center, float& radius);

void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                         int32_t replacementTag, bool replacementTagSet, const CullingParameters* parameters,
                         ShadowCullData& out);
// The camera's block in the temporary allocator (the results free it), filled from the camera and
// the results' replacement and parameters; points back to the results when they cull through the
// occlusion kit.
ShadowCullData* PrepareShadowCulling(Camera& camera, CullResults& results);

// lightVector: the direction of a directional light, else the position. excluded[i]: frustum
// plane i neither emitted nor the first plane of an edge.
void CalculateShadowCasterPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                 float nearFraction, float farFraction, int32_t lightType, const Vector3f& lightVector,
                                 ShadowCasterPlanes& out, const bool excluded[6]);
void CalculateShadowCasterPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                 float nearFraction, float farFraction, const Light& light, ShadowCasterPlanes& out);

// The candidate caster nodes into the five lists of output (allocated by the caller to the node
// list sizes of the camera's culling parameters).
void CullShadowCasters(const Light& light, const ShadowCullData& data, bool excludeLightmapped, CullingOutput& output);
bool IsShadowCasterCandidate(const SceneNode& node, const ShadowCullData& data, bool excludeLightmapped,
                             uint32_t layerMask, const AABB& bounds);
// A range per renderer with a caster draw, and the caster bounds grown by the casters in view
// (directional lights; the other types never grow them).
void CollectShadowCasters(const Light& light, const ShadowCullData& data, const CullingOutput& casters,
                          MinMaxAABB& casterBounds, dynamic_array<ShadowCasterRange>& ranges,
                          dynamic_array<ShadowCasterEntry>& entries);
// Which cascades each range must be drawn into; cascadeCount is clamped to 1..4.
void ComputeCascadeCasterMasks(dynamic_array<ShadowCasterRange>& ranges, const ShadowCascadeSplit* cascades,
                               int32_t cascadeCount, const Quaternionf& lightRotation, const Vector3f& lightDirection,
                               const ShadowCullData& data);
