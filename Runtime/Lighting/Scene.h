#pragma once
// The one registry through which renderers take part in culling: a flat node array with parallel
// world bounds and visibility bytes. Baked occlusion objects come first (node i holds baked object
// i), so the occlusion kit can name visible objects by index. It turns culling results into the
// renderers' became-visible and became-invisible calls, keeps moved renderers' bounds up to date
// lazily, and defers removals while culling runs scripts.
#include <cstdint>

#include "OcclusionKit/OcclusionKit.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/IntermediateRenderers.h"
#include "Runtime/Rendering/SceneNode.h"

class Renderer;
class RendererBase;

// Visibility byte bits.
enum
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4
};

class Scene
{
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- Arrays culling reads ---
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const uint8_t* GetVisibility() const { return m_Visibility.data(); }
    int32_t GetNodeCount() const { return (int32_t)m_Nodes.size(); }
    // The baked range. Objects whose user index named no listed renderer got no node, so the node
    // count can be the smaller.
    int32_t GetStaticNodeCount() const;
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + GetStaticNodeCount(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + GetStaticNodeCount(); }
    int32_t GetDynamicNodeCount() const { return GetNodeCount() - GetStaticNodeCount(); }
    SceneNode* GetNode(SceneHandle handle);
    AABB* GetBoundsEntry(SceneHandle handle);

    // --- Registration ---
    // -1 while additions are refused.
    SceneHandle AddRenderer(Renderer& renderer);
    SceneHandle AddNode(RendererBase* renderer, int32_t layer, const AABB& bounds);
    // The renderer the node held; null (with an error) for an invalid handle or while queued.
    RendererBase* RemoveRenderer(SceneHandle handle);
    // Queues the handle once (its bounds-dirty byte).
    void QueueDirtyBounds(SceneHandle handle);
    void RecalculateDirtyBounds();
    int32_t GetDirtyBoundsCount() const { return (int32_t)m_DirtyBounds.size(); }

    // --- Visibility ---
    void NotifyVisible(const CullingOutput& output);
    // Once per rendered frame, early: sends became-invisible for nodes seen last frame and not since.
    void NotifyInvisible();
    void SetPreventAddRemoveRenderer(bool prevent);
    bool IsAddRemoveBlocked() const { return m_PreventAddRemove > 0; }
    // Removes the handles queued while add/remove was blocked, largest first.
    void ApplyPendingRemovals();
    int32_t GetPendingRemovalCount() const { return (int32_t)m_PendingRemovals.size(); }

    // --- Occlusion data ---
    void SetOcclusionDataDirty();
    void InitializeOcclusionDataIfDirty();
    bool IsOcclusionDataDirty() const { return m_OcclusionDataDirty; }
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    OcclusionQuery* GetQuery() const { return m_Query; }
    const uint32_t* GetGateStates() const { return m_GateStates; }
    void SetPortalState(int32_t portalIndex, bool open);

    // End of frame: drops the frame's immediate-draw renderers.
    void ClearIntermediateRenderers();

private:
    void InitializeOcclusionData();
    void CleanupOcclusionData();
    void SwapNodes(int32_t a, int32_t b);
    // Sends became-visible when the node's byte is exactly 1 (seen, not yet told).
    void NotifyBecameVisible(int32_t index);
    // Removes a dynamic node now: the last node fills its slot.
    void RemoveNodeNow(SceneHandle handle);
    // A node moved from one index to another: tell its renderer, or re-map its queued removal (a
    // renderer whose removal is queued has left already and may be gone).
    void NodeMoved(int32_t from, int32_t to);

    // Arrays of numbers take their label in parentheses: braces would make a one-element list.
    dynamic_array<int32_t> m_PendingRemovals = dynamic_array<int32_t>(kMemDynamicArray);
    dynamic_array<SceneNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    dynamic_array<uint8_t> m_Visibility = dynamic_array<uint8_t>(kMemDynamicArray);
    dynamic_array<int32_t> m_DirtyBounds = dynamic_array<int32_t>(kMemDynamicArray);
    // Instance IDs of the portals given a gate of the bound data.
    dynamic_array<int32_t> m_BoundPortals = dynamic_array<int32_t>(kMemDynamicArray);
    OcclusionQuery* m_Query = nullptr;
    void* m_QueryBlock = nullptr;
    uint32_t* m_GateStates = nullptr;
    int32_t m_GateStateWords = 0;
    const OcclusionData* m_OcclusionData = nullptr;
    int32_t m_PreventAddRemove = 0;
    bool m_OcclusionDataDirty = false;
};

void InitializeScene();
void CleanupScene();
Scene& GetScene();
Scene* GetScenePtr();
