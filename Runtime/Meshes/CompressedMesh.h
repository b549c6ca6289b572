#pragma once
// A mesh stored lossily: quantised positions, texture coordinates, normals, tangents, colours, skin
// and 16-bit indices in packed bit vectors. The mesh hands in (and gets back) its parts; it stores
// the record under "m_CompressedMesh" when its "m_MeshCompression" level is not 0.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/BoneInfluence.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Meshes/VertexData.h"

// Bits per value of one compression level (0 for levels other than 1-3).
struct MeshCompressionBits
{
    int positions, uvs, normals, tangents;
};
MeshCompressionBits GetMeshCompressionBits(int level);

// What compression reads of a mesh. skin is null or holds one influence per vertex; indices are the
// mesh's 16-bit index buffer.
struct CompressedMeshSource
{
    const VertexData* vertices = nullptr;
    const uint16_t* indices = nullptr;
    size_t indexCount = 0;
    const BoneInfluence* skin = nullptr;
};

class CompressedMesh
{
public:
    // Fills an empty record from a mesh's parts at level 1-3 (other levels store nothing of the
    // values). Vertex channels of any format are read as floats. Bind poses are not stored.
    void Compress(const CompressedMeshSource& mesh, int level);

    // Rebuilds a mesh's parts: the index buffer (16-bit indices as bytes), the vertices in the given
    // streams layout with float channels (the caller converts to a compressed channels layout), the
    // bind poses when the record holds some, and the skin (emptied when it holds no weights).
    // Every vector is checked against its bytes and the vertex count first: a record that does not
    // agree logs an error, changes nothing and returns false (as does a failed allocation of the
    // vertex block, which leaves the mesh without vertices).
    bool Decompress(VertexData& vertices, dynamic_array<uint8_t>& indexBuffer, dynamic_array<Matrix4x4f>& bindPoses,
                    dynamic_array<BoneInfluence>& skin, const VertexStreamsLayout& streams) const;

    // The vertex count the record describes (m_Vertices items / 3).
    uint32_t GetVertexCount() const { return m_Vertices.m_NumItems / 3; }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_Colors, "m_Colors");
    }

private:
    bool CheckAgainstVertexCount(uint32_t vertexCount) const;
    bool UnpackSkin(uint32_t vertexCount, dynamic_array<BoneInfluence>& skin) const;
};
