/*
 * Clamps a requested sub-mesh number to one that exists and passes that entry's index and vertex
 * ranges to the buffer's draw; a mesh's own buffer takes the same path.
 */
#include "Runtime/Meshes/MeshDrawing.h"

#include "Runtime/Gfx/VBO.h"
#include "Runtime/Meshes/Mesh.h"

int32_t ChooseDrawSubMesh(const Mesh& mesh, int32_t subMeshIndex)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return -1;
    const uint32_t last = count - 1;
    // The cast turns -1 into the largest unsigned value, so with 3 sub-meshes both -1 and 7 give
    // 2.
    return (int32_t)((uint32_t)subMeshIndex > last ? last : (uint32_t)subMeshIndex);
}

bool DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const VertexChannelBindings& bindings, int32_t subMeshIndex)
{
    const int32_t index = ChooseDrawSubMesh(mesh, subMeshIndex);
    if (index < 0)
        return false;
    const SubMesh& s = mesh.GetSubMeshFast((uint32_t)index);
    vbo.DrawVBO(bindings, s.firstByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
    return true;
}

void DrawMeshRaw(const VertexChannelBindings& bindings, Mesh& mesh, int32_t subMeshIndex)
{
    if (VBO* vbo = mesh.GetDeviceBuffer(bindings.sourceMask))
        DrawVBOSubMesh(*vbo, mesh, bindings, subMeshIndex);
}
