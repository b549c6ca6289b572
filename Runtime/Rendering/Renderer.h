#pragma once
// The component base of everything that draws with materials: its list of material slots on top of
// the renderable base (bounds, lightmap index, property overrides). Culling, sorting and the render
// loops come with the culling system.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/SceneNode.h"
#include "Runtime/Shaders/Material.h"

class Renderer;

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

public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    // Leaves the scene and the pending list.
    ~Renderer() override;

    // Message handlers for transform and layer changes (class callback).
    static void InitializeClass();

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
    void SetMaterialCount(int32_t count);

    // The game object's layer (0 without one).
    int32_t GetLayer() const override;
    // World matrix and scale from the transform (identity without one), world bounds from the
    // local bounds of the renderer's geometry.
    void UpdateTransformInfo() override;

protected:
    // The bounds of what the renderer draws, in its own space.
    virtual AABB ComputeLocalBounds() { return AABB::zero; }

private:
    bool ShouldBeInScene();
    // Removes the node, forgets the handle and tells a visible renderer it became invisible.
    void RemoveFromScene();
    void QueueNodeRefresh();

    dynamic_array<PPtr<Material>> m_Materials{kMemRenderer};
    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    PendingSceneLink m_PendingLink;
    bool m_Enabled = true;
    bool m_VisibleRequest = true;
};
