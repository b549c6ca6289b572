#pragma once
// The renderer that draws the mesh of its game object's mesh filter with its materials.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/Renderer.h"

class MeshRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(MeshRenderer)

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}

    // The mesh filter hands its mesh over whenever it changes.
    void SetSharedMesh(PPtr<Mesh> mesh)
    {
        m_Mesh = mesh;
        BoundsChanged();
    }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }

    // Draws the subset's sub-mesh of the mesh; nothing without a mesh.
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    // Draws a batcher run of two or more mesh-renderer draws with the run's bindings.
    static void RenderBatch(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings);

protected:
    AABB ComputeLocalBounds() override;

private:
    // Not stored: the mesh filter hands it over.
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
