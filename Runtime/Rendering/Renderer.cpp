/*
 * Keeps a renderer's place in the scene in step with whether it is enabled, asked to be visible
 * and on an active game object, and holds its material slots, subset indices, sorting and property
 * block. Entering the scene is deferred: SetVisible and PostLoad link the renderer into a pending
 * list, and ProcessPendingSceneUpdates later registers it and fills its scene node. Leaving
 * happens at once through RemoveFromScene. Transform and bounds changes mark the cached data dirty
 * and queue the node for a refresh. The scene is reached through a table of function pointers,
 * which are tested for null before use.
 */
#include "Runtime/Rendering/Renderer.h"

#include <cstdint>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MaterialPropertyBinding.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

KAVRA_IMPLEMENT_SERIALIZE(Renderer)

namespace
{
// Held by instance ID: whoever destroys it leaves a null behind, not a dangling pointer.
PPtr<Transform> s_IdentityTransform;

// Bit of the game object's supported-message mask: a component handles "OnWillRenderObject".
constexpr uint32_t kSupportsWillRenderObject = 0x10;

// The pending list: a sentinel ring; linking inserts at the front.
PendingSceneLink& PendingSentinel()
{
    static PendingSceneLink s_Sentinel;
    if (s_Sentinel.next == nullptr)
    {
        // An empty ring is the sentinel pointing at itself, so linking and unlinking need no
        // special case for the ends.
        s_Sentinel.next = &s_Sentinel;
        s_Sentinel.prev = &s_Sentinel;
    }
    return s_Sentinel;
}

void Unlink(PendingSceneLink& link)
{
    if (!link.IsLinked())
        return;
    // The neighbours are joined first, as their addresses are read from the link. Clearing the
    // link's own pointers then marks it free to be linked again.
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.next = nullptr;
    link.prev = nullptr;
}

void HandleTransformChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void HandleLayersChanged(Object* receiver, int32_t, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    // A renderer outside the scene needs nothing here, since UpdateSceneNode writes the layer when
    // it is registered.
    if (!renderer.IsInScene() || GetSceneHooks().getNode == nullptr)
        return;
    if (SceneNode* node = GetSceneHooks().getNode(renderer.GetSceneHandle()))
        node->layer = renderer.GetLayer();
}
} // namespace

Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), RendererBase(type)
{
    m_PendingLink.owner = this;
}

// The removal hook is called directly, not through RemoveFromScene, so destruction sends no
// became-invisible message or event.
Renderer::~Renderer()
{
    // Deactivation normally removed the node; a renderer deleted without it must not stay behind.
    if (IsInScene() && GetSceneHooks().removeRenderer != nullptr)
        GetSceneHooks().removeRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    // The ring points into this object, so a link left in it would dangle once the memory is
    // freed.
    Unlink(m_PendingLink);
    if (m_LODGroup != nullptr && GetSceneHooks().rendererLeavesLODGroup != nullptr)
        GetSceneHooks().rendererLeavesLODGroup(*this);
}

void Renderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Renderer, kOnTransformChanged, &HandleTransformChanged, ParamInt);
    GameObject::RegisterMessageHandler(ClassID_Renderer, kOnLayersChanged, &HandleLayersChanged, ParamNone);
    InitializeMaterialPropertyAnimationBinding();
}

void Renderer::PostInitializeClass()
{
    if (s_IdentityTransform.Get() != nullptr)
        return;
    GameObject* go = CreateGameObjectWithHideFlags("", false, kHideAndDontSave, "Transform", nullptr);
    if (go == nullptr)
        return;
    s_IdentityTransform = PPtr<Transform>(static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)));
}

void Renderer::CleanupClass()
{
    s_IdentityTransform = PPtr<Transform>();
    CleanupMaterialPropertyAnimationBinding();
}

Transform* Renderer::GetIdentityTransform()
{
    return s_IdentityTransform.Get();
}

bool Renderer::ShouldBeInScene()
{
    // The request is kept apart from m_Enabled, so a renderer hidden while disabled stays hidden
    // when it is enabled again.
    if (!m_Enabled || !m_VisibleRequest)
        return false;
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_VisibleRequest);
}

void Renderer::SetVisible(bool visible)
{
    m_VisibleRequest = visible;
    const bool should = ShouldBeInScene();
    // A renderer still waiting in the pending list is not in the scene yet, so hiding it returns
    // here and leaves it linked; UpdateSceneRegistration checks again and keeps it out.
    if (should == IsInScene())
        return;
    if (!should)
    {
        RemoveFromScene();
        Unlink(m_PendingLink);
        InvokeEvent(1);
        return;
    }
    SetRendererListMembership(true);
}

void Renderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    // Visibility is read before the removal, and the handlers run after the handle is cleared, so
    // they find the renderer already out of the scene.
    const bool wasVisible = IsVisibleInScene();
    if (GetSceneHooks().removeRenderer != nullptr)
        GetSceneHooks().removeRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::SetRendererListMembership(bool member)
{
    if (!member)
    {
        Unlink(m_PendingLink);
        return;
    }
    // Linking a link twice would break the ring, so a repeated request changes nothing.
    if (m_PendingLink.IsLinked())
        return;
    PendingSceneLink& head = PendingSentinel();
    m_PendingLink.next = head.next;
    m_PendingLink.prev = &head;
    head.next->prev = &m_PendingLink;
    head.next = &m_PendingLink;
}

void Renderer::ProcessPendingSceneUpdates()
{
    PendingSceneLink& head = PendingSentinel();
    // Renderers linked during the walk go in at the front, behind it, and wait for the next pass.
    PendingSceneLink* link = head.next;
    while (link != &head)
    {
        // Unlink clears the link's pointers, so the successor is taken beforehand.
        PendingSceneLink* next = link->next;
        // Unlinked before the update, so the renderer can be linked again during it.
        Unlink(*link);
        link->owner->UpdateSceneRegistration();
        link = next;
    }
}

void Renderer::UpdateSceneRegistration()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    // Without the hook the handle stays invalid and UpdateSceneNode returns at once. A renderer
    // already registered keeps its handle and is only refreshed.
    if (!IsInScene() && GetSceneHooks().addRenderer != nullptr)
        m_SceneHandle = GetSceneHooks().addRenderer(*this);
    UpdateSceneNode();
}

void Renderer::UpdateSceneNode()
{
    SceneHooks& hooks = GetSceneHooks();
    if (!IsInScene() || hooks.getNode == nullptr || hooks.getBounds == nullptr)
        return;
    SceneNode* node = hooks.getNode(m_SceneHandle);
    AABB* bounds = hooks.getBounds(m_SceneHandle);
    if (node == nullptr || bounds == nullptr)
        return;
    GetWorldAABB(*bounds);
    node->boundsDirty = 0;
    node->layer = GetLayer();
    GameObject* go = GetGameObjectPtr();
    node->wantsWillRender = go != nullptr && (go->GetSupportedMessages() & kSupportsWillRenderObject) != 0;
    if (m_LODGroup != nullptr && hooks.getRendererLODInfo != nullptr)
    {
        int32_t index = 0;
        uint32_t mask = 0;
        hooks.getRendererLODInfo(*this, index, mask);
        node->lodGroupIndex = index;
        node->lodMask = mask;
    }
}

void Renderer::QueueNodeRefresh()
{
    if (IsInScene() && GetSceneHooks().queueDirtyBounds != nullptr)
        GetSceneHooks().queueDirtyBounds(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    SetTransformDirty();
    QueueNodeRefresh();
}

void Renderer::BoundsChanged()
{
    SetBoundsDirty();
    QueueNodeRefresh();
}

void Renderer::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if ((mode & kPostLoadReadFromFileBit) == 0)
        SetVisible(m_VisibleRequest);
    GameObject* go = GetGameObjectPtr();
    // Linked on activity alone; UpdateSceneRegistration applies the enabled and visible tests. An
    // inactive or missing game object takes the renderer off the list.
    SetRendererListMembership(go != nullptr && go->IsActive());
    // The sorting setters return early for an unchanged value, so stored values that came from
    // loading are handed on here.
    SetSorting(m_StoredSortingLayer, m_StoredSortingOrder);
}

void Renderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    // Drops a registration that is still waiting as well, so the next pass does not visit this
    // renderer.
    Unlink(m_PendingLink);
}

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    if (!IsInScene() || GetSceneHooks().getNode == nullptr)
        return;
    if (SceneNode* node = GetSceneHooks().getNode(m_SceneHandle))
        node->wantsWillRender = (mask & kSupportsWillRenderObject) != 0;
}

void Renderer::RendererBecameVisible()
{
    // Set before the event and the message go out, so handlers that ask already see the new state.
    m_IsVisibleInScene = true;
    InvokeEvent(0);
    MessageData data;
    SendMessageToComponents(kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    m_IsVisibleInScene = false;
    MessageData data;
    SendMessageToComponents(kOnBecameInvisible, data);
    InvokeEvent(1);
}

PPtr<Material> Renderer::GetMaterial(int32_t index) const
{
    if (index < 0 || (size_t)index >= m_Materials.size())
        return PPtr<Material>();
    return m_Materials[index];
}

void Renderer::SetMaterial(PPtr<Material> material, int32_t index)
{
    if (index < 0)
    {
        ErrorStringObject("Material index out of range.", GetInstanceID());
        return;
    }
    // Slots in between are filled with empty references: setting index 3 on a renderer with one
    // material gives four slots, with 1 and 2 empty.
    if ((size_t)index >= m_Materials.size())
        SetMaterialCount(index + 1);
    m_Materials[index] = material;
}

void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if ((size_t)count == m_Materials.size())
        return;
    // Exactly the new size: renderers are many, slots few.
    dynamic_array<PPtr<Material>> resized(kMemRenderer);
    resized.reserve((size_t)count);
    for (int32_t i = 0; i < count; ++i)
        resized.push_back((size_t)i < m_Materials.size() ? m_Materials[i] : PPtr<Material>());
    m_Materials.swap(resized);
    ClampSubsetIndicesToMaterials();
    BoundsChanged();
}

Material* Renderer::GetMaterialInstance(int32_t index, bool quiet)
{
    if (index < 0)
        return nullptr;
    Material* shared = index < GetMaterialCount() ? m_Materials[index].Get() : nullptr;
    Material* own = Material::GetInstanceForRenderer(shared, this, quiet);
    // A different result replaces the slot's reference, so later calls start from that material. A
    // slot past the end reads as null, so index 2 on a renderer with one material first grows the
    // list to three.
    if (own != shared)
    {
        if (index + 1 > GetMaterialCount())
            SetMaterialCount(index + 1);
        m_Materials[index] = PPtr<Material>(own);
    }
    return own;
}

int32_t Renderer::GetSubsetIndex(int32_t index) const
{
    if (m_SubsetIndices.empty())
        return index;
    // Damaged data may leave fewer subsets than the loop asks for.
    if (index < 0 || (size_t)index >= m_SubsetIndices.size())
        return index;
    return (int32_t)m_SubsetIndices[index];
}

void Renderer::SetSubsetIndex(int32_t index, int32_t subset)
{
    // A negative slot would be written before the subset list, and the last int has no count above it.
    if (index < 0 || index == INT32_MAX)
    {
        ErrorStringObjectFormat(GetInstanceID(), "SetSubsetIndex: material index %d is out of range", index);
        return;
    }
    if (index >= GetMaterialCount())
        SetMaterialCount(index + 1);
    // The first override turns the implicit numbering into an explicit list: with three materials,
    // SetSubsetIndex(1, 5) gives 0, 5, 2.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t k = 0; k < m_SubsetIndices.size(); ++k)
            m_SubsetIndices[k] = (uint32_t)k;
    }
    m_SubsetIndices[index] = (uint32_t)subset;
    // The render transform changes with batching.
    TransformChanged();
}

void Renderer::ClearSubsetIndices()
{
    // An empty list also means not batched, so GetRenderTransform returns to the object's own
    // transform.
    m_SubsetIndices.resize_uninitialized(0);
    TransformChanged();
}

void Renderer::ClampSubsetIndicesToMaterials()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    dynamic_array<uint32_t> resized(kMemRenderer);
    resized.reserve(m_Materials.size());
    // Kept slots keep their subset and new ones get their own number: 4, 5 becomes 4, 5, 2 for
    // three materials and just 4 for one.
    for (size_t k = 0; k < m_Materials.size(); ++k)
        resized.push_back(k < old ? m_SubsetIndices[k] : (uint32_t)k);
    m_SubsetIndices.swap(resized);
    BoundsChanged();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ClampSubsetIndicesToMaterials();
}

void Renderer::SmartReset()
{
    // A single slot is kept with its material; any other count, zero included, becomes one empty
    // slot.
    if (GetMaterialCount() == 1)
        return;
    dynamic_array<PPtr<Material>> single(kMemRenderer);
    single.push_back(PPtr<Material>());
    m_Materials.swap(single);
    ClampSubsetIndicesToMaterials();
    BoundsChanged();
}

Transform* Renderer::GetRenderTransform()
{
    // A non-empty subset list marks static batching: the batch root's transform is used, or the
    // shared identity transform when there is no root. The result can be null, for instance
    // without a game object, so callers must test it.
    if (m_SubsetIndices.empty())
    {
        GameObject* go = GetGameObjectPtr();
        return go != nullptr ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    }
    if (Transform* root = m_StaticBatchRoot.Get())
        return root;
    return GetIdentityTransform();
}

Vector3f Renderer::GetLightProbeSamplePosition(const Vector3f& fallback) const
{
    if (Transform* anchor = m_LightProbeAnchor.Get())
        return anchor->GetPosition();
    return fallback;
}

uint32_t Renderer::GetSortingLayerUserID() const
{
    return m_StoredSortingLayer == 0 ? 0u : SortingLayerUserIDOfValue(m_StoredSortingLayer);
}

std::string Renderer::GetSortingLayerName() const
{
    return m_StoredSortingLayer == 0 ? std::string() : SortingLayerNameOfValue(m_StoredSortingLayer);
}

void Renderer::SetSortingLayerValue(int32_t value)
{
    if (value == m_StoredSortingLayer)
        return;
    m_StoredSortingLayer = (int16_t)value;
    SetSorting(m_StoredSortingLayer, m_StoredSortingOrder);
}

void Renderer::SetSortingLayerUserID(uint32_t userID)
{
    SetSortingLayerValue(SortingLayerValueByUserID(userID));
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    SetSortingLayerValue(SortingLayerValueByName(name));
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_StoredSortingOrder)
        return;
    m_StoredSortingOrder = order;
    SetSorting(m_StoredSortingLayer, m_StoredSortingOrder);
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // The old block is cleared before the copy, and the hash is computed last because it must
    // describe the new contents.
    ClearCustomProperties();
    GetOrCreateCustomProperties() = block;
    ComputeCustomPropertiesHash();
}

void Renderer::ClearPropertyBlock()
{
    ClearCustomProperties();
    ComputeCustomPropertiesHash();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const
{
    // Without a block the output is emptied, so values the caller had in it do not pass for this
    // renderer's.
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        out = *block;
    else
        out.Clear();
}

int32_t Renderer::GetLayer() const
{
    const GameObject* go = const_cast<Renderer*>(this)->GetGameObjectPtr();
    return go != nullptr ? (int32_t)go->GetLayer() : 0;
}

void Renderer::UpdateTransformInfo()
{
    Transform* transform = GetRenderTransform();
    // The full matrix is taken again on a bounds-only refresh too: the stored one has lost its
    // non-uniform scale, and world bounds taken from it would miss that scale.
    m_InverseScale = 1.0f;
    if (transform != nullptr)
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
    else
    {
        m_WorldMatrix.SetIdentity();
        m_TransformType = kNoScale;
    }
    if (m_BoundsDirty)
        m_LocalAABB = ComputeLocalBounds();
    // Must run before the split below, which overwrites m_WorldMatrix with a matrix lacking the
    // non-uniform scale.
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
    if (m_TransformType == kNoScale || transform == nullptr)
        return;
    // Draw with rotation and translation (and a uniform scale); a non-uniform scale moves into the
    // local bounds, so they stay in the space of the matrix drawn with.
    Matrix4x4f scaleDelta;
    float uniformScale = 1.0f;
    const uint32_t type = transform->CalculateWorldMatrixSplitScale(m_WorldMatrix, scaleDelta, uniformScale);
    // A uniform scale of 2 stores 0.5; a scale of 0 stores 1 to avoid dividing by zero.
    m_InverseScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
    if ((type & kNonUniformScale) != 0)
    {
        // Starts from freshly computed bounds so the delta enters once: a half-height of 1 with a
        // delta stretching y by 2 becomes 2.
        const AABB local = ComputeLocalBounds();
        TransformAABB(local, scaleDelta, m_LocalAABB);
    }
}

// The renderer module owns the bindings that let animation drive material slots and properties.
static RegisterRuntimeInitializeAndCleanup s_MaterialAnimationBindingRegistration(
    InitializeMaterialPropertyAnimationBinding, CleanupMaterialPropertyAnimationBinding);
