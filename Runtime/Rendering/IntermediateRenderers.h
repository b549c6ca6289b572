#pragma once
// A list of immediate-draw renderers as culling sees them: parallel node and world-bounds arrays
// (the node count is the bounds count). The frame keeps one that every camera of the frame draws;
// each camera keeps its own. Clearing a list destroys its renderers.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Rendering/SceneNode.h"

class IntermediateRenderer;
class RendererBase;

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void AddNode(RendererBase* renderer, int32_t layer);
    void AddBounds(const AABB& bounds) { m_Bounds.push_back(bounds); }
    // A node {renderer, layer} and the renderer's world bounds.
    void AddRenderer(IntermediateRenderer* renderer, int32_t layer);
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    size_t GetRendererCount() const { return m_Bounds.size(); }
    // Destroys the renderers from the first index on and shrinks both arrays to it.
    void Clear(size_t firstIndex);

private:
    dynamic_array<SceneNode> m_Nodes{kMemRenderer};
    dynamic_array<AABB> m_Bounds{kMemRenderer};
};

// The frame's list, drawn by every camera rendered in the frame; the scene registry's frame end
// clears it.
IntermediateRenderers& GetFrameIntermediateRenderers();
// The frame end: clears the frame's list and the own list of every camera given draws this frame,
// whether or not it rendered (a disabled camera's draws would pile up otherwise).
void ClearIntermediateRenderersAtFrameEnd();
// Notes that the camera (instance ID) was given draws of its own.
void NoteCameraIntermediateRenderers(int32_t cameraID);
