#pragma once
// The physics operations other subsystems call without linking to the physics code. The physics
// module publishes one object of this kind (GetPhysicsModuleInterface) while it runs.
#include <cstdint>

class Component;
class Mesh;
class Matrix4x4f;

class PhysicsModuleInterface
{
public:
    // Cooking kinds of physics meshes.
    enum MeshKind
    {
        kTriangleMesh = 0,
        kConvexMesh = 1,
    };
    // Opaque handles of the physics module: physics meshes and cooked streams; 0 = none.
    typedef uintptr_t Handle;

    virtual ~PhysicsModuleInterface() {}
    // Sets the capsule collider's height and updates its physics shape.
    virtual void SetCapsuleHeight(Component& capsuleCollider, float height) = 0;

    // Physics meshes cooked from meshes. A module without mesh shapes answers 0 (no shape) and
    // ignores releases of handles it never gave out.
    // A physics mesh of the kind made from a cooked stream.
    virtual Handle CreateMeshFromStream(MeshKind /*kind*/, Handle /*stream*/) { return 0; }
    virtual void ReleaseTriangleMesh(Handle /*mesh*/) {}
    virtual void ReleaseConvexMesh(Handle /*mesh*/) {}
    // Cooks the mesh under the transform into a temporary stream and makes the physics mesh;
    // 0 when cooking fails.
    virtual Handle CookAndCreateMesh(Mesh& /*mesh*/, MeshKind /*kind*/, const Matrix4x4f& /*transform*/, bool /*flag*/)
    {
        return 0;
    }
    // Cooks the mesh with an identity transform into a new stream (0 when cooking fails).
    virtual Handle CookMeshToStream(Mesh& /*mesh*/, MeshKind /*kind*/) { return 0; }
    virtual void DeleteStream(Handle /*stream*/) {}
};
