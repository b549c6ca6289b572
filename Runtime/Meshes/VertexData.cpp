/*
 * Keeps the vertices of a mesh in one block, split into interleaved streams, and converts them
 * between layouts. BuildLayout turns channel masks, formats and a vertex count into channel and
 * stream records; the methods that allocate then bring the block into line with those records.
 * Resize keeps the contents, Allocate leaves them to be written, and CopyWithLayout takes them
 * from another object. Stored data goes through RebuildStoredLayout first and PrepareStoredBlock
 * second, after which the caller fills the returned block. Conversions go channel by channel
 * through CopyVertexChannels. The block is kVertexDataPadding bytes longer than m_DataSize says.
 */
#include "Runtime/Meshes/VertexData.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
const uint8_t kFloat = kChannelFormatFloat, kHalf = kChannelFormatFloat16, kColor = kChannelFormatColor,
              kByte = kChannelFormatByte;

// 17 becomes 32, and 32 stays 32.
constexpr uint32_t RoundUp16(uint64_t value) { return (uint32_t)((value + 15) & ~(uint64_t)15); }

// One component of a Float, Float16 or Byte channel as a float.
inline float ReadComponent(const uint8_t* p, uint8_t format)
{
    // memcpy is used because a component may lie at any byte address. Colours would fall into the
    // byte case, so the callers keep them out.
    switch (format)
    {
        case kFloat:
        {
            float f;
            memcpy(&f, p, 4);
            return f;
        }
        case kHalf:
        {
            uint16_t bits;
            memcpy(&bits, p, 2);
            Imath::half h;
            h.setBits(bits);
            return (float)h;
        }
        // Byte 127 gives 255 / 255 = 1 and -128 gives -255 / 255 = -1. Zero has no exact code:
        // byte 0 reads as 1 / 255.
        default: // kByte: (2b + 1) / 255 of the signed byte
            return (2.0f * (float)(int8_t)*p + 1.0f) / 255.0f;
    }
}

inline void WriteComponent(uint8_t* p, uint8_t format, float value)
{
    switch (format)
    {
        case kFloat: memcpy(p, &value, 4); break;
        case kHalf:
        {
            const uint16_t bits = Imath::half(value).bits();
            memcpy(p, &bits, 2);
            break;
        }
        default:
        {
            // The inverse of (2b + 1) / 255, rounded to the nearest byte.
            float b = std::nearbyint((value * 255.0f - 1.0f) * 0.5f);
            // 2.0 would give 254 and is held at 127. NaN fails both comparisons and comes through
            // unchanged, so it is tested separately before the cast, which has no defined result
            // for it.
            b = b < -128.0f ? -128.0f : b > 127.0f ? 127.0f : b;
            *p = (uint8_t)(int8_t)(std::isnan(b) ? 0.0f : b);
            break;
        }
    }
}

// Components present on both sides are carried over, surplus source components are dropped and
// missing ones become zero. Both pointers already stand at the channel within the first vertex and
// advance by their own stream's stride.
void CopyOneChannel(uint32_t count, const uint8_t* src, uint32_t srcStride, const ChannelInfo& s, uint8_t* dst,
                    uint32_t dstStride, const ChannelInfo& d)
{
    const int shared = std::min(s.dimension, d.dimension);
    if (s.format == d.format)
    {
        const size_t bytes = (size_t)GetVertexFormatSize(s.format) * shared;
        // Bytes of the destination channel that the source cannot fill: Float16 x 2 into Float16 x
        // 4 copies 4 and clears 4. Float x 4 into Float x 3 copies 12 and leaves none, which takes
        // the first fixed-size loop.
        const size_t rest = (size_t)GetVertexFormatSize(d.format) * d.dimension - bytes;
        if (bytes == 12 && rest == 0)
            for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
                memcpy(dst, src, 12);
        else if (bytes == 8 && rest == 0)
            for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
                memcpy(dst, src, 8);
        else if (bytes == 4 && rest == 0)
            for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
                memcpy(dst, src, 4);
        else
            for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
            {
                memcpy(dst, src, bytes);
                memset(dst + bytes, 0, rest);
            }
        return;
    }
    const int srcSize = GetVertexFormatSize(s.format), dstSize = GetVertexFormatSize(d.format);
    for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
    {
        for (int c = 0; c < shared; ++c)
            WriteComponent(dst + c * dstSize, d.format, ReadComponent(src + c * srcSize, s.format));
        // Goes through WriteComponent so that the zero is encoded in the destination format.
        for (int c = shared; c < d.dimension; ++c)
            WriteComponent(dst + c * dstSize, d.format, 0.0f);
    }
}
} // namespace

const VertexStreamsLayout kVertexStreamsSingle = {{kVertexChannelMaskAll, 0, 0, 0}};
// 0x23 selects channels 0, 1 and 5, and 0x1c selects 2, 3 and 4. The masks share no bit, so no
// channel is claimed twice.
const VertexStreamsLayout kVertexStreamsSkinned = {{0x23, 0x1c, 0, 0}};
// In one stream the offsets are 0, 12, 24, 28, 36 and 44, and the stride is 60 bytes. The half
// layout below needs 40 and the byte layout 32.
const VertexChannelsLayout kVertexChannelsFloat = {
    {{kFloat, 3}, {kFloat, 3}, {kColor, 1}, {kFloat, 2}, {kFloat, 2}, {kFloat, 4}}};
// Channel 1 has four components here instead of three. That makes it 8 bytes, so the channels
// after it still start on multiples of 4; a copy from the float layout fills the fourth with zero.
const VertexChannelsLayout kVertexChannelsHalf = {
    {{kFloat, 3}, {kHalf, 4}, {kColor, 1}, {kHalf, 2}, {kHalf, 2}, {kHalf, 4}}};
const VertexChannelsLayout kVertexChannelsByte = {
    {{kFloat, 3}, {kByte, 4}, {kColor, 1}, {kHalf, 2}, {kHalf, 2}, {kByte, 4}}};

// Zero stands for an unknown format, and BuildLayout and CopyVertexChannels test for it.
int GetVertexFormatSize(int format)
{
    static const int kSizes[kVertexFormatCount] = {4, 2, 4, 1};
    return format >= 0 && format < kVertexFormatCount ? kSizes[format] : 0;
}

// Values other than 1 and 2 get the uncompressed layout.
const VertexChannelsLayout& GetVertexChannelsLayout(int streamCompression)
{
    switch (streamCompression)
    {
        case 1: return kVertexChannelsHalf;
        case 2: return kVertexChannelsByte;
        default: return kVertexChannelsFloat;
    }
}

VertexData::~VertexData()
{
    FreeData();
}

// Releases the block only. The records and counts stay, so callers either set a new block or call
// Clear.
void VertexData::FreeData()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemVertexData);
    m_Data = nullptr;
}

void VertexData::Clear()
{
    FreeData();
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo{};
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo{};
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

// Returns null when memory runs out and leaves the bytes unset; each caller clears the padding or
// the whole block itself. Because of the padding, even a layout of zero bytes asks for a real
// block.
uint8_t* VertexData::AllocateBlock(uint32_t dataSize) const
{
    return (uint8_t*)MallocWithLabel((size_t)dataSize + kVertexDataPadding, kVertexDataAlignment, kMemVertexData,
                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// Computes the records without touching m_Data, so the caller must then supply a block of
// m_DataSize bytes plus padding. Three vertices of all channels with the skinned streams and float
// formats give stream 0 a stride of 40 and 120 bytes. Stream 1 then starts at 128 with a stride of
// 20, and m_DataSize is 188; the end of the last stream is not rounded.
bool VertexData::BuildLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                             const VertexChannelsLayout& channels)
{
    // Everything is built in locals and copied to the members at the end, so a false return leaves
    // the object as it was. Resize depends on this.
    ChannelInfo newChannels[kVertexChannelCount] = {};
    StreamInfo newStreams[kMaxVertexStreams] = {};
    uint32_t current = 0, vertexSize = 0;
    uint64_t position = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // A channel lies in one stream: the first that holds it.
        const uint32_t mask = streams.channelMasks[s] & channelMask & kVertexChannelMaskAll & ~current;
        if (mask == 0)
            continue;
        current |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            const VertexChannelsLayout::Channel& layout = channels.channels[c];
            const int size = GetVertexFormatSize(layout.format);
            // Offsets and strides are kept in 8 bits, so the running stride is checked before it
            // is narrowed.
            if (size == 0 || stride > 255)
                return false;
            newChannels[c] = {(uint8_t)s, (uint8_t)stride, layout.format, layout.dimension};
            stride += (uint32_t)size * layout.dimension;
        }
        if (stride > 255)
            return false;
        newStreams[s].channelMask = mask;
        newStreams[s].stride = (uint8_t)stride;
        const uint64_t offset = RoundUp16(position);
        if (offset > UINT32_MAX)
            return false;
        newStreams[s].offset = (uint32_t)offset;
        vertexSize += stride;
        position = offset + (uint64_t)stride * vertexCount;
    }
    // The block adds its spare bytes to the size; both must fit a 32-bit size.
    if (position + kVertexDataPadding > UINT32_MAX)
        return false;
    memcpy(m_Channels, newChannels, sizeof(m_Channels));
    memcpy(m_Streams, newStreams, sizeof(m_Streams));
    // Requested channels that no stream holds are missing here, so this can be a subset of
    // channelMask.
    m_CurrentChannels = current;
    m_VertexSize = vertexSize;
    m_VertexCount = vertexCount;
    m_DataSize = (uint32_t)position;
    return true;
}

// Changes the count or layout and keeps what both layouts have in common: the channels present in
// both, for the smaller of the two vertex counts. Whatever is new reads as zero bytes. On failure
// the old vertices and records remain, unlike Allocate, which empties the object.
bool VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // The old records, to convert from and to restore when the new block cannot be had.
    ChannelInfo oldChannels[kVertexChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    memcpy(oldChannels, m_Channels, sizeof(m_Channels));
    memcpy(oldStreams, m_Streams, sizeof(m_Streams));
    const uint32_t oldMask = m_CurrentChannels, oldCount = m_VertexCount, oldVertexSize = m_VertexSize,
                   oldDataSize = m_DataSize;
    // Nothing needs restoring here, since a failed BuildLayout has not changed the members.
    if (!BuildLayout(channelMask, vertexCount, streams, channels))
    {
        ErrorStringFormat("Vertex data: no layout for %u vertices of channels 0x%x", vertexCount, channelMask);
        return false;
    }
    // The records include the stream offsets. When a new count moves a later stream they differ,
    // and the data is copied channel by channel instead of being reallocated in place.
    const bool sameRecords = memcmp(oldChannels, m_Channels, sizeof(m_Channels)) == 0 &&
                             memcmp(oldStreams, m_Streams, sizeof(m_Streams)) == 0;
    uint8_t* block = nullptr;
    if (m_Data != nullptr && sameRecords)
    {
        // Same records: only the count changed (one stream) or nothing did.
        block = (uint8_t*)ReallocWithLabel(m_Data, (size_t)m_DataSize + kVertexDataPadding, kVertexDataAlignment,
                                           kMemVertexData, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        // Only the bytes past the old data are new. With a stride of 60, growing from 10 to 12
        // vertices clears bytes 600 to 719.
        if (block != nullptr && m_DataSize > oldDataSize)
            memset(block + oldDataSize, 0, m_DataSize - oldDataSize);
    }
    else
    {
        block = AllocateBlock(m_DataSize);
        if (block != nullptr)
        {
            // Cleared before the copy, so channels without a source and added vertices start as
            // zeros.
            memset(block, 0, (size_t)m_DataSize + kVertexDataPadding);
            if (m_Data != nullptr)
                CopyVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldChannels,
                                   oldStreams, m_Data, m_Channels, m_Streams, block);
            // The old block is the source of the copy above, so it is released only now, and only
            // when the new one exists.
            FreeData();
        }
    }
    if (block == nullptr)
    {
        ErrorStringFormat("Vertex data: could not allocate %u bytes for %u vertices", m_DataSize, vertexCount);
        // m_Data has not been reassigned on this path, so putting the records back makes them
        // describe the old block again.
        memcpy(m_Channels, oldChannels, sizeof(m_Channels));
        memcpy(m_Streams, oldStreams, sizeof(m_Streams));
        m_CurrentChannels = oldMask;
        m_VertexCount = oldCount;
        m_VertexSize = oldVertexSize;
        m_DataSize = oldDataSize;
        return false;
    }
    m_Data = block;
    return true;
}

// Prepares a block for the caller to fill. Old vertices are not converted, and apart from the
// padding the bytes are either unset or left over from before.
bool VertexData::Allocate(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                          const VertexChannelsLayout& channels)
{
    const uint32_t oldSize = m_DataSize;
    uint8_t* block = m_Data;
    // The old block is held in a local while the layout changes, because whether it can be reused
    // depends on the new size.
    m_Data = nullptr;
    if (!BuildLayout(channelMask, vertexCount, streams, channels))
    {
        ErrorStringFormat("Vertex data: no layout for %u vertices of channels 0x%x", vertexCount, channelMask);
        // Handed back so that Clear frees it.
        m_Data = block;
        Clear();
        return false;
    }
    // A block of the same size is written over instead of being replaced.
    if (block != nullptr && oldSize != m_DataSize)
    {
        FreeWithLabel(block, kMemVertexData);
        block = nullptr;
    }
    m_Data = block != nullptr ? block : AllocateBlock(m_DataSize);
    if (m_Data == nullptr)
    {
        // The message comes before Clear, which resets the m_DataSize it prints.
        ErrorStringFormat("Vertex data: could not allocate %u bytes for %u vertices", m_DataSize, vertexCount);
        Clear();
        return false;
    }
    memset(m_Data + m_DataSize, 0, kVertexDataPadding);
    return true;
}

bool VertexData::CopyWithLayout(const VertexData& source, uint32_t channelMask, const VertexStreamsLayout& streams,
                                const VertexChannelsLayout& channels)
{
    // This object's block and records are dropped before the source is read, so source must be a
    // different object.
    Clear();
    if (!BuildLayout(channelMask, source.m_VertexCount, streams, channels))
    {
        ErrorStringFormat("Vertex data: no layout for %u vertices of channels 0x%x", source.m_VertexCount, channelMask);
        Clear();
        return false;
    }
    m_Data = AllocateBlock(m_DataSize);
    if (m_Data == nullptr)
    {
        ErrorStringFormat("Vertex data: could not allocate %u bytes for %u vertices", m_DataSize, m_VertexCount);
        Clear();
        return false;
    }
    // With identical records the block is copied whole. The size is compared too, because
    // PrepareStoredBlock can leave a source with more bytes than its layout needs; such a source
    // takes the channel path below.
    if (source.m_Data != nullptr && m_DataSize == source.m_DataSize && channelMask == source.m_CurrentChannels &&
        memcmp(m_Channels, source.m_Channels, sizeof(m_Channels)) == 0 &&
        memcmp(m_Streams, source.m_Streams, sizeof(m_Streams)) == 0)
    {
        memcpy(m_Data, source.m_Data, m_DataSize);
        memset(m_Data + m_DataSize, 0, kVertexDataPadding);
        return true;
    }
    // Channels the source does not have stay zero, since the copy below covers only those present
    // in both.
    memset(m_Data, 0, (size_t)m_DataSize + kVertexDataPadding);
    if (source.m_Data != nullptr)
        CopyVertexChannels(m_VertexCount, m_CurrentChannels & source.m_CurrentChannels, source.m_Channels,
                           source.m_Streams, source.m_Data, m_Channels, m_Streams, m_Data);
    return true;
}

// Exchanges the block together with the records that describe it, without copying vertices. A
// member added to the class has to be exchanged here as well, or a block would end up with foreign
// records.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

// The masks are those in use, so channels that were requested but not placed do not appear.
VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// An absent channel comes back with dimension 0, so this layout cannot describe a channel that is
// to be added later.
VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
        layout.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return layout;
}

// A subset test per stream: a stream holding 0x03 conforms to a mask of 0x23, one holding 0x07
// does not. An object without channels conforms to every layout.
bool VertexData::ConformsToStreamsLayout(const VertexStreamsLayout& layout) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if ((m_Streams[s].channelMask & ~layout.channelMasks[s]) != 0)
            return false;
    return true;
}

bool VertexData::ConformsToChannelsLayout(const VertexChannelsLayout& layout) const
{
    // Absent channels have dimension 0 and are not compared.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (m_Channels[c].dimension != 0 && (m_Channels[c].format != layout.channels[c].format ||
                                             m_Channels[c].dimension != layout.channels[c].dimension))
            return false;
    return true;
}

// Reverses the bytes of each component in place, so a second call restores the first state.
// Colours are left alone, and one-byte components come out unchanged.
void VertexData::SwapByteOrder()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
            for (int c = 0; c < kVertexChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0 || m_Channels[c].format == kColor)
                    continue;
                const int size = GetVertexFormatSize(m_Channels[c].format);
                uint8_t* p = vertex + m_Channels[c].offset;
                for (int k = 0; k < m_Channels[c].dimension; ++k, p += size)
                    std::reverse(p, p + size);
            }
    }
}

// The buffer is borrowed, not copied: it stays valid only until this object frees or replaces its
// block. The size leaves out the padding.
VertexUploadData VertexData::GetUploadData() const
{
    VertexUploadData upload;
    memcpy(upload.channels, m_Channels, sizeof(m_Channels));
    memcpy(upload.streams, m_Streams, sizeof(m_Streams));
    upload.buffer = m_Data;
    upload.bufferSize = m_Data != nullptr ? m_DataSize : 0;
    upload.vertexCount = m_VertexCount;
    return upload;
}

uint8_t* VertexData::GetChannelPointer(int channel)
{
    // The cast to const selects the other overload; without it this method would call itself.
    return const_cast<uint8_t*>(static_cast<const VertexData*>(this)->GetChannelPointer(channel));
}

const uint8_t* VertexData::GetChannelPointer(int channel) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    // Address of the channel in vertex 0; the following vertices lie one stream stride apart.
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

// Takes only masks, formats and dimensions from the stored records; BuildLayout computes offsets
// and strides anew. m_VertexCount must be set beforehand, and m_CurrentChannels too for data
// without stream masks. A false return can leave stored channel records in the object, and
// PrepareStoredBlock clears them when it is given that result.
bool VertexData::RebuildStoredLayout(const StoredChannelInfo* channels, size_t channelCount,
                                     const StoredStreamInfo* streams, size_t streamCount)
{
    // Channel records of another count are ignored: the previous ones stay.
    if (channelCount == kVertexChannelCount)
        for (int c = 0; c < kVertexChannelCount; ++c)
            m_Channels[c] = channels[c].info;
    VertexStreamsLayout storedStreams = {};
    uint32_t ored = 0, overlap = 0;
    if (streamCount == kMaxVertexStreams)
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            storedStreams.channelMasks[s] = streams[s].info.channelMask;
            // Collects channels named by more than one stream: masks 0x03 and 0x06 leave 0x02
            // here.
            overlap |= ored & streams[s].info.channelMask;
            ored |= streams[s].info.channelMask;
        }
    // Without any stream mask the data is taken as one interleaved stream of uncompressed
    // channels, chosen by m_CurrentChannels.
    if (ored == 0)
        return BuildLayout(m_CurrentChannels, m_VertexCount, kVertexStreamsSingle, kVertexChannelsFloat);
    // BuildLayout would quietly give a shared channel to the first stream and drop unknown bits,
    // so both cases are refused before it runs.
    if (overlap != 0 || (ored & ~(uint32_t)kVertexChannelMaskAll) != 0)
        return false;
    VertexChannelsLayout layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        layout.channels[c] = {info.format, info.dimension};
        // A present channel has a format of the table and 1 to 4 components (1 for colours).
        if ((ored & (1u << c)) != 0 && (info.format >= kVertexFormatCount || info.dimension == 0 ||
                                        info.dimension > 4 || (info.format == kColor && info.dimension != 1)))
            return false;
    }
    return BuildLayout(ored, m_VertexCount, storedStreams, layout);
}

// Second step of loading: takes the result of RebuildStoredLayout and returns a block for the
// caller to fill with storedSize bytes. On null the object has been emptied.
uint8_t* VertexData::PrepareStoredBlock(bool layoutBuilt, uint32_t storedSize)
{
    FreeData();
    // Vertices without any channel hold no bytes, so the file cannot bound their count; channels
    // added later (white colours at upload) would be sized by it.
    if (m_VertexCount != 0 && m_CurrentChannels == 0)
    {
        // Reported before Clear, which sets the printed count to zero.
        ErrorStringFormat("Vertex data refused: %u vertices without any channel", m_VertexCount);
        Clear();
        return nullptr;
    }
    // The layout must lie inside the bytes read (the stored size is what the reader bounded against
    // the file); a larger stored size is kept.
    if (!layoutBuilt || m_DataSize > storedSize || (uint64_t)storedSize + kVertexDataPadding > UINT32_MAX)
    {
        ErrorStringFormat("Vertex data refused: %u vertices of channels 0x%x need %s than the %u stored bytes",
                          m_VertexCount, m_CurrentChannels, layoutBuilt ? "more" : "a valid layout, no more",
                          storedSize);
        Clear();
        return nullptr;
    }
    // A layout of 600 bytes with 608 stored keeps 608 as the data size; with 592 stored it has
    // been refused above.
    m_DataSize = storedSize;
    m_Data = AllocateBlock(storedSize);
    if (m_Data == nullptr)
    {
        ErrorStringFormat("Vertex data: could not allocate %u bytes", storedSize);
        Clear();
        return nullptr;
    }
    memset(m_Data + storedSize, 0, kVertexDataPadding);
    return m_Data;
}

// Works on bare records and buffers, so Resize can pass the saved old records with the new ones.
// Both buffers must hold vertexCount vertices and must not overlap. A channel that is skipped
// leaves its destination bytes as they were, which is why the callers clear the block first.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const StreamInfo* sourceStreams, const uint8_t* sourceData, const ChannelInfo* destChannels,
                        const StreamInfo* destStreams, uint8_t* destData)
{
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& s = sourceChannels[c];
        const ChannelInfo& d = destChannels[c];
        // Dimension 0 marks a channel that is absent on that side.
        if (s.dimension == 0 || d.dimension == 0)
            continue;
        // Colours convert to nothing else; the two compressed formats not into each other (Float16
        // and Byte convert from and to floats only).
        const bool converts = s.format == d.format ||
                              (s.format != kColor && d.format != kColor && (s.format == kFloat || d.format == kFloat));
        if (!converts || GetVertexFormatSize(s.format) == 0 || GetVertexFormatSize(d.format) == 0)
        {
            // Reached for Float16 to Byte, for example, or for a colour to floats. Only this
            // channel is skipped; the rest are still copied.
            ErrorString("Unsupported conversion of vertex formats");
            continue;
        }
        const StreamInfo& ss = sourceStreams[s.stream];
        const StreamInfo& ds = destStreams[d.stream];
        CopyOneChannel(vertexCount, sourceData + ss.offset + s.offset, ss.stride, s,
                       destData + ds.offset + d.offset, ds.stride, d);
    }
}

// Writes components floats per vertex without gaps, so destination needs room for vertex count x
// components. It is not touched when the result is false: no block, no such channel, or a colour
// channel.
bool ExtractVertexChannelFloats(const VertexData& data, int channel, int components, float* destination)
{
    const uint8_t* p = data.GetChannelPointer(channel);
    if (p == nullptr || data.GetChannel(channel).format == kColor)
        return false;
    const ChannelInfo& info = data.GetChannel(channel);
    const uint32_t stride = data.GetChannelStride(channel);
    const int size = GetVertexFormatSize(info.format);
    // Asking for 4 components of a 3-component channel gives its three values and then 0; asking
    // for 2 drops the third.
    const int shared = std::min<int>(components, info.dimension);
    for (uint32_t v = 0, n = data.GetVertexCount(); v < n; ++v, p += stride, destination += components)
    {
        for (int k = 0; k < shared; ++k)
            destination[k] = ReadComponent(p + k * size, info.format);
        for (int k = shared; k < components; ++k)
            destination[k] = 0.0f;
    }
    return true;
}
