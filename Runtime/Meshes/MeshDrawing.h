#pragma once
// Drawing a mesh's sub-mesh with whatever device state and pass the caller has set.
#include <cstdint>

class Mesh;
class VBO;
struct VertexChannelBindings;

// Asks the mesh for a device buffer with the channels the bindings read and draws sub-mesh
// min(index, count - 1) from it; nothing when the mesh has no buffer (no indices).
void DrawMeshRaw(const VertexChannelBindings& bindings, Mesh& mesh, int32_t subMeshIndex);
// The same through a buffer the caller holds.
void DrawSubMeshWithBuffer(VBO& vbo, const Mesh& mesh, const VertexChannelBindings& bindings, int32_t subMeshIndex);
