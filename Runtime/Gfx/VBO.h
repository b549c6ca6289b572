#pragma once
// Vertex buffers: a device-made buffer holds one mesh's vertex streams and 16-bit indices and draws
// ranges of them with a channel-bindings record. Every buffer is linked into its device's list of
// live buffers from creation to deletion.
#include <cstdint>

#include "Runtime/Gfx/VertexChannels.h"

enum VertexStreamMode : uint8_t
{
    kStreamModeNoAccess = 0, // static
    kStreamModeWritePersist = 1,
    kStreamModeDynamic = 2,
};

class VBO
{
public:
    VBO();
    // Unlinks from the device's list.
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexUploadData& data) = 0;
    virtual void UpdateIndexData(const IndexUploadData& data) = 0;
    // Both, as a first upload hands them over: a device may keep them in one buffer.
    virtual void UpdateVertexAndIndexData(const VertexUploadData& vertices, const IndexUploadData& indices)
    {
        UpdateVertexData(vertices);
        UpdateIndexData(indices);
    }
    // Draws indexCount indices starting at byte firstIndexByte of the index data.
    virtual void DrawVBO(const VertexChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                         int32_t primitive, uint32_t firstVertex, uint32_t vertexCount) = 0;
    // The same with indices from client memory.
    virtual void DrawWithClientIndices(const VertexChannelBindings& bindings, const uint16_t* indices,
                                       uint32_t indexCount, int32_t primitive, uint32_t vertexRangeBegin,
                                       uint32_t vertexRangeEnd, uint32_t vertexCount) = 0;
    // Write access to one stream until UnmapVertexStream; false when the driver cannot map.
    virtual bool MapVertexStream(VertexStreamMapping& out, int32_t stream) = 0;
    virtual void UnmapVertexStream(int32_t stream) = 0;
    virtual bool IsVertexStreamMapped(int32_t stream) const;
    // A lost buffer must be refilled by its owner.
    virtual bool VertexDataLost() const = 0;
    virtual bool IndexDataLost() const { return false; }
    virtual void FreeCpuCopy() {}
    virtual void SetStreamUsage(int32_t stream, int32_t mode);
    virtual void SetIndexUsageDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    virtual int32_t GetRuntimeMemorySize() const = 0;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint8_t GetStreamMode(int stream) const { return m_StreamModes[stream]; }
    bool AreIndicesDynamic() const { return m_IndicesDynamic; }
    // The flag the owning mesh copies from its own settings.
    bool GetHideFromRuntimeStats() const { return m_HideFromRuntimeStats; }
    void SetHideFromRuntimeStats(bool hide) { m_HideFromRuntimeStats = hide; }

private:
    friend class VBOList;
    VBO* m_Next = nullptr;
    VBO** m_PreviousLink = nullptr;

protected:
    StreamInfo m_Streams[kMaxVertexStreams];
    uint8_t m_StreamModes[kMaxVertexStreams] = {};
    uint8_t m_StreamMapped[kMaxVertexStreams] = {};
    bool m_HideFromRuntimeStats = false;
    bool m_IndicesDynamic = false;
    ChannelInfo m_Channels[kVertexChannelCount];
};

// A device's live buffers.
class VBOList
{
public:
    VBOList() = default;
    VBOList(const VBOList&) = delete;
    VBOList& operator=(const VBOList&) = delete;
    void Add(VBO* vbo);
    static void Remove(VBO* vbo);
    bool Contains(const VBO* vbo) const;
    int Count() const;
    VBO* First() const { return m_Head; }
    static VBO* Next(const VBO* vbo) { return vbo->m_Next; }

private:
    VBO* m_Head = nullptr;
};

// A buffer that keeps a CPU copy of its non-static vertex streams (the base of buffers that a
// client thread fills for a device worker). The copy's streams are packed, each rounded up to
// 16 bytes.
class BufferedVBO : public VBO
{
public:
    BufferedVBO() = default;
    ~BufferedVBO() override;
    void UpdateVertexData(const VertexUploadData& data) override;
    bool MapVertexStream(VertexStreamMapping& out, int32_t stream) override;
    void UnmapVertexStream(int32_t stream) override;
    void FreeCpuCopy() override;
    int32_t GetRuntimeMemorySize() const override { return (int32_t)m_AllocatedSize; }
    virtual void FlagDynamicBuffersLost() = 0;
    virtual void FlagBuffersLost() = 0;

    const uint8_t* GetCopy() const { return m_Copy; }
    uint32_t GetCopySize() const { return m_CopySize; }
    uint32_t GetVertexCount() const { return m_VertexCount; }

protected:
    uint8_t* m_Copy = nullptr;
    uint32_t m_CopySize = 0;
    uint64_t m_AllocatedSize = 0;
    uint32_t m_VertexCount = 0;
};

// Checks a vertex upload against the bytes it claims: every present channel names a stream, every
// used stream's vertices lie inside the block. False (logged) otherwise.
bool ValidateVertexUploadData(const VertexUploadData& data);
