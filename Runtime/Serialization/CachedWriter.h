#pragma once
// The write cursor of the writing transfer: fills its sink one locked block at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/CacheWriterBase.h"

class CachedWriter
{
public:
    CachedWriter() {}
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Binds the writer to the sink at absolute position 0.
    void InitWrite(CacheWriterBase& sink);
    // Releases the block and commits the written length; the sink's answer.
    bool CompleteWriting();
    // The same two steps under the names the object model uses.
    void StartWriting(CacheWriterBase& sink) { InitWrite(sink); }
    bool FinishWriting() { return CompleteWriting(); }

    // The fast path of every typed write: strictly inside the block, else block by block.
    inline void Write(const void* data, size_t size)
    {
        if ((ptrdiff_t)size < m_CacheEnd - m_CachePosition)
        {
            memcpy(m_CachePosition, data, size);
            m_CachePosition += size;
        }
        else
            WriteSlow(data, size);
    }
    template<class T>
    inline void Write(const T& value)
    {
        Write(&value, sizeof(T));
    }

    // Size is at most one block.
    void WriteCrossBlock(const void* data, size_t size);
    // Zero bytes up to the next multiple of 4.
    inline void Align()
    {
        const ptrdiff_t padding = -(m_CachePosition - m_CacheStart) & 3;
        if (padding == 0)
            return;
        if (padding < m_CacheEnd - m_CachePosition)
        {
            memset(m_CachePosition, 0, (size_t)padding);
            m_CachePosition += padding;
        }
        else
            AlignSlow();
    }
    void SetPosition(size_t position);
    size_t GetPosition() const
    {
        return (size_t)(m_CachePosition - m_CacheStart) + (size_t)m_Block * m_BlockSize;
    }
    CacheWriterBase* GetSink() const { return m_Sink; }

private:
    void WriteSlow(const void* data, size_t size);
    void AlignSlow();
    void SwitchToBlockOf(size_t position);

    uint8_t* m_CachePosition = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    uint32_t m_Block = 0;
    CacheWriterBase* m_Sink = nullptr;
    uint32_t m_BlockSize = 0;
};
