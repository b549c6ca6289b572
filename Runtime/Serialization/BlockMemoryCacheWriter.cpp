/*
 * Collects written bytes in separately allocated blocks that the writer owns, adding blocks as
 * higher indices are locked. CompleteWriting then fixes the length and trims or extends the list
 * to match. Growth may move the pointer array but not the blocks, so locked addresses stay valid
 * while an earlier GetBlocks result may not.
 */
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"

#include "Runtime/Foundation/MemoryManager.h"

namespace
{
constexpr uint32_t kReservedBlockPointers = 256;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(kReservedBlockPointers);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlockList(0);
}

void BlockMemoryCacheWriter::ResizeBlockList(uint32_t count)
{
    while (m_Blocks.size() > count)
    {
        KAVRA_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    if (m_Blocks.size() < count && m_Blocks.capacity() < count)
    {
        // Doubles until the count fits: from 256, a count of 600 reserves 1024.
        uint32_t capacity = m_Blocks.capacity() != 0 ? m_Blocks.capacity() : kReservedBlockPointers;
        while (capacity < count)
            capacity *= 2;
        m_Blocks.reserve(capacity);
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(KAVRA_MALLOC(m_Label, kBlockSize)));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    // The recorded length is 32 bits wide; a larger stream cannot be read back.
    if (size > (size_t)UINT32_MAX - kBlockSize)
        return false;
    m_Size = (uint32_t)size;
    // 600 bytes keep 3 blocks; 512 also keep 3, the last unused, and 0 keeps one.
    ResizeBlockList(m_Size / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end)
{
    if (block >= m_Blocks.size())
        ResizeBlockList(block + 1);
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
    m_LockCount += 1;
}
