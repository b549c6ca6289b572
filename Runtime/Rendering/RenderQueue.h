#pragma once
// One camera's draw list: an entry per visible renderer and material slot, with what the loops
// sort and draw by. Entries of queue 2500 or less are opaque, the rest transparent.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

class Material;
class Shader;
struct VisibleNode;

enum
{
    kQueueIndexMin = 0,
    kGeometryQueueIndexMax = 2500, // the last opaque queue
    kTransparentQueueIndexMin = 2501,
    kQueueIndexMax = 5000,
};

struct RenderQueueEntry
{
    Material* material;
    int16_t queue;
    uint16_t subsetIndex;
    // -1 lets the loop choose; with a replacement shader, its sub-shader.
    int16_t subShaderIndex;
    uint16_t materialIndex;
    uint16_t lightmapIndex;
    int32_t staticBatchKey;
    // Larger is nearer the camera.
    float distance;
    // Positive in front of the camera.
    float viewDepth;
    const VisibleNode* node;
    // The replacement shader when there is one, else the material's.
    Shader* shader;
    int16_t sortingLayer;
    int16_t sortingOrder;
};

typedef dynamic_array<RenderQueueEntry> RenderObjectListArray;

namespace RenderObjectList
{
// A new, uninitialised entry at the end; capacity doubles (1 when empty), borrowed storage is
// copied into storage of the list's own label.
inline RenderQueueEntry* Push(RenderObjectListArray& list)
{
    return &list.push_back();
}
} // namespace RenderObjectList
