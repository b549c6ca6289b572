#pragma once
// A mesh's vertices: one block holding up to six channels spread over up to four streams, with the
// records that say where each channel lives and in which component format. Layouts are always
// rebuilt from masks and (format, dimension) pairs, never taken as stored.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Serialization/TransferFlags.h"

enum
{
    kVertexChannelMaskAll = (1u << kVertexChannelCount) - 1, // 0x3f
    kVertexFormatCount = 4,
    // Spare bytes behind every block and its alignment.
    kVertexDataPadding = 16,
    kVertexDataAlignment = 32,
};

// Bytes of one component of a format code (Float 4, Float16 2, Color 4, Byte 1); 0 for a code that is
// not a format.
int GetVertexFormatSize(int format);

// Which channels each of the four streams holds.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// Format and dimension of each channel, in channel order.
struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t format;
        uint8_t dimension;
    };
    Channel channels[kVertexChannelCount];
};

extern const VertexStreamsLayout kVertexStreamsSingle;  // everything in stream 0
extern const VertexStreamsLayout kVertexStreamsSkinned; // position, normal, tangent | colour, uv0, uv1
extern const VertexChannelsLayout kVertexChannelsFloat;
extern const VertexChannelsLayout kVertexChannelsHalf;
extern const VertexChannelsLayout kVertexChannelsByte;
// The channels layout of a stream-compression setting (0 float, 1 half, 2 byte); float for others.
const VertexChannelsLayout& GetVertexChannelsLayout(int streamCompression);

// The stored forms of the channel and stream records.
struct StoredChannelInfo
{
    ChannelInfo info;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(info.stream, "stream");
        transfer.Transfer(info.offset, "offset");
        transfer.Transfer(info.format, "format");
        transfer.Transfer(info.dimension, "dimension");
    }
};

struct StoredStreamInfo
{
    StreamInfo info;
    static const char* GetTypeString() { return "StreamInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(info.channelMask, "channelMask");
        transfer.Transfer(info.offset, "offset");
        transfer.Transfer(info.stride, "stride");
        transfer.Transfer(info.dividerOp, "dividerOp");
        transfer.Transfer(info.frequency, "frequency");
    }
};

// The stream record of files written with the old mesh layout (transfer option 0x80).
struct StoredLegacyStreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
    uint32_t align = 0;
    static const char* GetTypeString() { return "StreamInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(channelMask, "channelMask");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(align, "align");
    }
};

class VertexData
{
public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Rebuilds every record and size for count vertices of the channels in mask (channels no stream
    // holds are dropped); allocates nothing. False, with nothing changed, when a stride or channel
    // offset would pass 255 bytes, a present channel has a format code outside the table, or the
    // data would not fit in 32 bits.
    bool BuildLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                     const VertexChannelsLayout& channels);
    // Re-layout in place, keeping (and converting) the channels present before and after for the
    // vertices both counts have; new channels and vertices are zero. False (logged, unchanged) when the
    // layout cannot be built or allocated.
    bool Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    // Drops the vertices and lays out a block for a writer that fills every channel: its vertex bytes
    // are not initialised (a block of the same size is reused), the spare bytes behind are zero.
    // False (logged, left empty) when the layout cannot be built or allocated.
    bool Allocate(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                  const VertexChannelsLayout& channels);
    // Makes this a copy of source's vertices in the given layout. False (logged, left empty) when the
    // layout cannot be built or allocated.
    bool CopyWithLayout(const VertexData& source, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels);
    void Swap(VertexData& other);
    void FreeData();
    // Back to a new container: no channels, no vertices, no block.
    void Clear();

    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;
    bool ConformsToStreamsLayout(const VertexStreamsLayout& layout) const;
    bool ConformsToChannelsLayout(const VertexChannelsLayout& layout) const;

    // Reverses the bytes of every 2- and 4-byte component in place; colours stay as stored.
    void SwapByteOrder();

    // What a vertex buffer's UpdateVertexData takes.
    VertexUploadData GetUploadData() const;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    // First byte of a channel's first vertex (null when absent or without a block) and its step.
    uint8_t* GetChannelPointer(int channel);
    const uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    static const char* GetTypeString() { return "VertexData"; }

    // "m_VertexData": the current form, or the old one under transfer option 0x80. Reading rebuilds
    // the layout from the stored masks and formats and checks it against the bytes that follow; data
    // that does not fit is refused with an error and leaves the container empty.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferLegacy(TransferFunction& transfer);
    // Reading, between the records and the bytes: rebuilds the layout from what was stored; false
    // when the stored records describe no layout this container can hold.
    bool RebuildStoredLayout(const StoredChannelInfo* channels, size_t channelCount, const StoredStreamInfo* streams,
                             size_t streamCount);
    // Frees the old block and, when the layout fits in the stored byte count, allocates the new one;
    // otherwise logs, empties the container and returns null (the bytes are then skipped).
    uint8_t* PrepareStoredBlock(bool layoutBuilt, uint32_t storedSize);
    uint8_t* AllocateBlock(uint32_t dataSize) const;

    ChannelInfo m_Channels[kVertexChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
};

// Copies, or converts between Float and Float16 or Byte, the channels in mask of count vertices from one
// layout to another. Components the source lacks are 0 in the destination; a pair involving Color and
// another format, or Float16 and Byte, logs "Unsupported conversion of vertex formats" and leaves that
// channel untouched.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const StreamInfo* sourceStreams, const uint8_t* sourceData, const ChannelInfo* destChannels,
                        const StreamInfo* destStreams, uint8_t* destData);

// Reads components floats of a channel for every vertex into destination (count x components floats),
// converting Float16 and Byte; components the channel lacks are 0. False when the channel is absent or
// stores colours.
bool ExtractVertexChannelFloats(const VertexData& data, int channel, int components, float* destination);

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if ((transfer.GetFlags() & TransferInstructionFlags::kLoadOldMeshLayout) != 0)
    {
        TransferLegacy(transfer);
        return;
    }
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 1);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);

    dynamic_array<StoredChannelInfo> channels(kMemTempAlloc);
    dynamic_array<StoredStreamInfo> streams(kMemTempAlloc);
    if (!transfer.IsReading())
    {
        channels.resize_uninitialized(kVertexChannelCount);
        for (int i = 0; i < kVertexChannelCount; ++i)
            channels[i].info = m_Channels[i];
        streams.resize_uninitialized(kMaxVertexStreams);
        for (int i = 0; i < kMaxVertexStreams; ++i)
            streams[i].info = m_Streams[i];
    }
    transfer.Transfer(channels, "m_Channels", 1);
    transfer.Transfer(streams, "m_Streams", 1);

    if (transfer.IsReading())
    {
        const bool built = RebuildStoredLayout(channels.data(), channels.size(), streams.data(), streams.size());
        uint32_t storedSize = 0;
        transfer.TransferUntyped(storedSize, "m_DataSize", 1);
        transfer.TransferUntypedData(storedSize, PrepareStoredBlock(built, storedSize));
    }
    else
    {
        uint32_t size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferUntyped(size, "m_DataSize", 1);
        transfer.TransferUntypedData(size, m_Data);
    }
}

template<class TransferFunction>
void VertexData::TransferLegacy(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 1);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    // The old stream records have no source in memory: written as the current streams, with the
    // stride in a word and no alignment.
    StoredLegacyStreamInfo streams[kMaxVertexStreams];
    static const char* const kNames[kMaxVertexStreams] = {"m_Streams[0]", "m_Streams[1]", "m_Streams[2]",
                                                          "m_Streams[3]"};
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        if (!transfer.IsReading())
        {
            streams[i].channelMask = m_Streams[i].channelMask;
            streams[i].offset = m_Streams[i].offset;
            streams[i].stride = m_Streams[i].stride;
        }
        transfer.Transfer(streams[i], kNames[i], 1);
    }
    if (transfer.IsReading())
    {
        uint32_t channels = m_CurrentChannels;
        if (m_VertexCount != 0 && channels == 0)
            for (const StoredLegacyStreamInfo& stream : streams)
                channels |= stream.channelMask;
        const bool built = BuildLayout(channels, m_VertexCount, kVertexStreamsSingle, kVertexChannelsFloat);
        uint32_t storedSize = 0;
        transfer.TransferUntyped(storedSize, "m_DataSize", 1);
        transfer.TransferUntypedData(storedSize, PrepareStoredBlock(built, storedSize));
    }
    else
    {
        uint32_t size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferUntyped(size, "m_DataSize", 1);
        transfer.TransferUntypedData(size, m_Data);
    }
}
