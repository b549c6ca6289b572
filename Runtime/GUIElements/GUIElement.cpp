/*
 * Enabling or disabling an element only queues its instance ID in one process-wide registry.
 * GUILayer::Render applies that queue, sorts the live elements by depth and draws those the
 * camera's culling mask admits. GUILayer::HitTest walks the same set without applying the queue,
 * so it has to ask about pending removals first. IDs are stored instead of pointers and resolved
 * again at each use, so an ID with no loaded object behind it is skipped. The registry exists only
 * between InitializeClass and CleanupClass, and its users here check for null.
 */
#include "Runtime/GUIElements/GUIElement.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

KAVRA_IMPLEMENT_SERIALIZE(GUILayer)

namespace
{
GUIElementRegistry* s_Registry = nullptr;

// The camera of the layer's game object.
Camera* LayerCamera(GUILayer& layer)
{
    GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}

// The camera's pixel rectangle (window origin ignored).
Rectf CameraPixelRect(const Camera& camera)
{
    return camera.GetScreenViewportRect(true);
}
} // namespace

GUIElementRegistry* GetGUIElementRegistry()
{
    return s_Registry;
}

// Replays the changes in the order they were queued, so the last one for an ID wins: add, remove,
// add of 7 leaves 7 in the set. Adding a listed ID or removing an unlisted one changes nothing.
void GUIElementRegistry::ApplyPendingChanges()
{
    for (const Change& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

bool GUIElementRegistry::IsRemovalPending(int32_t instanceID) const
{
    // Searched from the newest change back, so the first match is the latest: remove then add of 7
    // gives false.
    for (auto it = m_Pending.rbegin(); it != m_Pending.rend(); ++it)
        if (it->instanceID == instanceID)
            return !it->add;
    return false;
}

// ---- GUIElement

void GUIElement::AddToManager()
{
    if (s_Registry != nullptr)
        s_Registry->QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (s_Registry != nullptr)
        s_Registry->QueueRemove(GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // With x 10 and width 5 this takes 10 up to but not including 15, so two touching rectangles
    // never both claim the shared edge. An empty rectangle is never hit.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

float GUIElement::GetDepth()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

uint32_t GUIElement::GetLayerMask()
{
    GameObject* gameObject = GetGameObjectPtr();
    // The & 31 keeps the shift inside 32 bits; layer 5 gives 0x20.
    return gameObject != nullptr ? 1u << (gameObject->GetLayer() & 31u) : 0u;
}

// ---- GUILayer

void GUILayer::InitializeClass()
{
    if (s_Registry == nullptr)
        s_Registry = new GUIElementRegistry();
}

void GUILayer::CleanupClass()
{
    delete s_Registry;
    // Cleared so that elements removed after the clean-up skip the queue and do not touch freed
    // memory.
    s_Registry = nullptr;
}

void GUILayer::Render()
{
    if (s_Registry == nullptr)
        return;
    // Done before the early returns below, so the queue drains even when there is nothing to draw
    // or no camera.
    s_Registry->ApplyPendingChanges();
    const std::set<int32_t>& ids = s_Registry->GetElements();
    if (ids.empty())
        return;
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr)
        return;

    struct Entry
    {
        GUIElement* element;
        float z;
    };
    dynamic_array<Entry> sorted(kMemTempAlloc);
    sorted.reserve(ids.size());
    for (int32_t id : ids)
        if (GUIElement* element = dynamic_cast<GUIElement*>(Object::IDToPointerNoLoad(id)))
            sorted.push_back({element, element->GetDepth()});
    // Depths were read once into the entries, so the comparison sees fixed values. std::sort is
    // not stable: elements of equal z have no guaranteed order.
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });

    const Rectf cameraRect = CameraPixelRect(*camera);
    const uint32_t mask = camera->GetCullingMask();
    for (const Entry& entry : sorted)
        if ((entry.element->GetLayerMask() & mask) != 0)
            entry.element->RenderGUIElement(cameraRect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr || s_Registry == nullptr)
        return nullptr;
    const Rectf cameraRect = CameraPixelRect(*camera);
    if (cameraRect.width <= 0.0f || cameraRect.height <= 0.0f)
        return nullptr;
    const float vx = (screenPoint.x - cameraRect.x) / cameraRect.width;
    const float vy = (screenPoint.y - cameraRect.y) / cameraRect.height;
    // Written as a negated range test so that a NaN coordinate is rejected too.
    if (!(vx >= 0.0f && vx < 1.0f && vy >= 0.0f && vy < 1.0f))
        return nullptr;
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0, 0, 0, 0);
    // The point goes from the viewport to the full window size: with a viewport at x 400, 400
    // wide, in an 800 pixel window, screen x 600 gives vx 0.5 and p.x 400. GUIText::GetScreenRect
    // places its rectangle by the window size as well.
    const Vector2f p(vx * window.width, vy * window.height);
    // Layer 2 ignores raycasts.
    const uint32_t mask = camera->GetCullingMask() & ~4u;

    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int32_t id : s_Registry->GetElements())
    {
        // The set is brought up to date only by a draw: an element destroyed or disabled since
        // then is still listed, and must not be touched.
        if (s_Registry->IsRemovalPending(id))
            continue;
        GUIElement* element = dynamic_cast<GUIElement*>(Object::IDToPointerNoLoad(id));
        if (element == nullptr || (element->GetLayerMask() & mask) == 0 || !element->HitTest(p, cameraRect))
            continue;
        const float z = element->GetDepth();
        // Strictly greater, so among equal depths the first one visited stays, which is the lowest
        // instance ID.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
