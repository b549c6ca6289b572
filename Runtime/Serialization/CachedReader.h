#pragma once
// The read cursor of every reading transfer: looks at its source one locked block at a time and
// keeps reads inside one byte range. Reads past the range or the source log the corruption message
// once and yield zero bytes from then on.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/ResourceImage.h"

class CachedReader
{
public:
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

    CachedReader() {}
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // A block that the owner of a source keeps locked between its readers (with one lock of its own),
    // so that a reader starting in it needs no lock; and the source's facts, asked once.
    struct HeldBlock
    {
        uint32_t block = kNoBlock;
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        bool known = false;
        uint32_t blockSize = 0;
        uint64_t length = 0;
        const uint8_t* contiguous = nullptr;
    };

    // Binds the reader to the bytes [start, start + size) of source and locks the first block.
    void InitRead(CacheReaderBase& source, size_t start, size_t size);
    // The same, borrowing the held block when the range starts in it. End with End(held).
    void InitRead(CacheReaderBase& source, size_t start, size_t size, HeldBlock& held);
    // Releases the block; returns the absolute position reached (also when out of bounds).
    size_t End();
    // As End, but the reader's last block stays locked as the new held block (the old one is let go).
    size_t End(HeldBlock& held);
    // The owner lets go of its held block (before the source goes away).
    static void ReleaseHeld(CacheReaderBase& source, HeldBlock& held);
    // The same two steps under the names the object model uses.
    void StartReading(CacheReaderBase& source, size_t start, size_t size) { InitRead(source, start, size); }
    size_t FinishReading() { return End(); }

    // The fast path of every typed read: a compare and a copy inside the locked block. Always
    // inlined, so that the copy of a fixed-size field is a single move.
    __attribute__((always_inline)) inline void Read(void* destination, size_t size)
    {
        // Compared as addresses: a position past the block end (after an Align) takes the slow path too.
        const uintptr_t next = (uintptr_t)m_CachePosition + size;
        if (next <= (uintptr_t)m_CacheEnd)
        {
            memcpy(destination, m_CachePosition, size);
            m_CachePosition = (uint8_t*)next;
        }
        else
            ReadCrossBlock(destination, size);
    }
    template<class T>
    __attribute__((always_inline)) inline void Read(T& value)
    {
        Read(&value, sizeof(T));
    }

    // The next size bytes when they lie inside the locked window (the position moves past them);
    // null, with the position unchanged, otherwise.
    __attribute__((always_inline)) inline const uint8_t* TakeInWindow(size_t size)
    {
        const uintptr_t next = (uintptr_t)m_CachePosition + size;
        if (next > (uintptr_t)m_CacheEnd)
            return nullptr;
        const uint8_t* bytes = m_CachePosition;
        m_CachePosition = (uint8_t*)next;
        return bytes;
    }

    // Slow path; size is at most one block.
    void ReadCrossBlock(void* destination, size_t size);
    // Any number of bytes; whole blocks go straight from the source into destination.
    void ReadDirect(void* destination, size_t size);
    void Skip(size_t size);
    // Up to the next multiple of 4 from the block start (block sizes are multiples of 4, so this is
    // the absolute position). A position past the block end is handled by the next read.
    inline void Align()
    {
        m_CachePosition = m_CacheStart + ((m_CachePosition - m_CacheStart + 3) & ~(ptrdiff_t)3);
    }
    void SetAbsolutePosition(size_t position);
    size_t GetAbsolutePosition() const
    {
        return (size_t)(m_CachePosition - m_CacheStart) + (size_t)m_Block * m_BlockSize;
    }

    // Logs the corruption message for each violated limit and sets the sticky out-of-bounds flag.
    // True while the reader is in bounds.
    inline bool CheckBounds(uint64_t position, uint64_t size)
    {
        const uint64_t end = position + size;
        if (!m_OutOfBounds && m_Source != nullptr && end >= position && position >= m_RangeStart && end <= m_RangeEnd &&
            end <= m_SourceLength)
            return true;
        return CheckBoundsSlow(position, size);
    }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Checks a container count read from data before anything is sized by it: count elements of at
    // least minimumElementSize stored bytes must fit before the range end. A bad count logs, marks the
    // reader out of bounds and returns false.
    __attribute__((always_inline)) inline bool CheckElementCount(int64_t count, size_t minimumElementSize)
    {
        // A count of up to 2^31 elements of up to 2^32 bytes cannot wrap the product. In bounds, the
        // position never lies before the range start, so the end alone decides.
        if (count >= 0 && count <= 0x7FFFFFFF && minimumElementSize <= 0xFFFFFFFFu)
        {
            const uint64_t bytes = (uint64_t)count * (minimumElementSize == 0 ? 1 : minimumElementSize);
            if (!m_OutOfBounds && bytes <= m_WindowLimit - (uintptr_t)m_CachePosition &&
                (uintptr_t)m_CachePosition <= m_WindowLimit && m_WindowLimit != 0)
                return true;
            return CheckBounds(GetAbsolutePosition(), bytes);
        }
        return CheckElementCountSlow(count, minimumElementSize);
    }

    CacheReaderBase* GetSource() const { return m_Source; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }

    // Resource images of the file being read (not owned).
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImages = group; }
    // Class code selects the image that the next array transfer reads from; false when the file has none of that kind.
    bool ActivateResourceImage(int kind);
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    // The bytes [offset, offset + size) of the active image, or null (with an error) when there is
    // no active loaded image or the range does not lie inside it.
    void* FetchResourceImageData(uint64_t offset, uint64_t size);
    void GetStreamedResourceInfo(uint32_t offset, uint32_t size, StreamedResourceInfo& info) const;

private:
    bool CheckBoundsSlow(uint64_t position, uint64_t size);
    bool CheckElementCountSlow(int64_t count, size_t minimumElementSize);
    void SwitchToBlockOf(size_t position);
    // Places the read limit (the range end, or the source end when nearer) in the window of the
    // block that starts at blockBase.
    void UpdateWindowLimit(size_t blockBase);
    // The rest of InitRead once the first block's bytes are known.
    void FinishInit(size_t start);
    void LogOutOfBounds(uint64_t end, const char* relation, uint64_t limit);

    uint8_t* m_CachePosition = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    uint32_t m_Block = kNoBlock;
    uint32_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    // The source's length, taken at InitRead; a source does not change size while it is read.
    uint64_t m_SourceLength = 0;
    // The source's bytes when it is one run of memory (null otherwise): a later block's window then
    // reaches on to the range end, so reads cross block boundaries without a block switch.
    const uint8_t* m_Contiguous = nullptr;
    bool m_OutOfBounds = false;
    // The read limit as an address in the current window's numbering (0 without a window); it may
    // lie past the block's bytes, and only positions are compared with it.
    uintptr_t m_WindowLimit = 0;
    // The locked block's own end, before any clamp or extension of the window.
    uint8_t* m_BlockEnd = nullptr;
    // The current block is a held block: its lock is the holder's, never released by this reader.
    bool m_Borrowed = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImages;
};
