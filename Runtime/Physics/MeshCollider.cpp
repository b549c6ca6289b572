/*
 * Builds a collision shape from a mesh and rebuilds it when the mesh, its scale or a cooking
 * option changes. The setters, PostLoad and transform changes lead to Create, which picks the
 * mesh's cached kit mesh or cooks its own, then hands it to CreateShape. m_SharedKitMesh remembers
 * that choice, and Cleanup relies on it to decide whether the kit mesh is released with the shape.
 * While linked into the mesh's user list, the collider is told of the mesh's deletion and cleans
 * up.
 */
#include "Runtime/Physics/MeshCollider.h"

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PrimitiveCollider.h"

KAVRA_IMPLEMENT_SERIALIZE(MeshCollider)

namespace
{
void HandleDidModifyMeshDelete(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_MeshNode.owner = this;
}

MeshCollider::~MeshCollider()
{
    // Our own cooked copy goes with us; the base cleanup only releases the shape.
    Cleanup();
    m_MeshNode.Unlink();
}

void MeshCollider::InitializeClass()
{
    // The handler receives a plain Object pointer; registering it for this class ID is what makes
    // its static_cast to MeshCollider valid.
    GameObject::RegisterMessageHandler(ClassID_MeshCollider, kOnDidModifyMeshDelete, &HandleDidModifyMeshDelete,
                                       ClassID_Mesh);
}

void MeshCollider::Reset()
{
    Collider::Reset();
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::SmartReset()
{
    Collider::SmartReset();
    if (m_Mesh.GetInstanceID() != 0)
        return;
    Mesh* mesh = GetMeshFromFilter();
    if (mesh == nullptr)
        return;
    m_Mesh = mesh;
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::PostLoad(int32_t mode)
{
    // Loading writes the fields without the setters, so they are compared with what the live shape
    // was built from. A rebuild here also brings the flags and m_MeshInUse up to date, so the
    // later checks normally find nothing left to do.
    if (m_Shape != nullptr && m_Convex != (m_Shape->getType() == NX_SHAPE_CONVEX))
        Create(nullptr);
    if (m_Shape != nullptr &&
        ((m_Shape->getMeshFlags() & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0) != m_SmoothSphereCollisions)
        Create(nullptr);
    if (m_Mesh.GetInstanceID() != m_MeshInUse && IsActive())
        Create(nullptr);
    Collider::PostLoad(mode);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // The comparison is with the mesh last given to Create, not with m_Mesh.
    if (mesh.GetInstanceID() == m_MeshInUse)
        return;
    m_Mesh = mesh;
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::Create(Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh;
    // Recorded before the early returns, so an empty mesh counts as in use and PostLoad doesn't
    // try it again each time. A mesh that can't be resolved records 0.
    m_MeshInUse = mesh != nullptr ? mesh->GetInstanceID() : 0;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetTriangleCount() == 0)
        return;
    Transform* transform = GetTransform();
    Matrix4x4f scale;
    scale.SetIdentity();
    const ScaleKind kind = transform != nullptr ? transform->GetWorldScaleMatrix(scale) : kNoScale;
    // Zero means no kit mesh, for example after a failed cook.
    uintptr_t kitMesh = 0;
    // A mesh changed after its shared shapes were cooked no longer matches them.
    if (kind != kNoScale || mesh->GetPhysicsShapeCache().IsDirty())
    {
        kitMesh = CreateKitMeshFromMesh(*mesh, m_Convex, scale, kind);
        m_SharedKitMesh = false;
    }
    else
    {
        // Kind 1 is used as the convex mesh and kind 0 as the triangle mesh. Both stay the mesh's
        // property.
        kitMesh = m_Convex ? mesh->GetCookedShapeKind1() : mesh->GetCookedShapeKind0();
        m_SharedKitMesh = true;
    }
    if (kitMesh == 0)
        return;
    mesh->AddObjectUser(m_MeshNode);
    CreateShape(kitMesh, excluded);
    // A shape the kit refused leaves an owned copy behind.
    if (m_Shape == nullptr && !m_SharedKitMesh)
        ReleaseKitMesh(m_Convex, kitMesh);
}

void MeshCollider::CreateShape(uintptr_t kitMesh, Rigidbody* excluded)
{
    if (kitMesh == 0)
        return;
    NxShapeDesc desc;
    desc.meshFlags = m_SmoothSphereCollisions ? NX_MESH_SMOOTH_SPHERE_COLLISIONS : 0;
    // The handle carries no type, so m_Convex must still have the value it had when the kit mesh
    // was made, or the cast would be wrong.
    if (m_Convex)
    {
        desc.type = NX_SHAPE_CONVEX;
        desc.convexMesh = reinterpret_cast<NxConvexMesh*>(kitMesh);
    }
    else
    {
        desc.type = NX_SHAPE_MESH;
        desc.triangleMesh = reinterpret_cast<NxTriangleMesh*>(kitMesh);
    }
    FinalizeCreate(desc, true, excluded);
}

void MeshCollider::ScaleChanged()
{
    Create(nullptr);
}

void MeshCollider::Cleanup()
{
    m_MeshNode.Unlink();
    if (m_Shape == nullptr)
        return;
    // The kind is read from the shape, not from m_Convex: SetConvex(true) on a triangle shape
    // changes the flag before Create gets here, and the old mesh must still be released as a
    // triangle mesh. Both values are read now because the base cleanup releases the shape.
    const bool convex = m_Shape->getType() == NX_SHAPE_CONVEX;
    const uintptr_t kitMesh = convex ? reinterpret_cast<uintptr_t>(m_Shape->getConvexMesh())
                                     : reinterpret_cast<uintptr_t>(m_Shape->getTriangleMesh());
    Collider::Cleanup();
    // Released after the shape that used it. Create sets m_SharedKitMesh only after this cleanup,
    // so the flag still describes the old kit mesh.
    if (!m_SharedKitMesh)
        ReleaseKitMesh(convex, kitMesh);
}

void MeshCollider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    const uintptr_t kitMesh = m_Shape->getType() == NX_SHAPE_CONVEX
                                  ? reinterpret_cast<uintptr_t>(m_Shape->getConvexMesh())
                                  : reinterpret_cast<uintptr_t>(m_Shape->getTriangleMesh());
    // The base version is called on purpose: this class's Cleanup would release an owned kit mesh
    // that the next line needs, and leave the mesh's user list.
    Collider::Cleanup();
    CreateShape(kitMesh, nullptr);
}

void MeshCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        PrimitiveCollider::TransformChanged(*this, mask);
    else if (IsActiveAndEnabled())
        Create(nullptr);
}
