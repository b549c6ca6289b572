#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every Mesh it lists through
// whichever reader the file asks for (direct, swapped, converting, legacy), then walks what the
// mesh kept: every sub-mesh's indices must name existing vertices, the skin must match the vertex
// count and blend shapes must stay inside their arrays. Then the mesh is uploaded on the null
// device and copied. Nothing may crash, hang or read outside a block.
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Support/FuzzSerializedObjects.h"

namespace MeshFuzz
{
struct Outcome
{
    int meshes = 0;        // Mesh objects read
    int withVertices = 0;  // ... that kept vertices
    uint32_t indexSum = 0; // of every index drawn
};

// What the load checks promise; a broken promise stops the run.
inline void Check(bool condition, int line = __builtin_LINE())
{
    if (!condition)
    {
        fprintf(stderr, "MeshFuzzBody.h:%d: a load check's promise is broken\n", line);
        abort();
    }
}

inline void Walk(Mesh& mesh, Outcome& outcome)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount != 0 && mesh.GetVertexData().GetDataPtr() != nullptr)
        ++outcome.withVertices;
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& s = mesh.GetSubMeshFast(i);
        if (s.indexCount == 0)
            continue;
        const uint16_t* indices = mesh.GetSubMeshBuffer16(i);
        // A mesh that is not readable gives its CPU copies up once uploaded; the records stay.
        if (indices == nullptr && !mesh.CanAccess())
            continue;
        Check(indices != nullptr);
        for (uint32_t k = 0; k < s.indexCount; ++k)
        {
            Check(indices[k] < vertexCount);
            outcome.indexSum += indices[k];
        }
    }
    Check(mesh.GetBoneWeights().empty() || mesh.GetBoneWeights().size() == vertexCount);
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (const MeshBlendShapeChannel& channel : shapes.channels)
    {
        Check(channel.frameIndex >= 0 && (size_t)channel.frameIndex + (size_t)channel.frameCount <= shapes.shapes.size());
        for (int32_t f = 0; f < channel.frameCount; ++f)
        {
            const MeshBlendShape& shape = shapes.shapes[(size_t)channel.frameIndex + f];
            Check((size_t)shape.firstVertex + shape.vertexCount <= shapes.vertices.size());
            for (uint32_t v = 0; v < shape.vertexCount; ++v)
                Check(shapes.vertices[shape.firstVertex + v].index < vertexCount);
        }
    }
    dynamic_array<Vector3f> positions;
    if (mesh.ExtractVertices(positions))
        Check(positions.size() == vertexCount);
    dynamic_array<ColorRGBA32> colors;
    mesh.ExtractColors32(colors);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<Mesh>(ClassID_Mesh, "Mesh", [&](Mesh& mesh) {
        ++outcome.meshes;
        Walk(mesh, outcome);
        mesh.PostLoad(kPostLoadReadOnMainThread);
        mesh.GetDeviceBuffer(mesh.GetAvailableChannels());
        Walk(mesh, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace MeshFuzz
