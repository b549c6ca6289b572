#pragma once
// A camera's culling: which nodes of the five node lists it sees, by the frustum planes or by the
// occlusion kit when baked data are bound, then per node by layer, LOD and layer distance. Builds
// the visible nodes the render loops draw, flags them in the scene registry and sends
// "OnWillRenderObject".
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/SceneHooks.h"

// The per-node test, after the cheap one.
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);
void FrustumCullNodeLists(const CullingParameters& parameters, CullingOutput& output);
// Falls back to the frustum path (and switches occlusion off for this camera) when the kit cannot
// answer.
void OcclusionCullNodeLists(CullingParameters& parameters, CullingOutput& output);
void ExecuteCulling(CullingParameters& parameters, CullResults& results);
// A directional light's shadow casters through the occlusion kit: parameters is the light's copy of
// the camera's (its culling-results pointer reaches the camera's output), output an output of
// AllocateCullingOutputLists. Falls back to the frustum path when the kit's context cannot be had.
void OcclusionCullShadowCasters(const CullingParameters& parameters, CullingOutput& output);

// A camera's culling set-up for its resolved rendering path: the node lists from the scene registry
// and the immediate-draw lists, the culling output (with the occlusion kit's visibility when the
// options ask for occlusion culling and baked data are bound), the camera's culling parameters and
// the flags the render loops read. ExecuteCulling then culls.
void CullScene(const CullingOptions& options, RenderingPath path, CullResults& results);
// ExecuteCulling on the results' own parameters.
void ExecuteSceneCulling(CullResults& results);
