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

    // Binds the reader to the bytes [start, start + size) of source and locks the first block.
    void InitRead(CacheReaderBase& source, size_t start, size_t size);
    // Releases the block; returns the absolute position reached (also when out of bounds).
    size_t End();
    // The same two steps under the names the object model uses.
    void StartReading(CacheReaderBase& source, size_t start, size_t size) { InitRead(source, start, size); }
    size_t FinishReading() { return End(); }

    // The fast path of every typed read: a compare and a copy inside the locked block.
    inline void Read(void* destination, size_t size)
    {
        if ((ptrdiff_t)size <= m_CacheEnd - m_CachePosition)
        {
            memcpy(destination, m_CachePosition, size);
            m_CachePosition += size;
        }
        else
            ReadCrossBlock(destination, size);
    }
    template<class T>
    inline void Read(T& value)
    {
        Read(&value, sizeof(T));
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
    bool CheckBounds(uint64_t position, uint64_t size);
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Checks a container count read from data before anything is sized by it: count elements of at
    // least minimumElementSize stored bytes must fit before the range end. A bad count logs, marks the
    // reader out of bounds and returns false.
    bool CheckElementCount(int64_t count, size_t minimumElementSize);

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
    void SwitchToBlockOf(size_t position);
    void LogOutOfBounds(uint64_t end, const char* relation, uint64_t limit);

    uint8_t* m_CachePosition = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    uint32_t m_Block = kNoBlock;
    uint32_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfBounds = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImages;
};
