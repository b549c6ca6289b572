// The stored forms of a mesh: the current layout for every transfer kind, the legacy layout of
// "3.5.0f5" files, and the conversions that bring meshes of older stored versions up to date.
// Everything read is checked before the mesh uses it.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Meshes/AlignedArrayTransfer.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Mesh)

namespace
{
// Stored records. The mesh's own structs carry no transfer code; these mirror them field by field.
struct StoredSubMesh
{
    SubMesh value;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The record tests the same flag as Mesh::Transfer, so the mesh and its sub-mesh records
        // agree on the layout.
        if ((transfer.GetFlags() & TransferInstructionFlags::kLoadOldMeshLayout) != 0)
        {
            TransferLegacy(transfer);
            return;
        }
        transfer.SetVersion(2);
        transfer.Transfer(value.firstByte, "firstByte");
        transfer.Transfer(value.indexCount, "indexCount");
        transfer.Transfer(value.topology, "topology");
        transfer.Transfer(value.firstVertex, "firstVertex");
        transfer.Transfer(value.vertexCount, "vertexCount");
        transfer.Transfer(value.localAABB, "localAABB");
        // Version 1 records carry a strip flag where version 2 has the topology: 0 gives a
        // triangle list, any other value a strip.
        if (transfer.IsOldVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            value.topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
        }
    }
    template<class TransferFunction>
    void TransferLegacy(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // The legacy record only tells strips from everything else: a strip goes out as 1, any
        // other topology as 0.
        uint32_t isTriStrip = value.topology == kMeshTopologyTriangleStrip ? 1 : 0;
        // Derived for writing: a list of 36 indices gives 12 triangles, any other topology gives
        // 0. A read takes the number only to get past it, as indexCount already holds the size.
        uint32_t triangleCount = value.topology == kMeshTopologyTriangles ? value.indexCount / 3 : 0;
        transfer.Transfer(value.firstByte, "firstByte");
        transfer.Transfer(value.indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(value.firstVertex, "firstVertex");
        transfer.Transfer(value.vertexCount, "vertexCount");
        transfer.Transfer(value.localAABB, "localAABB");
        if (transfer.IsReading())
            value.topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
    }
};

struct StoredBoneInfluence
{
    BoneInfluence value;
    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.weight[0], "weight[0]");
        transfer.Transfer(value.weight[1], "weight[1]");
        transfer.Transfer(value.weight[2], "weight[2]");
        transfer.Transfer(value.weight[3], "weight[3]");
        transfer.Transfer(value.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(value.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(value.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(value.boneIndex[3], "boneIndex[3]");
    }
};

struct StoredBlendShapeVertex
{
    BlendShapeVertex value{};
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.vertex, "vertex");
        transfer.Transfer(value.normal, "normal");
        transfer.Transfer(value.tangent, "tangent");
        transfer.Transfer(value.index, "index");
    }
};

struct StoredBlendShape
{
    MeshBlendShape value;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.firstVertex, "firstVertex");
        transfer.Transfer(value.vertexCount, "vertexCount");
        transfer.Transfer(value.hasNormals, "hasNormals");
        transfer.Transfer(value.hasTangents, "hasTangents");
        // Aligned after the two flags so that the next record starts at an aligned position.
        transfer.Align();
    }
};

struct StoredBlendShapeChannel
{
    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        // The name can have any length, so the position is aligned again before the numbers.
        transfer.Align();
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct StoredBlendShapeData
{
    dynamic_array<StoredBlendShapeVertex> vertices = dynamic_array<StoredBlendShapeVertex>(kMemTempAlloc);
    dynamic_array<StoredBlendShape> shapes = dynamic_array<StoredBlendShape>(kMemTempAlloc);
    // A std::vector because its records own a std::string and have to be constructed. The arrays
    // around it are filled by ToStored, which resizes without initialising.
    std::vector<StoredBlendShapeChannel> channels;
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemTempAlloc);
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// Records only older stored versions have.
struct StoredFace
{
    // The three corners of one triangle. FinishRead appends them in this order, which keeps the
    // winding.
    uint16_t v1 = 0, v2 = 0, v3 = 0;
    static const char* GetTypeString() { return "Face"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
};

struct StoredMeshData
{
    // Faces win over strips: FinishRead looks at the strips only when there are no faces. It takes
    // the triangle count from neither field but from the indices themselves.
    std::vector<StoredFace> faces;
    std::vector<uint16_t> strips;
    int32_t triangleCount = 0;
    static const char* GetTypeString() { return "MeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.Transfer(triangleCount, "triangleCount");
    }
};

struct StoredLOD
{
    // One record for each sub-mesh: record i becomes sub-mesh i.
    std::vector<StoredMeshData> meshData;
    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(meshData, "m_MeshData");
    }
};

struct StoredTangent
{
    Vector3f normal = Vector3f::zero;
    Vector3f tangent = Vector3f::zero;
    // Becomes the fourth component of the tangent channel.
    float handedness = 0.0f;
    static const char* GetTypeString() { return "Tangent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(handedness, "handedness");
    }
};

// Readers of a file in the other byte order.
template<class TransferFunction>
bool ReadsSwappedFile(TransferFunction& transfer)
{
    // Two of the cases are settled by the type alone; only the converting reader has to be asked
    // at run time. With if constexpr the other branches are discarded, so the remaining transfer
    // types need no ConvertEndianess member.
    if constexpr (std::is_same_v<TransferFunction, DirectReaderSwapped>)
        return true;
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        return transfer.ConvertEndianess();
    else
        return false;
}

// The index buffer is transferred as plain bytes, which have no byte order for the reader, so each
// 16-bit index is turned round here: the bytes 01 02 become 02 01. Testing i + 1 leaves an odd
// last byte alone and also copes with an empty buffer, where size() - 1 would wrap.
void SwapIndexBytes(dynamic_array<uint8_t>& buffer)
{
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// Wraps the mesh's own structs in records that can be transferred. The resize leaves the elements
// uninitialised, which is fine only because the loop then writes the value of every one.
template<class T, class Stored>
void ToStored(const dynamic_array<T>& from, dynamic_array<Stored>& to)
{
    to.resize_uninitialized(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        to[i].value = from[i];
}

// Replaces the whole target, so an empty source empties it. That is how a mesh that is read
// without sub-meshes loses the ones it had before.
template<class T, class Stored>
void FromStored(const dynamic_array<Stored>& from, dynamic_array<T>& to)
{
    to.resize_uninitialized(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        to[i] = from[i].value;
}

// The triangle list of a 16-bit strip.
void StripToTriangles(const uint16_t* strip, size_t count, std::vector<uint16_t>& out)
{
    // Appends behind what the list already holds. Destripify gets a bare pointer and no size, so
    // the room made here has to match what it writes: with 4 counted triangles the list grows by
    // 12 indices. Both functions must therefore agree on which triangles of a strip count.
    const size_t first = out.size();
    out.resize(first + 3 * (size_t)CountTrianglesInStrip(strip, (int)count));
    Destripify(strip, (int)count, out.data() + first);
}
} // namespace

// What a converting read found of the older forms; applied after the read.
struct MeshOldForms
{
    // Filled by Mesh::Transfer or Mesh::TransferLegacy and handed to FinishRead. The version flags
    // are set only for the converting reader; with any other reader they stay false and the steps
    // that depend on them are skipped.
    bool reading = false;
    // Set for each read in the legacy layout. It asks for the strip conversion by itself, as
    // olderThan8 is not set there.
    bool legacy = false;
    bool converting = false;
    // Tells that the field belongs to the stored version, not that it held anything: with an empty
    // array FinishRead still clears the index buffer and the sub-meshes.
    bool hasLODData = false;
    bool hasTangentSpace = false;
    bool olderThan8 = false;   // strips to lists
    bool version4OrBelow = false; // sub-mesh ranges and bounds recomputed
    bool version1 = false;
    std::vector<StoredLOD> lods;
    std::vector<StoredTangent> tangents;
};

// Swaps the first and third byte of each colour, so 10 20 30 40 becomes 30 20 10 40. The swap is
// its own inverse, and calling it twice restores the colours. It neither tests nor changes
// m_ColorsSwizzled; the caller has to keep the flag in step.
void Mesh::SwapStoredColorOrder()
{
    uint8_t* colors = m_VertexData.GetChannelPointer(kVertexChannelColor);
    if (colors == nullptr || m_VertexData.GetChannel(kVertexChannelColor).dimension == 0)
        return;
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
        std::swap(colors[(size_t)stride * i], colors[(size_t)stride * i + 2]);
}

// The per-channel arrays of stored versions 5 and below (and of the legacy compressed form).
template<class TransferFunction>
void Mesh::TransferVertexArrays(TransferFunction& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices", 1);
    transfer.Transfer(uv0, "m_UV", 1);
    transfer.Transfer(uv1, "m_UV1", 1);
    transfer.Transfer(tangents, "m_Tangents", 1);
    transfer.Transfer(normals, "m_Normals", 1);
    transfer.Transfer(colors, "m_Colors", 1);
    if (!transfer.IsReading())
        return;
    // The positions decide the vertex count, and the other arrays are fitted to it by the fill
    // step below.
    const uint32_t n = (uint32_t)vertices.size();
    // A channel is created only if its array holds something, so a mesh stored without normals
    // gets no normal channel.
    uint32_t mask = 0;
    if (n != 0)
        mask |= VertexChannelBit(kVertexChannelVertex);
    if (!normals.empty())
        mask |= VertexChannelBit(kVertexChannelNormal);
    if (!colors.empty())
        mask |= VertexChannelBit(kVertexChannelColor);
    if (!uv0.empty())
        mask |= VertexChannelBit(kVertexChannelTexCoord0);
    if (!uv1.empty())
        mask |= VertexChannelBit(kVertexChannelTexCoord1);
    if (!tangents.empty())
        mask |= VertexChannelBit(kVertexChannelTangent);
    // Tested before any vertex is laid out. The mesh goes on with no vertices and no channels, and
    // the rest of the read still runs, so the later validation also empties the sub-meshes whose
    // indices now point at nothing.
    if (n > kMaxMeshVertexCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s': %u stored vertices are more than 16-bit indices address; the vertices are dropped",
                                GetName(), n);
        ResizeVertices(0, 0, kVertexStreamsSingle, kVertexChannelsFloat);
        return;
    }
    // Old arrays hold floats: laid out as floats, the stream compression applies after loading.
    ResizeVertices(n, mask, GetStreamsLayout(), kVertexChannelsFloat);
    // Copies one element at a time because the channels of a stream are interleaved: with a stride
    // of 32, the element of vertex 3 goes 96 bytes past the channel pointer. The pointer is null
    // for a channel that is not in the mask. The element sizes passed in fit only because the
    // vertices were just laid out as floats.
    auto fill = [&](int channel, const void* source, size_t count, size_t elementSize) {
        uint8_t* to = m_VertexData.GetChannelPointer(channel);
        if (to == nullptr)
            return;
        const uint32_t stride = m_VertexData.GetChannelStride(channel);
        // Arrays of another length are cut or used as far as they go: with 100 vertices, 120
        // normals copy 100 and 80 normals copy 80.
        const size_t k = count < n ? count : n;
        for (size_t i = 0; i < k; ++i)
            std::memcpy(to + (size_t)stride * i, (const uint8_t*)source + elementSize * i, elementSize);
    };
    fill(kVertexChannelVertex, vertices.data(), vertices.size(), sizeof(Vector3f));
    fill(kVertexChannelNormal, normals.data(), normals.size(), sizeof(Vector3f));
    fill(kVertexChannelColor, colors.data(), colors.size(), sizeof(ColorRGBA32));
    fill(kVertexChannelTexCoord0, uv0.data(), uv0.size(), sizeof(Vector2f));
    fill(kVertexChannelTexCoord1, uv1.data(), uv1.size(), sizeof(Vector2f));
    fill(kVertexChannelTangent, tangents.data(), tangents.size(), sizeof(Vector4f));
}

// Serves reading and writing with one sequence of calls. That sequence is the stored order, so
// moving a call changes the format. Sub-meshes, blend shapes and skin pass through local records
// and reach the mesh near the end, while uncompressed indices and vertices are read in place. A
// read ends in FinishRead, which makes the parts consistent with each other.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    const uint32_t flags = transfer.GetFlags();
    if ((flags & TransferInstructionFlags::kLoadOldMeshLayout) != 0)
    {
        TransferLegacy(transfer);
        return;
    }
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReader>;
    const bool reading = transfer.IsReading();
    // The version tests further down hang on this number. Up to 7 there may be strips, up to 5 the
    // vertices come as separate arrays, up to 4 the bounds are computed again, up to 2 there are
    // tangent records, and version 1 has its indices in the level of detail data.
    transfer.SetVersion(8);

    // Files hold colours r, g, b, a whatever order the device wants in memory.
    const bool wasSwizzled = m_ColorsSwizzled;
    // The colours have to be in file order for as long as the vertex data is transferred,
    // compressed or decompressed. The state is remembered so that it can be restored afterwards.
    if (wasSwizzled)
    {
        SwapStoredColorOrder();
        m_ColorsSwizzled = false;
    }

    Super::Transfer(transfer);

    dynamic_array<StoredSubMesh> subMeshes(kMemTempAlloc);
    StoredBlendShapeData shapes;
    // Only a write fills the records from the mesh. For a read they start out empty and are copied
    // back at the end.
    if (!reading)
    {
        ToStored(m_SubMeshes, subMeshes);
        ToStored(m_Shapes.vertices, shapes.vertices);
        ToStored(m_Shapes.shapes, shapes.shapes);
        shapes.channels.resize(m_Shapes.channels.size());
        for (size_t i = 0; i < m_Shapes.channels.size(); ++i)
        {
            const MeshBlendShapeChannel& c = m_Shapes.channels[i];
            shapes.channels[i].name = c.name.c_str();
            shapes.channels[i].nameHash = c.nameHash;
            shapes.channels[i].frameIndex = c.frameIndex;
            shapes.channels[i].frameCount = c.frameCount;
        }
        shapes.fullWeights = m_Shapes.fullWeights;
    }
    transfer.Transfer(subMeshes, "m_SubMeshes", 1);
    transfer.Transfer(shapes, "m_Shapes", 1);
    transfer.Transfer(m_BindPose, "m_BindPose", 1);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Transfer(m_StreamCompression, "m_StreamCompression", 1);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
    transfer.Align();

    // Has to follow the transfer of m_MeshCompression, since on a read the value has only just
    // arrived. A clone takes the uncompressed path whatever the setting, so its vertices are
    // passed on as they are.
    const bool storedCompressed = m_MeshCompression != 0 && (flags & TransferInstructionFlags::kIsCloningObject) == 0;
    MeshOldForms old;
    old.reading = reading;
    old.converting = kConverting;
    if constexpr (kConverting)
    {
        // The flags build on each other: a version 7 file sets only the first, a version 4 file
        // the first two, and a version 1 file all three.
        old.olderThan8 = transfer.IsVersionSmallerOrEqual(7);
        old.version4OrBelow = transfer.IsVersionSmallerOrEqual(4);
        old.version1 = transfer.IsVersionSmallerOrEqual(1);
    }
    dynamic_array<StoredBoneInfluence> skin(kMemTempAlloc);
    // The plain arrays keep their place in the layout even when the mesh is compressed. A write
    // sends empty locals, and a read takes the fields into locals that are thrown away; the real
    // data is in m_CompressedMesh.
    if (storedCompressed)
    {
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        VertexData vertexData;
        TransferArrayAlignedInside(transfer, indexBuffer, "m_IndexBuffer", 1);
        transfer.Transfer(skin, "m_Skin", 1);
        transfer.Transfer(vertexData, "m_VertexData", 1);
        skin.clear();
    }
    else
    {
        // The index buffer and the vertices are overwritten in place from here on, so reads by the
        // device have to be over first.
        if (reading)
            WaitForDeviceReads();
        TransferArrayAlignedInside(transfer, m_IndexBuffer, "m_IndexBuffer", 1);
        if (reading && ReadsSwappedFile(transfer))
            SwapIndexBytes(m_IndexBuffer);
        if (!reading)
            ToStored(m_Skin, skin);
        transfer.Transfer(skin, "m_Skin", 1);
        if (kConverting && transfer.IsVersionSmallerOrEqual(5))
            TransferVertexArrays(transfer);
        else
        {
            transfer.Transfer(m_VertexData, "m_VertexData", 1);
            // Like the index buffer, the vertex data arrives as a raw block and is turned round
            // after the read. The separate arrays of older versions are transferred as typed
            // elements and skip this.
            if (reading && ReadsSwappedFile(transfer))
                m_VertexData.SwapByteOrder();
        }
    }
    transfer.Align();

    CompressedMesh compressed;
    // The source only points into the mesh's own buffers, so these must not change before Compress
    // returns. The index count comes from the byte size: 72 bytes are 36 indices.
    if (!reading && storedCompressed)
    {
        CompressedMeshSource source;
        source.vertices = &m_VertexData;
        source.indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        source.indexCount = m_IndexBuffer.size() / 2;
        source.skin = m_Skin.empty() ? nullptr : m_Skin.data();
        compressed.Compress(source, m_MeshCompression);
    }
    // Transferred for uncompressed meshes as well, then as an empty object, so that the field is
    // part of the layout in both cases.
    transfer.Transfer(compressed, "m_CompressedMesh", 1);
    // DidReadLastProperty speaks of the transfer just before it, so no other transfer may be put
    // between the two.
    if (reading && storedCompressed && transfer.DidReadLastProperty())
    {
        dynamic_array<BoneInfluence> decompressedSkin(kMemTempAlloc);
        // Vertices, indices and bind pose go straight into the mesh. The skin is turned back into
        // stored records instead, so that it takes the same way into m_Skin as an uncompressed
        // one. After a failure the error is logged and the read carries on.
        if (compressed.Decompress(m_VertexData, m_IndexBuffer, m_BindPose, decompressedSkin, GetStreamsLayout()))
            ToStored(decompressedSkin, skin);
        else
            ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s': the compressed mesh could not be decompressed", GetName());
    }

    // Comes after the last use of the colours in file order. For a write this restores the mesh as
    // it was. For a read it puts the newly read colours into the device order, so that the flag
    // set again here matches them.
    if (wasSwizzled)
    {
        SwapStoredColorOrder();
        m_ColorsSwizzled = true;
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);

    if (!reading)
        return;
    FromStored(subMeshes, m_SubMeshes);
    if (!storedCompressed || !skin.empty() || transfer.DidReadLastProperty())
        FromStored(skin, m_Skin);
    // Emptied first because the channels below are added one by one and would otherwise pile up
    // behind the old ones.
    m_Shapes.Clear();
    FromStored(shapes.vertices, m_Shapes.vertices);
    FromStored(shapes.shapes, m_Shapes.shapes);
    m_Shapes.fullWeights = shapes.fullWeights;
    for (const StoredBlendShapeChannel& c : shapes.channels)
    {
        m_Shapes.AddChannel(c.name.c_str(), c.frameIndex, c.frameCount);
        // The stored hash takes the place of the one the new channel has, so the value in the file
        // is the one that counts.
        m_Shapes.channels.back().nameHash = c.nameHash;
    }
    if constexpr (kConverting)
    {
        // The oldest fields are only collected here. FinishRead applies them once the vertices and
        // sub-meshes are in the mesh. A version 1 file passes both this test and the next, so it
        // brings level of detail data and tangent records.
        if (old.version1)
        {
            transfer.Transfer(old.lods, "m_LODData", 1);
            old.hasLODData = true;
        }
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            transfer.Transfer(old.tangents, "m_TangentSpace", 1);
            old.hasTangentSpace = true;
        }
    }
    FinishRead(old);
}

template<class TransferFunction>
void Mesh::TransferLegacy(TransferFunction& transfer)
{
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReader>;
    const bool reading = transfer.IsReading();
    // The legacy layout counts its own versions and ends at 6. There is no test for strips as in
    // Mesh::Transfer, because the legacy flag set below covers them for all versions.
    transfer.SetVersion(6);
    // Only put back in stored order; nothing restores the device order here.
    if (m_ColorsSwizzled)
    {
        SwapStoredColorOrder();
        m_ColorsSwizzled = false;
    }
    Super::Transfer(transfer);
    dynamic_array<StoredSubMesh> subMeshes(kMemTempAlloc);
    if (!reading)
        ToStored(m_SubMeshes, subMeshes);
    transfer.Transfer(subMeshes, "m_SubMeshes", 1);
    // Files of version 3 and below have no compression field. The value is then set to 0, so that
    // one left in the mesh from before cannot lead into the compressed branch.
    if (!(kConverting && transfer.IsVersionSmallerOrEqual(3)))
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    else
        m_MeshCompression = 0;
    transfer.Align();

    dynamic_array<StoredBoneInfluence> skin(kMemTempAlloc);
    // As in the current layout, the plain arrays only hold their places here and are dropped after
    // a read. The order is not that of TransferVertexArrays: the skin and the bind pose stand
    // between the positions and the texture coordinates.
    if (m_MeshCompression != 0)
    {
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
        dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
        dynamic_array<Vector4f> tangents(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        TransferArrayAlignedInside(transfer, indexBuffer, "m_IndexBuffer", 1);
        transfer.Transfer(vertices, "m_Vertices", 1);
        transfer.Transfer(skin, "m_Skin", 1);
        // Unlike its neighbours the bind pose is no placeholder: it is transferred from and to the
        // mesh itself.
        transfer.Transfer(m_BindPose, "m_BindPose", 1);
        transfer.Transfer(uv0, "m_UV", 1);
        transfer.Transfer(uv1, "m_UV1", 1);
        transfer.Transfer(tangents, "m_Tangents", 1);
        transfer.Transfer(normals, "m_Normals", 1);
        transfer.Transfer(colors, "m_Colors", 1);
        skin.clear();
    }
    else
    {
        if (reading)
            WaitForDeviceReads();
        TransferArrayAlignedInside(transfer, m_IndexBuffer, "m_IndexBuffer", 1);
        if (reading && ReadsSwappedFile(transfer))
            SwapIndexBytes(m_IndexBuffer);
        if (!reading)
            ToStored(m_Skin, skin);
        transfer.Transfer(skin, "m_Skin", 1);
        transfer.Transfer(m_BindPose, "m_BindPose", 1);
        if (kConverting && transfer.IsVersionSmallerOrEqual(5))
            TransferVertexArrays(transfer);
        else if (!reading && !(m_VertexData.ConformsToStreamsLayout(kVertexStreamsSingle) &&
                               m_VertexData.ConformsToChannelsLayout(kVertexChannelsFloat)))
        {
            // The old form knows one stream of floats only.
            VertexData single;
            // A converted copy is written, with the same channels, so the mesh keeps the layout it
            // has. A mesh that already is one stream of floats takes the branch below and needs no
            // copy.
            single.CopyWithLayout(m_VertexData, m_VertexData.GetChannelMask(), kVertexStreamsSingle, kVertexChannelsFloat);
            transfer.Transfer(single, "m_VertexData", 1);
        }
        else
        {
            transfer.Transfer(m_VertexData, "m_VertexData", 1);
            if (reading && ReadsSwappedFile(transfer))
                m_VertexData.SwapByteOrder();
        }
    }
    transfer.Align();
    ConsolePrintf("Reading compressed mesh...\n");

    CompressedMesh compressed;
    if (!reading && m_MeshCompression != 0)
    {
        CompressedMeshSource source;
        source.vertices = &m_VertexData;
        source.indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        source.indexCount = m_IndexBuffer.size() / 2;
        source.skin = m_Skin.empty() ? nullptr : m_Skin.data();
        compressed.Compress(source, m_MeshCompression);
    }
    transfer.Transfer(compressed, "m_CompressedMesh", 1);
    if (reading && m_MeshCompression != 0 && transfer.DidReadLastProperty())
    {
        dynamic_array<BoneInfluence> decompressedSkin(kMemTempAlloc);
        if (compressed.Decompress(m_VertexData, m_IndexBuffer, m_BindPose, decompressedSkin, GetStreamsLayout()))
            ToStored(decompressedSkin, skin);
        else
            ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s': the compressed mesh could not be decompressed", GetName());
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
    if (!reading)
        return;

    FromStored(subMeshes, m_SubMeshes);
    FromStored(skin, m_Skin);
    MeshOldForms old;
    old.reading = true;
    // Set whichever reader is at work, so that FinishRead turns strips into lists even when no
    // version flag is set.
    old.legacy = true;
    old.converting = kConverting;
    if constexpr (kConverting)
    {
        old.version4OrBelow = transfer.IsVersionSmallerOrEqual(4);
        old.version1 = transfer.IsVersionSmallerOrEqual(1);
        if (old.version1)
        {
            transfer.Transfer(old.lods, "m_LODData", 1);
            old.hasLODData = true;
        }
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            transfer.Transfer(old.tangents, "m_TangentSpace", 1);
            old.hasTangentSpace = true;
        }
    }
    FinishRead(old);
}

// Last step of both read functions, and its own order matters. Indices from old records must be
// there before the sub-meshes are validated, and bounds and strip conversion rely on validated
// ranges. The skin and blend shape checks compare with the vertex count, so they come after the
// vertices are settled.
void Mesh::FinishRead(MeshOldForms& old)
{
    const uint32_t vertexCount = m_VertexData.GetVertexCount();

    // Version 1: the first level of detail's faces or strips become the sub-meshes.
    if (old.hasLODData)
    {
        // The old records replace both, so whatever the read put there goes first. Without any
        // level of detail the mesh ends up with no sub-meshes.
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        if (!old.lods.empty())
        {
            const std::vector<StoredMeshData>& records = old.lods[0].meshData;
            // All sub-meshes are created before the loop, as each record then sets the indices of
            // an existing one.
            SetSubMeshCount((uint32_t)records.size());
            for (uint32_t i = 0; i < records.size(); ++i)
            {
                std::vector<uint16_t> list;
                // The faces (0, 1, 2) and (2, 1, 3) become the list 0 1 2 2 1 3. A record with
                // neither faces nor strips gives an empty list but still takes its sub-mesh, so
                // the numbering stays the same.
                if (!records[i].faces.empty())
                {
                    for (const StoredFace& f : records[i].faces)
                        list.insert(list.end(), {f.v1, f.v2, f.v3});
                }
                else
                    StripToTriangles(records[i].strips.data(), records[i].strips.size(), list);
                // Stored as a triangle list even when it came from a strip, so the strip
                // conversion further down passes over it.
                SetIndicesComplex16(list.data(), (uint32_t)list.size(), i, kMeshTopologyTriangles);
            }
        }
    }

    // Ranges outside the index buffer and indices past the vertices empty their sub-mesh; the
    // vertex ranges follow the indices.
    ValidateSubMeshes();

    if (old.version4OrBelow)
    {
        // Follows the validation, so the bounds are computed from checked ranges only. An empty
        // sub-mesh has no vertices to enclose and gets the zero box.
        for (SubMesh& s : m_SubMeshes)
            s.localAABB = s.indexCount == 0 ? AABB::zero : ComputeSubMeshBounds(s);
    }

    // Versions 2 and 1: normals and tangents came as one record per vertex.
    if (old.hasTangentSpace && !old.tangents.empty())
    {
        // The records have no index of their own and belong to the vertices by position. With 100
        // records for 120 vertices all are dropped rather than the first 100 used.
        if (old.tangents.size() != vertexCount)
            ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s': %u stored tangent records for %u vertices are dropped",
                                    GetName(), (uint32_t)old.tangents.size(), vertexCount);
        else
        {
            const uint32_t mask =
                m_VertexData.GetChannelMask() | VertexChannelBit(kVertexChannelNormal) | VertexChannelBit(kVertexChannelTangent);
            // Adds the two channels to those already present. Pointers and strides are fetched
            // after this call, since the new layout makes earlier ones invalid.
            ResizeVertices(vertexCount, mask, GetStreamsLayout(), kVertexChannelsFloat);
            uint8_t* normals = m_VertexData.GetChannelPointer(kVertexChannelNormal);
            uint8_t* tangents = m_VertexData.GetChannelPointer(kVertexChannelTangent);
            const uint32_t normalStride = m_VertexData.GetChannelStride(kVertexChannelNormal);
            const uint32_t tangentStride = m_VertexData.GetChannelStride(kVertexChannelTangent);
            // The null tests stand in the loop condition, so if either channel is missing nothing
            // is copied.
            for (uint32_t k = 0; k < vertexCount && normals != nullptr && tangents != nullptr; ++k)
            {
                const StoredTangent& t = old.tangents[k];
                std::memcpy(normals + (size_t)normalStride * k, &t.normal, sizeof(Vector3f));
                const float tangent[4] = {t.tangent.x, t.tangent.y, t.tangent.z, t.handedness};
                std::memcpy(tangents + (size_t)tangentStride * k, tangent, sizeof(tangent));
            }
        }
    }

    // Strips of older versions and of the legacy layout become triangle lists.
    if ((old.olderThan8 || old.legacy) && !m_IndexBuffer.empty() && !m_SubMeshes.empty())
    {
        // Edited in a copy, because a list is seldom as long as its strip and the bytes behind it
        // have to move. The result goes back into the mesh once, after the loop.
        std::vector<uint8_t> buffer(m_IndexBuffer.begin(), m_IndexBuffer.end());
        for (size_t i = 0; i < m_SubMeshes.size(); ++i)
        {
            SubMesh& s = m_SubMeshes[i];
            if (s.topology != kMeshTopologyTriangleStrip)
                continue;
            // Records that overlapped an earlier strip may have been moved past the bytes: emptied
            // here and reported by the validation below.
            if (s.indexCount == 0 || (uint64_t)s.firstByte + 2ull * s.indexCount > buffer.size())
            {
                s.indexCount = 0;
                // Keeps the start inside the buffer and on a whole 16-bit index: 7 becomes 6, and
                // a start past the end becomes 0.
                s.firstByte = s.firstByte <= buffer.size() ? s.firstByte & ~1u : 0;
                s.topology = kMeshTopologyTriangles;
                continue;
            }
            std::vector<uint16_t> strip(s.indexCount);
            std::memcpy(strip.data(), buffer.data() + s.firstByte, (size_t)s.indexCount * 2);
            std::vector<uint16_t> list;
            StripToTriangles(strip.data(), strip.size(), list);
            // A strip of 5 indices with 3 triangles takes 10 bytes, its list of 9 indices 18. The
            // difference is 8, so a following record at byte 10 moves to 18.
            const size_t oldBytes = (size_t)s.indexCount * 2, newBytes = list.size() * 2;
            // Erasing and inserting invalidate iterators, so each position is worked out again
            // from begin().
            buffer.erase(buffer.begin() + s.firstByte, buffer.begin() + s.firstByte + oldBytes);
            buffer.insert(buffer.begin() + s.firstByte, (const uint8_t*)list.data(), (const uint8_t*)list.data() + newBytes);
            const int64_t delta = (int64_t)newBytes - (int64_t)oldBytes;
            // Goes by the order of the records, not by their offsets. Where they follow each other
            // in the buffer, each one still points at its own indices afterwards. The difference
            // can be negative, hence the signed arithmetic.
            for (size_t j = i + 1; j < m_SubMeshes.size(); ++j)
                m_SubMeshes[j].firstByte = (uint32_t)((int64_t)m_SubMeshes[j].firstByte + delta);
            s.indexCount = (uint32_t)list.size();
            s.topology = kMeshTopologyTriangles;
        }
        m_IndexBuffer.assign(buffer.data(), buffer.data() + buffer.size());
        // A later record that shared the strip's bytes may now point elsewhere.
        ValidateSubMeshes();
    }

    // A skin has one influence for each vertex, or none at all. With any other count the skin is
    // dropped as a whole, since the influences are matched to vertices by position.
    if (!m_Skin.empty() && m_Skin.size() != m_VertexData.GetVertexCount())
    {
        ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s': the skin of %u influences does not match the %u vertices and is dropped",
                                GetName(), (uint32_t)m_Skin.size(), m_VertexData.GetVertexCount());
        m_Skin.clear();
    }
    // The read has replaced the skin, so nothing cached from the former one may stay.
    ClearSkinCache();
    // Old forms come in one stream; a skinned mesh keeps its skinned streams.
    ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask(), GetStreamsLayout(),
                   m_VertexData.GetChannelsLayout());
    ValidateBlendShapeData(m_Shapes, m_VertexData.GetVertexCount(), GetInstanceID());
    // The read replaced the vertex data as a whole, so all channels present are marked.
    SetChannelsDirty(m_VertexData.GetChannelMask(), true);
}
