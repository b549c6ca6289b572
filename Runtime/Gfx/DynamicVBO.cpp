/*
 * Keeps one growing block of vertex memory and one of index memory, and hands them out a chunk at
 * a time. ReserveChunk opens a chunk and records its layout and limits, the caller fills the
 * memory, and CommitChunk closes it and checks the counts and indices. A new reservation reuses
 * the same memory, so a chunk must be drawn before the next one is reserved.
 */
#include "Runtime/Gfx/DynamicVBO.h"

#include <new>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// A chunk larger than this is a caller's error, not geometry.
const uint64_t kMaxChunkBytes = 256ull * 1024 * 1024;
}

DynamicVBO::~DynamicVBO()
{
    delete[] m_Vertices;
    delete[] m_Indices;
}

uint32_t DynamicVBO::GetDefaultStride(uint32_t channelMask)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if ((channelMask & (1u << channel)) != 0)
            stride += (uint32_t)GetDefaultVertexChannelSize(channel);
    return stride;
}

bool DynamicVBO::ReserveChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                              void** outVertices, void** outIndices)
{
    const uint32_t stride = GetDefaultStride(channelMask);
    const uint32_t vertices = maxVertices == 0 ? 8 : maxVertices;
    const bool indexed = maxIndices != 0 && IsIndexedMode(renderMode);
    // Computed in 64 bits, since a large count times the stride could wrap in 32 bits and slip
    // under the limit.
    const uint64_t vertexBytes = (uint64_t)stride * vertices;
    const uint64_t indexBytes = indexed ? (uint64_t)maxIndices * 2 : 0;
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes)
    {
        ErrorStringFormat("Dynamic geometry chunk of %u vertices and %u indices is too large", maxVertices, maxIndices);
        return false;
    }
    if (vertexBytes > m_VertexBytes)
    {
        uint8_t* grown = new (std::nothrow) uint8_t[vertexBytes];
        if (grown == nullptr)
            return false;
        // The old block is freed after the new one is obtained, so a failed allocation leaves
        // pointer and capacity matching. Nothing is copied: the caller writes each chunk afresh.
        delete[] m_Vertices;
        m_Vertices = grown;
        m_VertexBytes = vertexBytes;
    }
    if (indexBytes > m_IndexBytes)
    {
        uint16_t* grown = new (std::nothrow) uint16_t[indexBytes / 2];
        if (grown == nullptr)
            return false;
        delete[] m_Indices;
        m_Indices = grown;
        m_IndexBytes = indexBytes;
    }
    m_ChunkOpen = true;
    m_ChannelMask = channelMask;
    m_RenderMode = renderMode;
    m_Stride = stride;
    m_ReservedVertices = vertices;
    // Stays 0 for modes without indices, so CommitChunk cuts any index count given for them to 0.
    m_ReservedIndices = indexed ? maxIndices : 0;
    m_VertexCount = m_IndexCount = 0;
    if (outVertices != nullptr)
        *outVertices = m_Vertices;
    if (outIndices != nullptr)
        *outIndices = indexed ? m_Indices : nullptr;
    return true;
}

void DynamicVBO::CommitChunk(uint32_t vertexCount, uint32_t indexCount)
{
    if (!m_ChunkOpen)
        return;
    m_ChunkOpen = false;
    if (vertexCount > m_ReservedVertices || indexCount > m_ReservedIndices)
        ErrorStringFormat("Dynamic geometry chunk committed with %u vertices and %u indices, reserved %u and %u",
                          vertexCount, indexCount, m_ReservedVertices, m_ReservedIndices);
    m_VertexCount = vertexCount < m_ReservedVertices ? vertexCount : m_ReservedVertices;
    m_IndexCount = indexCount < m_ReservedIndices ? indexCount : m_ReservedIndices;
    // An index past the written vertices would read beyond them when drawn: the chunk is dropped.
    for (uint32_t i = 0; i < m_IndexCount; ++i)
    {
        // With 4 vertices, indices 0 to 3 pass and 4 drops the chunk. Zeroing both counts makes
        // HasDrawableChunk answer false.
        if (m_Indices[i] >= m_VertexCount)
        {
            ErrorStringFormat("Dynamic geometry index %u names vertex %u of %u", i, m_Indices[i], m_VertexCount);
            m_VertexCount = m_IndexCount = 0;
            return;
        }
    }
}

bool DynamicVBO::HasDrawableChunk() const
{
    if (m_ChunkOpen || m_VertexCount == 0)
        return false;
    // An indexed chunk needs indices as well as vertices; strips and quads without indices need
    // vertices alone.
    return !IsIndexedMode(m_RenderMode) || m_IndexCount != 0;
}
