#pragma once
// What renderers and the render manager need of the culling scene, which lives in a higher layer:
// it fills these when its module registers. Each hook is null until then, and callers skip it.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/SceneNode.h"

class Renderer;
class RendererBase;

struct SceneHooks
{
    // Registration. addRenderer answers the new handle, or -1 while the scene refuses additions;
    // removeRenderer takes a valid handle and answers the renderer the node held.
    SceneHandle (*addRenderer)(Renderer& renderer) = nullptr;
    RendererBase* (*removeRenderer)(SceneHandle handle) = nullptr;
    // The node and bounds entry of a handle; null for one that is not valid.
    SceneNode* (*getNode)(SceneHandle handle) = nullptr;
    AABB* (*getBounds)(SceneHandle handle) = nullptr;
    // Queues the handle's bounds for recomputation before the next culling (once).
    void (*queueDirtyBounds)(SceneHandle handle) = nullptr;

    // The render manager's camera loops: bind changed occlusion data before an on-screen camera;
    // apply the removals queued while scripts ran inside culling (after every camera, on-screen
    // and off-screen).
    void (*initializeOcclusionDataIfDirty)() = nullptr;
    void (*applyPendingRemovals)() = nullptr;

    // A camera's culling, in the order the camera calls them: recompute the bounds queued as
    // changed; fill the results' node lists, occlusion set-up, culling parameters (from the
    // options' camera) and flags for the resolved path; then cull into the visible nodes.
    void (*refreshQueuedBounds)() = nullptr;
    void (*cullScene)(const CullingOptions& options, RenderingPath path, CullResults& results) = nullptr;
    // The camera's shadow culling block, from the camera and the results' replacement and
    // parameters (temporary memory the results free); null when it cannot be made.
    void* (*prepareShadowCulling)(Camera& camera, CullResults& results) = nullptr;
    void (*executeCulling)(CullResults& results) = nullptr;

    // LOD groups: the group index and level mask of a linked renderer's node, and a linked
    // renderer leaving its group as it is destroyed.
    void (*getRendererLODInfo)(const Renderer& renderer, int32_t& index, uint32_t& mask) = nullptr;
    void (*rendererLeavesLODGroup)(Renderer& renderer) = nullptr;
};

SceneHooks& GetSceneHooks();
