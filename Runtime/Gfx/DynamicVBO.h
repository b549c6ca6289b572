#pragma once
// The device's one dynamic vertex buffer, for geometry rebuilt every frame: a caller reserves a
// chunk, writes interleaved vertices (its channels in channel order, each at its default size) and
// 16-bit indices into the returned memory, commits the counts and draws the chunk. The memory
// grows to the largest chunk and is never shrunk. This base keeps the memory and draws nothing;
// the OpenGL device draws from it as client arrays.
#include <cstdint>

#include "Runtime/Gfx/VertexChannels.h"

enum DynamicVBORenderMode : int32_t
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1, // no indices
    kDrawQuads = 2,         // no indices
    kDrawIndexedTriangleStrip = 3,
    kDrawIndexedLines = 4,
    kDrawIndexedPoints = 5,
    // Any other value draws indexed triangles (the batcher's quads turned into triangles use 6).
};

class DynamicVBO
{
public:
    DynamicVBO() = default;
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Room for maxVertices vertices of the channels in channelMask (8 when 0) and, for the indexed
    // modes, maxIndices indices. False (logged, nothing reserved) only for a chunk too large to
    // hold in memory.
    virtual bool ReserveChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                              void** outVertices, void** outIndices);
    // Closes the chunk with the counts written; counts above the reservation are cut to it, and a
    // chunk whose indices name vertices it lacks is dropped (logged).
    virtual void CommitChunk(uint32_t vertexCount, uint32_t indexCount);
    virtual void DrawChunk(const VertexChannelBindings& bindings) {}

    // Whether the committed chunk has anything to draw.
    bool HasDrawableChunk() const;
    static bool IsIndexedMode(int32_t renderMode) { return renderMode != kDrawTriangleStrip && renderMode != kDrawQuads; }
    // Bytes of one vertex of the channels in mask at their default sizes.
    static uint32_t GetDefaultStride(uint32_t channelMask);

    uint32_t GetChannelMask() const { return m_ChannelMask; }
    uint32_t GetStride() const { return m_Stride; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    int32_t GetRenderMode() const { return m_RenderMode; }
    bool IsChunkOpen() const { return m_ChunkOpen; }
    const uint8_t* GetVertexMemory() const { return m_Vertices; }
    const uint16_t* GetIndexMemory() const { return m_Indices; }
    uint64_t GetVertexCapacity() const { return m_VertexBytes; }
    uint64_t GetIndexCapacity() const { return m_IndexBytes; }

protected:
    uint32_t m_ChannelMask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    int32_t m_RenderMode = 0;
    bool m_ChunkOpen = false;

private:
    uint8_t* m_Vertices = nullptr;
    uint16_t* m_Indices = nullptr;
    uint64_t m_VertexBytes = 0;
    uint64_t m_IndexBytes = 0;
    uint32_t m_ReservedVertices = 0;
    uint32_t m_ReservedIndices = 0;
};
