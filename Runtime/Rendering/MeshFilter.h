#pragma once
// The component that gives its game object a mesh; the game object's mesh renderer draws it.
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"

class MeshFilter : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshFilter, Component)

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the game object's mesh renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);

private:
    PPtr<Mesh> m_Mesh;
};
