#pragma once
// A collision shape made from a mesh: a triangle mesh, or the convex hull of the mesh's vertices.
// Unscaled, the collider shares the kit mesh the mesh itself caches; under scale (or once the mesh
// changed after its cache was cooked) it cooks and owns a copy with the scale baked in. It sits in
// the mesh's user list and lets go of its shape when the mesh is deleted.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"

class MeshCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(MeshCollider)

public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();

    void Reset() override;
    // Takes the mesh filter's mesh when the collider has none.
    void SmartReset() override;
    void PostLoad(int32_t mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Nothing when the mesh is the one in use; else builds the shape when the game object is active.
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    // Whether the shape uses the mesh's own cached kit mesh (else the collider owns its kit mesh).
    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }

    void Create(Rigidbody* excluded) override;
    // Scale is baked into the cooked mesh: a scale change rebuilds the shape.
    void ScaleChanged() override;
    // Releases the shape and an owned kit mesh; leaves the mesh's user list.
    void Cleanup() override;
    // A new shape from the same kit mesh.
    void Recreate() override;
    void TransformChanged(uint32_t mask) override;

private:
    void CreateShape(uintptr_t kitMesh, Rigidbody* excluded);

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    bool m_SharedKitMesh = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_MeshInUse = 0;
    MeshUserNode m_MeshNode;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
