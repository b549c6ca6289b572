/*
 * GetGravity reads a public member, so a test can change the vector through the scope's physics
 * object and later queries see the new value. The other overrides ignore their arguments: setters
 * do nothing, and getters return zeros, null or false. The scope saves the interface it finds and
 * puts it back at its end, so nested scopes must end in reverse order of their creation.
 */
#pragma once
// A physics module that only has a gravity vector, for code that asks the module interface for
// gravity (the particle systems); everything else answers nothing. ScopedGravityOnlyPhysics
// publishes one for the scope and takes it back afterwards.
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

class GravityOnlyPhysics : public PhysicsModuleInterface
{
public:
    explicit GravityOnlyPhysics(const Vector3f& g = Vector3f(0.0f, -9.81f, 0.0f)) : gravity(g) {}

    void SetRigidbodyState(Component&, const RigidbodyState&) override {}
    // Leaves the state passed by reference untouched, so the caller keeps what it filled in
    // beforehand.
    void GetRigidbodyState(Component&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Component&) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Vector3f GetGravity() override { return gravity; }
    void SetCapsuleHeight(Component&, float) override {}
    MonoObject* CreateCollisionObject(void*) override { return nullptr; }
    PPtr<Object> GetColliderSharedMaterial(Component&) override { return PPtr<Object>(); }
    PPtr<Mesh> GetMeshColliderSharedMesh(Component&) override { return PPtr<Mesh>(); }
    bool CookMesh(Mesh&, MeshKind, const Matrix4x4f&, int32_t, Handle) override { return false; }
    Handle CreateMeshFromStream(MeshKind, Handle) override { return 0; }
    void ReleaseTriangleMesh(Handle) override {}
    void ReleaseConvexMesh(Handle) override {}
    Handle CreateMesh(Mesh&, MeshKind, const Matrix4x4f&, int32_t) override { return 0; }
    Handle CookMeshToStream(Mesh&, MeshKind) override { return 0; }
    void DeleteStream(Handle) override {}

    Vector3f gravity;
};

class ScopedGravityOnlyPhysics
{
public:
    explicit ScopedGravityOnlyPhysics(const Vector3f& g = Vector3f(0.0f, -9.81f, 0.0f)) : physics(g)
    {
        // Read before the replacement below; afterwards the earlier interface could no longer be
        // fetched for the destructor.
        m_Previous = GetPhysicsModuleInterface();
        SetPhysicsModuleInterface(&physics);
    }
    ~ScopedGravityOnlyPhysics() { SetPhysicsModuleInterface(m_Previous); }
    // Not copyable: a copy would restore the saved interface a second time.
    ScopedGravityOnlyPhysics(const ScopedGravityOnlyPhysics&) = delete;
    ScopedGravityOnlyPhysics& operator=(const ScopedGravityOnlyPhysics&) = delete;

    GravityOnlyPhysics physics;

private:
    PhysicsModuleInterface* m_Previous;
};
