/*
 * Keeps vertex and index data in OpenGL buffer objects and draws from them, while a state cache
 * leaves out redundant buffer binds, pointer calls and array switches. An upload checks the data,
 * fills a buffer and records its layout, size and highest index, and draws are later checked
 * against those records. A draw binds the buffers first, then sets the array pointers, enables the
 * matching arrays, and finally issues the index range in one or more pieces. Vertices and indices
 * may live in one buffer object, in which case both members hold the same name and m_IndexOffset
 * tells where the indices begin. The cache in m_Context.arrays mirrors GL state, so it must be
 * told about deleted buffers and invalidated when its picture no longer holds.
 */
#include "Runtime/Gfx/GL/VBOGL.h"

#include <cstring>

#include "Runtime/Foundation/IndexRange.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"

namespace
{
// Indexed directly by the primitive kind, so the order must follow the kPrimitiveKind values. The
// draw methods reject values out of range before they get here.
const GLenum kPrimitiveModes[kPrimitiveKindCount] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS,
                                                     GL_LINES,     GL_LINE_STRIP,     GL_POINTS};

// Everything one upload may hand to the driver in one call.
const uint64_t kMaxBufferBytes = 0x7FFFFFFF;

// GL applies texture coordinate pointers and enables to the active client unit, so this must come
// right before either call. With a single unit there is nothing to select.
void SelectClientTexCoordUnit(const VertexArrayStateGL& arrays, int unit)
{
    if (arrays.GetTexCoordUnitCount() > 1 && gGL.glClientActiveTextureARB != nullptr)
        gGL.glClientActiveTextureARB(GL_TEXTURE0 + unit);
}

// While a buffer is bound, GL reads its pointer arguments as byte offsets into that buffer.
const void* BufferOffset(uint64_t offset)
{
    return reinterpret_cast<const void*>((uintptr_t)offset);
}

// Calls chunk(first, count) for each glDrawElements call one indexed draw is split into.
template <class Chunk>
void ForEachIndexChunk(int32_t primitive, uint32_t indexCount, Chunk chunk)
{
    // Strip pieces repeat the last indices of the piece before, or the primitives across the cut
    // would be lost. With a limit of 6, a triangle strip of 10 indices becomes (0, 6) and (4, 6):
    // 4 + 4 triangles, the same 8 as uncut. Lists are cut without overlap, so the limit has to be
    // a whole number of primitives.
    const uint32_t overlap = primitive == kPrimitiveKindTriangleStrip ? 2 : (primitive == kPrimitiveKindLineStrip ? 1 : 0);
    uint32_t start = 0;
    // The chunk is issued before the end test, so a count of 0 still yields one chunk (0, 0).
    while (true)
    {
        const uint32_t left = indexCount - start;
        const uint32_t count = left < (uint32_t)kMaxIndicesPerDrawCall ? left : (uint32_t)kMaxIndicesPerDrawCall;
        chunk(start, count);
        // Tested before stepping back by the overlap; otherwise the last piece would be followed
        // by another made of repeated indices only.
        if (start + count >= indexCount)
            break;
        start = start + count - overlap;
    }
}
} // namespace

// The known flag is separate from the name because 0 is a real binding: after Invalidate, even a
// bind of 0 must reach GL.
void VertexArrayStateGL::BindArrayBuffer(uint32_t buffer)
{
    if (m_ArrayBufferKnown && m_ArrayBuffer == buffer)
        return;
    gGL.glBindBufferARB(GL_ARRAY_BUFFER, buffer);
    m_ArrayBuffer = buffer;
    m_ArrayBufferKnown = true;
    ++m_Calls;
}

void VertexArrayStateGL::BindElementBuffer(uint32_t buffer)
{
    if (m_ElementBufferKnown && m_ElementBuffer == buffer)
        return;
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, buffer);
    m_ElementBuffer = buffer;
    m_ElementBufferKnown = true;
    ++m_Calls;
}

void VertexArrayStateGL::ForgetBuffer(uint32_t buffer)
{
    // GL unbinds a deleted buffer itself: the binding is then 0, and so is every array's source.
    if (m_ArrayBuffer == buffer)
        m_ArrayBuffer = 0;
    if (m_ElementBuffer == buffer)
        m_ElementBuffer = 0;
    // GL may give the name of a deleted buffer to a new one, and a record left known would then
    // match a pointer that was never set for it.
    for (PointerRecord& record : m_Pointers)
        if (record.buffer == buffer)
            record.known = false;
}

// True only if GL already holds exactly this pointer. The buffer is part of the comparison because
// GL ties a pointer to the array buffer bound when it is set: offset 0 in one buffer is not offset
// 0 in another.
bool VertexArrayStateGL::HasPointer(int target, int size, uint32_t type, int stride, const void* pointer) const
{
    if (target < 0 || target >= 32 || !m_ArrayBufferKnown)
        return false;
    const PointerRecord& r = m_Pointers[target];
    return r.known && r.buffer == m_ArrayBuffer && r.pointer == pointer && r.type == type && r.size == size &&
           r.stride == stride;
}

void VertexArrayStateGL::RememberPointer(int target, int size, uint32_t type, int stride, const void* pointer)
{
    if (target < 0 || target >= 32)
        return;
    PointerRecord& r = m_Pointers[target];
    // A pointer set while the binding is unknown cannot be tied to a buffer, so it is not trusted
    // for later matches.
    r.known = m_ArrayBufferKnown;
    r.buffer = m_ArrayBuffer;
    r.pointer = pointer;
    r.type = type;
    r.size = size;
    r.stride = stride;
}

// Issues the GL call without comparing with the old state; ApplyTargetMask does that. The target
// must be a valid index into m_Enabled, as it is not checked here.
void VertexArrayStateGL::SetArrayEnabled(int target, bool on)
{
    ++m_Calls;
    m_Enabled[target] = on ? 1 : 0;
    if (target >= kVertexTargetAttrib0)
    {
        const GLuint index = (GLuint)(target - kVertexTargetAttrib0);
        if (on)
            gGL.glEnableVertexAttribArrayARB(index);
        else
            gGL.glDisableVertexAttribArrayARB(index);
        return;
    }
    GLenum array = GL_VERTEX_ARRAY;
    if (target == kVertexTargetColor)
    {
        array = GL_COLOR_ARRAY;
        // Also raised in Invalidate, so the counter moves both when the colour array is switched
        // and when its state becomes unknown.
        ++m_ColorArrayChanges;
    }
    else if (target == kVertexTargetNormal)
        array = GL_NORMAL_ARRAY;
    else if (target >= kVertexTargetTexCoord0)
    {
        SelectClientTexCoordUnit(*this, target - kVertexTargetTexCoord0);
        array = GL_TEXTURE_COORD_ARRAY;
    }
    if (on)
        gGL.glEnableClientState(array);
    else
        gGL.glDisableClientState(array);
}

// Brings the enabled arrays in line with the mask, touching only those that differ. Going from
// vertex and colour to vertex and normal disables colour, enables normal and makes no call for
// vertex. An unknown entry must differ from both 0 and 1, so that it gets a call whichever way the
// mask goes.
void VertexArrayStateGL::ApplyTargetMask(uint32_t targetMask)
{
    auto exists = [this](int target) {
        if (target == kVertexTargetNone || target == kVertexTargetTexCoord)
            return false;
        // Units beyond the available count have no array in GL to switch.
        if (target >= kVertexTargetTexCoord0 && target <= kVertexTargetTexCoord7)
            return target - kVertexTargetTexCoord0 < m_TexCoordUnits;
        return true;
    };
    for (int target = 0; target < kVertexTargetCount; ++target)
        if (exists(target) && (targetMask & (1u << target)) == 0 && m_Enabled[target] != 0)
            SetArrayEnabled(target, false);
    for (int target = 0; target < kVertexTargetCount; ++target)
        if (exists(target) && (targetMask & (1u << target)) != 0 && m_Enabled[target] != 1)
            SetArrayEnabled(target, true);
}

// Drops everything believed about GL state, so the next bind, pointer and enable of each kind are
// sent again. The zeroed names mean nothing while the known flags are false.
void VertexArrayStateGL::Invalidate()
{
    m_ArrayBuffer = m_ElementBuffer = 0;
    m_ArrayBufferKnown = m_ElementBufferKnown = false;
    std::memset(m_Enabled, kUnknown, sizeof(m_Enabled));
    for (PointerRecord& record : m_Pointers)
        record.known = false;
    ++m_ColorArrayChanges;
}

// The destructor still reaches through m_Context.arrays, so that object has to outlive this one.
// The stats and applyPerDrawParams pointers may be null.
VBOGL::VBOGL(const VertexBufferContextGL& context) : m_Context(context) {}

VBOGL::~VBOGL()
{
    // Vertices and indices can hold the same GL name, which must be deleted only once.
    const bool shared = SharesBuffer();
    if (m_VertexBuffer != 0)
    {
        gGL.glDeleteBuffersARB(1, &m_VertexBuffer);
        m_Context.arrays->ForgetBuffer(m_VertexBuffer);
    }
    if (m_IndexBuffer != 0 && !shared)
    {
        gGL.glDeleteBuffersARB(1, &m_IndexBuffer);
        m_Context.arrays->ForgetBuffer(m_IndexBuffer);
    }
}

// Layout is copied only after all checks pass, so a refused upload leaves the previous channels
// and streams in force.
bool VBOGL::AcceptVertexUpload(const VertexUploadData& data)
{
    if (!ValidateVertexUploadData(data))
        return false;
    // The limit keeps the size positive in the int32_t casts of the upload counters.
    if (data.bufferSize > kMaxBufferBytes)
    {
        ErrorStringFormat("Vertex upload of %u bytes is too large", data.bufferSize);
        return false;
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    return true;
}

// Common end of both index upload paths. The highest index is found once here, so that DrawVBO can
// check its indices with one comparison instead of a scan per draw.
void VBOGL::FinishIndexUpload(const IndexUploadData& data, uint32_t size)
{
    if (m_Context.stats != nullptr && m_Context.stats->collecting)
    {
        ++m_Context.stats->counters.ibUploads;
        m_Context.stats->counters.ibUploadBytes += (int32_t)size;
    }
    m_IndexDataSize = size;
    uint32_t lowest = 0;
    m_MaxIndex = 0;
    GetIndexRange16(data.indices, data.indexCount, lowest, m_MaxIndex);
}

void VBOGL::UpdateVertexData(const VertexUploadData& data)
{
    if (!AcceptVertexUpload(data))
        return;
    // In no-access mode the first upload is static, and a repeated one counts as a sign of
    // frequent change. This has to be worked out before a shared name is dropped below, because
    // that sets m_VertexBuffer to 0.
    const bool dynamic = m_StreamModes[0] == kStreamModeDynamic || (m_StreamModes[0] == kStreamModeNoAccess && m_VertexBuffer != 0);
    // New vertices go to a buffer of their own; the shared one stays with the indices.
    if (SharesBuffer())
        m_VertexBuffer = 0;
    // After a split from a shared buffer, the old name survives in m_IndexBuffer, which from then
    // on is its sole owner.
    if (m_VertexBuffer == 0)
        gGL.glGenBuffersARB(1, &m_VertexBuffer);
    m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
    // Replaces the whole store, so the size may differ from the previous upload. A null
    // data.buffer only reserves the memory.
    gGL.glBufferDataARB(GL_ARRAY_BUFFER, (GLsizeiptr)data.bufferSize, data.buffer, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (m_Context.stats != nullptr && m_Context.stats->collecting)
    {
        ++m_Context.stats->counters.vboUploads;
        m_Context.stats->counters.vboUploadBytes += (int32_t)data.bufferSize;
    }
    m_VertexDataSize = data.bufferSize;
    m_VertexCount = data.vertexCount;
}

void VBOGL::UpdateIndexData(const IndexUploadData& data)
{
    if (data.indices == nullptr)
    {
        // The GL buffer is kept for reuse; with a size of 0, DrawVBO refuses every range.
        m_IndexDataSize = 0;
        return;
    }
    // Computed in 64 bits: 0x80000000 indices times 2 would wrap to 0 in 32 bits and pass the
    // limit.
    const uint64_t size = (uint64_t)data.indexCount * 2;
    if (size > kMaxBufferBytes)
    {
        ErrorStringFormat("Index upload of %u indices is too large", data.indexCount);
        return;
    }
    // The first upload is static, later ones dynamic. Read before the shared name is dropped, so
    // leaving a shared buffer counts as a later upload.
    const bool dynamic = m_IndexBuffer != 0;
    // New indices go to a buffer of their own; the shared one stays with the vertices.
    if (SharesBuffer())
        m_IndexBuffer = 0;
    // A buffer of its own holds indices from byte 0; an offset left from sharing would shift every
    // later DrawVBO.
    m_IndexOffset = 0;
    if (m_IndexBuffer == 0)
        gGL.glGenBuffersARB(1, &m_IndexBuffer);
    m_Context.arrays->BindElementBuffer(m_IndexBuffer);
    // Handed over in the data call: mapping a fresh buffer to copy into it costs a second pass.
    gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)size, data.indices, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    FinishIndexUpload(data, (uint32_t)size);
}

void VBOGL::UpdateVertexAndIndexData(const VertexUploadData& vertices, const IndexUploadData& indices)
{
    // Only a buffer that has neither yet and is not rewritten often; a later upload of either part
    // moves that part to a buffer of its own.
    const bool fresh = m_VertexBuffer == 0 && m_IndexBuffer == 0;
    const bool staticUse = m_StreamModes[0] != kStreamModeDynamic && !m_IndicesDynamic;
    const uint64_t indexBytes = (uint64_t)indices.indexCount * 2;
    if (!fresh || !staticUse || indices.indices == nullptr || vertices.buffer == nullptr || vertices.bufferSize == 0)
    {
        UpdateVertexData(vertices);
        UpdateIndexData(indices);
        return;
    }
    // The indices start on a 16-byte boundary behind the vertices.
    const uint64_t indexOffset = ((uint64_t)vertices.bufferSize + 15) & ~15ull;
    // With 100 vertex bytes, indexOffset is 112: 100 + 15 = 115, rounded down to a multiple of 16.
    // Each part may fit the limit alone while the sum does not, and then they go to separate
    // buffers.
    if (indexOffset + indexBytes > kMaxBufferBytes)
    {
        UpdateVertexData(vertices);
        UpdateIndexData(indices);
        return;
    }
    // Refused vertices (logged) leave the indices to go alone.
    if (!AcceptVertexUpload(vertices))
    {
        UpdateIndexData(indices);
        return;
    }
    // Generated only after the vertices are accepted, so a refusal leaves both names at 0.
    gGL.glGenBuffersARB(1, &m_VertexBuffer);
    m_IndexBuffer = m_VertexBuffer;
    m_IndexOffset = (uint32_t)indexOffset;
    // Both parts are written through the array target. A buffer object is not tied to one target,
    // so DrawVBO can bind the same name for indices later.
    m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
    // Reserves room for both parts and the gap between them; the two calls below fill it.
    gGL.glBufferDataARB(GL_ARRAY_BUFFER, (GLsizeiptr)(indexOffset + indexBytes), nullptr, GL_STATIC_DRAW);
    gGL.glBufferSubDataARB(GL_ARRAY_BUFFER, 0, (GLsizeiptr)vertices.bufferSize, vertices.buffer);
    gGL.glBufferSubDataARB(GL_ARRAY_BUFFER, (GLintptr)indexOffset, (GLsizeiptr)indexBytes, indices.indices);
    if (m_Context.stats != nullptr && m_Context.stats->collecting)
    {
        // Counts the vertex bytes alone, since FinishIndexUpload adds the index bytes to their own
        // counter.
        ++m_Context.stats->counters.vboUploads;
        m_Context.stats->counters.vboUploadBytes += (int32_t)vertices.bufferSize;
    }
    m_VertexDataSize = vertices.bufferSize;
    m_VertexCount = vertices.vertexCount;
    FinishIndexUpload(indices, (uint32_t)indexBytes);
}

// Gives write access to one stream. On success out.buffer stays usable until UnmapVertexStream is
// called for the same stream; on failure out is left untouched.
bool VBOGL::MapVertexStream(VertexStreamMapping& out, int32_t stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || m_VertexBuffer == 0)
        return false;
    m_StreamMapped[stream] = 1;
    m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
    bool othersHaveChannels = false;
    // Replacing the store discards all of its contents, so it is allowed only if no other stream
    // has channels in it.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (s != stream && m_Streams[s].channelMask != 0)
            othersHaveChannels = true;
    // Nothing else lives in the buffer: let the driver hand out fresh memory instead of waiting. A
    // buffer shared with the indices keeps them: the vertices move to fresh memory of their own.
    if (!othersHaveChannels && m_StreamModes[stream] != kStreamModeDynamic)
    {
        if (SharesBuffer())
        {
            // Overwrites only the vertex name; m_IndexBuffer still holds the old buffer together
            // with its indices.
            gGL.glGenBuffersARB(1, &m_VertexBuffer);
            m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
        }
        gGL.glBufferDataARB(GL_ARRAY_BUFFER, (GLsizeiptr)m_VertexDataSize, nullptr, GL_DYNAMIC_DRAW);
    }
    // Turns off the flush of the whole buffer at unmap and must be set before mapping.
    // UnmapVertexStream then has to flush the written range itself.
    if (m_Context.hasFlushBufferRange && gGL.glBufferParameteriAPPLE != nullptr)
        gGL.glBufferParameteriAPPLE(GL_ARRAY_BUFFER, GL_BUFFER_FLUSHING_UNMAP_APPLE, GL_FALSE);
    uint8_t* mapped = static_cast<uint8_t*>(gGL.glMapBufferARB(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (mapped == nullptr)
    {
        // With the flag cleared, UnmapVertexStream does nothing for this stream.
        m_StreamMapped[stream] = 0;
        return false;
    }
    const StreamInfo& info = m_Streams[stream];
    // The whole buffer is mapped, so the stream's own offset leads to its first vertex.
    out.buffer = mapped + info.offset;
    out.channelMask = info.channelMask;
    out.stride = info.stride;
    out.vertexCount = m_VertexCount;
    if (m_Context.stats != nullptr && m_Context.stats->collecting)
    {
        ++m_Context.stats->counters.vboUploads;
        m_Context.stats->counters.vboUploadBytes += (int32_t)(info.stride * m_VertexCount);
    }
    return true;
}

void VBOGL::UnmapVertexStream(int32_t stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamMapped[stream] == 0)
        return;
    m_StreamMapped[stream] = 0;
    // Other buffers may have been bound since the mapping, and flush and unmap act on whichever is
    // bound.
    m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
    // Flushes just this stream: offset 4096, stride 24 and 100 vertices give bytes 4096 up to
    // 6496.
    if (m_Context.hasFlushBufferRange && gGL.glFlushMappedBufferRangeAPPLE != nullptr)
        gGL.glFlushMappedBufferRangeAPPLE(GL_ARRAY_BUFFER, m_Streams[stream].offset,
                                          (GLsizeiptr)m_Streams[stream].stride * m_VertexCount);
    gGL.glUnmapBufferARB(GL_ARRAY_BUFFER);
}

// Sets a pointer for each bound target that has a source and returns the mask of those targets,
// meant for ApplyTargetMask. The buffer holding the data must already be bound, because GL and the
// cache both tie the pointers to the current binding.
uint32_t SetupVertexPointersGL(VertexArrayStateGL& arrays, const VertexChannelBindings& bindings,
                               const ChannelPointerGL (&channels)[kVertexChannelCount])
{
    uint32_t pending = 0;
    for (int target = kVertexTargetVertex; target < kVertexTargetCount; ++target)
    {
        if ((bindings.targetMask & (1u << target)) == 0)
            continue;
        const int channel = bindings.sourceForTarget[target];
        // Type 0 marks a channel without data. Its target stays out of the mask, so its array gets
        // disabled rather than reading a stale pointer.
        if (channel < 0 || channel >= kVertexChannelCount || channels[channel].type == 0)
            continue;
        const ChannelPointerGL& source = channels[channel];
        const GLenum type = (GLenum)source.type;
        const GLint size = source.size;
        const GLsizei stride = source.stride;
        const void* pointer = source.pointer;
        // Set ahead of the cache check, since a pointer that needs no new call still needs its
        // array enabled. The cases that drop the target clear the bit again.
        pending |= 1u << target;
        if (target == kVertexTargetTexCoord)
        {
            ConsolePrintf("Warning: unspecified texcoord bound\n");
            pending &= ~(1u << target);
            continue;
        }
        if (target >= kVertexTargetTexCoord0 && target <= kVertexTargetTexCoord7 &&
            target - kVertexTargetTexCoord0 >= arrays.GetTexCoordUnitCount())
        {
            pending &= ~(1u << target);
            continue;
        }
        if (arrays.HasPointer(target, size, type, stride, pointer))
            continue;
        arrays.RememberPointer(target, size, type, stride, pointer);
        // The chain relies on the order of the target values: whatever lies above the last texture
        // coordinate is a generic attribute. Those are passed as normalized, so an unsigned byte
        // of 255 arrives as 1.0.
        if (target == kVertexTargetVertex)
            gGL.glVertexPointer(size, type, stride, pointer);
        else if (target == kVertexTargetColor)
            gGL.glColorPointer(size, type, stride, pointer);
        else if (target == kVertexTargetNormal)
            gGL.glNormalPointer(type, stride, pointer);
        else if (target <= kVertexTargetTexCoord7)
        {
            SelectClientTexCoordUnit(arrays, target - kVertexTargetTexCoord0);
            gGL.glTexCoordPointer(size, type, stride, pointer);
        }
        else
            gGL.glVertexAttribPointerARB((GLuint)(target - kVertexTargetAttrib0), size, type, GL_TRUE, stride, pointer);
    }
    return pending;
}

uint32_t VBOGL::SetupVertexArrays(const VertexChannelBindings& bindings)
{
    // Channels skipped below keep their initial entry, which must have type 0 for
    // SetupVertexPointersGL to pass over them.
    ChannelPointerGL channels[kVertexChannelCount];
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const ChannelInfo& info = m_Channels[channel];
        if (!info.IsValid())
            continue;
        // A stream number out of range falls back to stream 0 instead of reading past the array.
        const StreamInfo& stream = m_Streams[info.stream < kMaxVertexStreams ? info.stream : 0];
        ChannelPointerGL& out = channels[channel];
        out.size = info.dimension;
        switch (info.format)
        {
            case kChannelFormatFloat: out.type = GL_FLOAT; break;
            case kChannelFormatFloat16: out.type = GL_HALF_FLOAT; break;
            // A colour is always read as four bytes, whatever dimension the channel states.
            case kChannelFormatColor: out.type = GL_UNSIGNED_BYTE; out.size = 4; break;
            case kChannelFormatByte: out.type = GL_BYTE; break;
            // This continue moves on to the next channel and leaves the type unset, so the channel
            // is treated as absent.
            default: ErrorString("Unknown channel format!"); continue;
        }
        out.stride = stream.stride;
        // A stream at byte 4096 with a channel at 12 gives 4108, an offset into the bound vertex
        // buffer.
        out.pointer = BufferOffset((uint64_t)stream.offset + info.offset);
    }
    return SetupVertexPointersGL(*m_Context.arrays, bindings, channels);
}

// Reports the pieces DrawIndexed would issue, without drawing. The return value is the full number
// of pieces even when it exceeds maxChunks; only the first maxChunks are written, so 0 merely
// counts.
uint32_t VBOGL::SplitIndexedDraw(int32_t primitive, uint32_t indexCount, uint32_t* firsts, uint32_t* counts,
                                 uint32_t maxChunks)
{
    uint32_t chunks = 0;
    ForEachIndexChunk(primitive, indexCount, [&](uint32_t first, uint32_t count) {
        if (chunks < maxChunks)
        {
            firsts[chunks] = first;
            counts[chunks] = count;
        }
        ++chunks;
    });
    return chunks;
}

// Shared last part of both draw methods. They must have checked the primitive and the indices and
// bound both buffers; indexBase is an offset or a real address depending on the element binding.
void VBOGL::DrawIndexed(const VertexChannelBindings& bindings, const uint8_t* indexBase, uint32_t indexCount,
                        int32_t primitive, uint32_t vertexCount)
{
    // The pointers come first because their result decides which arrays are enabled.
    m_Context.arrays->ApplyTargetMask(SetupVertexArrays(bindings));
    if (m_Context.applyPerDrawParams != nullptr)
        m_Context.applyPerDrawParams(m_Context.device);
    const GLenum mode = kPrimitiveModes[primitive];
    // Indices take two bytes, so a piece starting at index 4 begins 8 bytes after indexBase.
    ForEachIndexChunk(primitive, indexCount, [&](uint32_t first, uint32_t count) {
        gGL.glDrawElements(mode, (GLsizei)count, GL_UNSIGNED_SHORT, indexBase + (size_t)first * 2);
    });
    // Counted once from the full index count, so a split draw does not count its repeated indices
    // as extra primitives.
    if (m_Context.stats != nullptr)
        m_Context.stats->AddDraw((int)CountPrimitives(primitive, indexCount), (int)vertexCount);
}

void VBOGL::DrawVBO(const VertexChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                    int32_t primitive, uint32_t firstVertex, uint32_t vertexCount)
{
    if (primitive < 0 || primitive >= kPrimitiveKindCount || indexCount == 0 || m_VertexBuffer == 0)
        return;
    // An odd start would cut a 16-bit index in half. With 12 bytes of data, a start at byte 6
    // allows 3 indices (6 + 6 = 12) but not 4 (14). The 64-bit sum cannot wrap.
    if ((firstIndexByte & 1) != 0 || (uint64_t)firstIndexByte + (uint64_t)indexCount * 2 > m_IndexDataSize)
    {
        ErrorStringFormat("Draw of %u indices from byte %u reaches past the %u bytes of index data", indexCount,
                          firstIndexByte, m_IndexDataSize);
        return;
    }
    // Covers all uploaded indices, not just the requested range. With 4 vertices the highest
    // usable index is 3, so a maximum of 4 stops the draw.
    if (m_MaxIndex >= m_VertexCount)
    {
        // Logged once, as the same draw is likely to come back every frame. DrawWithClientIndices
        // shares the flag.
        if (!m_ReportedBadIndices)
            ErrorStringFormat("Index %u names a vertex past the %u vertices of the buffer", m_MaxIndex, m_VertexCount);
        m_ReportedBadIndices = true;
        return;
    }
    m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
    m_Context.arrays->BindElementBuffer(m_IndexBuffer);
    DrawIndexed(bindings, static_cast<const uint8_t*>(BufferOffset((uint64_t)m_IndexOffset + firstIndexByte)), indexCount,
                primitive, vertexCount);
}

void VBOGL::DrawWithClientIndices(const VertexChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                                  int32_t primitive, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                                  uint32_t vertexCount)
{
    if (primitive < 0 || primitive >= kPrimitiveKindCount || indexCount == 0 || indices == nullptr || m_VertexBuffer == 0)
        return;
    // The caller's indices have no stored maximum, so they are scanned on each draw, before any GL
    // state is touched.
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= m_VertexCount)
        {
            if (!m_ReportedBadIndices)
                ErrorStringFormat("Index %u names a vertex past the %u vertices of the buffer", indices[i], m_VertexCount);
            m_ReportedBadIndices = true;
            return;
        }
    }
    m_Context.arrays->BindArrayBuffer(m_VertexBuffer);
    // With an element buffer bound, GL would take the address of the indices as an offset into it.
    m_Context.arrays->BindElementBuffer(0);
    DrawIndexed(bindings, reinterpret_cast<const uint8_t*>(indices), indexCount, primitive, vertexCount);
}
