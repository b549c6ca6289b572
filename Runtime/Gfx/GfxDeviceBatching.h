#pragma once
// Helpers of the device's batching operations, shared with the batch renderers and the tests.
#include <cstdint>

#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Math/Matrix4x4f.h"

// The largest index count the mesh batch renderer puts into one dynamic batch.
inline uint32_t GetDynamicBatchingMaxIndices()
{
    return 32000;
}

// The largest index total of one static batch.
inline uint32_t GetStaticBatchIndexLimit()
{
    return 32000;
}

// Writes vertexCount vertices from firstVertex on in the default layout of the channels in mask:
// positions transformed by m, normals and tangents by its rotation part rescaled by the inverse
// length of its first column, colours and texture coordinates copied. The caller has checked the
// range (IsVertexRangeInUploadData). Returns the vertex count.
uint32_t TransformBatchVertices(const VertexUploadData& data, uint32_t firstVertex, uint32_t vertexCount,
                                uint32_t channelMask, const Matrix4x4f& m, uint8_t* destination);
// Whether every present channel of vertices firstVertex .. firstVertex + vertexCount - 1 lies
// inside the data's bytes.
bool IsVertexRangeInUploadData(const VertexUploadData& data, uint32_t firstVertex, uint32_t vertexCount);

// Appends n source indices (plus rebase) to list holding count indices; with stitch a non-empty
// list first repeats its last index and the first new one, and an odd n repeats its last index.
// Returns the new count.
uint32_t AppendStripIndices(uint16_t* list, uint32_t count, const uint16_t* source, uint32_t n, bool stitch,
                            int32_t rebase);
// How many indices AppendStripIndices adds.
uint32_t GetStripAppendCount(uint32_t existing, uint32_t n, bool stitch);

// Triangles ImmediateShape draws for a shape (0 for an unknown shape).
int GetImmediateShapeTriangleCount(int shape);
