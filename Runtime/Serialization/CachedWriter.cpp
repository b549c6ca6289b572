/*
 * Moves a write cursor through a sink that lends out its storage one locked block at a time.
 * InitWrite locks block 0, SwitchToBlockOf trades the held lock for another block's, and
 * CompleteWriting gives up the last one. Writes that would reach the block's end leave the
 * header's fast path for WriteSlow, which cuts them up for WriteCrossBlock.
 */
#include "Runtime/Serialization/CachedWriter.h"

#include <algorithm>

void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    m_Sink = &sink;
    m_BlockSize = sink.GetCacheSize();
    m_Block = 0;
    m_Sink->LockCacheBlock(0, &m_CacheStart, &m_CacheEnd);
    m_CachePosition = m_CacheStart;
}

bool CachedWriter::CompleteWriting()
{
    if (m_Sink == nullptr)
        return false;
    // The committed length is where the cursor stands, not the furthest byte written, so after
    // going back with SetPosition a caller must return to the end. It is taken before the pointers
    // are cleared.
    const size_t size = GetPosition();
    m_Sink->UnlockCacheBlock(m_Block);
    const bool ok = m_Sink->CompleteWriting(size);
    m_Sink = nullptr;
    m_CachePosition = m_CacheStart = m_CacheEnd = nullptr;
    return ok;
}

void CachedWriter::SwitchToBlockOf(size_t position)
{
    // A position on a boundary belongs to the next block: with 256-byte blocks, 256 gives block 1,
    // offset 0.
    const uint32_t block = (uint32_t)(position / m_BlockSize);
    if (block != m_Block)
    {
        m_Sink->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Sink->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    }
    m_CachePosition = m_CacheStart + (position - (size_t)block * m_BlockSize);
}

void CachedWriter::WriteSlow(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        // Pieces of at most one block touch no more than two blocks, which is what WriteCrossBlock
        // can handle.
        const size_t piece = std::min<size_t>(size, m_BlockSize);
        WriteCrossBlock(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedWriter::WriteCrossBlock(const void* data, size_t size)
{
    if (m_Sink == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const size_t position = GetPosition();

    // The part inside the current block.
    const ptrdiff_t blockLength = m_CacheEnd - m_CacheStart;
    const ptrdiff_t first = m_CachePosition - m_CacheStart;
    const ptrdiff_t firstEnd = std::min<ptrdiff_t>(first + (ptrdiff_t)size, blockLength);
    if (first < firstEnd)
        memcpy(m_CacheStart + first, in, (size_t)(firstEnd - first));

    // Move to the block of the end position, then the part that falls inside it.
    const size_t end = position + size;
    // With 16-byte blocks, 8 bytes at position 12 put 4 in block 0. The end, 20, selects block 1,
    // where the request runs from -4 to 4, so bytes 4 to 7 of the input land at offset 0 and the
    // cursor rests at offset 4.
    SwitchToBlockOf(end);
    const int64_t base = (int64_t)m_Block * m_BlockSize;
    const int64_t requestStart = (int64_t)position - base;
    const int64_t requestEnd = (int64_t)end - base;
    const int64_t from = std::max<int64_t>(requestStart, 0);
    const int64_t to = std::min<int64_t>(requestEnd, m_CacheEnd - m_CacheStart);
    if (from < to)
        memcpy(m_CacheStart + from, in + (from - requestStart), (size_t)(to - from));
}

void CachedWriter::AlignSlow()
{
    static const uint8_t kZero = 0;
    while (((m_CachePosition - m_CacheStart) & 3) != 0)
        Write(&kZero, 1);
}

void CachedWriter::SetPosition(size_t position)
{
    if (m_Sink != nullptr)
        SwitchToBlockOf(position);
}
