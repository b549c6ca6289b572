#pragma once
// Merges the geometry of several meshes, each placed by its own matrix, into one mesh: the vertices
// with every channel any input has, the skin and bind poses, and the triangles, either into one
// sub-mesh or one sub-mesh per input. Scripts and static batching use it.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f().SetIdentity();
    // Scale u, scale v, offset u, offset v applied to the second uv set.
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);
    // A vertex base chosen by the caller, used by static batching's index half only.
    int vertexOffset = 0;
};

// Checks the inputs and the destination (logged; the destination unchanged on an error), then
// rebuilds the destination's vertices and indices from them and recomputes its bounds.
bool CombineMeshes(const CombineInstance* inputs, size_t count, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices);
// Rebuilds the destination's vertices, skin, bind poses and bone name hashes from the inputs that
// have a mesh with vertices and a valid sub-mesh index. False (logged, destination unchanged) when
// the vertices together are more than 16-bit indices can address or the destination stores its
// vertices compressed.
bool CombineMeshVertices(const CombineInstance* inputs, size_t count, const char* name, Mesh& destination,
                         bool useMatrices);
// Rebuilds the destination's sub-meshes from the inputs' triangles: one sub-mesh for all, or one per
// input (empty for an input without a mesh). With stored offsets each input's indices are raised by
// its vertexOffset, else by the vertices of the inputs before it. False when an index was refused.
bool CombineMeshIndices(const CombineInstance* inputs, size_t count, Mesh& destination, bool mergeSubMeshes,
                        bool useStoredOffsets);
// Appends one input's triangles raised by its vertex base (reversed under a mirroring transform)
// and returns how many indices it appended; vertexBase advances by the mesh's vertex count.
uint32_t AppendInstanceTriangles(const CombineInstance& input, bool useStoredOffset, uint32_t& vertexBase,
                                 dynamic_array<uint32_t>& output);
