#pragma once
// The renderer that draws the mesh of its game object's mesh filter with its materials.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderer.h"

class MeshRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    // The mesh filter hands its mesh over whenever it changes; drawing comes with the render loops.
    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }

private:
    PPtr<Mesh> m_Mesh;
};
