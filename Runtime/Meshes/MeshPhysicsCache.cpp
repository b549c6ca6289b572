/*
 * Makes, keeps and frees the two physics shapes of one mesh, with 0 standing for no shape. On
 * demand, a shape is cooked once, straight into a physics mesh. While loading, CookInBackground
 * puts cooked streams into the same two handles and FinishLoading exchanges them for physics
 * meshes, so the handles mean something else between these two calls.
 */
#include "Runtime/Meshes/MeshPhysicsCache.h"

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
MeshPhysicsCache::Handle Cook(Mesh& mesh, PhysicsModuleInterface::MeshKind kind)
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return 0;
    Matrix4x4f identity;
    identity.SetIdentity();
    return physics->CreateMesh(mesh, kind, identity, 0);
}
}

MeshPhysicsCache::Handle MeshPhysicsCache::GetOrCreateConvex(Mesh& mesh)
{
    // Only 0 leads to cooking, so a failed attempt is repeated on the next call, while an existing
    // shape is returned without a look at the mesh or the dirty flag.
    if (m_Convex == 0)
        m_Convex = Cook(mesh, PhysicsModuleInterface::kConvexMesh);
    return m_Convex;
}

MeshPhysicsCache::Handle MeshPhysicsCache::GetOrCreateTriangle(Mesh& mesh)
{
    if (m_Triangle == 0)
        m_Triangle = Cook(mesh, PhysicsModuleInterface::kTriangleMesh);
    return m_Triangle;
}

void MeshPhysicsCache::CookInBackground(Mesh& mesh, int32_t usageFlags)
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return;
    if ((usageFlags & 4) != 0)
        m_Triangle = physics->CookMeshToStream(mesh, PhysicsModuleInterface::kTriangleMesh);
    if ((usageFlags & 2) != 0)
        m_Convex = physics->CookMeshToStream(mesh, PhysicsModuleInterface::kConvexMesh);
}

void MeshPhysicsCache::FinishLoading(int32_t mode)
{
    // With a shape present, mode 3 converts and leaves the flag alone, mode 2 marks dirty and
    // converts, and mode 0 only marks dirty.
    if ((m_Convex != 0 || m_Triangle != 0) && (mode & 1) == 0)
        m_Dirty = true;
    if ((mode & 2) == 0)
        return;
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return;
    if (m_Triangle != 0)
    {
        const Handle stream = m_Triangle;
        m_Triangle = physics->CreateMeshFromStream(PhysicsModuleInterface::kTriangleMesh, stream);
        physics->DeleteStream(stream);
    }
    if (m_Convex != 0)
    {
        const Handle stream = m_Convex;
        m_Convex = physics->CreateMeshFromStream(PhysicsModuleInterface::kConvexMesh, stream);
        physics->DeleteStream(stream);
    }
}

void MeshPhysicsCache::Release()
{
    if (m_Triangle == 0 && m_Convex == 0)
        return;
    if (PhysicsModuleInterface* physics = GetPhysicsModuleInterface())
    {
        if (m_Triangle != 0)
            physics->ReleaseTriangleMesh(m_Triangle);
        if (m_Convex != 0)
            physics->ReleaseConvexMesh(m_Convex);
    }
    // Zeroed even without a module, so that a second call returns early.
    m_Triangle = 0;
    m_Convex = 0;
}
