#pragma once
// A renderer's entry in the culling scene: the registry keeps these in a flat array beside the
// bounds, so culling reads them without touching the renderers.
#include <cstdint>

class RendererBase;

// The index of a renderer's node in the scene; -1 while not registered.
typedef int32_t SceneHandle;
constexpr SceneHandle kInvalidSceneHandle = -1;

struct SceneNode
{
    RendererBase* renderer = nullptr; // null for a baked slot without a renderer
    int32_t layer = 0;
    int32_t bakedIndex = -1;     // object index in the occlusion data; -1 when none
    int32_t lodGroupIndex = 0;   // 0 when none
    uint32_t lodMask = 0;        // 0: not LOD-controlled
    uint8_t wantsWillRender = 0; // a component of the game object handles "OnWillRenderObject"
    uint8_t boundsDirty = 0;     // queued in the dirty-bounds list
    uint8_t pendingRemoval = 0;  // removal queued; culling skips the node
};
