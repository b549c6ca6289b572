// Reading and writing a mesh's geometry: vertex channels, skin-free vertex copies, indices per
// sub-mesh and their topologies. Writers wait for the device's reads, change the CPU data and mark
// it dirty; the device buffer is refreshed when a renderer next asks for it.
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/IndexRange.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Objects/BuiltinMessages.h"

namespace
{
// Widens either input width to 32 bits, so SetIndicesComplex can compare the full value with the
// vertex count before SetIndexData narrows it to 16 bits.
uint32_t ReadIndex(const void* indices, uint32_t i, bool input16)
{
    return input16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
}

// SetIndicesFromOldForm walks the faces through a pointer to the first face's first index. That
// works only while three 16-bit indices fill a face without padding: 2 faces are then 6 values in
// a row.
static_assert(sizeof(MeshOldFace) == 6, "old faces are read as one list of indices");

uint8_t ColorComponentToByte(float v)
{
    // NaN fails both tests and ends at 0.
    const float clamped = v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and
    // 1 becomes 255.5, cut to 255.
    return (uint8_t)(clamped * 255.0f + 0.5f);
}

// (a, b, c) and (a, c, d) for every whole quad; trailing indices are ignored.
void ConvertQuadsToTriangles(const uint16_t* quads, uint32_t count, dynamic_array<uint32_t>& out)
{
    const uint32_t quadCount = count / 4;
    // Output goes after what out already holds, since AppendTriangles may be gathering several
    // sub-meshes in one list. The quad 4 5 6 7 becomes 4 5 6 and 4 6 7, which keeps its winding.
    const size_t start = out.size();
    out.resize_uninitialized(start + (size_t)quadCount * 6);
    uint32_t* t = out.data() + start;
    for (uint32_t q = 0; q < quadCount; ++q, quads += 4, t += 6)
    {
        t[0] = quads[0];
        t[1] = quads[1];
        t[2] = quads[2];
        t[3] = quads[0];
        t[4] = quads[2];
        t[5] = quads[3];
    }
}

// A vector of length 0.00001 or less becomes zero instead of being divided by a tiny number. A NaN
// length fails the comparison too and also gives zero.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.00001f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}
} // namespace

// --- Vertex channels ---

uint8_t* Mesh::FloatChannelForWrite(int channel)
{
    // Relays the vertices when the channel is missing or they do not follow the mesh's chosen
    // layout. The new bit is added to the present mask, so the other channels stay.
    if (!m_VertexData.HasChannel(channel) || !m_VertexData.ConformsToChannelsLayout(GetChannelsLayout()))
        FormatVertices(m_VertexData.GetChannelMask() | VertexChannelBit(channel));
    // Writers store 32-bit floats; a channel left in another format would take them as garbage.
    if (!m_VertexData.HasChannel(channel) || m_VertexData.GetChannel(channel).format != kChannelFormatFloat)
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | VertexChannelBit(channel),
                       GetStreamsLayout(), kVertexChannelsFloat);
    // Null tells the caller that even the float layout did not give a 32-bit float channel;
    // callers test for it before they write.
    if (m_VertexData.GetChannel(channel).format != kChannelFormatFloat)
        return nullptr;
    return m_VertexData.GetChannelPointer(channel);
}

namespace
{
// Writes count values of components floats into a Float channel.
void WriteFloatChannel(uint8_t* p, uint32_t stride, const float* values, int components, uint32_t count)
{
    // The source values are packed while the destination steps by the stride, as other channels
    // may lie between. With 3 components and a stride of 32, vertex 2 is read from float 6 and
    // written at byte 64.
    for (uint32_t i = 0; i < count; ++i)
        memcpy(p + (size_t)stride * i, values + (size_t)components * i, sizeof(float) * components);
}
} // namespace

// Gives default values to vertices that were just added: colours get 0xFF bytes, which is opaque
// white in either byte order, the second uv set copies the first where it can, and the rest
// becomes zero. SetVertices calls it after growing, for the channels the mesh already had.
void Mesh::InitNewVertexChannels(uint32_t first, uint32_t count, uint32_t channels)
{
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    if (first >= vertexCount)
        return;
    // Comparing with the remaining count avoids an overflow in first + count, and the return above
    // keeps the subtraction from wrapping. With 10 vertices, first 8 and count 5, the count is cut
    // to 2.
    count = count < vertexCount - first ? count : vertexCount - first;
    // TexCoord1 last: it copies TexCoord0, which is set first.
    static const int kOrder[] = {kVertexChannelVertex, kVertexChannelNormal, kVertexChannelColor,
                                 kVertexChannelTexCoord0, kVertexChannelTangent, kVertexChannelTexCoord1};
    for (int channel : kOrder)
    {
        if ((channels & VertexChannelBit(channel)) == 0)
            continue;
        uint8_t* p = m_VertexData.GetChannelPointer(channel);
        if (p == nullptr)
            continue;
        const ChannelInfo& info = m_VertexData.GetChannel(channel);
        const uint32_t stride = m_VertexData.GetChannelStride(channel);
        // Only the channel's own bytes are set for each vertex, because the rest of the stride may
        // belong to other channels.
        const size_t size = (size_t)GetVertexFormatSize(info.format) * info.dimension;
        const uint8_t* uv0 = m_VertexData.GetChannelPointer(kVertexChannelTexCoord0);
        // The copy moves raw bytes, so both uv sets must agree in format and dimension; otherwise
        // the second set is zeroed.
        const bool copyUv0 = channel == kVertexChannelTexCoord1 && uv0 != nullptr &&
                             m_VertexData.GetChannel(kVertexChannelTexCoord0).format == info.format &&
                             m_VertexData.GetChannel(kVertexChannelTexCoord0).dimension == info.dimension;
        const uint32_t uv0Stride = m_VertexData.GetChannelStride(kVertexChannelTexCoord0);
        for (uint32_t i = first; i < first + count; ++i)
        {
            uint8_t* v = p + (size_t)stride * i;
            if (channel == kVertexChannelColor)
                memset(v, 0xFF, size);
            else if (copyUv0)
                memcpy(v, uv0 + (size_t)uv0Stride * i, size);
            else
                memset(v, 0, size);
        }
    }
}

// Replaces the positions and, when the count differs, resizes the whole mesh. The refusals for
// compression, size, a null array and dangling indices come before the device wait and before any
// change. Then the order is resize, defaults for added vertices, positions, dirty mark and bounds,
// so that the bounds see the new positions.
bool Mesh::SetVertices(const Vector3f* vertices, uint32_t count)
{
    if (m_StreamCompression != 0)
        return false;
    if (count > kMaxMeshVertexCount)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    if (vertices == nullptr && count > 0)
        return false;
    const uint32_t current = m_VertexData.GetVertexCount();
    // Shrinking must not leave an index without its vertex: if the highest stored index is 7, a
    // count of 8 passes and 7 is refused. The null list asks for a scan of the mesh's own index
    // buffer; growing cannot break an index, so it skips the scan.
    if (count < current && !IndicesBelowVertexCount(count, nullptr, 0))
    {
        ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
                    "the triangles array.");
        return false;
    }
    WaitForDeviceReads();
    const uint32_t oldChannels = m_VertexData.GetChannelMask();
    if (count != current)
    {
        ResizeVertices(count, oldChannels | VertexChannelBit(kVertexChannelVertex), GetStreamsLayout(), GetChannelsLayout());
        // Only the vertices past the old count need defaults. Positions are masked out because the
        // write below sets every one of them.
        if (current > 0 && current < count && (oldChannels & ~VertexChannelBit(kVertexChannelVertex)) != 0)
            InitNewVertexChannels(current, count - current, oldChannels & ~VertexChannelBit(kVertexChannelVertex));
    }
    uint8_t* positions = FloatChannelForWrite(kVertexChannelVertex);
    // The vertex count is read back to learn whether the resize worked. A null pointer is accepted
    // for zero vertices, where nothing is written.
    if (m_VertexData.GetVertexCount() != count || (positions == nullptr && count != 0))
        return false;
    WriteFloatChannel(positions, m_VertexData.GetChannelStride(kVertexChannelVertex), reinterpret_cast<const float*>(vertices), 3, count);
    SetChannelsDirty(VertexChannelBit(kVertexChannelVertex), false);
    // Rewriting the same number of positions does not reach this call; only a changed count does.
    if (count != current)
        RecalculateBounds();
    return true;
}

// The setters come here for a null or empty array. The channel goes by reformatting with its bit
// cleared, and the result is true even if the mesh did not have it.
bool Mesh::RemoveChannel(int channel)
{
    FormatVertices(m_VertexData.GetChannelMask() & ~VertexChannelBit(channel));
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

// Shared by the normal, tangent, uv and colour setters. The count must equal the vertex count, so
// these setters do not resize the mesh, and a missing channel is added. Callers fetch the pointer
// and stride after this call, because adding a channel can change both.
bool Mesh::PrepareChannelWrite(int channel, uint32_t count, const char* name)
{
    if (count != m_VertexData.GetVertexCount())
    {
        ErrorStringFormat("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          name);
        return false;
    }
    // Colours are stored as four bytes, so they must not go through FloatChannelForWrite, which
    // insists on 32-bit floats.
    if (channel == kVertexChannelColor)
    {
        if (!m_VertexData.HasChannel(channel))
            FormatVertices(m_VertexData.GetChannelMask() | VertexChannelBit(channel));
        return m_VertexData.GetChannelPointer(channel) != nullptr;
    }
    return FloatChannelForWrite(channel) != nullptr;
}

bool Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    if (m_StreamCompression != 0)
        return false;
    WaitForDeviceReads();
    // The empty case is tested before the count is compared, since an empty array asks for the
    // channel to be removed and is not a size mismatch.
    if (normals == nullptr || count == 0)
        return RemoveChannel(kVertexChannelNormal);
    if (!PrepareChannelWrite(kVertexChannelNormal, count, "normals"))
        return false;
    WriteFloatChannel(m_VertexData.GetChannelPointer(kVertexChannelNormal),
                      m_VertexData.GetChannelStride(kVertexChannelNormal), reinterpret_cast<const float*>(normals), 3, count);
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

// Takes four floats per vertex, the direction in xyz and the handedness in w, the same order that
// SetNormalsAndTangentsOldForm writes.
bool Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    if (m_StreamCompression != 0)
        return false;
    WaitForDeviceReads();
    if (tangents == nullptr || count == 0)
        return RemoveChannel(kVertexChannelTangent);
    if (!PrepareChannelWrite(kVertexChannelTangent, count, "tangents"))
        return false;
    WriteFloatChannel(m_VertexData.GetChannelPointer(kVertexChannelTangent),
                      m_VertexData.GetChannelStride(kVertexChannelTangent), reinterpret_cast<const float*>(tangents), 4, count);
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetUv(int set, const Vector2f* uv, uint32_t count)
{
    // Other sets are refused before the channel is picked, because the choice below would take
    // anything but 0 for the second set.
    if (m_StreamCompression != 0 || (set != 0 && set != 1))
        return false;
    const int channel = set == 0 ? kVertexChannelTexCoord0 : kVertexChannelTexCoord1;
    WaitForDeviceReads();
    if (uv == nullptr || count == 0)
        return RemoveChannel(channel);
    if (!PrepareChannelWrite(channel, count, set == 0 ? "uv" : "uv2"))
        return false;
    WriteFloatChannel(m_VertexData.GetChannelPointer(channel), m_VertexData.GetChannelStride(channel), reinterpret_cast<const float*>(uv), 2,
                      count);
    SetChannelsDirty(VertexChannelBit(channel), false);
    return true;
}

bool Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    if (m_StreamCompression != 0)
        return false;
    WaitForDeviceReads();
    if (colors == nullptr || count == 0)
        return RemoveChannel(kVertexChannelColor);
    if (!PrepareChannelWrite(kVertexChannelColor, count, "colors"))
        return false;
    // Takes the device's byte order; every colour is written below.
    SyncColorByteOrder();
    uint8_t* p = m_VertexData.GetChannelPointer(kVertexChannelColor);
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* c = p + (size_t)stride * i;
        // Swizzled storage swaps red and blue. The colour (1, 0.5, 0, 1) is stored as 255 128 0
        // 255, or as 0 128 255 255 when swizzled.
        c[0] = ColorComponentToByte(m_ColorsSwizzled ? colors[i].b : colors[i].r);
        c[1] = ColorComponentToByte(colors[i].g);
        c[2] = ColorComponentToByte(m_ColorsSwizzled ? colors[i].r : colors[i].b);
        c[3] = ColorComponentToByte(colors[i].a);
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    if (m_StreamCompression != 0)
        return false;
    WaitForDeviceReads();
    if (colors == nullptr || count == 0)
        return RemoveChannel(kVertexChannelColor);
    if (!PrepareChannelWrite(kVertexChannelColor, count, "colors"))
        return false;
    // The byte order has to be settled before the loop, which tests m_ColorsSwizzled for each
    // colour.
    SyncColorByteOrder();
    uint8_t* p = m_VertexData.GetChannelPointer(kVertexChannelColor);
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The swap works on a local copy, so the caller's array keeps its order.
        ColorRGBA32 c = colors[i];
        if (m_ColorsSwizzled)
            std::swap(c.r, c.b);
        memcpy(p + (size_t)stride * i, &c, 4);
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

// --- Extraction ---

bool Mesh::ExtractVertexArray(Vector3f* out) const
{
    // The extractors that take a raw pointer cannot check its size: out needs room for one element
    // per vertex. The dynamic_array versions below do that sizing for the caller.
    return ExtractVertexChannelFloats(m_VertexData, kVertexChannelVertex, 3, reinterpret_cast<float*>(out));
}

bool Mesh::ExtractNormalArray(Vector3f* out) const
{
    return ExtractVertexChannelFloats(m_VertexData, kVertexChannelNormal, 3, reinterpret_cast<float*>(out));
}

bool Mesh::ExtractUvArray(int set, Vector2f* out) const
{
    if (set != 0 && set != 1)
        return false;
    return ExtractVertexChannelFloats(m_VertexData, set == 0 ? kVertexChannelTexCoord0 : kVertexChannelTexCoord1, 2,
                                      reinterpret_cast<float*>(out));
}

bool Mesh::ExtractTangentArray(Vector4f* out) const
{
    return ExtractVertexChannelFloats(m_VertexData, kVertexChannelTangent, 4, reinterpret_cast<float*>(out));
}

bool Mesh::ExtractColorArray32(ColorRGBA32* out) const
{
    const uint8_t* p = m_VertexData.GetChannelPointer(kVertexChannelColor);
    // Only the four-byte colour format is read here; without the channel, or with another format,
    // the result is false and out is not touched.
    if (p == nullptr || m_VertexData.GetChannel(kVertexChannelColor).format != kChannelFormatColor)
        return false;
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
    {
        memcpy(&out[i], p + (size_t)stride * i, 4);
        // Undoes the storage order, so callers see red first whichever way the bytes are kept.
        if (m_ColorsSwizzled)
            std::swap(out[i].r, out[i].b);
    }
    return true;
}

bool Mesh::ExtractColorArray(ColorRGBAf* out) const
{
    const uint8_t* p = m_VertexData.GetChannelPointer(kVertexChannelColor);
    if (p == nullptr || m_VertexData.GetChannel(kVertexChannelColor).format != kChannelFormatColor)
        return false;
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
    {
        const uint8_t* c = p + (size_t)stride * i;
        const uint8_t r = m_ColorsSwizzled ? c[2] : c[0];
        const uint8_t b = m_ColorsSwizzled ? c[0] : c[2];
        // Reverses the scaling of SetColors, but not its rounding: 0.5 is stored as 128 and comes
        // back as 128 / 255, about 0.502.
        out[i] = ColorRGBAf(r / 255.0f, c[1] / 255.0f, b / 255.0f, c[3] / 255.0f);
    }
    return true;
}

namespace
{
// Shared by the extractors that fill a dynamic_array. It sizes out from the vertex count without
// initializing it and lets the callback fill the memory. On failure out is emptied again, so the
// caller does not see uninitialized elements.
template<class T, class Extract>
bool ExtractIntoVector(const VertexData& data, int channel, dynamic_array<T>& out, Extract extract)
{
    out.clear();
    if (!data.HasChannel(channel) || data.GetDataPtr() == nullptr)
        return false;
    out.resize_uninitialized(data.GetVertexCount());
    if (extract(out.data()))
        return true;
    out.clear();
    return false;
}
} // namespace

bool Mesh::ExtractVertices(dynamic_array<Vector3f>& out) const
{
    return ExtractIntoVector(m_VertexData, kVertexChannelVertex, out,
                             [this](Vector3f* p) { return ExtractVertexArray(p); });
}

bool Mesh::ExtractNormals(dynamic_array<Vector3f>& out) const
{
    return ExtractIntoVector(m_VertexData, kVertexChannelNormal, out,
                             [this](Vector3f* p) { return ExtractNormalArray(p); });
}

bool Mesh::ExtractUv(int set, dynamic_array<Vector2f>& out) const
{
    // Any set but 0 picks the second channel here, but ExtractUvArray refuses sets other than 0
    // and 1. Set 2 therefore ends with false and an empty array.
    return ExtractIntoVector(m_VertexData, set == 0 ? kVertexChannelTexCoord0 : kVertexChannelTexCoord1, out,
                             [this, set](Vector2f* p) { return ExtractUvArray(set, p); });
}

bool Mesh::ExtractColors32(dynamic_array<ColorRGBA32>& out) const
{
    return ExtractIntoVector(m_VertexData, kVertexChannelColor, out,
                             [this](ColorRGBA32* p) { return ExtractColorArray32(p); });
}

// --- Derived vertex data ---

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    WaitForDeviceReads();
    const uint32_t count = m_VertexData.GetVertexCount();
    if (count > 0 && m_VertexData.HasChannel(kVertexChannelVertex))
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        positions.resize_uninitialized(count);
        ExtractVertexArray(positions.data());
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        // All sub-meshes feed one list, so a vertex that two of them share gets a normal smoothed
        // across both. A sub-mesh of lines or points logs an error and adds nothing.
        for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
            AppendTriangles(triangles, s);
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        // The sums must start at zero because faces are added to them; a vertex that no triangle
        // uses keeps this zero normal.
        normals.resize_initialized(count, Vector3f(0, 0, 0));
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            // A triangle naming a vertex that does not exist is skipped whole, as it would read
            // and write past the arrays.
            if (a >= count || b >= count || c >= count)
                continue;
            // The cross product is left at its own length, twice the triangle's area, so larger
            // faces weigh more. A right triangle with legs of 1 adds a vector of length 1, one
            // with legs of 2 adds length 4.
            const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
        for (Vector3f& n : normals)
        {
            const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
            // A sum of exactly zero, from an unused vertex or from faces that cancel out, stays
            // zero instead of being divided by zero.
            if (squared != 0.0f)
                n *= 1.0f / std::sqrt(squared);
        }
        // The channel is made ready only now. Adding it may relay the vertex data, which does no
        // harm because the positions were copied out above.
        uint8_t* p = FloatChannelForWrite(kVertexChannelNormal);
        if (p != nullptr)
            WriteFloatChannel(p, m_VertexData.GetChannelStride(kVertexChannelNormal),
                              reinterpret_cast<const float*>(normals.data()), 3, count);
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
}

// Makes this mesh a transformed copy of source: channels are read into temporary arrays, the index
// data and skin are copied, the vertices are resized as floats, transformed and written, and last
// converted to this mesh's own layout. Reading must come before the resize, and the skin before
// the layouts are asked for.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    WaitForDeviceReads();
    const VertexData& from = source.m_VertexData;
    const uint32_t count = from.GetVertexCount();
    const uint32_t channels = from.GetChannelMask();
    // Everything is read out first: the source may be this mesh.
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<uint32_t> colors(kMemTempAlloc);
    // For each float channel an empty temporary array stands for no data. The loops and writes
    // below go by the size of each array, so they pass over such a channel.
    if (from.HasChannel(kVertexChannelVertex))
    {
        positions.resize_uninitialized(count);
        if (!source.ExtractVertexArray(positions.data()))
            positions.clear(); // no CPU copy: the channel stays zero
    }
    if (from.HasChannel(kVertexChannelNormal))
    {
        normals.resize_uninitialized(count);
        if (!source.ExtractNormalArray(normals.data()))
            normals.clear(); // no CPU copy: the channel stays zero
    }
    if (from.HasChannel(kVertexChannelTangent))
    {
        tangents.resize_uninitialized(count);
        if (!source.ExtractTangentArray(tangents.data()))
            tangents.clear(); // no CPU copy: the channel stays zero
    }
    if (from.HasChannel(kVertexChannelTexCoord0))
    {
        uv0.resize_uninitialized(count);
        if (!source.ExtractUvArray(0, uv0.data()))
            uv0.clear(); // no CPU copy: the channel stays zero
    }
    if (from.HasChannel(kVertexChannelTexCoord1))
    {
        uv1.resize_uninitialized(count);
        if (!source.ExtractUvArray(1, uv1.data()))
            uv1.clear(); // no CPU copy: the channel stays zero
    }
    // Colours move as raw 32-bit values without looking at their byte order, so the source's
    // m_ColorsSwizzled flag has to be copied along with them.
    const uint8_t* sourceColors = from.GetChannelPointer(kVertexChannelColor);
    if (sourceColors != nullptr && from.GetChannel(kVertexChannelColor).format == kChannelFormatColor)
    {
        colors.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
            memcpy(&colors[i], sourceColors + (size_t)from.GetChannelStride(kVertexChannelColor) * i, 4);
    }
    if (&source != this)
    {
        m_IndexBuffer = source.m_IndexBuffer;
        m_SubMeshes = source.m_SubMeshes;
        m_Skin = source.m_Skin;
        m_ColorsSwizzled = source.m_ColorsSwizzled;
        m_LocalAABB = source.m_LocalAABB;
    }

    // Written as floats, then laid out as this mesh stores its vertices (with the copied skin).
    ResizeVertices(count, channels, GetStreamsLayout(), kVertexChannelsFloat);
    // Another count means the resize did not work, and writing count vertices would then run past
    // the data.
    if (m_VertexData.GetVertexCount() == count)
    {
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
        // With x scaled by 2, the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to
        // the surface direction (1, -1, 0), which becomes (2, -1, 0).
        Matrix3x3f normalMatrix(matrix);
        normalMatrix.Invert();
        normalMatrix.Transpose();
        for (uint32_t i = 0; i < positions.size(); ++i)
            positions[i] = matrix.MultiplyPoint3(positions[i]);
        for (uint32_t i = 0; i < normals.size(); ++i)
            normals[i] = NormalizeOrZero(normalMatrix.MultiplyVector3(normals[i]));
        for (uint32_t i = 0; i < tangents.size(); ++i)
        {
            const Vector3f t = NormalizeOrZero(
                normalMatrix.MultiplyVector3(Vector3f(tangents[i].x, tangents[i].y, tangents[i].z)));
            tangents[i] = Vector4f(t.x, t.y, t.z, tangents[i].w);
        }
        auto write = [this](int channel, const float* values, int components, size_t n) {
            uint8_t* p = m_VertexData.GetChannelPointer(channel);
            if (p != nullptr && n != 0)
                WriteFloatChannel(p, m_VertexData.GetChannelStride(channel), values, components, (uint32_t)n);
        };
        write(kVertexChannelVertex, reinterpret_cast<const float*>(positions.data()), 3, positions.size());
        write(kVertexChannelNormal, reinterpret_cast<const float*>(normals.data()), 3, normals.size());
        write(kVertexChannelTangent, reinterpret_cast<const float*>(tangents.data()), 4, tangents.size());
        write(kVertexChannelTexCoord0, reinterpret_cast<const float*>(uv0.data()), 2, uv0.size());
        write(kVertexChannelTexCoord1, reinterpret_cast<const float*>(uv1.data()), 2, uv1.size());
        uint8_t* p = m_VertexData.GetChannelPointer(kVertexChannelColor);
        for (uint32_t i = 0; p != nullptr && i < colors.size(); ++i)
            memcpy(p + (size_t)m_VertexData.GetChannelStride(kVertexChannelColor) * i, &colors[i], 4);
        // The conversion to the final layout comes after the writes, because WriteFloatChannel can
        // store only 32-bit floats.
        ResizeVertices(count, channels, GetStreamsLayout(), GetChannelsLayout());
    }
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}

// Fills normals and tangents together from records that hold both. A mesh without vertices takes
// its vertex count from the records; otherwise the two counts must match. No records for a mesh
// without vertices is a success that changes nothing.
bool Mesh::SetNormalsAndTangentsOldForm(const MeshOldTangent* records, uint32_t count)
{
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    // Resizing to another count would drop or invent vertices the indices name.
    if (vertexCount != 0 && count != vertexCount)
    {
        ErrorStringFormat("Mesh '%s': %u tangent-space records for %u vertices are ignored", GetName(), count,
                          vertexCount);
        return false;
    }
    if (count == 0)
        return true;
    const uint32_t channels =
        m_VertexData.GetChannelMask() | VertexChannelBit(kVertexChannelNormal) | VertexChannelBit(kVertexChannelTangent);
    if (vertexCount != count || channels != m_VertexData.GetChannelMask())
        ResizeVertices(count, channels, GetStreamsLayout(), GetChannelsLayout());
    uint8_t* normals = FloatChannelForWrite(kVertexChannelNormal);
    uint8_t* tangents = FloatChannelForWrite(kVertexChannelTangent);
    if (normals == nullptr || tangents == nullptr || m_VertexData.GetVertexCount() != count)
        return false;
    const uint32_t normalStride = m_VertexData.GetChannelStride(kVertexChannelNormal);
    const uint32_t tangentStride = m_VertexData.GetChannelStride(kVertexChannelTangent);
    for (uint32_t i = 0; i < count; ++i)
    {
        const MeshOldTangent& r = records[i];
        const float tangent[4] = {r.tangent.x, r.tangent.y, r.tangent.z, r.handedness};
        memcpy(normals + (size_t)normalStride * i, &r.normal, sizeof(Vector3f));
        memcpy(tangents + (size_t)tangentStride * i, tangent, sizeof(tangent));
    }
    return true;
}

// --- Indices ---

const uint16_t* Mesh::SubMeshIndices(uint32_t subMesh, uint32_t& count) const
{
    // Gives the sub-mesh's indices cut to what the buffer really holds: with 20 bytes, firstByte
    // 12 and indexCount 6, only 4 remain. A start at or past the end gives null and a count of 0,
    // so readers must loop over the returned count and not over indexCount. The caller has to pass
    // a sub-mesh that exists.
    const SubMesh& s = m_SubMeshes[subMesh];
    const size_t size = m_IndexBuffer.size();
    if (m_IndexBuffer.empty() || s.firstByte >= size)
    {
        count = 0;
        return nullptr;
    }
    const size_t available = (size - s.firstByte) / 2;
    count = s.indexCount < available ? s.indexCount : (uint32_t)available;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + s.firstByte);
}

// A null list stands for the mesh's whole index buffer, and the passed count is then ignored. An
// index equal to vertexCount already fails. Without indices the answer is true, so a mesh with no
// triangles can shrink to any size.
bool Mesh::IndicesBelowVertexCount(uint32_t vertexCount, const uint16_t* indices, uint32_t count) const
{
    if (indices == nullptr)
    {
        indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        count = (uint32_t)(m_IndexBuffer.size() / 2);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertexCount)
            return false;
    }
    return true;
}

// Swaps the two bytes of each index in place: 0x1234 becomes 0x3412. The outer cast drops the bits
// that the left shift moves above 16, and a second call restores the data.
void Mesh::SwapIndexByteOrder()
{
    uint16_t* indices = reinterpret_cast<uint16_t*>(m_IndexBuffer.data());
    for (size_t i = 0; i < m_IndexBuffer.size() / 2; ++i)
        indices[i] = (uint16_t)((indices[i] >> 8) | (indices[i] << 8));
}

// Writes the indices without checking them, so the sub-mesh must exist and the values must fit 16
// bits. It updates neither vertex range, bounds nor dirty marks; SetIndicesComplex does the checks
// before this call and those updates after it.
void Mesh::SetIndexData(uint32_t subMesh, uint32_t count, int32_t topology, const void* indices, bool input16)
{
    SubMesh& s = m_SubMeshes[subMesh];
    const size_t size = m_IndexBuffer.size();
    // Both ends are held inside the buffer, so a stored range that runs past the end replaces only
    // bytes that exist.
    const size_t first = s.firstByte < size ? s.firstByte : size;
    const size_t oldEnd = first + 2ull * s.indexCount < size ? first + 2ull * s.indexCount : size;
    // The new range replaces the old one whole; later sub-meshes' bytes move along.
    dynamic_array<uint8_t> buffer(kMemVertexData);
    // The new buffer is the part before, the new indices and the part after. If sub-mesh 0 has 6
    // indices in a 30-byte buffer and gets 9, that is 0 + 18 + 18 = 36 bytes.
    buffer.resize_uninitialized(first + 2ull * count + (size - oldEnd));
    if (first != 0)
        memcpy(buffer.data(), m_IndexBuffer.data(), first);
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer.data() + first);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = (uint16_t)ReadIndex(indices, i, input16);
    if (size != oldEnd)
        memcpy(buffer.data() + first + 2ull * count, m_IndexBuffer.data() + oldEnd, size - oldEnd);
    // The old buffer can go only now, since the parts before and after were copied from it.
    m_IndexBuffer.swap(buffer);
    s.firstByte = (uint32_t)first;
    s.indexCount = count;
    s.topology = topology;
    // Each start is worked out from the entry before it, so the loop must run upwards, and the
    // sub-meshes must lie back to back in order. In the example above, sub-mesh 1 moves from byte
    // 12 to byte 18.
    for (size_t i = subMesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + 2 * m_SubMeshes[i - 1].indexCount;
}

void Mesh::UpdateSubMeshVertexRange(uint32_t subMesh)
{
    SubMesh& s = m_SubMeshes[subMesh];
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(subMesh, count);
    // An empty list has no lowest or highest index, so its range is set to zero without a scan.
    if (count == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = 0;
        return;
    }
    uint32_t lowest = 0, highest = 0;
    GetIndexRange16(indices, count, lowest, highest);
    s.firstVertex = lowest;
    // The range spans everything from the lowest to the highest index, including vertices between
    // them that are not used: indices 4, 9 and 6 give firstVertex 4 and vertexCount 6.
    s.vertexCount = highest - lowest + 1;
}

// The checked way to replace a sub-mesh's indices. All tests, the scan of every index among them,
// run before SetIndexData, so a refused call leaves the old indices in place. A count of 0 is
// valid, even with a null pointer, and empties the sub-mesh.
bool Mesh::SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, int32_t mode)
{
    WaitForDeviceReads();
    const bool input16 = (mode & kIndexInput16) != 0;
    if (indices == nullptr && count > 0)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= m_SubMeshes.size())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // An unknown topology would be drawn as whatever its number names next.
    if (topology < kMeshTopologyTriangles || topology > kMeshTopologyPoints)
    {
        ErrorString("Failed setting triangles. The topology is not known.");
        return false;
    }
    // Only triangle lists are tested for whole primitives. A quad list of any length is accepted,
    // and its incomplete last quad is dropped when it is converted to triangles.
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        // The comparison uses the full 32-bit value. An index of 65536 would be 0 once narrowed to
        // 16 bits and would then pass unnoticed.
        if (ReadIndex(indices, i, input16) >= vertexCount)
        {
            ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
            return false;
        }
    }
    SetIndexData(subMesh, count, topology, indices, input16);
    // Known bounds describe the whole mesh, which only a first sub-mesh can claim.
    if ((mode & kIndexKnownBounds) != 0 && subMesh == 0)
    {
        // The caller's claim saves both the index scan and the bounds computation: the range is
        // simply every vertex, and the box is the one the mesh already has.
        SubMesh& s = m_SubMeshes[0];
        s.firstVertex = 0;
        s.vertexCount = vertexCount;
        s.localAABB = m_LocalAABB;
    }
    else
    {
        // The vertex range is read from the indices just stored, so this must follow SetIndexData.
        // It comes before the bounds because ComputeSubMeshBounds is handed the updated sub-mesh.
        UpdateSubMeshVertexRange(subMesh);
        m_SubMeshes[subMesh].localAABB = ComputeSubMeshBounds(m_SubMeshes[subMesh]);
        NotifyBoundsChanged();
    }
    SetChannelsDirty(0, true);
    return true;
}

// Zero clears all index data, a smaller count cuts the last sub-meshes off together with their
// indices, and a larger one adds sub-meshes at the end. The same count changes nothing, so old
// indices stay.
void Mesh::SetSubMeshCount(uint32_t count)
{
    WaitForDeviceReads();
    const uint32_t current = (uint32_t)m_SubMeshes.size();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // Everything from the first removed sub-mesh on is dropped, which relies on the sub-meshes
        // lying in order. With starts at 0, 12 and 30, going down to 2 keeps 30 bytes. The start
        // must be read before the list itself is cut.
        m_IndexBuffer.resize_initialized(m_SubMeshes[count].firstByte, 0);
        m_SubMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        SubMesh added;
        // All added sub-meshes start at the end of the buffer. As one is filled, SetIndexData
        // moves the starts of those after it.
        added.firstByte = (uint32_t)m_IndexBuffer.size();
        m_SubMeshes.resize_initialized(count, added);
        RecalculateBounds();
    }
}

// Returns the indices as stored, in the sub-mesh's own topology, only widened to 32 bits;
// AppendTriangles is the one that converts. For a sub-mesh that does not exist, out is left empty.
bool Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting indices. Submesh index is out of bounds.");
        return false;
    }
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(subMesh, count);
    out.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = indices[i];
    return true;
}

bool Mesh::GetTriangleStrip(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return false;
    }
    // A sub-mesh with another topology is not an error here: the result is true with an empty
    // list.
    if (m_SubMeshes[subMesh].topology == kMeshTopologyTriangleStrip)
        return GetIndices(out, subMesh);
    return true;
}

// Adds to out without clearing it, so a caller can gather several sub-meshes. Triangle lists are
// copied, quads split and strips unrolled. Lines and points hold no triangles, so they log an
// error and return false with out unchanged.
bool Mesh::AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    if (subMesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return false;
    }
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(subMesh, count);
    switch (m_SubMeshes[subMesh].topology)
    {
        case kMeshTopologyTriangles:
        {
            const size_t start = out.size();
            out.resize_uninitialized(start + count);
            for (uint32_t i = 0; i < count; ++i)
                out[start + i] = indices[i];
            return true;
        }
        case kMeshTopologyQuads: ConvertQuadsToTriangles(indices, count, out); return true;
        // An empty strip counts as success without calling Destripify, since the index pointer may
        // be null then.
        case kMeshTopologyTriangleStrip: return count == 0 || Destripify(indices, (int)count, out);
        default: ErrorString("Failed getting triangles. Submesh topology is lines or points."); return false;
    }
}

bool Mesh::GetTrianglesOfSubMesh(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    return AppendTriangles(out, subMesh);
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    // The results are not looked at, so a sub-mesh of lines or points is left out while the
    // triangles of the others are still collected.
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
        AppendTriangles(out, s);
}

// Here k counts through the triangles of all sub-meshes in order. Each call builds the whole list
// anew, so a loop over many triangles is cheaper with one GetTriangles call.
bool Mesh::GetTriangle(uint32_t k, uint32_t out[3]) const
{
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    GetTriangles(triangles);
    // The 64-bit factor keeps a large k from wrapping round to a small number. With 2 triangles
    // the list has 6 indices: k = 1 needs 6 and passes, k = 2 needs 9 and fails.
    if (3ull * k + 3 > triangles.size())
        return false;
    out[0] = triangles[3ull * k];
    out[1] = triangles[3ull * k + 1];
    out[2] = triangles[3ull * k + 2];
    return true;
}

// --- Strip conversion and old forms ---

void Mesh::CollectDestripifiedLists(dynamic_array<uint16_t>& all, dynamic_array<uint32_t>& counts) const
{
    // Puts the lists of all sub-meshes one after another into all, with one entry in counts per
    // sub-mesh, zero included. A caller finds a list by adding up the counts before it.
    all.clear();
    counts.clear();
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        uint32_t count = 0;
        const uint16_t* indices = SubMeshIndices(s, count);
        const size_t before = all.size();
        if (m_SubMeshes[s].topology == kMeshTopologyTriangleStrip)
        {
            if (count != 0)
                Destripify(indices, (int)count, all);
        }
        else if (count != 0)
            all.insert(all.end(), indices, indices + count);
        // The length is measured by how far all has grown, since the list made from a strip need
        // not be as long as the strip.
        counts.push_back((uint32_t)(all.size() - before));
    }
}

// Works on the index data alone through SetIndexData, so vertex ranges, bounds and dirty marks
// stay as they were. DestripifySubMeshes goes through SetIndicesComplex16 instead.
void Mesh::DestripifySubMeshesRaw()
{
    if (m_IndexBuffer.empty() || m_SubMeshes.empty())
        return;
    dynamic_array<uint16_t> all(kMemTempAlloc);
    dynamic_array<uint32_t> counts(kMemTempAlloc);
    // All lists are collected before the first write, because each SetIndexData call replaces the
    // buffer they are read from.
    CollectDestripifiedLists(all, counts);
    size_t offset = 0;
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        SetIndexData(s, counts[s], kMeshTopologyTriangles, all.data() + offset, true);
        offset += counts[s];
    }
}

void Mesh::DestripifySubMeshes()
{
    bool anyStrip = false;
    for (const SubMesh& s : m_SubMeshes)
        anyStrip = anyStrip || s.topology == kMeshTopologyTriangleStrip;
    // A mesh without strips keeps its buffer and sub-meshes as they are.
    if (!anyStrip)
        return;
    dynamic_array<uint16_t> all(kMemTempAlloc);
    dynamic_array<uint32_t> counts(kMemTempAlloc);
    CollectDestripifiedLists(all, counts);
    const uint32_t subMeshCount = (uint32_t)m_SubMeshes.size();
    // Going through zero drops the old indices and topologies, so each sub-mesh starts afresh; the
    // lists were copied out before this for that reason.
    SetSubMeshCount(0);
    SetSubMeshCount(subMeshCount);
    size_t offset = 0;
    for (uint32_t s = 0; s < subMeshCount; ++s)
    {
        // The offset counts indices, not bytes: with counts of 6 and 9, the second list starts at
        // element 6.
        SetIndicesComplex16(all.data() + offset, counts[s], s, kMeshTopologyTriangles);
        offset += counts[s];
    }
}

// Turns each old record into one triangle sub-mesh. The vertices must already be in place, because
// SetIndicesComplex refuses indices at or above the current vertex count.
bool Mesh::SetIndicesFromOldForm(const MeshOldSubMesh* records, uint32_t count)
{
    WaitForDeviceReads();
    // Cleared by hand because SetSubMeshCount keeps the old indices when the count happens to be
    // the same.
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    SetSubMeshCount(count);
    bool all = true;
    dynamic_array<uint16_t> list(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const MeshOldSubMesh& r = records[i];
        list.clear();
        // Faces take precedence: the strip is used only when a record has no faces, and a record
        // with neither gives an empty sub-mesh.
        if (r.faces.empty())
        {
            if (!r.strip.empty())
                Destripify(r.strip.data(), (int)r.strip.size(), list);
        }
        else
            list.assign(&r.faces[0].index[0], &r.faces[0].index[0] + 3 * r.faces.size());
        // The call stands to the left of && so that it runs for every record, even after one was
        // refused. The refused sub-mesh stays empty, the others are still set, and the result is
        // false.
        all = SetIndicesComplex(list.data(), (uint32_t)list.size(), i, kMeshTopologyTriangles, kIndexInput16) && all;
    }
    return all;
}
