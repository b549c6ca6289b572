#include "Runtime/Rendering/Renderer.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MaterialPropertyBinding.h"
#include "Runtime/Rendering/SceneHooks.h"

namespace
{
// Bit of the game object's supported-message mask: a component handles "OnWillRenderObject".
constexpr uint32_t kSupportsWillRenderObject = 0x10;

// The pending list: a sentinel ring; linking inserts at the front.
PendingSceneLink& PendingSentinel()
{
    static PendingSceneLink s_Sentinel;
    if (s_Sentinel.next == nullptr)
    {
        s_Sentinel.next = &s_Sentinel;
        s_Sentinel.prev = &s_Sentinel;
    }
    return s_Sentinel;
}

void Unlink(PendingSceneLink& link)
{
    if (!link.IsLinked())
        return;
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

Renderer::~Renderer()
{
    // Deactivation normally removed the node; a renderer deleted without it must not stay behind.
    if (IsInScene() && GetSceneHooks().removeRenderer != nullptr)
        GetSceneHooks().removeRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    Unlink(m_PendingLink);
}

void Renderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Renderer, kOnTransformChanged, &HandleTransformChanged, ParamInt);
    GameObject::RegisterMessageHandler(ClassID_Renderer, kOnLayersChanged, &HandleLayersChanged, ParamNone);
}

bool Renderer::ShouldBeInScene()
{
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
        PendingSceneLink* next = link->next;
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
    SetRendererListMembership(go != nullptr && go->IsActive());
}

void Renderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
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
    if ((size_t)index >= m_Materials.size())
        m_Materials.resize_initialized((size_t)index + 1, PPtr<Material>());
    m_Materials[index] = material;
}

void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    m_Materials.resize_initialized((size_t)count, PPtr<Material>());
}

int32_t Renderer::GetLayer() const
{
    const GameObject* go = const_cast<Renderer*>(this)->GetGameObjectPtr();
    return go != nullptr ? (int32_t)go->GetLayer() : 0;
}

void Renderer::UpdateTransformInfo()
{
    m_WorldMatrix.SetIdentity();
    m_TransformType = kNoScale;
    m_InverseScale = 1.0f;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    if (transform != nullptr)
    {
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
        if ((m_TransformType & kUniformScale) != 0)
        {
            const float scale = Magnitude(m_WorldMatrix.GetAxisX());
            m_InverseScale = scale > 0.0f ? 1.0f / scale : 1.0f;
        }
    }
    if (m_BoundsDirty)
        m_LocalAABB = ComputeLocalBounds();
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

// The renderer module owns the binding that lets animation drive material properties.
static RegisterRuntimeInitializeAndCleanup s_MaterialPropertyBindingRegistration(
    InitializeMaterialPropertyAnimationBinding, CleanupMaterialPropertyAnimationBinding);
