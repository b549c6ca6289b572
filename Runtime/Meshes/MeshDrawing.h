#pragma once
// Drawing a mesh's sub-mesh with whatever device state and pass the caller has set.
#include <cstdint>

class Mesh;
class VBO;
struct VertexChannelBindings;

// The sub-mesh a draw of index uses: index itself, or the last one when index is past the end (a
// negative index counts as past the end); -1 when the mesh has no sub-meshes.
int32_t ChooseDrawSubMesh(const Mesh& mesh, int32_t subMeshIndex);

// Draws the chosen sub-mesh of mesh from a buffer the caller holds; false when the mesh has no
// sub-meshes (nothing drawn).
bool DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const VertexChannelBindings& bindings, int32_t subMeshIndex);
// The same through the mesh's shared device buffer for the channels the bindings read; nothing when
// the mesh has no buffer (no indices).
void DrawMeshRaw(const VertexChannelBindings& bindings, Mesh& mesh, int32_t subMeshIndex);
