#pragma once
// Screen-space elements (text and textures placed by their transform in viewport units) and the
// camera component that draws them. Every enabled, active element is held by instance ID in one
// process-wide registry; additions and removals are queued and applied only when a layer draws.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"

class GUIElement : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element over the camera's picture (cameraRect: the camera's pixel rectangle).
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels, y upward.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Inside the screen rectangle: left and bottom edges included, right and top excluded.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    // The transform's local z: the drawing order and the hit order.
    float GetDepth();
    // The game object's layer bit; 0 without a game object.
    uint32_t GetLayerMask();
};

class GUILayer : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    KAVRA_DECLARE_SERIALIZE(GUILayer)

public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The registry lives from class initialisation to shutdown.
    static void InitializeClass();
    static void CleanupClass();

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the queued registry changes, then draws the elements whose layer the camera of this
    // game object sees, by ascending local z (larger z on top).
    void Render();
    // The element under a screen point (pixels of the window) with the greatest local z; null when
    // none or when the point lies outside the camera's viewport.
    GUIElement* HitTest(const Vector2f& screenPoint);
};

class GUIElementRegistry
{
public:
    void QueueAdd(int32_t instanceID) { m_Pending.push_back({true, instanceID}); }
    void QueueRemove(int32_t instanceID) { m_Pending.push_back({false, instanceID}); }
    void ApplyPendingChanges();

    // Ascending instance IDs.
    const std::set<int32_t>& GetElements() const { return m_Elements; }
    // A removal queued after the last add of this ID (the element went since the last draw).
    bool IsRemovalPending(int32_t instanceID) const;
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct Change
    {
        bool add;
        int32_t instanceID;
    };
    std::set<int32_t> m_Elements;
    std::vector<Change> m_Pending;
};

// Null before the GUILayer class is initialised and after its clean-up.
GUIElementRegistry* GetGUIElementRegistry();

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
