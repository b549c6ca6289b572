#pragma once
// The renderer that draws the mesh of its game object's mesh filter with its materials. It follows
// its mesh through the mesh's user list, draws a copy with the scale baked in while its transform
// is scaled non-uniformly, and merges runs of the draw-call batcher into static or dynamic batches.
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/Renderer.h"

class MeshRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(MeshRenderer)

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    // Frees the pre-scaled copy and leaves the mesh's user list.
    ~MeshRenderer() override;

    // The handlers of transform scale changes and of the mesh's three messages.
    static void InitializeClass();

    // The mesh filter (and the text mesh) hand their mesh over; it is resolved at once.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Resolves the reference (loading it when needed) and relinks to the mesh's user list; a
    // different mesh than before ends static batching.
    void RefreshMesh();
    // The mesh to draw: the pre-scaled copy under non-uniform scale, else the mesh; null without.
    Mesh* GetDrawMesh();
    // The resolved mesh; null without one or after it was destroyed.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The run-time copy drawn under non-uniform scale; null while there is none.
    Mesh* GetPrescaledMesh() const { return m_Prescaled != nullptr ? m_Prescaled->mesh : nullptr; }

    void PostLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void SetSubsetIndex(int32_t index, int32_t subset) override;

    // Draws sub-mesh min(subsetIndex, count - 1) of the draw mesh with the state the loop has set.
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    // The combined mesh's instance ID while statically batched, else 0.
    int32_t GetStaticBatchKey() const override;
    int32_t GetShadowCasterSortKey() const override;

    // Draws a batcher run of mesh-renderer draws with the run's bindings: runs of one combined
    // mesh as static batches, runs of small meshes as dynamic batches, the rest one at a time.
    static void RenderBatch(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings);

    // Message handlers' bodies.
    void OnTransformChanged(int32_t mask);
    void OnMeshModified();
    void OnMeshBoundsModified();
    void OnMeshDeleted();

protected:
    AABB ComputeLocalBounds() override;

private:
    struct PrescaledMesh
    {
        Matrix4x4f scale;
        Mesh* mesh = nullptr;
    };
    void FreePrescaledMesh();

    MeshUserNode m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    // Not stored: the mesh filter hands it over.
    PPtr<Mesh> m_Mesh;
    PrescaledMesh* m_Prescaled = nullptr;
    bool m_PrescaleDirty = true;
    bool m_MeshModified = false;
};

// The sub-mesh a subset index draws: indices past the end (and negative ones, which stored subset
// indices cannot hold) take the last; -1 when the mesh has no sub-mesh at all.
int32_t ClampSubMeshIndex(const Mesh& mesh, int32_t subsetIndex);

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
