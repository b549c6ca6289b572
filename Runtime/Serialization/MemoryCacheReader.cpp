#include "Runtime/Serialization/MemoryCacheReader.h"

#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"

CacheReaderBase* MemoryCacheReader::OpenAnother() const
{
    return KAVRA_NEW(MemoryCacheReader, kMemFile)(*m_Memory);
}

void MemoryCacheReader::LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end)
{
    m_LockCount += 1;
    const uint64_t offset = (uint64_t)block * kBlockSize;
    if (m_Memory->size() <= offset)
    {
        *start = *end = EmptyBlock();
        return;
    }
    const uint64_t rest = m_Memory->size() - offset;
    *start = m_Memory->data() + offset;
    *end = *start + (rest < kBlockSize ? rest : kBlockSize);
}

void MemoryCacheReader::DirectRead(void* buffer, size_t position, size_t size)
{
    const size_t length = m_Memory->size();
    const size_t available = position < length ? (length - position < size ? length - position : size) : 0;
    if (available)
        memcpy(buffer, m_Memory->data() + position, available);
    if (available < size)
        memset(static_cast<uint8_t*>(buffer) + available, 0, size - available);
}
