#include "Runtime/Serialization/MemoryCacheWriter.h"

#include <algorithm>
#include <cstring>

void MemoryCacheWriter::LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end)
{
    m_LockCount += 1;
    const size_t offset = (size_t)block * kBlockSize;
    const size_t size = std::max<size_t>(m_Memory->size(), offset + kBlockSize);
    if (m_Memory->capacity() < size)
        m_Memory->reserve(std::max<size_t>((size_t)m_Memory->capacity() * 2, size));
    m_Memory->resize_uninitialized(size);
    *start = m_Memory->data() + offset;
    *end = *start + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    if (size > m_Memory->size())
        return false;
    // Shrink the storage to exactly size bytes.
    dynamic_array<uint8_t> exact(m_Memory->get_memory_label());
    exact.reserve(size);
    exact.resize_uninitialized(size);
    if (size)
        memcpy(exact.data(), m_Memory->data(), size);
    m_Memory->swap(exact);
    return true;
}
