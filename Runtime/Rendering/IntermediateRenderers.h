#pragma once
// A list of immediate-draw renderers as culling sees them: parallel node and bounds arrays. The
// scene registry keeps one for every camera of the frame; a camera may keep its own.
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Rendering/SceneNode.h"

struct IntermediateRenderers
{
    dynamic_array<SceneNode> nodes{kMemDynamicArray};
    dynamic_array<AABB> bounds{kMemDynamicArray};

    int32_t GetCount() const { return (int32_t)nodes.size(); }
    // Empties both lists; the renderers the nodes point at belong to whoever submitted them.
    void Clear()
    {
        nodes.resize_uninitialized(0);
        bounds.resize_uninitialized(0);
    }
};
