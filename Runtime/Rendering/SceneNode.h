#pragma once
// One renderer as culling sees it, in the scene registry's flat node array and in the lists of
// immediate-draw renderers: the renderer, its layer, its baked-occlusion and LOD fields and flags.
#include <cstdint>

class RendererBase;

// A renderer's node index in the scene registry; -1 while not registered.
typedef int32_t SceneHandle;
constexpr SceneHandle kInvalidSceneHandle = -1;

struct SceneNode
{
    RendererBase* renderer = nullptr;
    int32_t layer = 0;
    int32_t bakedIndex = -1;
    int32_t lodGroupIndex = 0;
    uint32_t lodIndexMask = 0;
    uint8_t needsCullCallback = 0;
    uint8_t dirtyBounds = 0;
    uint8_t pendingRemoval = 0;
};
