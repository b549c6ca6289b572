/*
 * Keeps a particle renderer's bounds, mesh caches and visibility in step with the particle system
 * beside it. Bounds flow from UpdateParticleSystemRendererBounds, which walks the system and its
 * children into one box, through SetLocalAABB to UpdateTransformInfo, which moves the box into the
 * world. Drawing runs through RenderParticles, which waits for the jobs, counts the hierarchy and
 * hands that count to RenderSystem. The counting and bounds walks stop at the same children, so
 * both must change together. Mesh references take effect only through CacheMeshes, which also
 * links the listeners that OnMeshDeleted later clears.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>

#include "Runtime/Math/Intersection.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Rendering/RenderManager.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleSystemRenderer)

namespace
{
ParticleSystem* RendererSystemOf(GameObject* go)
{
    return go != nullptr ? static_cast<ParticleSystem*>(go->QueryComponent(ClassID_ParticleSystem)) : nullptr;
}

bool HasOwnParticleRenderer(GameObject* go)
{
    return go != nullptr && go->QueryComponent(ClassID_ParticleSystemRenderer) != nullptr;
}

// Calls visit(child system) for the children of the system's game object that carry a system; the
// visit decides whether a child with its own renderer counts.
template<class Visit>
void ForEachChildParticleSystem(ParticleSystem& system, Visit visit)
{
    GameObject* go = system.GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    if (transform == nullptr)
        return;
    // Looks one level down only; the visits recurse by calling this function again for the child
    // they receive. A grandchild is therefore reached only through a child that has a system.
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        if (ParticleSystem* childSystem = child != nullptr ? RendererSystemOf(child->GetGameObjectPtr()) : nullptr)
            visit(*childSystem);
    }
}

// The defaults leave a box where it is, which serves a root without a transform. Scale is left out
// to match UpdateTransformInfo, which applies only position and rotation on the way back.
struct RendererHierarchyPlacement
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
};

void AddRendererHierarchyBounds(ParticleSystem& system, MinMaxAABB& box, bool isRoot, const RendererHierarchyPlacement& renderer)
{
    // The root is exempt because it normally carries the very renderer that is being measured;
    // without the exemption the walk would end at once.
    if (!isRoot && HasOwnParticleRenderer(system.GetGameObjectPtr()))
        return;
    ParticleSystemCore& core = system.GetCore();
    const MinMaxAABB& particles = core.GetState().minMaxAABB;
    AABB bounds(particles);
    // With the renderer at x = 10 and no rotation, a world box from 9 to 12 in x becomes -1 to 2
    // here.
    if (!core.GetReadOnlyState().moveWithTransform)
    {
        AABB local;
        InverseTransformAABBByPosRot(bounds, renderer.position, renderer.rotation, local);
        bounds = local;
    }
    const MinMaxAABB mine(bounds);
    // Overwriting at the root lets the caller pass a box with no meaningful content.
    if (isRoot)
        box = mine;
    else
        box.Encapsulate(mine);
    ForEachChildParticleSystem(system, [&](ParticleSystem& child) { AddRendererHierarchyBounds(child, box, false, renderer); });
}

void HandleParticleRendererMeshDeleted(Object* receiver, int32_t, MessageData& data)
{
    // The type is tested before the payload is read as a Mesh pointer.
    if (receiver == nullptr || data.type != ClassID_Mesh)
        return;
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(data.GetPointer<Mesh>());
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    for (MeshUserNode& node : m_MeshListener)
        node.owner = this;
    // Stays hidden until UpdateSceneRegistration finds a particle system on the game object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (int k = 0; k < kMaxMeshes; ++k)
    {
        m_CachedIndices[k].clear();
        // The nodes are members of this object, so one left linked would leave the mesh's user
        // list pointing into freed memory.
        m_MeshListener[k].Unlink();
    }
}

void ParticleSystemRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_ParticleSystemRenderer, kOnDidModifyMeshDelete,
                                       &HandleParticleRendererMeshDeleted, ClassID_Mesh);
}

void ParticleSystemRenderer::Reset()
{
    // The values below repeat the member initialisers in the header; change both together.
    Super::Reset();
    m_RenderMode = kRenderBillboard;
    m_SortMode = 0;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB::zero;
}

void ParticleSystemRenderer::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // The caches are not serialized, so they are derived from the references once those have been
    // read.
    CacheMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that a stored NaN becomes 0 as well.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    // 1.7 becomes 1 and -0.2 becomes 0. The setters store their values without these limits.
    m_NormalDirection = m_NormalDirection > 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    if (RendererSystemOf(GetGameObjectPtr()) != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        SetRendererListMembership(false);
    Super::UpdateSceneRegistration();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = RendererSystemOf(GetGameObjectPtr()))
        system->BecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = RendererSystemOf(GetGameObjectPtr()))
        system->BecameInvisible();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Transform* transform = GetRenderTransform();
    m_InverseScale = 1.0f;
    if (m_TransformDirty)
    {
        if (transform != nullptr)
            m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
        else
        {
            // Without a transform local space counts as world space, as in the bounds branch
            // below.
            m_WorldMatrix.SetIdentity();
            m_TransformType = kNoScale;
        }
    }
    // Must come before the world box, which is computed from m_LocalAABB on every call.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Uses position and rotation instead of m_WorldMatrix, because the matrix may hold scale: at
    // scale 2 it would double a box whose particles are not scaled.
    if (transform != nullptr)
        TransformAABBByPosRot(m_LocalAABB, transform->GetPosition(), transform->GetRotation(), m_WorldAABB);
    else
        m_WorldAABB = m_LocalAABB;
}

void ParticleSystemRenderer::Render(int32_t subsetIndex, const VertexChannelBindings& bindings)
{
    RenderParticles(subsetIndex, bindings);
}

int32_t ParticleSystemRenderer::RenderParticles(int32_t, const VertexChannelBindings& bindings)
{
    // The particle storage is read (and reordered when sorting) while drawing.
    ParticleSystemScheduling::SyncJobs();
    ParticleSystem* system = RendererSystemOf(GetGameObjectPtr());
    RenderManager* manager = GetRenderManagerPtr();
    if (system == nullptr || manager == nullptr || manager->GetCurrentCamera() == nullptr)
        return 0;
    size_t count = 0;
    // Counted only after the sync, since running jobs can still change the array lengths. The
    // function adds to count, hence the zero start.
    CountHierarchyParticles(count, *system, true);
    if (count == 0)
        return 0;
    return (int32_t)RenderSystem(*system, *this, bindings, nullptr, count);
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& bounds)
{
    m_LocalBounds = bounds;
    // Read again at the next bounds query, not only at the next scene pass.
    SetBoundsDirty();
    SetRendererListMembership(true);
}

void ParticleSystemRenderer::SetMesh(int slot, PPtr<Mesh> mesh)
{
    if (slot < 0 || slot >= kMaxMeshes)
        return;
    m_Mesh[slot] = mesh;
    // A full rebuild is needed because packing depends on every slot: with usable meshes in slots
    // 0 and 2, clearing slot 0 moves the other mesh from cache position 1 to 0.
    CacheMeshes();
}

void ParticleSystemRenderer::CacheMeshes()
{
    // Clears every position first, since the loop below fills only the first k; the rest must not
    // keep old meshes, links or indices.
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        m_CachedMesh[i] = nullptr;
        m_MeshListener[i].Unlink();
        m_CachedIndices[i].clear();
    }
    int k = 0;
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        // Null, unloadable and non-mesh references give none.
        Mesh* mesh = m_Mesh[i].Get();
        // Skipping leaves k unchanged, which does the packing: slots holding A, nothing, a mesh
        // with two sub-meshes and C give A, C, null, null.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        m_CachedMesh[k] = mesh;
        dynamic_array<uint16_t>& list = m_CachedIndices[k];
        const SubMesh& sub = mesh->GetSubMeshFast(0);
        const uint16_t* indices = mesh->GetSubMeshBuffer16(0);
        uint32_t indexCount = indices != nullptr ? sub.indexCount : 0;
        // The record is the mesh's; bounded again so that a damaged one cannot read past the buffer.
        const uint32_t total = mesh->GetTotalIndexCount();
        // Byte offset to index position, two bytes per index: firstByte 12 gives 6. With 20
        // indices in total, a count of 30 is then cut to 14. The comparison comes before the
        // subtraction because total - first is unsigned and would wrap.
        const uint32_t first = sub.firstByte / 2;
        if (first > total)
            indexCount = 0;
        else if (indexCount > total - first)
            indexCount = total - first;
        // Any other topology leaves the list empty, yet the mesh still takes a cache position and
        // a listener.
        if (sub.topology == kMeshTopologyTriangles)
            list.assign(indices, indices + indexCount);
        else if (sub.topology == kMeshTopologyTriangleStrip && indexCount >= 3)
        {
            // The first resize makes room for the counted triangles, the second sets the length to
            // what Destripify reports. A strip of 5 indices has at most 3 triangles, so 9 list
            // entries.
            list.resize_uninitialized((size_t)CountTrianglesInStrip(indices, (int)indexCount) * 3);
            list.resize_uninitialized((size_t)Destripify(indices, (int)indexCount, list.data()) * 3);
        }
        // Listener and mesh share index k, not slot i, so that OnMeshDeleted can unlink the
        // matching node.
        mesh->AddObjectUser(m_MeshListener[k]);
        ++k;
    }
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    // Goes through all positions without stopping at a match, because one mesh may sit in several
    // slots. Nothing is repacked, so a null can precede a cached mesh.
    for (int k = 0; k < kMaxMeshes; ++k)
    {
        if (m_CachedMesh[k] != mesh)
            continue;
        m_CachedMesh[k] = nullptr;
        m_MeshListener[k].Unlink();
    }
}

void CountHierarchyParticles(size_t& count, ParticleSystem& system, bool isRoot)
{
    if (!isRoot && HasOwnParticleRenderer(system.GetGameObjectPtr()))
        return;
    // A root with 100 particles, a child with 40 and a child with 25 and its own renderer give
    // 140.
    count += system.GetCore().GetParticles().array_size();
    ForEachChildParticleSystem(system, [&](ParticleSystem& child) { CountHierarchyParticles(count, child, false); });
}

void CalculateHierarchyBounds(ParticleSystem& system, MinMaxAABB& box, bool isRoot)
{
    // World-space boxes go into the space of the renderer on the root; without one, of the root's
    // own transform.
    RendererHierarchyPlacement placement;
    GameObject* go = system.GetGameObjectPtr();
    Renderer* renderer = go != nullptr ? static_cast<Renderer*>(go->QueryComponent(ClassID_ParticleSystemRenderer)) : nullptr;
    // The same transform UpdateTransformInfo uses, so that its move into the world undoes the
    // conversion made here.
    Transform* transform = renderer != nullptr ? renderer->GetRenderTransform()
                           : go != nullptr     ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform))
                                               : nullptr;
    if (transform != nullptr)
    {
        placement.position = transform->GetPosition();
        placement.rotation = transform->GetRotation();
    }
    AddRendererHierarchyBounds(system, box, isRoot, placement);
}

void UpdateParticleSystemRendererBounds(ParticleSystemCore& core)
{
    Object* object = Object::IDToPointerNoLoad(core.instanceID);
    // The cast below relies on this class check; an ID that finds no loaded object ends here too.
    if (object == nullptr || object->GetClassID() != ClassID_ParticleSystem)
        return;
    ParticleSystem& system = *static_cast<ParticleSystem*>(object);
    GameObject* go = system.GetGameObjectPtr();
    ParticleSystemRenderer* renderer =
        go != nullptr ? static_cast<ParticleSystemRenderer*>(go->QueryComponent(ClassID_ParticleSystemRenderer)) : nullptr;
    if (renderer == nullptr)
        return;
    MinMaxAABB box;
    // Reads the children's boxes as well, so their updates must have finished before this runs.
    CalculateHierarchyBounds(system, box, true);
    renderer->SetLocalAABB(AABB(box));
}
