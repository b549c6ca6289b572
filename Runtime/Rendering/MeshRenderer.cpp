#include "Runtime/Rendering/MeshRenderer.h"

#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/RenderingHelpers.h"

KAVRA_IMPLEMENT_SERIALIZE(MeshRenderer)

void MeshRenderer::Render(int32_t subsetIndex, const VertexChannelBindings& bindings)
{
    if (Mesh* mesh = m_Mesh.Get())
        DrawMeshRaw(bindings, *mesh, GetSubsetIndex(subsetIndex));
}

AABB MeshRenderer::ComputeLocalBounds()
{
    const Mesh* mesh = m_Mesh.Get();
    return mesh != nullptr ? mesh->GetBounds() : AABB::zero;
}

void MeshRenderer::RenderBatch(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings)
{
    // One by one until dynamic and static batch runs are drawn merged.
    for (int32_t i = 0; i < count; ++i)
    {
        ApplyObjectMatrix(draws[i].world, draws[i].transformType);
        draws[i].renderer->Render(draws[i].subsetIndex, bindings);
    }
}
