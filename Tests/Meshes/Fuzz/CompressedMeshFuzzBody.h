#pragma once
// Compressed meshes and stored vertex data from files, on arbitrary bytes. Byte 0 picks what the rest
// is read as: bit 0 a "CompressedMesh" (else a "VertexData"), bit 1 the other byte order, bit 2 the
// skinned streams (else one stream), bit 3 the old vertex-data form; bits 4-5 a compression level
// for the second round. What is accepted must hold together: a decompressed mesh has its counts, its
// vertices upload, convert and compress again into a record that decompresses to the same channels;
// accepted vertex data lies inside its block. Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/MemoryCacheReader.h"

namespace CompressedMeshFuzz
{
enum : uint8_t
{
    kReadCompressedMesh = 1,
    kSwapped = 2,
    kSkinned = 4,
    kOldForm = 8,
};

inline void Check(bool condition)
{
    if (!condition)
        abort();
}

template<class Record>
void Read(Record& record, dynamic_array<uint8_t>& bytes, uint8_t mode)
{
    const uint32_t flags = (mode & kOldForm) != 0 ? (uint32_t)TransferInstructionFlags::kLoadOldMeshLayout : 0u;
    MemoryCacheReader source(bytes);
    if ((mode & kSwapped) != 0)
    {
        DirectReaderSwapped reader(flags);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        record.Transfer(reader);
        reader.GetCachedReader().End();
    }
    else
    {
        DirectReader reader(flags);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        record.Transfer(reader);
        reader.GetCachedReader().End();
    }
}

// Accepted vertex data: every present channel inside the block, the device takes it, and it converts.
inline void CheckVertices(VertexData& vertices, const VertexStreamsLayout& streams)
{
    const VertexUploadData upload = vertices.GetUploadData();
    Check(ValidateVertexUploadData(upload));
    Check(vertices.GetVertexCount() == 0 || vertices.GetDataPtr() != nullptr);
    const uint32_t mask = vertices.GetChannelMask();
    // Into each compressed layout from floats: Float16 and Byte do not convert into each other.
    VertexData floats;
    Check(floats.CopyWithLayout(vertices, mask, streams, kVertexChannelsFloat));
    VertexData half;
    Check(half.CopyWithLayout(floats, mask, streams, kVertexChannelsHalf));
    Check(half.GetVertexCount() == vertices.GetVertexCount());
    Check(floats.Resize(floats.GetVertexCount(), mask, streams, kVertexChannelsByte));
    floats.SwapByteOrder();
    Check(vertices.Resize(vertices.GetVertexCount() + 1, mask, kVertexStreamsSingle, kVertexChannelsFloat));
}

inline int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const VertexStreamsLayout& streams = (mode & kSkinned) != 0 ? kVertexStreamsSkinned : kVertexStreamsSingle;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data + 1, data + size);

    if ((mode & kReadCompressedMesh) == 0)
    {
        VertexData vertices;
        Read(vertices, bytes, mode);
        if (vertices.GetDataPtr() != nullptr)
            CheckVertices(vertices, streams);
        else
            Check(vertices.GetVertexCount() == 0 && vertices.GetChannelMask() == 0);
        return 0;
    }

    CompressedMesh compressed;
    Read(compressed, bytes, mode & ~kOldForm);
    VertexData vertices;
    dynamic_array<uint8_t> indices(kMemVertexData);
    dynamic_array<Matrix4x4f> bindPoses(kMemGeometry);
    dynamic_array<BoneInfluence> skin(kMemGeometry);
    if (!compressed.Decompress(vertices, indices, bindPoses, skin, streams))
    {
        Check(vertices.GetDataPtr() == nullptr && indices.empty() && skin.empty());
        return 0;
    }
    const uint32_t n = compressed.GetVertexCount();
    Check(vertices.GetVertexCount() == n);
    Check(indices.size() == (size_t)compressed.m_Triangles.m_NumItems * 2);
    Check(skin.empty() || skin.size() == n);
    Check(vertices.ConformsToStreamsLayout(streams) && vertices.ConformsToChannelsLayout(kVertexChannelsFloat));

    // Compressed again from what came out: the same channels come back.
    CompressedMeshSource source;
    source.vertices = &vertices;
    source.indices = reinterpret_cast<const uint16_t*>(indices.data());
    source.indexCount = indices.size() / 2;
    source.skin = skin.empty() ? nullptr : skin.data();
    CompressedMesh again;
    again.Compress(source, 1 + ((mode >> 4) % 3));
    VertexData second;
    dynamic_array<uint8_t> secondIndices(kMemVertexData);
    dynamic_array<BoneInfluence> secondSkin(kMemGeometry);
    if (n > 0)
    {
        Check(again.Decompress(second, secondIndices, bindPoses, secondSkin, streams));
        Check(second.GetChannelMask() == vertices.GetChannelMask());
        Check(secondIndices.size() == indices.size() &&
              (indices.empty() || memcmp(secondIndices.data(), indices.data(), indices.size()) == 0));
        Check(secondSkin.size() == skin.size());
    }
    CheckVertices(vertices, streams);
    return 0;
}
} // namespace CompressedMeshFuzz
