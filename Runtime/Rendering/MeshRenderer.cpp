#include "Runtime/Rendering/MeshRenderer.h"

#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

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
