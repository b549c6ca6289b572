#pragma once
// The component base of everything that draws with materials: its stored drawing state (material
// slots, static-batch subsets, light probes, sorting) on top of the renderable base, and its entry
// in the culling scene, kept in step with its enabled flag, its own wish to draw and the activity
// of its game object.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/SceneNode.h"
#include "Runtime/Shaders/Material.h"

class Renderer;
class MaterialPropertyBlock;
class LODGroup;

// A link of the list of renderers whose scene registration the next pending pass brings up to date.
struct PendingSceneLink
{
    PendingSceneLink* prev = nullptr;
    PendingSceneLink* next = nullptr;
    Renderer* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class Renderer : public Component, public RendererBase
{
    KAVRA_DECLARE_OBJECT_CLASS(Renderer, Component)
    KAVRA_DECLARE_SERIALIZE(Renderer)

public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    // Leaves the scene and the pending list.
    ~Renderer() override;

    // Message handlers for transform and layer changes and the material animation bindings.
    static void InitializeClass();
    // The hidden identity transform statically batched renderers without a root draw with.
    static void PostInitializeClass();
    static void CleanupClass();
    // Null before class post-initialisation or once it was destroyed.
    static Transform* GetIdentityTransform();

    // --- Scene registration ---
    // A renderer has a scene node exactly while it is enabled, wants to draw and its game object is
    // active; nodes go at once, and come only with the next pending pass.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    // The subclass's wish to be drawn.
    void SetVisible(bool visible);
    bool GetVisibleRequest() const { return m_VisibleRequest; }
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    // The scene moved the node to another index.
    void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }
    // Links into the pending list (true) or unlinks.
    void SetRendererListMembership(bool member);
    bool IsPendingSceneUpdate() const { return m_PendingLink.IsLinked(); }
    // Registers or refreshes every renderer of the pending list (linked during the pass: next one).
    static void ProcessPendingSceneUpdates();
    virtual void UpdateSceneRegistration();
    // The node's bounds, layer and will-render flag from the renderer.
    void UpdateSceneNode();
    void TransformChanged();
    void BoundsChanged();
    // The LOD group that linked this renderer; null when none.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    void PostLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    // The flag, object event 0 and "OnBecameVisible"; "OnBecameInvisible" and event 1.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;

    int32_t GetMaterialCount() const override { return (int32_t)m_Materials.size(); }
    // An empty reference for an index outside the list.
    PPtr<Material> GetMaterial(int32_t index) const override;
    // Stores the reference at the index, growing the list with empty slots when needed; a negative
    // index is refused.
    void SetMaterial(PPtr<Material> material, int32_t index);
    // Exactly count slots (new ones empty); the subsets follow and the node is refreshed.
    void SetMaterialCount(int32_t count);
    const dynamic_array<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    // The renderer's own copy of the slot's material, made and stored on first use (the list grows
    // to hold the index); null for a negative index.
    Material* GetMaterialInstance(int32_t index, bool quiet);

    // Statically batched renderers name the sub-mesh of each slot; otherwise slot i draws subset i.
    int32_t GetSubsetIndex(int32_t index) const override;
    virtual void SetSubsetIndex(int32_t index, int32_t subset);
    void ClearSubsetIndices();
    void ClampSubsetIndicesToMaterials();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; TransformChanged(); }
    // Stores only (the script property): the render transform follows the next transform change.
    void SetStaticBatchRootReference(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    // The own transform; for a statically batched renderer its root, else the identity transform.
    Transform* GetRenderTransform();

    void CheckConsistency() override;
    // One empty slot.
    void SmartReset() override;

    void SetLightmapIndexInt(int32_t index) { RendererBase::SetLightmapIndexInt(index); }
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    // The anchor's world position when it resolves, else the given point.
    Vector3f GetLightProbeSamplePosition(const Vector3f& fallback) const;
    int32_t GetLastLightProbeCell() const { return m_LastLightProbeCell; }
    void SetLastLightProbeCell(int32_t cell) { m_LastLightProbeCell = cell; }

    // Sorting layer values count from the default layer of the tag manager's list.
    int16_t GetSortingLayerValue() const { return m_StoredSortingLayer; }
    uint32_t GetSortingLayerUserID() const;
    std::string GetSortingLayerName() const;
    void SetSortingLayerUserID(uint32_t userID);
    void SetSortingLayerName(const std::string& name);
    int16_t GetSortingOrderValue() const { return m_StoredSortingOrder; }
    void SetSortingOrder(int16_t order);

    // Copies of the block are owned; the hash follows.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void ClearPropertyBlock();
    void GetPropertyBlock(MaterialPropertyBlock& out) const;

    // The game object's layer (0 without one).
    int32_t GetLayer() const override;
    // World matrix and scale from the transform (identity without one), world bounds from the
    // local bounds of the renderer's geometry.
    void UpdateTransformInfo() override;

protected:
    // The bounds of what the renderer draws, in the space of its render transform.
    virtual AABB ComputeLocalBounds() { return AABB::zero; }

private:
    bool ShouldBeInScene();
    // Removes the node, forgets the handle and tells a visible renderer it became invisible.
    void RemoveFromScene();
    void QueueNodeRefresh();
    void SetSortingLayerValue(int32_t value);

    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    PendingSceneLink m_PendingLink;
    LODGroup* m_LODGroup = nullptr;
    dynamic_array<PPtr<Material>> m_Materials{kMemRenderer};
    dynamic_array<uint32_t> m_SubsetIndices = dynamic_array<uint32_t>(kMemRenderer);
    PPtr<Transform> m_StaticBatchRoot;
    bool m_Enabled = true;
    bool m_VisibleRequest = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int32_t m_LastLightProbeCell = -1;
    int16_t m_StoredSortingLayer = 0;
    int16_t m_StoredSortingOrder = 0;
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_StoredSortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_StoredSortingOrder, "m_SortingOrder", 1);
}
