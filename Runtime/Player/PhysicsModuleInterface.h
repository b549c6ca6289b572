#pragma once
// The physics operations other subsystems call without linking to the physics code (meshes,
// networking, audio, particles, primitives, the script host, terrain and skinning). The physics
// module publishes one object of this kind (GetPhysicsModuleInterface) from its class
// initialisation to its cleanup. The operations keep their slot order.
#include <cstdint>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/PPtr.h"

class Component;
class Mesh;
class Matrix4x4f;
typedef struct _MonoObject MonoObject;

// A rigidbody's pose and motion, as network state synchronisation sends it.
struct RigidbodyState
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f velocity = Vector3f::zero;
    Vector3f angularVelocity = Vector3f::zero;
};

class PhysicsModuleInterface
{
public:
    // Cooking kinds of physics meshes (the convex flag).
    enum MeshKind
    {
        kTriangleMesh = 0,
        kConvexMesh = 1,
    };
    // Opaque handles of the physics module: kit meshes, height fields and cooked streams; 0 = none.
    typedef uintptr_t Handle;

    virtual ~PhysicsModuleInterface() {}

    // 0, 1: position, rotation, velocity and angular velocity of a rigidbody, set in that order.
    virtual void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Component& rigidbody, RigidbodyState& state) = 0;
    // 2, 3
    virtual Vector3f GetRigidbodyVelocity(Component& rigidbody) = 0;
    virtual Vector3f GetGravity() = 0;
    // 4 to 6: a kit mesh made from a cooked stream (0 when refused), released by its kind.
    virtual Handle CreateMeshFromStream(MeshKind kind, Handle stream) = 0;
    virtual void ReleaseTriangleMesh(Handle mesh) = 0;
    virtual void ReleaseConvexMesh(Handle mesh) = 0;
    // 7: sets the capsule collider's height and updates its physics shape.
    virtual void SetCapsuleHeight(Component& capsuleCollider, float height) = 0;
    // 8: the script Collision of a collision record; 9, 10: a collider's material, a mesh
    // collider's mesh.
    virtual MonoObject* CreateCollisionObject(void* collisionRecord) = 0;
    virtual PPtr<Object> GetColliderSharedMaterial(Component& collider) = 0;
    virtual PPtr<Mesh> GetMeshColliderSharedMesh(Component& meshCollider) = 0;
    // 11: cooks the mesh into the stream (rotation and scale of the matrix baked in when the
    // transform flags are not 0; flag value 4 flips the normals).
    virtual bool CookMesh(Mesh& mesh, MeshKind kind, const Matrix4x4f& matrix, int32_t transformFlags,
                          Handle stream) = 0;
    // 12: cooked through a temporary stream into a kit mesh the caller owns; 0 when cooking fails.
    virtual Handle CreateMesh(Mesh& mesh, MeshKind kind, const Matrix4x4f& matrix, int32_t transformFlags) = 0;
    // 13, 14: the mesh cooked with an identity matrix into a new stream, returned even when cooking
    // failed; the caller deletes it (0 is ignored).
    virtual Handle CookMeshToStream(Mesh& mesh, MeshKind kind) = 0;
    virtual void DeleteStream(Handle stream) = 0;
    // 15, 16: terrain height fields (the description is the kit's height-field description; null
    // when refused); 17: a skinned cloth following its skinning. A module without them answers 0
    // and ignores them.
    virtual void ReleaseHeightField(Handle /*heightField*/) {}
    virtual Handle CreateHeightField(const void* /*description*/) { return 0; }
    virtual void UpdateSkinnedCloth(Component& /*cloth*/, const Vector3f* /*positions*/, const Vector3f* /*normals*/,
                                    const Vector4f* /*tangents*/, uint32_t /*stride*/)
    {
    }
};
