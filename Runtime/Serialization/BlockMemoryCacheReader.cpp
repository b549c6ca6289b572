/*
 * Serves reads from a list of memory blocks by handing out pointers into them, so a lock copies
 * nothing and an unlock has nothing to undo. DirectRead walks the same blocks through
 * LockCacheBlock and copies from them. A missing block or a position past the length is not an
 * error: the lock gives an empty range and DirectRead fills in zeros.
 */
#include "Runtime/Serialization/BlockMemoryCacheReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"

BlockMemoryCacheReader::BlockMemoryCacheReader(uint8_t* const* blocks, uint32_t totalLength, uint32_t blockSize)
    : m_Blocks(blocks), m_TotalLength(totalLength), m_BlockSize(blockSize != 0 ? blockSize : kSerializedFileBlockSize)
{
    const uint32_t count = BlockCount();
    // A single non-null block counts as contiguous; with more, block i must start exactly i *
    // m_BlockSize bytes after block 0.
    m_Contiguous = m_Blocks != nullptr && count > 0 && m_Blocks[0] != nullptr;
    for (uint32_t i = 1; m_Contiguous && i < count; ++i)
        m_Contiguous = m_Blocks[i] == m_Blocks[0] + (size_t)i * m_BlockSize;
}

CacheReaderBase* BlockMemoryCacheReader::OpenAnother() const
{
    return KAVRA_NEW(BlockMemoryCacheReader, kMemFile)(m_Blocks, m_TotalLength, m_BlockSize);
}

uint32_t BlockMemoryCacheReader::BlockCount() const
{
    // Rounds up, in 64 bits so the sum cannot wrap: with blocks of 102400, a length of 204800
    // gives 2, 204801 gives 3 and 0 gives 0.
    return (uint32_t)(((uint64_t)m_TotalLength + m_BlockSize - 1) / m_BlockSize);
}

void BlockMemoryCacheReader::LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end)
{
    // A block at or past the end of the list (a range starting exactly at the end) is empty.
    if (block >= BlockCount() || m_Blocks == nullptr || m_Blocks[block] == nullptr)
    {
        *start = *end = EmptyBlock();
        return;
    }
    // For length 204801, block 2 has base 204800 and so covers one byte.
    const uint64_t base = (uint64_t)block * m_BlockSize;
    *start = m_Blocks[block];
    *end = *start + std::min<uint64_t>(m_BlockSize, m_TotalLength - base);
}

void BlockMemoryCacheReader::DirectRead(void* buffer, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Whatever lies past the data reads as zeros.
    const uint64_t available = position < m_TotalLength ? std::min<uint64_t>(size, m_TotalLength - position) : 0;
    if (available < size)
        memset(out + available, 0, size - available);
    uint64_t done = 0;
    while (done < available)
    {
        const uint64_t at = position + done;
        const uint32_t block = (uint32_t)(at / m_BlockSize);
        const uint64_t inBlock = at - (uint64_t)block * m_BlockSize;
        // Stops at the block end: 200 bytes from 102300 with the default block size are copied as
        // 100 from block 0 and 100 from block 1.
        const uint64_t piece = std::min<uint64_t>(m_BlockSize - inBlock, available - done);
        uint8_t* start;
        uint8_t* end;
        LockCacheBlock(block, &start, &end);
        if ((uint64_t)(end - start) >= inBlock + piece)
            memcpy(out + done, start + inBlock, piece);
        else
            memset(out + done, 0, piece);
        UnlockCacheBlock(block);
        done += piece;
    }
}

uint8_t* BlockMemoryCacheReader::GetAddressOfMemory()
{
    // An empty source may have a list without pointers, so the length is tested before indexing.
    return m_Blocks != nullptr && m_TotalLength > 0 ? m_Blocks[0] : nullptr;
}
