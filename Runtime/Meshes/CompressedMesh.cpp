/*
 * Packs a mesh's vertex channels, indices and skin into bit vectors and rebuilds them. Compress
 * gathers each channel into a scratch array and packs it; normals and tangents lose their z, which
 * RebuildUnitZ later derives from x, y and a stored sign. Decompress takes the vertex count from
 * the positions, checks every vector against it, unpacks the skin into a temporary, and only then
 * writes to the caller's vertices, indices, bind poses and skin. Skin records vary in length, so
 * Compress and UnpackSkin must agree exactly on where each vertex ends.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// Rebuilds z of a unit vector from x, y and a sign; x and y outside the unit circle are renormalised
// with z = 0.
inline void RebuildUnitZ(float& x, float& y, float& z, bool positive)
{
    // Quantised x and y can land slightly outside the unit circle, where the square root would be
    // NaN. For example (0.6, 0) gives z = 0.8, while (0.8, 0.8) gives zz = -0.28 and becomes about
    // (0.707, 0.707, 0). The division is by a length above 1 in that case.
    const float zz = 1.0f - x * x - y * y;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        z = 0.0f;
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    if (!positive)
        z = -z;
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    switch (level)
    {
        case 1: return {20, 16, 8, 8};
        case 2: return {16, 10, 8, 8};
        case 3: return {10, 8, 6, 6};
        // Zero position bits are what Compress tests to return without storing anything.
        default: return {0, 0, 0, 0};
    }
}

void CompressedMesh::Compress(const CompressedMeshSource& mesh, int level)
{
    const MeshCompressionBits bits = GetMeshCompressionBits(level);
    if (bits.positions == 0 || mesh.vertices == nullptr)
        return;
    const VertexData& vertices = *mesh.vertices;
    const uint32_t n = vertices.GetVertexCount();
    dynamic_array<float> scratch(kMemTempAlloc);

    if (vertices.HasChannel(kVertexChannelVertex))
    {
        scratch.resize_uninitialized((size_t)n * 3);
        ExtractVertexChannelFloats(vertices, kVertexChannelVertex, 3, scratch.data());
        m_Vertices.PackFloats(scratch.data(), 3, 12, (int)n, bits.positions, false);
    }
    m_Triangles.PackInts(mesh.indices, mesh.indices != nullptr ? mesh.indexCount : 0);

    const bool uv0 = vertices.HasChannel(kVertexChannelTexCoord0), uv1 = vertices.HasChannel(kVertexChannelTexCoord1);
    if (uv0)
    {
        // Both sets share one vector: n pairs of the first, then n pairs of the second. Decompress
        // relies on this when it starts the second set at item n * 2, and it recognises the second
        // set by a total of n * 4 items.
        scratch.resize_uninitialized((size_t)n * (uv1 ? 4 : 2));
        ExtractVertexChannelFloats(vertices, kVertexChannelTexCoord0, 2, scratch.data());
        if (uv1)
            ExtractVertexChannelFloats(vertices, kVertexChannelTexCoord1, 2, scratch.data() + (size_t)n * 2);
        m_UV.PackFloats(scratch.data(), 2, 8, (int)n * (uv1 ? 2 : 1), bits.uvs, true);
    }
    else if (uv1)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                    "will be dropped.");

    dynamic_array<uint32_t> signs(kMemTempAlloc);
    if (vertices.HasChannel(kVertexChannelNormal))
    {
        scratch.resize_uninitialized((size_t)n * 3);
        ExtractVertexChannelFloats(vertices, kVertexChannelNormal, 3, scratch.data());
        // Two floats are taken from every 12 bytes, so z is skipped; its sign is stored separately
        // below.
        m_Normals.PackFloats(scratch.data(), 2, 12, (int)n, bits.normals, false);
        signs.resize_uninitialized(n);
        for (uint32_t v = 0; v < n; ++v)
            signs[v] = scratch[(size_t)v * 3 + 2] > 0.0f ? 1 : 0;
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vertices.HasChannel(kVertexChannelTangent))
    {
        scratch.resize_uninitialized((size_t)n * 4);
        ExtractVertexChannelFloats(vertices, kVertexChannelTangent, 4, scratch.data());
        m_Tangents.PackFloats(scratch.data(), 2, 16, (int)n, bits.tangents, false);
        signs.resize_uninitialized((size_t)n * 2);
        for (uint32_t v = 0; v < n; ++v)
        {
            // Two entries per vertex: the sign of z, then the sign of w. Only the sign of w is
            // kept, so it comes back as exactly 1 or -1.
            signs[(size_t)v * 2] = scratch[(size_t)v * 4 + 2] > 0.0f ? 1 : 0;
            signs[(size_t)v * 2 + 1] = scratch[(size_t)v * 4 + 3] > 0.0f ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), (size_t)n * 2);
    }
    if (const uint8_t* color = vertices.GetChannelPointer(kVertexChannelColor);
        color != nullptr && vertices.GetChannel(kVertexChannelColor).format == kChannelFormatColor)
    {
        const uint32_t stride = vertices.GetChannelStride(kVertexChannelColor);
        signs.resize_uninitialized(n);
        // Assembled by shifts so that the stored word does not depend on the machine's byte order:
        // bytes 1, 2, 3, 4 become 0x04030201. Decompress takes them apart the same way.
        for (uint32_t v = 0; v < n; ++v, color += stride)
            signs[v] = (uint32_t)color[0] | (uint32_t)color[1] << 8 | (uint32_t)color[2] << 16 |
                       (uint32_t)color[3] << 24;
        m_Colors.PackInts(signs.data(), n);
    }

    if (mesh.skin != nullptr && n > 0)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        weights.reserve((size_t)n * 3);
        bones.reserve((size_t)n * 4);
        for (uint32_t v = 0; v < n; ++v)
        {
            const BoneInfluence& influence = mesh.skin[v];
            // The last slot with a non-zero weight. A zero weight before it is still stored,
            // because slots are written in order without gaps.
            int last = 0;
            for (int slot = 3; slot >= 1; --slot)
                if (influence.weight[slot] != 0.0f)
                {
                    last = slot;
                    break;
                }
            int total = 0;
            // Weights are stored in units of 1/31, and a running sum of 31 marks the end of a
            // vertex, since no influence count is stored. At most three weights are written; a
            // fourth follows from what is missing to 31.
            for (int slot = 0; slot <= 2; ++slot)
            {
                const float scaled = influence.weight[slot] * 31.0f;
                // Truncates, caps at 31 and turns negative weights and NaN into 0.
                const int w = scaled > 0.0f ? (scaled < 31.0f ? (int)scaled : 31) : 0;
                weights.push_back((uint32_t)w);
                bones.push_back((uint32_t)influence.boneIndex[slot]);
                total += w;
                if (slot == 2 || slot == last || total > 30)
                    break;
            }
            // Four weights of 0.25 store 7, 7, 7 and four bones; the reader gives the fourth the
            // remaining 10/31. Otherwise the last stored weight takes the truncation loss: 0.5 and
            // 0.5 scale to 15 and 15 and are stored as 15 and 16. Without that the sum would stay
            // below 31 and the reader would run on into the next vertex's entries. A vertex whose
            // weights are all zero ends up fully on its first bone.
            if (last == 3 && total < 31)
                bones.push_back((uint32_t)influence.boneIndex[3]);
            else if (total < 31)
                weights.back() += (uint32_t)(31 - total);
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

// Decompress sizes its temporary arrays from n, while the sign and colour vectors are unpacked
// without passing a count. The exact matches required here keep those item counts equal to the
// array sizes.
bool CompressedMesh::CheckAgainstVertexCount(uint32_t n) const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    for (const PackedFloatVector* vector : floats)
        if (!vector->IsConsistent())
            return false;
    const PackedIntVector* ints[] = {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles,
                                     &m_Colors};
    for (const PackedIntVector* vector : ints)
        if (!vector->IsConsistent())
            return false;
    // Widened so that the products below cannot overflow 32 bits.
    const uint64_t count = n;
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems < count * 2)
        return false;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != count * 2 || m_NormalSigns.m_NumItems != count))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != count * 2 || m_TangentSigns.m_NumItems != count * 2))
        return false;
    if (m_Colors.m_NumItems != 0 && m_Colors.m_NumItems != count)
        return false;
    // At most three stored weights and four bones per vertex.
    if (m_Weights.m_NumItems > count * 3 || m_BoneIndices.m_NumItems > count * 4)
        return false;
    // A vector of 0 bits holds no bytes however many items it claims: indices without bits are all 0,
    // and no more than three per vertex are taken.
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems > count * 3)
        return false;
    return true;
}

// Reads weights and bones with two separate cursors, because a vertex with an implied fourth
// weight uses one more bone than weights. On failure the skin may be partly filled, so the caller
// must pass an array it can discard.
bool CompressedMesh::UnpackSkin(uint32_t n, dynamic_array<BoneInfluence>& skin) const
{
    dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
    weights.resize_uninitialized(m_Weights.m_NumItems);
    bones.resize_uninitialized(m_BoneIndices.m_NumItems);
    skin.resize_uninitialized(n);
    // A size other than the one requested means the allocation failed, and unpacking would write
    // out of bounds.
    if (skin.size() != n || weights.size() != m_Weights.m_NumItems || bones.size() != m_BoneIndices.m_NumItems)
        return false;
    m_Weights.UnpackInts(weights.data());
    m_BoneIndices.UnpackInts(bones.data());
    size_t w = 0, b = 0;
    for (uint32_t v = 0; v < n; ++v)
    {
        BoneInfluence& influence = skin[v];
        uint32_t sum = 0;
        int slot = 0;
        for (; slot < 3; ++slot)
        {
            // Both lists are checked before each read, since the number of entries a vertex uses
            // is known only once its sum reaches 31.
            if (w >= weights.size() || b >= bones.size())
                return false;
            influence.weight[slot] = (float)weights[w] / 31.0f;
            influence.boneIndex[slot] = (int32_t)bones[b++];
            sum += weights[w++];
            if (sum >= 31)
                break;
        }
        if (slot == 3)
        {
            // The third weight left the sum short: the fourth is implied.
            if (b >= bones.size())
                return false;
            // The loop ended without a break, so sum is at most 30 and the subtraction cannot go
            // below zero.
            influence.weight[3] = (float)(31 - sum) / 31.0f;
            influence.boneIndex[3] = (int32_t)bones[b++];
        }
        else
            for (++slot; slot < 4; ++slot)
            {
                // Slots after the one that completed the sum are cleared because the array was
                // resized uninitialised.
                influence.weight[slot] = 0.0f;
                influence.boneIndex[slot] = 0;
            }
    }
    return true;
}

bool CompressedMesh::Decompress(VertexData& vertices, dynamic_array<uint8_t>& indexBuffer,
                                dynamic_array<Matrix4x4f>& bindPoses, dynamic_array<BoneInfluence>& skin,
                                const VertexStreamsLayout& streams) const
{
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (!CheckAgainstVertexCount(n))
    {
        ErrorStringFormat("Compressed mesh refused: its packed vectors do not match their bytes or its %u vertices", n);
        return false;
    }
    // Unpacked into a temporary before any destination is touched, so a bad skin leaves the mesh
    // as it was. It uses the label of the caller's array, with which it is swapped at the end.
    dynamic_array<BoneInfluence> newSkin(skin.get_memory_label());
    if (m_Weights.m_NumItems != 0 && !UnpackSkin(n, newSkin))
    {
        ErrorStringFormat("Compressed mesh refused: its skin weights and bones do not cover its %u vertices", n);
        return false;
    }

    uint32_t channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kVertexChannelVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kVertexChannelNormal;
    if (m_UV.m_NumItems != 0)
        channels |= 1u << kVertexChannelTexCoord0;
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems == (uint64_t)n * 4)
        channels |= 1u << kVertexChannelTexCoord1;
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kVertexChannelTangent;
    if (m_Colors.m_NumItems != 0)
        channels |= 1u << kVertexChannelColor;

    // Checked: from here on the destinations are written in place (their blocks reused when they fit).
    // Floats are decompressed into float channels whatever the mesh's channels layout: the caller
    // converts afterwards.
    VertexData& fresh = vertices;
    if (!fresh.Allocate(n, channels, streams, kVertexChannelsFloat))
        return false;
    // Borrowed storage (from a resource image) is never written over.
    if (!indexBuffer.owns_data())
        indexBuffer = dynamic_array<uint8_t>(indexBuffer.get_memory_label());
    // Two bytes per index; the packed values are unpacked directly as 16-bit integers.
    const size_t indexBytes = (size_t)m_Triangles.m_NumItems * 2;
    indexBuffer.resize_uninitialized(indexBytes);
    if (indexBuffer.size() != indexBytes)
    {
        ErrorStringFormat("Compressed mesh: could not allocate %u indices", m_Triangles.m_NumItems);
        indexBuffer.clear();
        return false;
    }
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(indexBuffer.data()));

    // Passing the channel's own stride lets the values go straight to their places among the other
    // channels of a stream. A channel absent from the mask gives a null pointer and is skipped.
    if (uint8_t* p = fresh.GetChannelPointer(kVertexChannelVertex))
        m_Vertices.UnpackFloats((float*)p, 3, (int)fresh.GetChannelStride(kVertexChannelVertex), 0, (int)n);
    if (uint8_t* p = fresh.GetChannelPointer(kVertexChannelTexCoord0))
        m_UV.UnpackFloats((float*)p, 2, (int)fresh.GetChannelStride(kVertexChannelTexCoord0), 0, (int)n);
    if (uint8_t* p = fresh.GetChannelPointer(kVertexChannelTexCoord1))
        m_UV.UnpackFloats((float*)p, 2, (int)fresh.GetChannelStride(kVertexChannelTexCoord1), (int)n * 2, (int)n);

    dynamic_array<float> pairs(kMemTempAlloc);
    dynamic_array<uint32_t> signs(kMemTempAlloc);
    if (uint8_t* p = fresh.GetChannelPointer(kVertexChannelNormal))
    {
        const uint32_t stride = fresh.GetChannelStride(kVertexChannelNormal);
        pairs.resize_uninitialized((size_t)n * 2);
        signs.resize_uninitialized(n);
        // Unpacked tightly, 8 bytes per pair, because z has to be computed before the full vector
        // can be written to the channel.
        m_Normals.UnpackFloats(pairs.data(), 2, 8, 0, (int)n);
        m_NormalSigns.UnpackInts(signs.data());
        for (uint32_t v = 0; v < n; ++v, p += stride)
        {
            float xyz[3] = {pairs[(size_t)v * 2], pairs[(size_t)v * 2 + 1], 0.0f};
            RebuildUnitZ(xyz[0], xyz[1], xyz[2], signs[v] != 0);
            memcpy(p, xyz, 12);
        }
    }
    if (uint8_t* p = fresh.GetChannelPointer(kVertexChannelTangent))
    {
        const uint32_t stride = fresh.GetChannelStride(kVertexChannelTangent);
        pairs.resize_uninitialized((size_t)n * 2);
        signs.resize_uninitialized((size_t)n * 2);
        m_Tangents.UnpackFloats(pairs.data(), 2, 8, 0, (int)n);
        m_TangentSigns.UnpackInts(signs.data());
        for (uint32_t v = 0; v < n; ++v, p += stride)
        {
            float xyzw[4] = {pairs[(size_t)v * 2], pairs[(size_t)v * 2 + 1], 0.0f, 0.0f};
            RebuildUnitZ(xyzw[0], xyzw[1], xyzw[2], signs[(size_t)v * 2] != 0);
            xyzw[3] = signs[(size_t)v * 2 + 1] != 0 ? 1.0f : -1.0f;
            memcpy(p, xyzw, 16);
        }
    }
    if (uint8_t* p = fresh.GetChannelPointer(kVertexChannelColor))
    {
        const uint32_t stride = fresh.GetChannelStride(kVertexChannelColor);
        signs.resize_uninitialized(n);
        m_Colors.UnpackInts(signs.data());
        for (uint32_t v = 0; v < n; ++v, p += stride)
        {
            const uint32_t word = signs[v];
            const uint8_t bytes[4] = {(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16), (uint8_t)(word >> 24)};
            memcpy(p, bytes, 4);
        }
    }

    // A record with fewer than 16 floats leaves the caller's bind poses untouched, which is the
    // case for what Compress produces. Any incomplete matrix at the end is ignored: 40 floats give
    // 2 matrices.
    if (m_BindPoses.m_NumItems >= 16)
    {
        const uint32_t count = m_BindPoses.m_NumItems / 16;
        // As with the index buffer, borrowed storage is replaced by an owned array before writing.
        if (!bindPoses.owns_data())
            bindPoses = dynamic_array<Matrix4x4f>(bindPoses.get_memory_label());
        bindPoses.resize_uninitialized(count);
        if (bindPoses.size() == count)
            m_BindPoses.UnpackFloats(bindPoses.data()->GetPtr(), 16, (int)sizeof(Matrix4x4f), 0, (int)count);
    }
    // Without stored weights newSkin is still empty, so the swap removes any skin the caller had.
    skin.swap(newSkin);
    return true;
}
