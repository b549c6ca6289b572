#pragma once
// What renderers and the render manager need of the culling scene, which lives in a higher layer:
// it fills these when its module registers. Each hook is null until then, and callers skip it.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Rendering/SceneNode.h"

class Renderer;
class RendererBase;
struct CullResults;
class IntermediateRenderers;

// What a camera hands to culling: its matrices and settings.
struct CameraCullingInput
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position = Vector3f::zero;
    uint32_t cullingMask = 0xffffffffu;
    // Per layer: 0 = the far clip plane (planar) or no limit (radial).
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    float viewportHeight = 0.0f;
    bool orthographic = false;
    bool useOcclusionCulling = true;
    int32_t renderingPath = 1;
    // The camera's own immediate-draw renderers (list 3), when it has any.
    const IntermediateRenderers* cameraIntermediates = nullptr;
};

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
    // cull a camera into fresh results; apply the removals queued while scripts ran inside culling
    // (after every camera, on-screen and off-screen).
    void (*initializeOcclusionDataIfDirty)() = nullptr;
    void (*cullCamera)(const CameraCullingInput& camera, CullResults& results) = nullptr;
    void (*applyPendingRemovals)() = nullptr;
};

SceneHooks& GetSceneHooks();
