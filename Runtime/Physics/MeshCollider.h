#pragma once
// A collision shape made from a mesh. Meshes are not cooked into kit shapes yet: the collider keeps
// its mesh reference and makes no shape.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"

class MeshCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshCollider, Collider)

public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    void Reset() override;
    // Takes the mesh filter's mesh, when there is one.
    void SmartReset() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }

    void Create(Rigidbody*) override {}
    void ScaleChanged() override {}

private:
    PPtr<Mesh> m_Mesh;
};
