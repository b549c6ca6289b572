#include "Runtime/Meshes/MeshDrawing.h"

#include "Runtime/Gfx/VBO.h"
#include "Runtime/Meshes/Mesh.h"

void DrawSubMeshWithBuffer(VBO& vbo, const Mesh& mesh, const VertexChannelBindings& bindings, int32_t subMeshIndex)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    const uint32_t index = subMeshIndex < 0 ? 0 : ((uint32_t)subMeshIndex < count ? (uint32_t)subMeshIndex : count - 1);
    const SubMesh& s = mesh.GetSubMeshFast(index);
    vbo.DrawVBO(bindings, s.firstByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
}

void DrawMeshRaw(const VertexChannelBindings& bindings, Mesh& mesh, int32_t subMeshIndex)
{
    if (VBO* vbo = mesh.GetDeviceBuffer(bindings.sourceMask))
        DrawSubMeshWithBuffer(*vbo, mesh, bindings, subMeshIndex);
}
