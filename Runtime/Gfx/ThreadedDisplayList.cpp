/*
 * Replays recorded command bytes with up-to-date property values, and forwards vertex buffer work
 * either to the real device or into a command stream. Both halves ask the client whether it is
 * serializing: if so they write a command followed by its payload, otherwise they act on the
 * device at once. The order of items in a command is a contract with whoever reads the stream, so
 * writes here cannot be reordered alone. Buffers are named in commands by the address of a
 * one-word cell, because the device buffer may not exist yet when the command is written.
 */
#include "Runtime/Gfx/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/ThreadedCommandBuffer.h"
#include "Runtime/Gfx/GfxCommands.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"
#include "Runtime/Math/Matrix4x4f.h"

namespace
{
// Shared by all patch sets; while it is null, patches fall back to their cached address or the
// default.
DisplayListPropertyResolver s_Resolver = nullptr;
}

void SetDisplayListPropertyResolver(DisplayListPropertyResolver resolver)
{
    s_Resolver = resolver;
}

// Kinds not listed here take 4 bytes. The writing and the reading side both size their stream
// blocks with this function, so a new kind with another size needs its own case.
uint32_t GetDisplayListPatchSize(int32_t kind)
{
    switch (kind)
    {
    case kPatchVector: return 16;
    case kPatchMatrix: return 64;
    default: return 4;
    }
}

bool DisplayListPatchSet::HasPatches() const
{
    for (const std::vector<DisplayListPatch>& p : patches)
        if (!p.empty())
            return true;
    return false;
}

// The cached address wins, then the resolver, then the default. The caller must provide room for
// the full size of the kind at dest. A negative name never reaches the resolver.
void DisplayListPatchSet::ResolveValue(int32_t kind, const DisplayListPatch& patch, void* dest)
{
    const uint32_t size = GetDisplayListPatchSize(kind);
    const void* source = patch.source;
    if (source == nullptr && s_Resolver != nullptr && patch.name >= 0)
        source = s_Resolver(patch.name, kind);
    if (source != nullptr)
    {
        memcpy(dest, source, size);
        return;
    }
    // A matrix without a value becomes identity, since an all-zero matrix would collapse whatever
    // it transforms.
    if (kind == kPatchMatrix)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        memcpy(dest, identity.GetPtr(), 64);
        return;
    }
    memset(dest, 0, size);
}

void DisplayListPatchSet::ApplyProperties()
{
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
    {
        const uint32_t size = GetDisplayListPatchSize(kind);
        // A patch that would run past the recorded bytes is skipped. For example, a matrix at
        // offset 48 needs 112 bytes in total. The sum is taken in 64 bits so that a large offset
        // cannot wrap and pass the test.
        for (const DisplayListPatch& patch : patches[kind])
            if ((uint64_t)patch.offset + size <= bytes.size())
                ResolveValue(kind, patch, bytes.data() + patch.offset);
    }
}

// Leaves the recorded bytes untouched and sends the values through the buffer instead. One block
// is written per patch, even for a patch whose offset lies out of range, because ReadPatchValues
// consumes one block per patch in the same order.
void DisplayListPatchSet::WritePatchValues(ThreadedCommandBuffer& buffer) const
{
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
    {
        const uint32_t size = GetDisplayListPatchSize(kind);
        for (const DisplayListPatch& patch : patches[kind])
        {
            void* dest = buffer.GetWriteDataPointer(size, 4);
            if (dest != nullptr)
                ResolveValue(kind, patch, dest);
        }
    }
}

bool DisplayListPatchSet::ReadPatchValues(ThreadedCommandBuffer& buffer)
{
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
    {
        const uint32_t size = GetDisplayListPatchSize(kind);
        for (const DisplayListPatch& patch : patches[kind])
        {
            const void* src = buffer.GetReadDataPointer(size, 4);
            // A short stream ends the read early; patches handled before this point have already
            // changed the bytes.
            if (src == nullptr)
                return false;
            // The block has been consumed before this range test, so skipping a bad patch does not
            // shift the values of those after it.
            if ((uint64_t)patch.offset + size <= bytes.size())
                memcpy(bytes.data() + patch.offset, src, size);
        }
    }
    return true;
}

void DisplayListPatchSet::CopyRange(const DisplayListPatchSet& source, uint32_t offset, uint32_t size)
{
    if ((uint64_t)offset + size > source.bytes.size())
        return;
    const uint32_t base = (uint32_t)bytes.size();
    bytes.insert(bytes.end(), source.bytes.begin() + offset, source.bytes.begin() + offset + size);
    // Patches are selected by where they start and rebased to the appended copy. With an empty
    // target, a range starting at 100 and a patch at 116, the new offset is 0 + 116 - 100 = 16.
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
        for (const DisplayListPatch& patch : source.patches[kind])
            if (patch.offset >= offset && patch.offset < offset + size)
            {
                DisplayListPatch moved = patch;
                moved.offset = base + patch.offset - offset;
                patches[kind].push_back(moved);
            }
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const uint8_t* bytes, uint32_t size,
                                         const ClientCommandContext& context)
    : m_Client(client)
{
    // The bytes and patches must be in place before the fog block below is cut out of them.
    m_Patches.bytes.assign(bytes, bytes + size);
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
        m_Patches.patches[kind] = context.patches[kind];
    m_ShaderStateKnown = context.shaderStateKnown;
    memcpy(m_ShaderActive, context.shaderActive, sizeof(m_ShaderActive));
    // A non-negative offset locates the fog parameters inside the recorded bytes. They get their
    // own small patch set, in which they start at 0, hence the new offset. Negative values are
    // kept as they are, and Call gives -2 a meaning of its own.
    if (context.fogOffset >= 0)
    {
        m_FogPatches.CopyRange(m_Patches, (uint32_t)context.fogOffset, (uint32_t)sizeof(GfxFogParams));
        m_FogOffset = 0;
    }
    else
        m_FogOffset = context.fogOffset;
    // No references are added here, yet the destructor releases each of these lists, so the
    // context's references pass to this object.
    m_HeldLists = context.heldLists;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_HeldLists)
        list->Release();
}

void ThreadedDisplayList::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by other threads that dropped their references
    // visible before deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Runs the list now or queues it, then brings the client's own record of fog and shader state in
// line with what the list sets. That second part happens on both paths, since the client has to
// know the state before a queued list has run.
void ThreadedDisplayList::Call()
{
    GfxDeviceClient& client = m_Client;
    if (client.IsSerializing())
    {
        // The stream carries only a raw address, so this reference keeps the list alive after the
        // caller releases its own. It is not dropped in this function.
        AddRef();
        if (client.GetRecordingDepth() > 0)
            client.HoldInRecording(this);
        client.WriteCommand(kGfxCmd_CallDisplayList);
        client.WritePointer(this);
        // The values are captured at call time and follow the pointer, so later property changes
        // do not affect this queued call.
        m_Patches.WritePatchValues(client.GetCurrentBuffer());
    }
    else
    {
        m_Patches.ApplyProperties();
        client.GetWorker().RunDisplayList(this);
    }
    // Fog values are resolved again in the separate copy, which leaves the main bytes alone while
    // a queued call may still be using them.
    if (!m_FogPatches.bytes.empty())
        m_FogPatches.ApplyProperties();
    // -2 clears the recorded fog, while other negative offsets leave it as it was. The size test
    // also covers a fog block that CopyRange refused, which leaves the copy empty.
    if (m_FogOffset == -2)
        client.ClearRecordedFog();
    else if (m_FogOffset >= 0 && m_FogPatches.bytes.size() >= sizeof(GfxFogParams))
    {
        GfxFogParams fog;
        memcpy(&fog, m_FogPatches.bytes.data(), sizeof(fog));
        client.SetRecordedFogParams(fog);
    }
    if (m_ShaderStateKnown)
        client.SetRecordedShaderState(m_ShaderActive);
}

// ---------------------------------------------------------------------------------------------

ForwardingVBO::ForwardingVBO(GfxDeviceClient& client) : m_Client(client), m_Cell(new VBO*(nullptr))
{
    // In threaded mode creation goes to the main stream even if another buffer is current, and the
    // previous one is restored afterwards. The cell stays null until the command has been carried
    // out, so Direct() can return null for a while.
    if (client.IsThreaded())
    {
        ThreadedCommandBuffer* previous = client.BeginMainStream();
        client.WriteCommand(kGfxCmd_CreateVBO);
        client.WritePointer(m_Cell);
        client.Submit();
        client.EndMainStream(previous);
    }
    else if (client.GetRealDevice() != nullptr)
    {
        m_Direct = client.GetRealDevice()->CreateVBO();
        *m_Cell = m_Direct;
    }
}

ForwardingVBO::~ForwardingVBO()
{
    // The threaded path does not free the cell, because the queued command still holds its
    // address. Clearing m_Cell only makes this object forget it.
    if (m_Client.IsThreaded())
    {
        ThreadedCommandBuffer* previous = m_Client.BeginMainStream();
        m_Client.WriteCommand(kGfxCmd_DeleteVBO);
        m_Client.WritePointer(m_Cell);
        m_Client.EndMainStream(previous);
        m_Cell = nullptr;
    }
    else
    {
        if (m_Direct != nullptr && m_Client.GetRealDevice() != nullptr)
            m_Client.GetRealDevice()->DeleteVBO(m_Direct);
        delete m_Cell;
        m_Cell = nullptr;
    }
}

void ForwardingVBO::UpdateVertexData(const VertexUploadData& data)
{
    if (!m_Client.IsSerializing())
    {
        if (Direct() != nullptr)
            Direct()->UpdateVertexData(data);
    }
    else
    {
        // An oversized upload returns before the size and the lost flag change, so the buffer
        // still reports what it held before.
        if (data.bufferSize > kGfxMaxDataBlockSize)
        {
            ErrorStringFormat("Vertex data of %u bytes is too large", data.bufferSize);
            return;
        }
        m_Client.WriteCommand(kGfxCmd_VBO_UpdateVertexData);
        m_Client.WritePointer(m_Cell);
        m_Client.WriteItem(data);
        // The data block is present only when there is a buffer; the item written before it tells
        // the reader which case applies.
        if (data.buffer != nullptr)
            m_Client.WriteBufferData(data.buffer, data.bufferSize);
        // The CPU copy serves later maps of the streams a caller writes again.
        BufferedVBO::UpdateVertexData(data);
    }
    m_VertexDataSize = data.bufferSize;
    m_VertexLost = false;
}

void ForwardingVBO::UpdateIndexData(const IndexUploadData& data)
{
    // Null indices count as an empty upload, whatever indexCount says.
    const uint32_t count = data.indices != nullptr ? data.indexCount : 0;
    if (!m_Client.IsSerializing())
    {
        if (Direct() != nullptr)
            Direct()->UpdateIndexData(data);
    }
    else
    {
        // Indices are 16-bit, so the byte size is twice the count. The 64-bit product matters:
        // 3,000,000,000 indices would wrap to 1,705,032,704 bytes in 32 bits.
        if ((uint64_t)count * 2 > kGfxMaxDataBlockSize)
        {
            ErrorStringFormat("Index data of %u indices is too large", count);
            return;
        }
        m_Client.WriteCommand(kGfxCmd_VBO_UpdateIndexData);
        m_Client.WriteItem(GfxCmdVBOIndexHeader{m_Cell, count, data.primitiveKindMask});
        m_Client.WriteBufferData(data.indices, count * 2);
    }
    m_IndexDataSize = count * 2;
    m_IndexLost = false;
}

void ForwardingVBO::UpdateVertexAndIndexData(const VertexUploadData& vertices, const IndexUploadData& indices)
{
    // The two single uploads do their own size and lost-flag bookkeeping, so this path returns
    // early; the combined device call below has to repeat it by hand.
    if (m_Client.IsSerializing() || Direct() == nullptr)
    {
        UpdateVertexData(vertices);
        UpdateIndexData(indices);
        return;
    }
    Direct()->UpdateVertexAndIndexData(vertices, indices);
    m_VertexDataSize = vertices.bufferSize;
    m_VertexLost = false;
    m_IndexDataSize = (indices.indices != nullptr ? indices.indexCount : 0) * 2;
    m_IndexLost = false;
}

void ForwardingVBO::DrawVBO(const VertexChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                            int32_t primitive, uint32_t firstVertex, uint32_t vertexCount)
{
    // Comes before the draw on both paths, so that the parameters are in effect, or earlier in the
    // stream, when the draw runs.
    m_Client.ApplyPerDrawParams();
    if (!m_Client.IsSerializing())
    {
        if (Direct() != nullptr)
            Direct()->DrawVBO(bindings, firstIndexByte, indexCount, primitive, firstVertex, vertexCount);
        return;
    }
    GfxCmdVBODraw d;
    d.cell = m_Cell;
    d.bindings = bindings;
    d.firstIndexByte = firstIndexByte;
    d.indexCount = indexCount;
    d.primitive = primitive;
    d.firstVertex = firstVertex;
    d.vertexCount = vertexCount;
    m_Client.WriteCommand(kGfxCmd_VBO_Draw);
    m_Client.WriteItem(d);
    m_Client.Submit();
}

void ForwardingVBO::DrawWithClientIndices(const VertexChannelBindings& bindings, const uint16_t* indices,
                                          uint32_t indexCount, int32_t primitive, uint32_t vertexRangeBegin,
                                          uint32_t vertexRangeEnd, uint32_t vertexCount)
{
    m_Client.ApplyPerDrawParams();
    if (!m_Client.IsSerializing())
    {
        if (Direct() != nullptr)
            Direct()->DrawWithClientIndices(bindings, indices, indexCount, primitive, vertexRangeBegin, vertexRangeEnd,
                                            vertexCount);
        return;
    }
    if ((uint64_t)indexCount * 2 > kGfxMaxDataBlockSize)
        return;
    GfxCmdVBODrawClientIndices d;
    d.cell = m_Cell;
    d.bindings = bindings;
    d.indexCount = indexCount;
    d.primitive = primitive;
    d.vertexRangeBegin = vertexRangeBegin;
    d.vertexRangeEnd = vertexRangeEnd;
    d.vertexCount = vertexCount;
    m_Client.WriteCommand(kGfxCmd_VBO_DrawClientIndices);
    m_Client.WriteItem(d);
    // The indices are copied into the stream behind the draw item, so the caller's array need not
    // outlive this call.
    m_Client.GetCurrentBuffer().WriteStreamingData(indices, indexCount * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
}

// With direct access the device buffer does the mapping, and the flag here only mirrors its
// answer. Otherwise the caller gets the CPU copy, which exists only for streams with a writable
// mode, so no-access streams are refused.
bool ForwardingVBO::MapVertexStream(VertexStreamMapping& out, int32_t stream)
{
    if (!m_Client.IsSerializing() && Direct() != nullptr)
    {
        const bool ok = Direct()->MapVertexStream(out, stream);
        if (stream >= 0 && stream < kMaxVertexStreams)
            m_StreamMapped[stream] = ok ? 1 : 0;
        return ok;
    }
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamModes[stream] == kStreamModeNoAccess)
        return false;
    return BufferedVBO::MapVertexStream(out, stream);
}

void ForwardingVBO::UnmapVertexStream(int32_t stream)
{
    if (!m_Client.IsSerializing() && Direct() != nullptr)
    {
        Direct()->UnmapVertexStream(stream);
        memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
        return;
    }
    if (stream < 0 || stream >= kMaxVertexStreams || m_Copy == nullptr)
        return;
    m_StreamMapped[stream] = 0;
    // The whole stream is sent, not just the part that was written: a stride of 32 and 1000
    // vertices give 32,000 bytes. They come from the CPU copy, at the packed offset that
    // BufferedVBO assigned.
    const uint64_t size = (uint64_t)m_Streams[stream].stride * m_VertexCount;
    if (size > kGfxMaxDataBlockSize)
        return;
    m_Client.WriteCommand(kGfxCmd_VBO_FillStream);
    m_Client.WriteItem(GfxCmdVBOFillStream{m_Cell, (uint32_t)stream, (uint32_t)size});
    m_Client.GetCurrentBuffer().WriteStreamingData(m_Copy + m_Streams[stream].offset, (uint32_t)size,
                                                   kGfxStreamAlignment, kGfxStreamChunkSize);
    memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
}

bool ForwardingVBO::VertexDataLost() const
{
    // IsSerializing is tested first so that the cell is not read while the worker may be filling
    // it. In that state the answer is the local flag, set by the Flag methods and cleared by an
    // upload.
    return !m_Client.IsSerializing() && Direct() != nullptr ? Direct()->VertexDataLost() : m_VertexLost;
}

bool ForwardingVBO::IndexDataLost() const
{
    return !m_Client.IsSerializing() && Direct() != nullptr ? Direct()->IndexDataLost() : m_IndexLost;
}

void ForwardingVBO::SetStreamUsage(int32_t stream, int32_t mode)
{
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamModes[stream] == (uint8_t)mode)
        return;
    // The mode is recorded on this side too, because BufferedVBO::UpdateVertexData uses it to
    // decide which streams to copy. A mode set after an upload therefore adds no copy until the
    // next upload.
    m_StreamModes[stream] = (uint8_t)mode;
    if (!m_Client.IsSerializing())
    {
        if (Direct() != nullptr)
            Direct()->SetStreamUsage(stream, mode);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_SetStreamUsage);
    m_Client.WriteItem(GfxCmdVBOStreamUsage{m_Cell, stream, mode});
}

void ForwardingVBO::SetIndexUsageDynamic(bool dynamic)
{
    if (m_IndicesDynamic == dynamic)
        return;
    m_IndicesDynamic = dynamic;
    if (!m_Client.IsSerializing())
    {
        if (Direct() != nullptr)
            Direct()->SetIndexUsageDynamic(dynamic);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_SetIndexUsageDynamic);
    m_Client.WriteItem(GfxCmdVBOIndexUsage{m_Cell, dynamic ? 1u : 0u});
}

int32_t ForwardingVBO::GetRuntimeMemorySize() const
{
    // While the worker owns the device it writes the cell: only the client's own sizes are safe.
    if (!m_Client.IsSerializing() && Direct() != nullptr)
        return Direct()->GetRuntimeMemorySize();
    // Sums the sizes of the last accepted uploads; the CPU copy is not included.
    return (int32_t)(m_VertexDataSize + m_IndexDataSize);
}

void ForwardingVBO::FlagDynamicBuffersLost()
{
    // One dynamic stream is enough to mark all vertex data as lost, as there is a single flag for
    // the buffer. Index data is left alone.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamModes[s] == kStreamModeDynamic)
            m_VertexLost = true;
}

void ForwardingVBO::FlagBuffersLost()
{
    m_VertexLost = true;
    m_IndexLost = true;
}

// ---------------------------------------------------------------------------------------------

void ForwardingDynamicVBO::CommitChunk(uint32_t vertexCount, uint32_t indexCount)
{
    const bool indexed = IsIndexedMode(m_RenderMode);
    DynamicVBO::CommitChunk(vertexCount, indexCount);
    // Cleared first, so that an empty chunk turns the following DrawChunk into a no-op instead of
    // drawing the previous one again. Missing indices make a chunk empty only in an indexed mode.
    m_DrawPending = false;
    if (!HasDrawableChunk() || m_VertexCount == 0 || (indexed && m_IndexCount == 0))
        return;
    m_DrawPending = true;
    const uint32_t indices = indexed ? m_IndexCount : 0;
    // The header comes first because its counts give the sizes of the blocks behind it: vertices,
    // then indices. With zero indices the second block is left out entirely.
    m_Client.WriteCommand(kGfxCmd_DynamicVBO_Chunk);
    m_Client.WriteItem(GfxCmdDynamicChunk{m_ChannelMask, m_Stride, m_VertexCount, indices, m_RenderMode});
    ThreadedCommandBuffer& buffer = m_Client.GetCurrentBuffer();
    buffer.WriteStreamingData(GetVertexMemory(), m_Stride * m_VertexCount, kGfxStreamAlignment, kGfxStreamChunkSize);
    if (indices > 0)
        buffer.WriteStreamingData(GetIndexMemory(), indices * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
    m_Client.Submit();
}

void ForwardingDynamicVBO::DrawChunk(const VertexChannelBindings& bindings)
{
    // The flag stays set after drawing, so one committed chunk can be drawn several times with
    // different bindings.
    if (!m_DrawPending)
        return;
    m_Client.ApplyPerDrawParams();
    m_Client.WriteCommand(kGfxCmd_DynamicVBO_DrawChunk);
    m_Client.WriteItem(bindings);
    m_Client.Submit();
}
