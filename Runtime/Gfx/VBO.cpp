/*
 * Keeps the live-buffer list, checks vertex uploads, maintains the CPU copy behind client-side
 * buffers and supplies a device buffer that draws nothing. An upload is validated before any
 * layout is stored, so later code can rely on stream ranges that lie inside the block. In
 * BufferedVBO the stream offsets refer to the packed copy, not to the caller's block, and mapping
 * hands out pointers into that copy. The list is intrusive: its links live in the buffers, so
 * adding and removing allocate nothing.
 */
#include "Runtime/Gfx/VBO.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"

VBO::VBO() {}

VBO::~VBO()
{
    // Harmless for a buffer that is in no list or was already unlinked by DeleteVBO, because
    // Remove returns when there is no back link.
    VBOList::Remove(this);
}

bool VBO::IsVertexStreamMapped(int32_t stream) const
{
    return stream >= 0 && stream < kMaxVertexStreams && m_StreamMapped[stream] != 0;
}

void VBO::SetStreamUsage(int32_t stream, int32_t mode)
{
    if (stream >= 0 && stream < kMaxVertexStreams)
        m_StreamModes[stream] = (uint8_t)mode;
}

// Each back link holds the address of the pointer that leads to the node: the list head or the
// predecessor's m_Next. Adding B to a list holding A makes A's link point at B's m_Next and B's at
// the head. The list object must therefore stay at one address while it has members.
void VBOList::Add(VBO* vbo)
{
    // Unlinking first means that a buffer added twice moves to the front and does not corrupt the
    // chain.
    Remove(vbo);
    vbo->m_Next = m_Head;
    if (m_Head != nullptr)
        m_Head->m_PreviousLink = &vbo->m_Next;
    vbo->m_PreviousLink = &m_Head;
    m_Head = vbo;
}

// Needs no list argument, since the back link reaches the head as well as a predecessor. Both
// links are cleared so that a second call does nothing.
void VBOList::Remove(VBO* vbo)
{
    if (vbo->m_PreviousLink == nullptr)
        return;
    *vbo->m_PreviousLink = vbo->m_Next;
    if (vbo->m_Next != nullptr)
        vbo->m_Next->m_PreviousLink = vbo->m_PreviousLink;
    vbo->m_Next = nullptr;
    vbo->m_PreviousLink = nullptr;
}

bool VBOList::Contains(const VBO* vbo) const
{
    for (const VBO* v = m_Head; v != nullptr; v = v->m_Next)
        if (v == vbo)
            return true;
    return false;
}

int VBOList::Count() const
{
    int count = 0;
    for (const VBO* v = m_Head; v != nullptr; v = v->m_Next)
        ++count;
    return count;
}

bool ValidateVertexUploadData(const VertexUploadData& data)
{
    if (data.bufferSize > 0 && data.buffer == nullptr)
    {
        ErrorStringFormat("Vertex upload of %u bytes without data", data.bufferSize);
        return false;
    }
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& channel = data.channels[c];
        if (!channel.IsValid())
            continue;
        // The channel and stream tables must agree: the stream index is in range, and that
        // stream's mask has the channel's bit. The range test comes first because the index is
        // used right after it.
        if (channel.stream >= kMaxVertexStreams || (data.streams[channel.stream].channelMask & (1u << c)) == 0)
        {
            ErrorStringFormat("Vertex channel %d names stream %d, which does not hold it", c, channel.stream);
            return false;
        }
        if (channel.format > kChannelFormatByte || channel.dimension > 4)
        {
            ErrorStringFormat("Vertex channel %d has format %d and dimension %d", c, channel.format, channel.dimension);
            return false;
        }
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.streams[s];
        if (stream.channelMask == 0 || data.vertexCount == 0)
            continue;
        // Computed in 64 bits so that large values cannot wrap. An offset of 64 with stride 32 and
        // 100 vertices ends at 3264, which bufferSize must reach. Unused streams and uploads with
        // no vertices skip this test.
        const uint64_t end = (uint64_t)stream.offset + (uint64_t)stream.stride * (uint64_t)data.vertexCount;
        if (stream.stride == 0 || end > data.bufferSize)
        {
            ErrorStringFormat("Vertex stream %d (offset %u, stride %u, %u vertices) does not fit in %u bytes", s,
                              stream.offset, stream.stride, data.vertexCount, data.bufferSize);
            return false;
        }
    }
    return true;
}

BufferedVBO::~BufferedVBO()
{
    FreeCpuCopy();
}

void BufferedVBO::UpdateVertexData(const VertexUploadData& data)
{
    if (!ValidateVertexUploadData(data))
        return;
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    // Only streams a client writes again (modes 1 and 2) are kept on this side.
    uint64_t total = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = data.streams[s];
        // A stream that is not kept is reset to an empty entry; its zero mask makes the copy loop
        // below and MapVertexStream pass over it.
        if ((m_StreamModes[s] != kStreamModeWritePersist && m_StreamModes[s] != kStreamModeDynamic) || stream.channelMask == 0)
        {
            stream = StreamInfo();
            continue;
        }
        // Rounds up to a multiple of 16, so each stream starts aligned in the copy. Five vertices
        // of stride 12 take 60 bytes, rounded to 64, and the next kept stream starts at offset 64.
        const uint64_t part = ((uint64_t)stream.stride * data.vertexCount + 15) & ~(uint64_t)15;
        stream.offset = (uint32_t)total;
        total += part;
    }
    if (total + 16 > UINT32_MAX)
    {
        ErrorStringFormat("Vertex copy of %llu bytes is too large", (unsigned long long)total);
        return;
    }
    // Memory is reused when the size is unchanged. Otherwise the old copy is freed, and pointers
    // handed out earlier by MapVertexStream become invalid. The extra 16 bytes keep the request
    // above zero even when no stream is kept.
    if (total + 16 != m_AllocatedSize)
    {
        FreeCpuCopy();
        m_Copy = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemVertexData, (size_t)(total + 16), 32));
        if (m_Copy == nullptr)
            return;
        m_AllocatedSize = total + 16;
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_Streams[s].channelMask == 0)
            continue;
        // The two offsets differ on purpose: the target is the packed position, the source is the
        // position in the caller's block.
        std::memcpy(m_Copy + m_Streams[s].offset, data.buffer + data.streams[s].offset,
                    (size_t)m_Streams[s].stride * data.vertexCount);
    }
    m_CopySize = (uint32_t)total;
    m_VertexCount = data.vertexCount;
}

bool BufferedVBO::MapVertexStream(VertexStreamMapping& out, int32_t stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || m_Copy == nullptr || m_Streams[stream].channelMask == 0)
        return false;
    // The flag is only a record; no lock is taken, and mapping again returns the same memory.
    m_StreamMapped[stream] = 1;
    out.buffer = m_Copy + m_Streams[stream].offset;
    out.channelMask = m_Streams[stream].channelMask;
    out.stride = m_Streams[stream].stride;
    out.vertexCount = m_VertexCount;
    return true;
}

void BufferedVBO::UnmapVertexStream(int32_t stream)
{
    if (stream >= 0 && stream < kMaxVertexStreams)
        m_StreamMapped[stream] = 0;
}

void BufferedVBO::FreeCpuCopy()
{
    if (m_Copy != nullptr)
        KAVRA_FREE(kMemVertexData, m_Copy);
    // The layout in m_Streams survives, but the null pointer makes MapVertexStream refuse. The
    // zero allocated size forces the next upload to allocate, because its size is at least 16.
    m_Copy = nullptr;
    m_AllocatedSize = 0;
    m_CopySize = 0;
}

namespace
{
// The buffer of a device that draws nothing: it keeps the layout it was given.
class NullVBO : public VBO
{
public:
    void UpdateVertexData(const VertexUploadData& data) override
    {
        // A rejected upload leaves the previous layout in place.
        if (!ValidateVertexUploadData(data))
            return;
        std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
        std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    }
    void UpdateIndexData(const IndexUploadData&) override {}
    void DrawVBO(const VertexChannelBindings&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) override {}
    void DrawWithClientIndices(const VertexChannelBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                               uint32_t) override {}
    bool MapVertexStream(VertexStreamMapping&, int32_t) override { return false; }
    void UnmapVertexStream(int32_t) override {}
    bool VertexDataLost() const override { return false; }
    int32_t GetRuntimeMemorySize() const override { return 0; }
};
} // namespace

// Returns a drawing-free buffer linked into this device's list; DeleteVBO is its counterpart and
// accepts null.
VBO* GfxDevice::CreateVBO()
{
    VBO* vbo = new NullVBO();
    m_VBOList.Add(vbo);
    return vbo;
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    VBOList::Remove(vbo);
    delete vbo;
}

// Created on first use and then owned by the device, so callers must not delete it.
DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO.reset(new DynamicVBO());
    return *m_DynamicVBO;
}
