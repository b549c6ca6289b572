#include "Runtime/Lighting/Scene.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Rendering/Renderer.h"

namespace
{
Scene* s_Scene = nullptr;
}

Scene::Scene() = default;

Scene::~Scene()
{
    CleanupOcclusionData();
}

void InitializeScene()
{
    if (s_Scene == nullptr)
        s_Scene = KAVRA_NEW(Scene, kMemRenderer)();
}

void CleanupScene()
{
    if (s_Scene != nullptr)
        KAVRA_DELETE(s_Scene, kMemRenderer);
    s_Scene = nullptr;
}

Scene& GetScene()
{
    return *s_Scene;
}

Scene* GetScenePtr()
{
    return s_Scene;
}

int32_t Scene::GetStaticNodeCount() const
{
    if (m_OcclusionData == nullptr)
        return 0;
    const int32_t objects = GetOcclusionKit().GetObjectCount(m_OcclusionData);
    // Objects skipped at binding have no node: never let the static range pass the node count.
    return std::clamp(objects, 0, GetNodeCount());
}

SceneNode* Scene::GetNode(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
        return nullptr;
    return &m_Nodes[handle];
}

AABB* Scene::GetBoundsEntry(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
        return nullptr;
    return &m_Bounds[handle];
}

SceneHandle Scene::AddRenderer(Renderer& renderer)
{
    if (IsAddRemoveBlocked())
        return kInvalidSceneHandle;
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    return AddNode(&renderer, renderer.GetLayer(), bounds);
}

SceneHandle Scene::AddNode(RendererBase* renderer, int32_t layer, const AABB& bounds)
{
    const SceneHandle handle = GetNodeCount();
    SceneNode& node = m_Nodes.push_back();
    node = SceneNode();
    node.renderer = renderer;
    node.layer = layer;
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

RendererBase* Scene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[handle];
    RendererBase* renderer = node.renderer;
    if (IsAddRemoveBlocked())
    {
        m_PendingRemovals.push_back(handle);
        node.pendingRemoval = 1;
        return renderer;
    }
    if (handle < GetStaticNodeCount())
    {
        m_Visibility[handle] = 0;
        node.renderer = nullptr;
        node.boundsDirty = 0;
        return renderer;
    }
    RemoveNodeNow(handle);
    return renderer;
}

void Scene::RemoveNodeNow(SceneHandle handle)
{
    const int32_t last = GetNodeCount() - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        // The moved node keeps its whole byte, so its frame cycle goes on unchanged.
        m_Visibility[handle] = m_Visibility[last];
        if (m_Nodes[handle].boundsDirty)
            m_DirtyBounds.push_back(handle);
        NodeMoved(last, handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void Scene::NodeMoved(int32_t from, int32_t to)
{
    SceneNode& node = m_Nodes[to];
    if (node.pendingRemoval)
    {
        for (int32_t& queued : m_PendingRemovals)
            if (queued == from)
                queued = to;
        return;
    }
    if (node.renderer != nullptr)
        static_cast<Renderer*>(node.renderer)->SetSceneHandle(to);
}

void Scene::QueueDirtyBounds(SceneHandle handle)
{
    SceneNode* node = GetNode(handle);
    if (node == nullptr || node->boundsDirty)
        return;
    m_DirtyBounds.push_back(handle);
    node->boundsDirty = 1;
}

void Scene::RecalculateDirtyBounds()
{
    for (int32_t handle : m_DirtyBounds)
    {
        if (handle < 0 || handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[handle];
        if (!node.boundsDirty)
            continue;
        if (node.renderer != nullptr && !node.pendingRemoval)
            node.renderer->GetWorldAABB(m_Bounds[handle]);
        node.boundsDirty = 0;
    }
    m_DirtyBounds.resize_uninitialized(0);
}

void Scene::NotifyVisible(const CullingOutput& output)
{
    const int32_t staticCount = GetStaticNodeCount();
    const int32_t nodeCount = GetNodeCount();
    const IndexList& statics = output.lists[kStaticSceneNodes];
    for (int32_t i = 0; i < statics.size; ++i)
        if (statics.indices[i] >= 0 && statics.indices[i] < nodeCount)
            m_Visibility[statics.indices[i]] |= kVisibleThisFrame;
    const IndexList& dynamics = output.lists[kDynamicSceneNodes];
    for (int32_t i = 0; i < dynamics.size; ++i)
    {
        const int32_t index = staticCount + dynamics.indices[i];
        if (index >= staticCount && index < nodeCount)
            m_Visibility[index] |= kVisibleThisFrame;
    }
    // Only nodes of this output can hold exactly 1 (every earlier pass notified its own), and the
    // lists are ascending with the static range first: walking them is walking the nodes in index
    // order, without touching the ones no camera sees.
    SetPreventAddRemoveRenderer(true);
    for (int32_t i = 0; i < statics.size; ++i)
        NotifyBecameVisible(statics.indices[i]);
    for (int32_t i = 0; i < dynamics.size; ++i)
        NotifyBecameVisible(staticCount + dynamics.indices[i]);
    SetPreventAddRemoveRenderer(false);
}

void Scene::NotifyBecameVisible(int32_t index)
{
    if (index < 0 || index >= GetNodeCount() || m_Visibility[index] != kVisibleThisFrame)
        return;
    SceneNode& node = m_Nodes[index];
    if (node.renderer == nullptr || node.pendingRemoval)
        return;
    m_Visibility[index] |= kBecameVisibleSent;
    node.renderer->RendererBecameVisible();
}

void Scene::NotifyInvisible()
{
    // Handlers may remove nodes at once (this pass does not block): every step reads the current
    // count, and a node moved into the current slot is examined there before going on.
    for (int32_t i = 0; i < GetNodeCount(); ++i)
    {
        if (m_Visibility[i] == kVisiblePreviousFrame)
        {
            RendererBase* renderer = m_Nodes[i].renderer;
            if (renderer != nullptr && !m_Nodes[i].pendingRemoval)
            {
                // Settled before the call (nothing can make it visible meanwhile), so a node the
                // handler moves here carries its own byte.
                m_Visibility[i] = 0;
                renderer->RendererBecameInvisible();
                if (i >= GetNodeCount())
                    break;
                if (m_Nodes[i].renderer != renderer)
                {
                    // The slot now holds another node (or none): look at it again.
                    --i;
                    continue;
                }
                continue;
            }
        }
        m_Visibility[i] = (m_Visibility[i] & kVisibleThisFrame) ? kVisiblePreviousFrame : 0;
    }
}

void Scene::SetPreventAddRemoveRenderer(bool prevent)
{
    if (prevent)
        ++m_PreventAddRemove;
    else if (m_PreventAddRemove > 0)
        --m_PreventAddRemove;
}

void Scene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    dynamic_array<int32_t> handles(kMemDynamicArray);
    handles.swap(m_PendingRemovals);
    std::sort(handles.begin(), handles.end());
    // Largest first, so no removal moves a node that is still to be removed; a handle queued
    // twice is removed once.
    for (size_t k = handles.size(); k-- > 0;)
    {
        const int32_t handle = handles[k];
        if (k + 1 < handles.size() && handles[k + 1] == handle)
            continue;
        SceneNode* node = GetNode(handle);
        // Re-validated: a rebinding of the occlusion data in between may have moved nodes.
        if (node == nullptr || !node->pendingRemoval)
            continue;
        node->pendingRemoval = 0;
        RemoveRenderer(handle);
    }
    m_PendingRemovals.clear();
}

void Scene::SetOcclusionDataDirty()
{
    CleanupOcclusionData();
    m_OcclusionDataDirty = true;
}

void Scene::InitializeOcclusionDataIfDirty()
{
    if (!m_OcclusionDataDirty)
        return;
    m_OcclusionDataDirty = false;
    InitializeOcclusionData();
}

void Scene::SwapNodes(int32_t a, int32_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    // Queued removals of both are re-mapped by hand: NodeMoved would map one onto the other.
    for (int32_t& queued : m_PendingRemovals)
        queued = queued == a ? b : (queued == b ? a : queued);
    for (int32_t index : {a, b})
        if (m_Nodes[index].renderer != nullptr && !m_Nodes[index].pendingRemoval)
            static_cast<Renderer*>(m_Nodes[index].renderer)->SetSceneHandle(index);
}

void Scene::InitializeOcclusionData()
{
    RecalculateDirtyBounds();
    CleanupOcclusionData();
    SceneSettings* settings = GetSceneSettingsPtr();
    if (settings == nullptr || settings->GetOcclusionData() == nullptr)
        return;
    OcclusionKit& kit = GetOcclusionKit();
    const OcclusionData* data = settings->GetOcclusionData();
    const auto& objects = settings->GetPVSObjectsArray();
    const int32_t objectCount = kit.GetObjectCount(data);
    for (int32_t j = 0; j < objectCount; ++j)
    {
        // An object whose user index names no list entry still gets an empty slot: node j must
        // hold object j, or the baked range would run past the nodes and shift every later object.
        const int32_t u = kit.GetObjectUserIndex(data, j);
        SceneHandle handle = kInvalidSceneHandle;
        Object* object = u >= 0 && (size_t)u < objects.size() ? Object::IDToPointerNoLoad(objects[u].GetInstanceID()) : nullptr;
        if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Renderer))
        {
            const SceneHandle h = static_cast<Renderer*>(object)->GetSceneHandle();
            if (h >= 0 && h < GetNodeCount())
                handle = h;
        }
        if (handle == kInvalidSceneHandle)
            handle = AddNode(nullptr, 0, AABB::zero);
        m_Nodes[handle].bakedIndex = j;
    }
    for (int32_t i = 0; i < GetNodeCount(); ++i)
    {
        // Each swap puts one baked node at its own index, so the loop ends; a baked index past
        // the node count (never produced above) would stop it.
        while (m_Nodes[i].bakedIndex != -1 && m_Nodes[i].bakedIndex != i && m_Nodes[i].bakedIndex < GetNodeCount())
            SwapNodes(i, m_Nodes[i].bakedIndex);
    }
    m_OcclusionData = data;
    m_QueryBlock = KAVRA_MALLOC_ALIGNED(kMemRenderer, kOcclusionQueryBlockSize, 16);
    m_Query = kit.CreateQuery(m_QueryBlock, data);

    const int32_t gateCount = kit.GetGateCount(data);
    const auto& portals = settings->GetPVSPortalsArray();
    if (gateCount > 0 && !portals.empty())
    {
        const size_t bytes = GetOcclusionGateStateSize(gateCount);
        // Whole words, never fewer than the gates need, so every gate bit is addressable.
        const size_t words = std::max<size_t>((bytes + 3) / 4, ((size_t)gateCount + 31) / 32);
        m_GateStates = static_cast<uint32_t*>(KAVRA_MALLOC(kMemRenderer, words * 4));
        std::fill(m_GateStates, m_GateStates + words, 0u);
        m_GateStateWords = (int32_t)words;
        kit.SetGateStates(m_Query, m_GateStates);
        for (int32_t j = 0; j < gateCount; ++j)
        {
            const int64_t p = (int64_t)kit.GetGateUserIndex(data, j) - (int64_t)objects.size();
            if (p < 0 || (size_t)p >= portals.size())
                continue;
            Object* object = Object::IDToPointerNoLoad(portals[(size_t)p].GetInstanceID());
            if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), ClassID_OcclusionPortal))
            {
                OcclusionPortal* portal = static_cast<OcclusionPortal*>(object);
                portal->SetPortalIndex(j);
                m_BoundPortals.push_back(portal->GetInstanceID());
                SetPortalState(j, portal->CalculatePortalEnabled());
            }
        }
    }
}

void Scene::CleanupOcclusionData()
{
    // Portals bound to the old data must not name gates of the next.
    for (int32_t id : m_BoundPortals)
    {
        Object* object = Object::IDToPointerNoLoad(id);
        if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), ClassID_OcclusionPortal))
            static_cast<OcclusionPortal*>(object)->SetPortalIndex(-1);
    }
    m_BoundPortals.clear();
    m_OcclusionData = nullptr;
    if (m_Query != nullptr)
        GetOcclusionKit().DestroyQuery(m_Query);
    m_Query = nullptr;
    if (m_QueryBlock != nullptr)
        KAVRA_FREE(kMemRenderer, m_QueryBlock);
    m_QueryBlock = nullptr;
    if (m_GateStates != nullptr)
        KAVRA_FREE(kMemRenderer, m_GateStates);
    m_GateStates = nullptr;
    m_GateStateWords = 0;
    for (SceneNode& node : m_Nodes)
        node.bakedIndex = -1;
    for (int32_t i = 0; i < GetNodeCount();)
    {
        if (m_Nodes[i].renderer == nullptr)
            RemoveNodeNow(i); // the static range is empty now: the last node moves in
        else
            ++i;
    }
}

void Scene::SetPortalState(int32_t portalIndex, bool open)
{
    if (m_Query == nullptr || m_GateStates == nullptr)
        return;
    if (portalIndex < 0 || portalIndex >= GetOcclusionKit().GetGateCount(m_OcclusionData))
    {
        ErrorString("Invalid portal index");
        return;
    }
    uint32_t& word = m_GateStates[portalIndex / 32];
    const uint32_t bit = 1u << (portalIndex % 32);
    word = open ? (word | bit) : (word & ~bit);
}

void Scene::ClearIntermediateRenderers()
{
    // The lists belong to the rendering library; the frame ends here.
    ClearIntermediateRenderersAtFrameEnd();
}
