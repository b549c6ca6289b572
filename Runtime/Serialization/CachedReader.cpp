/*
 * Moves a read position through one byte range of a source, with at most one block lock of its
 * own. InitRead locks the block under the start and FinishInit sets the window that the inline
 * reads compare against. Reads that leave the window come to ReadCrossBlock or ReadDirect, which
 * check the range and let SwitchToBlockOf move the lock; End gives it back. The position is a
 * pointer that has meaning only together with m_CacheStart and m_Block, so these must change
 * together. A failed bounds check sets m_OutOfBounds, which nothing here clears, not even a new
 * InitRead.
 */
#include "Runtime/Serialization/CachedReader.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
constexpr int32_t kOutOfBoundsLogMode = 0x11;

// The block of a position; 32-bit division where the position allows (several times faster).
inline uint32_t BlockOf(size_t position, uint32_t blockSize)
{
    if (position <= 0xFFFFFFFFu)
        return (uint32_t)position / blockSize;
    return (uint32_t)(position / blockSize);
}
} // namespace

CachedReader::~CachedReader()
{
    // After End no block is recorded, so a finished reader may outlive its source.
    if (m_Source != nullptr && m_Block != kNoBlock && !m_Borrowed)
        m_Source->UnlockCacheBlock(m_Block);
}

void CachedReader::InitRead(CacheReaderBase& source, size_t start, size_t size)
{
    // A reader may be bound again without End; the old lock must go back to the old source before
    // m_Source is replaced.
    if (m_Source != nullptr && m_Block != kNoBlock && !m_Borrowed)
        m_Source->UnlockCacheBlock(m_Block);
    m_Source = &source;
    m_BlockSize = source.GetCacheSize();
    m_Block = BlockOf(start, m_BlockSize);
    m_RangeStart = start;
    m_RangeEnd = start + size;
    m_SourceLength = source.GetFileLength();
    m_Contiguous = source.GetContiguousBytes();
    m_Source->LockCacheBlock(m_Block, &m_CacheStart, &m_CacheEnd);
    m_Borrowed = false;
    FinishInit(start);
}

void CachedReader::InitRead(CacheReaderBase& source, size_t start, size_t size, HeldBlock& held)
{
    if (m_Source != nullptr && m_Block != kNoBlock && !m_Borrowed)
        m_Source->UnlockCacheBlock(m_Block);
    // These facts are asked once per holder, so one HeldBlock must serve one source until
    // ReleaseHeld resets it.
    if (!held.known)
    {
        held.blockSize = source.GetCacheSize();
        held.length = source.GetFileLength();
        held.contiguous = source.GetContiguousBytes();
        held.known = true;
    }
    m_Source = &source;
    m_BlockSize = held.blockSize;
    m_Block = BlockOf(start, m_BlockSize);
    m_RangeStart = start;
    m_RangeEnd = start + size;
    m_SourceLength = held.length;
    m_Contiguous = held.contiguous;
    // A fresh holder has kNoBlock, so the first reader takes its own lock and passes it on in
    // End(held).
    m_Borrowed = m_Block == held.block;
    if (m_Borrowed)
    {
        m_CacheStart = held.start;
        m_CacheEnd = held.end;
    }
    else
        m_Source->LockCacheBlock(m_Block, &m_CacheStart, &m_CacheEnd);
    FinishInit(start);
}

void CachedReader::FinishInit(size_t start)
{
    // Saved before the clamp below, because End(held) passes the full block to a next reader whose
    // range may reach further.
    m_BlockEnd = m_CacheEnd;
    // With blocks of 256 and the range 1000 to 1010, block 3 starts at 768: the position is offset
    // 232 and the window ends at offset 242. A 12-byte read would need offset 244, so it leaves
    // the fast path and fails the bounds check.
    const size_t blockBase = (size_t)m_Block * m_BlockSize;
    // The first block never reaches past the range.
    if ((size_t)(m_CacheEnd - m_CacheStart) > m_RangeEnd - blockBase)
        m_CacheEnd = m_CacheStart + (m_RangeEnd - blockBase);
    UpdateWindowLimit(blockBase);
    if (CheckBounds(start, 0))
        m_CachePosition = m_CacheStart + (start - blockBase);
    else
        m_CachePosition = m_CacheEnd; // every read then takes the checked slow path
}

size_t CachedReader::End()
{
    if (m_Source == nullptr)
        return 0;
    const size_t position = GetAbsolutePosition();
    // Align moves the position without a check, so an overrun it caused is reported here at the
    // latest.
    CheckBounds(position, 0);
    if (m_Block != kNoBlock && !m_Borrowed)
        m_Source->UnlockCacheBlock(m_Block);
    // Keeps the destructor and the next InitRead from unlocking the block a second time.
    m_Block = kNoBlock;
    m_Borrowed = false;
    m_CachePosition = m_CacheStart = m_CacheEnd = m_BlockEnd = nullptr;
    m_WindowLimit = 0;
    return position;
}

size_t CachedReader::End(HeldBlock& held)
{
    if (m_Source == nullptr)
        return 0;
    const size_t position = GetAbsolutePosition();
    CheckBounds(position, 0);
    // A borrowed block is already the held one, so the holder stays as it is.
    if (m_Block != kNoBlock && !m_Borrowed)
    {
        // This reader's lock becomes the holder's; the block held before is let go.
        if (held.block != kNoBlock)
            m_Source->UnlockCacheBlock(held.block);
        held.block = m_Block;
        held.start = m_CacheStart;
        held.end = m_BlockEnd;
    }
    m_Block = kNoBlock;
    m_Borrowed = false;
    m_CachePosition = m_CacheStart = m_CacheEnd = m_BlockEnd = nullptr;
    m_WindowLimit = 0;
    return position;
}

void CachedReader::ReleaseHeld(CacheReaderBase& source, HeldBlock& held)
{
    if (held.block != kNoBlock)
        source.UnlockCacheBlock(held.block);
    held = HeldBlock();
}

void CachedReader::LogOutOfBounds(uint64_t end, const char* relation, uint64_t limit)
{
    KAVRA_LOG_FORMAT_AT(kOutOfBoundsLogMode, 0,
                        "The file '%s' is corrupted! Remove it and launch kavra again!\n[Position out of bounds! %zu %s %zu]",
                        m_Source->GetPathName().c_str(), (size_t)end, relation, (size_t)limit);
}

bool CachedReader::CheckBoundsSlow(uint64_t position, uint64_t size)
{
    // The flag is tested before any logging, so later failures stay silent.
    if (m_OutOfBounds)
        return false;
    if (m_Source == nullptr)
    {
        m_OutOfBounds = true;
        return false;
    }
    // A size that wraps the sum lies past every limit.
    const uint64_t end = position + size < position ? ~0ull : position + size;
    // The limits are tested independently, so one bad read can log more than once: 20 bytes at 990
    // with a file length of 1000 and a range end of 800 break both of the first two.
    const uint64_t fileLength = m_SourceLength;
    if (end > fileLength)
    {
        LogOutOfBounds(end, ">", fileLength);
        m_OutOfBounds = true;
    }
    if (end > m_RangeEnd)
    {
        LogOutOfBounds(end, ">", m_RangeEnd);
        m_OutOfBounds = true;
    }
    if (m_RangeStart > position)
    {
        LogOutOfBounds(end, "<", m_RangeStart);
        m_OutOfBounds = true;
    }
    return !m_OutOfBounds;
}

// Takes the counts the inline check leaves out: negative ones, those above 0x7FFFFFFF and those
// with huge element sizes.
bool CachedReader::CheckElementCountSlow(int64_t count, size_t minimumElementSize)
{
    if (m_OutOfBounds)
        return false;
    if (count < 0)
    {
        KAVRA_LOG_FORMAT_AT(kOutOfBoundsLogMode, 0,
                            "The file '%s' is corrupted! Remove it and launch kavra again!\n[Invalid element count %lld]",
                            m_Source != nullptr ? m_Source->GetPathName().c_str() : "", (long long)count);
        m_OutOfBounds = true;
        return false;
    }
    // Elements of size zero are charged one byte each, so the count is still limited by the bytes
    // left.
    const uint64_t elementSize = minimumElementSize == 0 ? 1 : minimumElementSize;
    // A product past 64 bits is past every limit too.
    const uint64_t bytes = (uint64_t)count > ~0ull / elementSize ? ~0ull : (uint64_t)count * elementSize;
    return CheckBoundsSlow(GetAbsolutePosition(), bytes);
}

void CachedReader::SwitchToBlockOf(size_t position)
{
    const uint32_t block = BlockOf(position, m_BlockSize);
    // Within the same block the lock and window stay as they are and only the position moves.
    if (block != m_Block)
    {
        // The old block is released before the new one is locked, so its pointers are dead from
        // here on.
        if (m_Block != kNoBlock && !m_Borrowed)
            m_Source->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Borrowed = false;
        m_Source->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
        m_BlockEnd = m_CacheEnd;
        // A source in one run of memory: the window reaches on to the range end (never past the
        // source), so the reads that follow need no block switch.
        if (m_Contiguous != nullptr && m_CacheStart == m_Contiguous + (size_t)block * m_BlockSize)
        {
            // With blocks of 256, a range end of 2000 and a source of 1500 bytes, locking block 3
            // gives a window from 768 to 1500. m_Block stays 3 while reads run on into later
            // blocks, and GetAbsolutePosition stays right because it counts from the start of
            // block 3.
            const uint64_t limit = m_RangeEnd < m_SourceLength ? m_RangeEnd : m_SourceLength;
            uint8_t* const windowEnd = const_cast<uint8_t*>(m_Contiguous) + limit;
            if (windowEnd > m_CacheEnd)
                m_CacheEnd = windowEnd;
        }
        UpdateWindowLimit((size_t)block * m_BlockSize);
    }
    m_CachePosition = m_CacheStart + (position - (size_t)block * m_BlockSize);
}

void CachedReader::UpdateWindowLimit(size_t blockBase)
{
    const uint64_t limit = m_RangeEnd < m_SourceLength ? m_RangeEnd : m_SourceLength;
    // Not cut at the block end: for base 768 and limit 2000 it is m_CacheStart + 1232, which lets
    // CheckElementCount accept arrays spanning several blocks. Zero sends that check to
    // CheckBounds instead.
    m_WindowLimit = limit >= blockBase ? (uintptr_t)m_CacheStart + (uintptr_t)(limit - blockBase) : 0;
}

void CachedReader::ReadCrossBlock(void* destination, size_t size)
{
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // A read the source cannot give yields zeros, never stale bytes.
    if (m_Source == nullptr || m_OutOfBounds || !CheckBounds(GetAbsolutePosition(), size))
    {
        memset(out, 0, size);
        return;
    }
    // Block after block (two at most for the pieces callers pass).
    size_t done = 0;
    while (done < size)
    {
        // Works from the absolute position, which also repairs a pointer left past the window by
        // Align or ReadDirect. A 12-byte read at 250 with blocks of 256 takes 6 bytes here, then 6
        // from the next block.
        SwitchToBlockOf(GetAbsolutePosition());
        const size_t available = m_CacheEnd > m_CachePosition ? (size_t)(m_CacheEnd - m_CachePosition) : 0;
        // The source gave fewer bytes than its length promised, as with a null block in a block
        // list; the rest becomes zeros and the position stays here.
        if (available == 0)
        {
            memset(out + done, 0, size - done);
            return;
        }
        const size_t piece = std::min(available, size - done);
        memcpy(out + done, m_CachePosition, piece);
        m_CachePosition += piece;
        done += piece;
    }
}

void CachedReader::ReadDirect(void* destination, size_t size)
{
    if ((ptrdiff_t)size <= m_CacheEnd - m_CachePosition)
    {
        if (size)
            memcpy(destination, m_CachePosition, size);
        m_CachePosition += size;
        return;
    }
    // A size of zero gets this far only when the position already lies past the window end.
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_Source == nullptr)
    {
        memset(out, 0, size);
        return;
    }
    size_t position = GetAbsolutePosition();
    // The whole request is checked before any copying, so a failing read gives only zeros and
    // leaves the position alone.
    if (!CheckBounds(position, size))
    {
        memset(out, 0, size);
        return;
    }
    // Reads up to the next block boundary first, so that DirectRead starts on a block. For 700
    // bytes at 200 with blocks of 256: 56 here, 512 directly, and 132 through the cache at the
    // end.
    if (position % m_BlockSize != 0)
    {
        const size_t piece = std::min<size_t>(m_BlockSize - position % m_BlockSize, size);
        ReadCrossBlock(out, piece);
        out += piece;
        position += piece;
        size -= piece;
    }
    // Whole blocks straight from the source, bypassing the cache.
    const size_t available = std::min<size_t>(m_Source->GetFileLength(), position + size) - position;
    const size_t whole = available / m_BlockSize * m_BlockSize;
    if (whole > 0)
    {
        m_Source->DirectRead(out, position, whole);
        // Moves the position without changing the locked block, so it may point past the window;
        // the next read then takes the slow path, which finds the right block.
        m_CachePosition += whole;
        out += whole;
        position += whole;
        size -= whole;
    }
    while (size > 0)
    {
        const size_t piece = std::min<size_t>(m_BlockSize, size);
        ReadCrossBlock(out, piece);
        out += piece;
        size -= piece;
    }
}

void CachedReader::Skip(size_t size)
{
    if ((ptrdiff_t)size <= m_CacheEnd - m_CachePosition)
    {
        m_CachePosition += size;
        return;
    }
    if (m_Source == nullptr)
        return;
    const size_t target = GetAbsolutePosition() + size;
    // Size 0 allows landing exactly on the range end. On failure the position stays where it was.
    if (!CheckBounds(target, 0))
        return;
    // Locks only the target block, not the ones jumped over.
    SwitchToBlockOf(target);
}

void CachedReader::SetAbsolutePosition(size_t position)
{
    // A refused position leaves the reader where it was, but marks it out of bounds.
    if (m_Source == nullptr || !CheckBounds(position, 0))
        return;
    SwitchToBlockOf(position);
}

bool CachedReader::ActivateResourceImage(int kind)
{
    if (kind < 0 || kind >= kResourceImageKindCount)
        return false;
    // Stored even when null, so a missing kind does not leave the previous image active; an
    // invalid kind returns earlier and does leave it.
    m_ActiveResourceImage = m_ResourceImages.images[kind];
    return m_ActiveResourceImage != nullptr;
}

void* CachedReader::FetchResourceImageData(uint64_t offset, uint64_t size)
{
    std::string path = m_Source != nullptr ? m_Source->GetPathName() : std::string();
    if (m_ActiveResourceImage == nullptr)
    {
        ErrorStringFormat("Resource image for '%s' couldn't be loaded!", path.c_str());
        return nullptr;
    }
    const uint64_t imageSize = m_ActiveResourceImage->GetSize();
    // Subtracting instead of adding keeps huge values from wrapping, and the offset test before it
    // keeps the difference from going negative. In an image of 100 bytes, offset 90 with size 20
    // fails because only 10 remain.
    if (m_ActiveResourceImage->GetData() == nullptr || offset > imageSize || size > imageSize - offset)
    {
        ErrorStringFormat("Resource image for '%s' couldn't be loaded! [Range %llu + %llu outside the image of %llu bytes]",
                          path.c_str(), (unsigned long long)offset, (unsigned long long)size,
                          (unsigned long long)imageSize);
        return nullptr;
    }
    // Points into the image itself, so it is usable only as long as the image keeps its data.
    return m_ActiveResourceImage->GetData() + offset;
}

void CachedReader::GetStreamedResourceInfo(uint32_t offset, uint32_t size, StreamedResourceInfo& info) const
{
    // Offset and size are passed on unchecked, unlike in FetchResourceImageData; without an active
    // image the path is empty.
    info.offset = offset;
    info.size = size;
    info.path = m_ActiveResourceImage != nullptr ? m_ActiveResourceImage->GetPath() : std::string();
}
