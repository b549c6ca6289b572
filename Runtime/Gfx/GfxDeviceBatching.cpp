// Static and dynamic batching and the immediate shapes: base bodies every device uses.
#include "Runtime/Gfx/GfxDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDeviceBatching.h"

namespace
{
// Merges small draws into one, either by gathering indices over a shared vertex buffer (static) or
// by copying transformed vertices and rebased indices into a reserved chunk (dynamic), and emits
// two solid shapes vertex by vertex. Both paths run as begin, append, end: begin resets a
// process-wide state object, appends check their input before writing, and end sets the world
// matrix, draws and adds to the frame statistics. A flag in the state marks the batch as open, so
// appends and ends outside a batch do nothing. Triangle strips are joined by degenerate triangles
// through helpers that both paths share.
const uint32_t kStaticBatchMaxIndices = GetStaticBatchIndexLimit();

// Uses the steady clock, so a change of the system time cannot make a batch's duration negative.
int64_t HostTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One set per process: only one batch is open at a time, whatever the device.
struct StaticBatchState
{
    uint16_t* indices = nullptr; // 64000 bytes, made on first use, kept until exit
    VertexChannelBindings bindings;
    PrimitiveKind primitive = kPrimitiveKindTriangles;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    // firstVertex and endVertex bound the vertices that the gathered meshes span, with endVertex
    // exclusive. vertexCount is the sum of the meshes' own counts: meshes at 100..150 and 300..320
    // give a span of 100..320 but a count of 70.
    uint32_t firstVertex = 0;
    uint32_t endVertex = 0;
    uint32_t meshCount = 0;
    int64_t start = 0;
    bool open = false;

    // The list comes from aligned_alloc, so it must be released with free and not with delete.
    ~StaticBatchState() { std::free(indices); }
};

// Holds the open chunk's limits, its two write cursors and the totals so far. The cursors and
// totals must advance together, because rebasing uses vertexCount as the position of vertexWrite.
struct DynamicBatchState
{
    VertexChannelBindings bindings;
    uint32_t channelMask = 0;
    uint32_t maxVertices = 0;
    // Counts indices as written to the chunk, so for quads it is the limit after expansion to
    // triangles.
    uint32_t maxIndices = 0;
    PrimitiveKind primitive = kPrimitiveKindTriangles;
    uint32_t stride = 0;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    int64_t start = 0;
    // True from a successful begin until the end; while it is false the cursors must not be used.
    bool chunk = false;
};

StaticBatchState s_Static;
DynamicBatchState s_Dynamic;

// Start is the HostTicks value taken when the batch began, so the ticks added cover the gathering
// of meshes as well as the draw call.
void AddBatchStatistics(GfxDevice& device, PrimitiveKind primitive, uint32_t indexCount, uint32_t vertexCount,
                        uint32_t meshCount, int64_t start)
{
    DeviceFrameStats& stats = device.GetFrameStats();
    if (!stats.collecting)
        return;
    uint32_t triangles = 0;
    switch (primitive)
    {
        case kPrimitiveKindTriangles: triangles = indexCount / 3; break;
        // A strip of n indices holds n - 2 triangles, and the guard stops the unsigned subtraction
        // from wrapping below two. Degenerate joining triangles are included in the count.
        case kPrimitiveKindTriangleStrip: triangles = indexCount >= 2 ? indexCount - 2 : 0; break;
        case kPrimitiveKindQuads: triangles = indexCount / 4 * 2; break;
        case kPrimitiveKindLines: triangles = indexCount / 2; break;
        case kPrimitiveKindLineStrip: triangles = indexCount >= 1 ? indexCount - 1 : 0; break;
        default: triangles = indexCount; break;
    }
    stats.counters.batches += 1;
    stats.counters.batchedDrawCalls += (int32_t)meshCount;
    stats.counters.batchingTicks += HostTicks() - start;
    stats.counters.batchedTriangles += (int32_t)triangles;
    stats.counters.batchedVertices += (int32_t)vertexCount;
}

// Reads channel c of vertex v as up to four floats; false when the source lacks the channel.
bool ReadChannel(const VertexUploadData& data, int c, uint32_t v, float out[4])
{
    const ChannelInfo& channel = data.channels[c];
    if (!channel.IsValid())
        return false;
    const StreamInfo& stream = data.streams[channel.stream];
    // The cast to size_t makes stride times vertex a size_t product. Nothing is bounds-checked
    // here, so callers must have passed the range through IsVertexRangeInUploadData.
    const uint8_t* p = data.buffer + stream.offset + (size_t)stream.stride * v + channel.offset;
    // Components the source lacks keep the defaults 0, 0, 0, 1, so a two-float channel reads as
    // (x, y, 0, 1).
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    const int n = channel.dimension > 4 ? 4 : channel.dimension;
    if (channel.format == kChannelFormatFloat)
    {
        std::memcpy(out, p, (size_t)n * 4);
        return true;
    }
    if (channel.format == kChannelFormatColor || channel.format == kChannelFormatByte)
    {
        // A packed colour is four bytes whatever its dimension says.
        const int bytes = channel.format == kChannelFormatColor ? 4 : n;
        // Maps bytes to 0..1, so 51 becomes 0.2.
        for (int i = 0; i < bytes; ++i)
            out[i] = p[i] / 255.0f;
        return true;
    }
    // Other formats count as absent, and the caller then writes its default for the channel.
    return false;
}
} // namespace

// Tells whether every valid channel of the given vertices lies inside the upload buffer. It checks
// the whole range once, which lets the per-vertex readers go without checks.
bool IsVertexRangeInUploadData(const VertexUploadData& data, uint32_t firstVertex, uint32_t vertexCount)
{
    // The sum is made in 64 bits, so a huge firstVertex cannot wrap round and pass.
    if ((uint64_t)firstVertex + vertexCount > data.vertexCount)
        return false;
    // An empty range needs no buffer at all. Returning here also keeps the "- 1" below from
    // wrapping when firstVertex is 0.
    if (vertexCount == 0)
        return true;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& channel = data.channels[c];
        if (!channel.IsValid())
            continue;
        if (channel.stream >= kMaxVertexStreams || data.buffer == nullptr)
            return false;
        const StreamInfo& stream = data.streams[channel.stream];
        const uint64_t size = channel.format == kChannelFormatFloat ? 4u * channel.dimension
                              : channel.format == kChannelFormatFloat16 ? 2u * channel.dimension
                              : channel.format == kChannelFormatColor   ? 4u
                                                                        : 1u * channel.dimension;
        // Only the end of the channel in the last vertex matters, so trailing padding after it may
        // be absent. With stride 32, channel offset 12, three floats and vertices 10 to 14, the
        // end is 32 * 14 + 12 + 12 = 472 bytes past the stream's offset.
        const uint64_t end = (uint64_t)stream.offset + (uint64_t)stream.stride * (firstVertex + vertexCount - 1) +
                             channel.offset + size;
        if (end > data.bufferSize)
            return false;
    }
    return true;
}

// Writes the masked channels tightly packed in ascending channel number: 12 bytes for a position
// or normal, 16 for a tangent, 4 for a colour, 8 for a texture coordinate. The destination needs
// room for vertexCount such vertices, and the source range must be checked beforehand.
uint32_t TransformBatchVertices(const VertexUploadData& data, uint32_t firstVertex, uint32_t vertexCount,
                                uint32_t channelMask, const Matrix4x4f& m, uint8_t* destination)
{
    // Normals and tangents go through the rotation part, rescaled by the first column's length.
    const float* e = m.GetPtr();
    const float scaleLength = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // Under a uniform scale of 2, a unit normal leaves the matrix with length 2 and is halved back
    // to 1. A first column near zero would make the division blow up, so the factor then stays at
    // 1.
    const float inverseScale = scaleLength > 0.000001f ? 1.0f / scaleLength : 1.0f;
    uint8_t* out = destination;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const uint32_t v = firstVertex + i;
        float value[4];
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((channelMask & (1u << c)) == 0)
                continue;
            // A masked channel that the source lacks still gets its bytes below; skipping them
            // would shift everything after it in the vertex and break the stride.
            const bool present = ReadChannel(data, c, v, value);
            switch (c)
            {
                case kVertexChannelVertex:
                {
                    const Vector3f p = present ? m.MultiplyPoint3(Vector3f(value[0], value[1], value[2])) : Vector3f(0, 0, 0);
                    std::memcpy(out, &p.x, 12);
                    out += 12;
                    break;
                }
                case kVertexChannelNormal:
                case kVertexChannelTangent:
                {
                    Vector3f n(0, 0, 0);
                    if (present)
                    {
                        n = m.MultiplyVector3(Vector3f(value[0], value[1], value[2]));
                        n = Vector3f(n.x * inverseScale, n.y * inverseScale, n.z * inverseScale);
                    }
                    std::memcpy(out, &n.x, 12);
                    out += 12;
                    if (c == kVertexChannelTangent)
                    {
                        // The fourth tangent component is copied as it is, since neither the
                        // matrix nor the rescaling applies to it.
                        const float w = present ? value[3] : 1.0f;
                        std::memcpy(out, &w, 4);
                        out += 4;
                    }
                    break;
                }
                case kVertexChannelColor:
                {
                    const ChannelInfo& channel = data.channels[c];
                    // Packed colours are copied byte for byte, without a trip through floats.
                    if (present && channel.format == kChannelFormatColor)
                    {
                        const StreamInfo& stream = data.streams[channel.stream];
                        std::memcpy(out, data.buffer + stream.offset + (size_t)stream.stride * v + channel.offset, 4);
                    }
                    else if (present)
                    {
                        for (int k = 0; k < 4; ++k)
                        {
                            // Clamping comes first because converting an out-of-range float to
                            // uint8_t is undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128.
                            const float f = value[k] < 0.0f ? 0.0f : value[k] > 1.0f ? 1.0f : value[k];
                            out[k] = (uint8_t)(f * 255.0f + 0.5f);
                        }
                    }
                    else
                        std::memset(out, 0xFF, 4);
                    out += 4;
                    break;
                }
                default: // texture coordinates
                {
                    if (!present)
                        value[0] = value[1] = 0.0f;
                    std::memcpy(out, value, 8);
                    out += 8;
                    break;
                }
            }
        }
    }
    return vertexCount;
}

// Appends n indices, each shifted by rebase, and returns the new count. It checks no capacity, so
// callers first compare the result of GetStripAppendCount with their limit. Without stitch it is a
// plain rebasing copy, which the dynamic path uses for lists too.
uint32_t AppendStripIndices(uint16_t* list, uint32_t count, const uint16_t* source, uint32_t n, bool stitch,
                            int32_t rebase)
{
    if (n == 0)
        return count;
    if (stitch && count > 0)
    {
        // Repeating the old last index and the new first one yields only zero-area triangles
        // between the strips. Appending 3 4 5 to 0 1 2 2 gives 0 1 2 2 2 3 3 4 5 5.
        list[count] = list[count - 1];
        list[count + 1] = (uint16_t)(source[0] + rebase);
        count += 2;
    }
    for (uint32_t i = 0; i < n; ++i)
        list[count + i] = (uint16_t)(source[i] + rebase);
    count += n;
    // Padding to an even length makes the next strip start at an even position. Triangles in a
    // strip alternate their winding, so an odd start would turn the next mesh's faces round.
    if (stitch && (n & 1) != 0)
    {
        list[count] = list[count - 1];
        ++count;
    }
    return count;
}

// Must mirror AppendStripIndices exactly, as the capacity checks rest on it. Three stitched
// indices take 4 slots in an empty list and 6 in a list that already has entries: two for the
// join, three of their own and one for padding.
uint32_t GetStripAppendCount(uint32_t existing, uint32_t n, bool stitch)
{
    if (n == 0)
        return 0;
    return n + (stitch && existing > 0 ? 2 : 0) + (stitch && (n & 1) != 0 ? 1 : 0);
}

void GfxDevice::BeginStaticBatching(const VertexChannelBindings& bindings, PrimitiveKind primitive)
{
    if (s_Static.indices == nullptr)
    {
        s_Static.indices = static_cast<uint16_t*>(std::aligned_alloc(32, kStaticBatchMaxIndices * sizeof(uint16_t)));
        if (s_Static.indices == nullptr)
        {
            ErrorString("Could not allocate the static batching index list");
            return;
        }
    }
    s_Static.start = HostTicks();
    s_Static.bindings = bindings;
    s_Static.primitive = primitive;
    s_Static.indexCount = 0;
    s_Static.vertexCount = 0;
    s_Static.meshCount = 0;
    // Starting at the largest value lets the first mesh's std::min set the lower bound.
    s_Static.firstVertex = UINT32_MAX;
    s_Static.endVertex = 0;
    s_Static.open = true;
}

void GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexUploadData& indices,
                                uint32_t firstIndexByte, uint32_t indexCount)
{
    if (!s_Static.open)
        return;
    const bool stitch = s_Static.primitive == kPrimitiveKindTriangleStrip;
    // The offset arrives in bytes and indices are two bytes wide, so byte 12 is index 6. An odd
    // offset is rejected below.
    const uint64_t firstIndex = firstIndexByte / 2;
    if ((firstIndexByte & 1) != 0 || indices.indices == nullptr || firstIndex + indexCount > indices.indexCount)
    {
        ErrorStringFormat("Static batch mesh names indices %llu..%llu of %u", (unsigned long long)firstIndex,
                          (unsigned long long)(firstIndex + indexCount), indices.indexCount);
        return;
    }
    // Checked before any state changes, so a mesh that does not fit leaves the batch intact and
    // smaller meshes can still be added.
    if ((uint64_t)s_Static.indexCount + GetStripAppendCount(s_Static.indexCount, indexCount, stitch) > kStaticBatchMaxIndices)
    {
        ErrorStringFormat("Static batch is full (%u indices): mesh of %u indices dropped", s_Static.indexCount, indexCount);
        return;
    }
    s_Static.vertexCount += vertexCount;
    s_Static.firstVertex = std::min(s_Static.firstVertex, firstVertex);
    s_Static.endVertex = std::max(s_Static.endVertex, firstVertex + vertexCount);
    // The rebase is 0 because the meshes already share one vertex buffer and their indices refer
    // to it directly.
    s_Static.indexCount =
        AppendStripIndices(s_Static.indices, s_Static.indexCount, indices.indices + firstIndex, indexCount, stitch, 0);
    s_Static.meshCount += 1;
}

// Draws the gathered indices with one matrix for the whole batch. A batch without indices skips
// the draw but still sets the matrix, is counted and gets closed.
void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int32_t transformType)
{
    if (!s_Static.open)
        return;
    SetWorldMatrixAndType(matrix, transformType);
    if (s_Static.indexCount > 0)
        vbo.DrawWithClientIndices(s_Static.bindings, s_Static.indices, s_Static.indexCount, s_Static.primitive,
                                  s_Static.firstVertex, s_Static.endVertex, s_Static.vertexCount);
    AddBatchStatistics(*this, s_Static.primitive, s_Static.indexCount, s_Static.vertexCount, s_Static.meshCount,
                       s_Static.start);
    s_Static.open = false;
}

// Reserves the chunk that later appends fill. On false the appends and the end do nothing, so the
// caller must draw its meshes some other way.
bool GfxDevice::BeginDynamicBatching(const VertexChannelBindings& bindings, uint32_t channelMask, uint32_t maxVertices,
                                     uint32_t maxIndices, PrimitiveKind primitive)
{
    DynamicBatchState& d = s_Dynamic;
    d.start = HostTicks();
    d.bindings = bindings;
    d.channelMask = channelMask;
    d.maxVertices = maxVertices;
    d.primitive = primitive;
    // Each quad's 4 indices become 6 for two triangles, so a limit of 8 turns into 12.
    d.maxIndices = primitive == kPrimitiveKindQuads ? maxIndices / 4 * 6 : maxIndices;
    d.vertexCount = d.indexCount = d.meshCount = 0;
    d.stride = DynamicVBO::GetDefaultStride(channelMask);
    int32_t mode = kDrawIndexedTriangles;
    switch (primitive)
    {
        case kPrimitiveKindTriangleStrip: mode = kDrawIndexedTriangleStrip; break;
        case kPrimitiveKindQuads: mode = 6; break;
        case kPrimitiveKindLines: mode = kDrawIndexedLines; break;
        case kPrimitiveKindPoints: mode = kDrawIndexedPoints; break;
        default: mode = kDrawIndexedTriangles; break;
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    d.chunk = GetDynamicVBO().ReserveChunk(channelMask, maxVertices, d.maxIndices, mode, &vertices, &indices);
    d.vertexWrite = static_cast<uint8_t*>(vertices);
    d.indexWrite = static_cast<uint16_t*>(indices);
    // A batch with maxIndices 0 may go without an index pointer; one that asked for indices may
    // not.
    if (d.chunk && d.maxIndices > 0 && d.indexWrite == nullptr)
        d.chunk = false;
    return d.chunk;
}

// Returns the number of vertices appended, or 0 when the mesh was refused. A refusal happens
// before any write, so the batch stays usable.
int32_t GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexUploadData& vertices, uint32_t firstVertex,
                                    uint32_t vertexCount, const IndexUploadData& indices, uint32_t firstIndexByte,
                                    uint32_t indexCount)
{
    DynamicBatchState& d = s_Dynamic;
    if (!d.chunk)
        return 0;
    const bool quads = d.primitive == kPrimitiveKindQuads;
    const bool stitch = d.primitive == kPrimitiveKindTriangleStrip;
    const uint64_t firstIndex = firstIndexByte / 2;
    // The number of index slots this mesh will take, with quad expansion or strip joins included.
    // The capacity check and the cursor advance both use it, so it must match what is written
    // below.
    const uint32_t written = quads ? indexCount / 4 * 6 : GetStripAppendCount(d.indexCount, indexCount, stitch);
    // The caller's ranges are checked before a byte is written.
    if ((firstIndexByte & 1) != 0 || (indexCount > 0 && indices.indices == nullptr) ||
        firstIndex + indexCount > indices.indexCount || !IsVertexRangeInUploadData(vertices, firstVertex, vertexCount))
    {
        ErrorString("Dynamic batch mesh names vertices or indices its data lacks");
        return 0;
    }
    if ((uint64_t)d.vertexCount + vertexCount > d.maxVertices || (uint64_t)d.indexCount + written > d.maxIndices)
    {
        ErrorStringFormat("Dynamic batch is full (%u vertices, %u indices): mesh dropped", d.vertexCount, d.indexCount);
        return 0;
    }
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        const uint16_t index = indices.indices[firstIndex + i];
        // Indices must stay within the mesh's own vertex range, since only those vertices are
        // copied; another index would end up on a different mesh's vertex after rebasing.
        if (index < firstVertex || index >= firstVertex + vertexCount)
        {
            ErrorStringFormat("Dynamic batch mesh index %u lies outside its vertex range", index);
            return 0;
        }
    }
    // Moves indices from the source numbering to the chunk's. With 100 vertices already in the
    // chunk and firstVertex 40, the rebase is +60 and index 45 becomes 105. It is signed because
    // firstVertex may be the larger number.
    const int32_t rebase = (int32_t)d.vertexCount - (int32_t)firstVertex;
    if (quads)
    {
        // Splits each quad a b c d into a b c and a c d, which keeps the winding. The result is
        // built aside in source numbering and rebased by the copy into the chunk.
        std::vector<uint16_t> triangles((size_t)indexCount / 4 * 6);
        const uint16_t* q = indices.indices + firstIndex;
        for (uint32_t i = 0; i + 3 < indexCount; i += 4)
        {
            uint16_t* t = &triangles[(size_t)i / 4 * 6];
            t[0] = q[i];
            t[1] = q[i + 1];
            t[2] = q[i + 2];
            t[3] = q[i];
            t[4] = q[i + 2];
            t[5] = q[i + 3];
        }
        AppendStripIndices(d.indexWrite, 0, triangles.data(), (uint32_t)triangles.size(), false, rebase);
    }
    else if (d.indexWrite != nullptr)
    {
        // The stitch repeats the batch's previous last index, which lives just before the write position.
        if (stitch && d.indexCount > 0)
        {
            d.indexWrite[0] = d.indexWrite[-1];
            d.indexWrite[1] = (uint16_t)(indices.indices[firstIndex] + rebase);
            AppendStripIndices(d.indexWrite + 2, 0, indices.indices + firstIndex, indexCount, false, rebase);
            // Same even-length padding as in AppendStripIndices, written by hand because the copy
            // above ran without stitch. With 3 indices they sit in slots 2 to 4, and slot 5
            // repeats slot 4.
            if ((indexCount & 1) != 0)
                d.indexWrite[2 + indexCount] = d.indexWrite[1 + indexCount];
        }
        else
            AppendStripIndices(d.indexWrite, 0, indices.indices + firstIndex, indexCount, stitch, rebase);
    }
    // Runs while vertexWrite still points at this mesh's first free byte; the cursors move only
    // afterwards.
    TransformBatchVertices(vertices, firstVertex, vertexCount, d.channelMask, matrix, d.vertexWrite);
    d.indexWrite += d.indexWrite != nullptr ? written : 0;
    d.vertexWrite += (size_t)vertexCount * d.stride;
    d.indexCount += written;
    d.vertexCount += vertexCount;
    d.meshCount += 1;
    return (int32_t)vertexCount;
}

// Writes 24 bytes per vertex: position 12, colour 4, texture coordinate 8. A null matrix leaves
// positions untouched. Both outputs need room for the sprite's full counts, and indexBase is the
// number of vertices already ahead of it.
void SpriteRenderData::TransformVertices(uint8_t* outVertices, uint16_t* outIndices, const Matrix4x4f* matrix,
                                         ColorRGBA32 color, uint32_t indexBase) const
{
    uint8_t* out = outVertices;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const SpriteVertex& sv = vertices[i];
        Vector3f p(sv.x, sv.y, sv.z);
        if (matrix != nullptr)
            p = matrix->MultiplyPoint3(p);
        std::memcpy(out, &p.x, 12);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, &sv.u, 4);
        std::memcpy(out + 20, &sv.v, 4);
        out += 24;
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        outIndices[i] = (uint16_t)(indices[i] + indexBase);
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteRenderData* sprite, ColorRGBA32 color)
{
    DynamicBatchState& d = s_Dynamic;
    if (!d.chunk || sprite == nullptr)
        return;
    const uint32_t wanted = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
    // The sprite writer has one fixed layout, so the batch must have been begun with exactly these
    // three channels; one more or one fewer would change the stride.
    if (d.channelMask != wanted || (sprite->vertexCount > 0 && sprite->vertices == nullptr) ||
        (sprite->indexCount > 0 && sprite->indices == nullptr))
    {
        ErrorString("Dynamic batch sprite does not match the batch's channels or lacks its data");
        return;
    }
    // Indices are 16 bits wide: with 65536 vertices the highest index is 65535, the last value
    // that fits.
    if ((uint64_t)d.vertexCount + sprite->vertexCount > d.maxVertices ||
        (uint64_t)d.indexCount + sprite->indexCount > d.maxIndices || d.vertexCount + sprite->vertexCount > 65536)
    {
        ErrorStringFormat("Dynamic batch is full (%u vertices, %u indices): sprite dropped", d.vertexCount, d.indexCount);
        return;
    }
    for (uint32_t i = 0; i < sprite->indexCount; ++i)
    {
        if (sprite->indices[i] >= sprite->vertexCount)
        {
            ErrorStringFormat("Sprite index %u names vertex %u of %u", i, sprite->indices[i], sprite->vertexCount);
            return;
        }
    }
    sprite->TransformVertices(d.vertexWrite, d.indexWrite, matrix, color, d.vertexCount);
    d.vertexWrite += (size_t)sprite->vertexCount * 24;
    d.indexWrite += sprite->indexCount;
    d.vertexCount += sprite->vertexCount;
    d.indexCount += sprite->indexCount;
    d.meshCount += 1;
}

void GfxDevice::EndDynamicBatching(int32_t transformType)
{
    DynamicBatchState& d = s_Dynamic;
    if (!d.chunk)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk was reserved at its maximum size; the commit passes the counts really used, and it
    // must come before the draw.
    vbo.CommitChunk(d.vertexCount, d.indexCount);
    Matrix4x4f identity;
    // Each mesh's matrix was already applied to its vertices on the CPU, so a second world
    // transform would move them twice.
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(d.bindings);
    // Turns expanded indices back into quad indices, as the statistics expect four per quad: 12
    // written become 8, which count as 4 triangles.
    AddBatchStatistics(*this, d.primitive, d.primitive == kPrimitiveKindQuads ? d.indexCount / 6 * 4 : d.indexCount,
                       d.vertexCount, d.meshCount, d.start);
    d.chunk = false;
}

namespace
{
// The 36 triangles of a dodecahedron of circumradius 1, built once.
const std::vector<Vector3f>& GetDodecahedronTriangles()
{
    // Built by the first call and then shared; C++ makes the initialisation of a local static run
    // once even when threads race.
    static const std::vector<Vector3f> triangles = [] {
        const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f;
        const float s = 1.0f / std::sqrt(3.0f);
        std::vector<Vector3f> corners;
        // Bits 0, 1 and 2 of i choose the signs of x, y and z, giving the 8 cube corners. Scaling
        // by 1/sqrt(3) puts them at distance 1.
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f((i & 1 ? -1.0f : 1.0f) * s, (i & 2 ? -1.0f : 1.0f) * s, (i & 4 ? -1.0f : 1.0f) * s));
        for (int i = 0; i < 4; ++i)
        {
            // The other 12 corners come from (0, 1/phi, phi) by sign changes and rotation. 1/phi²
            // + phi² is 3, so the same scale puts them at distance 1 too.
            const float a = (i & 1 ? -1.0f : 1.0f) / phi * s, b = (i & 2 ? -1.0f : 1.0f) * phi * s;
            corners.push_back(Vector3f(0, a, b));
            corners.push_back(Vector3f(a, b, 0));
            corners.push_back(Vector3f(b, 0, a));
        }
        // Face centres point along the dual icosahedron's vertices (0, ±phi, ±1) and their rotations.
        std::vector<Vector3f> out;
        for (int i = 0; i < 12; ++i)
        {
            const float a = (i & 1 ? -1.0f : 1.0f) * phi, b = (i & 2 ? -1.0f : 1.0f);
            const int rotation = i / 4;
            Vector3f n = rotation == 0 ? Vector3f(0, a, b) : rotation == 1 ? Vector3f(a, b, 0) : Vector3f(b, 0, a);
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = Vector3f(n.x / len, n.y / len, n.z / len);
            std::vector<Vector3f> face;
            // A face's own corners have a dot product of about 0.795 with its unit normal and the
            // next nearest about 0.188, so 0.7 separates them with room for rounding.
            for (const Vector3f& c : corners)
                if (c.x * n.x + c.y * n.y + c.z * n.z > 0.7f)
                    face.push_back(c);
            if (face.size() != 5)
                continue;
            // Order the five corners around the face normal.
            const Vector3f u = face[0];
            // The cross product of n and u is a direction in the face plane at right angles to u,
            // the second axis for the sort.
            const Vector3f w(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
            std::vector<std::pair<float, Vector3f>> ordered;
            // Because u also has a part along the normal, these are not the true angles, but they
            // keep the order. Corners at -144, -72, 0, 72 and 144 degrees get about -33, -25, 0,
            // 25 and 33.
            for (const Vector3f& c : face)
                ordered.push_back(std::make_pair(std::atan2(c.x * w.x + c.y * w.y + c.z * w.z, c.x * u.x + c.y * u.y + c.z * u.z), c));
            std::sort(ordered.begin(), ordered.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
            // A fan from the first corner cuts the pentagon into 3 triangles, so 12 faces give 36
            // triangles or 108 vertices. They run counter-clockwise about the outward normal.
            for (int k = 1; k < 4; ++k)
            {
                out.push_back(ordered[0].second);
                out.push_back(ordered[k].second);
                out.push_back(ordered[k + 1].second);
            }
        }
        return out;
    }();
    return triangles;
}
} // namespace

int GetImmediateShapeTriangleCount(int shape)
{
    // Six quads make the 12 triangles of shape 0. The count for shape 1 comes from the vertex
    // list, which this call builds if need be, and an unknown shape gives 0.
    return shape == 0 ? 12 : shape == 1 ? (int)GetDodecahedronTriangles().size() / 3 : 0;
}

// Emits the shape centred on (x, y, z) in the current immediate mode, with a zero normal for all
// vertices. An unknown shape is reported and draws nothing.
void GfxDevice::ImmediateShape(float x, float y, float z, float scale, int32_t shape)
{
    if (shape == 0)
    {
        // Corners are at ±1, so scale is half the cube's edge: 0.5 gives a cube of edge 1. Each
        // face is listed counter-clockwise about its outward normal, and a reordered row would
        // flip that face.
        static const float faces[6][4][3] = {
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
        };
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0, 0, 0);
        for (const auto& face : faces)
            for (const auto& c : face)
                ImmediateVertex(x + c[0] * scale, y + c[1] * scale, z + c[2] * scale);
        ImmediateEnd();
        return;
    }
    if (shape == 1)
    {
        // Circumscribed radius 1.258408 x scale: the inscribed sphere has radius scale.
        const float r = 1.258408f * scale;
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        for (const Vector3f& v : GetDodecahedronTriangles())
            ImmediateVertex(x + v.x * r, y + v.y * r, z + v.z * r);
        ImmediateEnd();
        return;
    }
    ErrorString("Unknown ImmediateShape");
}
