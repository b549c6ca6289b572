#pragma once
// Reads an object's fields back from a CachedReader in native byte order, exactly as DirectWriter
// wrote them. Arrays of plain data are filled with one bulk read; an active resource image makes the
// next dynamic_array point into the image instead of reading inline elements.
#include "Runtime/Serialization/DirectReaderBase.h"

class DirectReader : public DirectReaderBase<DirectReader, false>
{
public:
    explicit DirectReader(uint32_t flags) : DirectReaderBase(flags) {}

    using DirectReaderBase::TransferSTLStyleArray;

    template<class T>
    void TransferSTLStyleArray(dynamic_array<T>& data, uint32_t metaFlags)
    {
        if constexpr (IsPlainMemorySerialized<T>())
        {
            if (m_Cache.GetActiveResourceImage() != nullptr)
            {
                TransferResourceImageArray(data);
                return;
            }
        }
        DirectReaderBase::TransferSTLStyleArray(data, metaFlags);
    }

private:
    // Two words, element count and byte offset into the image; the array borrows the image's bytes.
    template<class T>
    void TransferResourceImageArray(dynamic_array<T>& data)
    {
        uint32_t count = 0;
        uint32_t offset = 0;
        m_Cache.Read(count);
        m_Cache.Read(offset);
        void* bytes = m_Cache.FetchResourceImageData(offset, (uint64_t)count * sizeof(T));
        m_Cache.ClearActiveResourceImage();
        if (bytes == nullptr || ((uintptr_t)bytes % alignof(T)) != 0)
        {
            data.clear();
            return;
        }
        data.borrow(static_cast<T*>(bytes), count);
    }
};
