#include "Runtime/Foundation/ThreadedCommandBuffer.h"

#include <algorithm>
#include <new>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Semaphore.h"

namespace
{
constexpr uint32_t kDefaultGrowthStep = 8192;
constexpr int kSpinBeforeSleep = 4000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

inline bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Aligned begin and end of a value in 64-bit arithmetic; false when it cannot be addressed at all.
inline bool ComputeRange(uint32_t position, uint32_t size, uint32_t alignment, uint32_t& begin, uint32_t& end)
{
    uint64_t b = ((uint64_t)position + alignment - 1) & ~(uint64_t)(alignment - 1);
    uint64_t e = b + size;
    if (e > UINT32_MAX)
        return false;
    begin = (uint32_t)b;
    end = (uint32_t)e;
    return true;
}

inline uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
}

ThreadedCommandBuffer::ThreadedCommandBuffer()
    : m_Mode(kModeReadOnly)
    , m_Buffer(nullptr)
    , m_Size(0)
    , m_GrowthStep(kDefaultGrowthStep)
    , m_ReaderState(&m_States[0].state)
    , m_WriterState(&m_States[1].state)
    , m_Lock(nullptr)
    , m_WriterSemaphore(nullptr)
    , m_ReaderSemaphore(nullptr)
    , m_WriterWaiting(0)
    , m_ReaderWaiting(0)
    , m_ReaderWaitTime(0.0)
    , m_WriterWaitTime(0.0)
{
    m_States[0].state.Clear();
    m_States[1].state.Clear();
}

ThreadedCommandBuffer::~ThreadedCommandBuffer()
{
    Destroy();
    DestroySynchronization();
}

void ThreadedCommandBuffer::CreateSynchronization()
{
    if (m_Lock != nullptr)
        return;
    m_Lock = KAVRA_NEW(Mutex, kMemUtility)();
    m_WriterSemaphore = KAVRA_NEW(Semaphore, kMemUtility)();
    m_ReaderSemaphore = KAVRA_NEW(Semaphore, kMemUtility)();
    m_WriterSemaphore->Create();
    m_ReaderSemaphore->Create();
}

void ThreadedCommandBuffer::DestroySynchronization()
{
    if (m_Lock == nullptr)
        return;
    m_WriterSemaphore->Destroy();
    m_ReaderSemaphore->Destroy();
    KAVRA_DELETE(m_WriterSemaphore, kMemUtility);
    KAVRA_DELETE(m_ReaderSemaphore, kMemUtility);
    KAVRA_DELETE(m_Lock, kMemUtility);
}

bool ThreadedCommandBuffer::Create(Mode mode, uint32_t size)
{
    if (mode != kModeThreaded && mode != kModeGrowable)
    {
        ErrorString("ThreadedCommandBuffer: Create needs the threaded or growable mode");
        return false;
    }
    if (mode == kModeThreaded && size == 0)
    {
        ErrorString("ThreadedCommandBuffer: a threaded ring needs a size");
        return false;
    }
    Destroy();
    m_ReaderState = &m_States[0].state;
    m_WriterState = &m_States[1].state;
    m_Mode = mode;
    if (size > 0)
        m_Buffer = (uint8_t*)KAVRA_MALLOC(kMemUtility, size);
    m_Size = size;
    m_ReaderState->Clear();
    m_WriterState->Clear();
    m_WriterState->limit = size;
    if (mode == kModeThreaded)
        CreateSynchronization();
    return true;
}

bool ThreadedCommandBuffer::CreateInMemory(Mode mode, uint32_t memorySize, void* memory)
{
    if (memory == nullptr || memorySize <= kInMemoryHeaderSize || ((uintptr_t)memory & 3) != 0)
    {
        ErrorString("ThreadedCommandBuffer: in-memory buffer needs 4-byte aligned memory larger than its 40-byte header");
        return false;
    }
    Destroy();
    m_Mode = mode;
    m_ReaderState = new (memory) BufferState;
    m_WriterState = new ((uint8_t*)memory + sizeof(BufferState)) BufferState;
    m_Buffer = (uint8_t*)memory + kInMemoryHeaderSize;
    m_Size = memorySize - kInMemoryHeaderSize;
    m_ReaderState->Clear();
    m_WriterState->Clear();
    m_WriterState->limit = m_Size;
    // A ring without a lock could not wait when it fills; give it the threaded synchronisation.
    if (mode == kModeThreaded || mode == kModeInMemory)
        CreateSynchronization();
    return true;
}

bool ThreadedCommandBuffer::CreateReadOnly(const void* memory, uint32_t size)
{
    if (memory == nullptr && size != 0)
    {
        ErrorString("ThreadedCommandBuffer: read-only buffer without memory");
        return false;
    }
    Destroy();
    m_ReaderState = &m_States[0].state;
    m_WriterState = &m_States[1].state;
    m_Mode = kModeReadOnly;
    m_Buffer = (uint8_t*)const_cast<void*>(memory);
    m_Size = size;
    m_ReaderState->Clear();
    m_WriterState->Clear();
    m_ReaderState->limit = size;
    return true;
}

void ThreadedCommandBuffer::Reset()
{
    m_ReaderState->Clear();
    m_WriterState->Clear();
    m_WriterState->limit = m_Size;
    if (m_Mode == kModeReadOnly)
        m_ReaderState->limit = m_Size;
}

void ThreadedCommandBuffer::Destroy()
{
    if (m_Buffer == nullptr && m_Lock == nullptr)
        return;
    if (m_Buffer != nullptr && (m_Mode == kModeThreaded || m_Mode == kModeGrowable))
        KAVRA_FREE(kMemUtility, m_Buffer);
    m_ReaderState->Clear();
    m_WriterState->Clear();
    DestroySynchronization();
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowthStep = kDefaultGrowthStep;
    m_ReaderState = &m_States[0].state;
    m_WriterState = &m_States[1].state;
    m_States[0].state.Clear();
    m_States[1].state.Clear();
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_ReaderWaitTime = 0.0;
    m_WriterWaitTime = 0.0;
}

void* ThreadedCommandBuffer::GetWriteDataPointerSlow(uint32_t size, uint32_t alignment)
{
    if (!IsPowerOfTwo(alignment))
    {
        ErrorString("ThreadedCommandBuffer: alignment must be a power of two");
        return nullptr;
    }
    BufferState& w = *m_WriterState;
    uint32_t begin, end;
    if (!ComputeRange(w.position, size, alignment, begin, end))
    {
        ErrorString("ThreadedCommandBuffer: write beyond the addressable range");
        return nullptr;
    }
    if (end > w.limit && !HandleWriteOverflow(begin, end))
        return nullptr;
    w.position = end;
    return m_Buffer + begin;
}

const void* ThreadedCommandBuffer::GetReadDataPointerSlow(uint32_t size, uint32_t alignment)
{
    if (!IsPowerOfTwo(alignment))
    {
        ErrorString("ThreadedCommandBuffer: alignment must be a power of two");
        return nullptr;
    }
    BufferState& r = *m_ReaderState;
    uint32_t begin, end;
    if (!ComputeRange(r.position, size, alignment, begin, end))
    {
        ErrorString("ThreadedCommandBuffer: read beyond the addressable range");
        return nullptr;
    }
    if (end > r.limit && !HandleReadOverflow(begin, end))
        return nullptr;
    r.position = end;
    return m_Buffer + begin;
}

void ThreadedCommandBuffer::Publish(BufferState& state)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (state.publishedLap.load(std::memory_order_relaxed) == state.lap)
    {
        state.publishedPosition.store(state.position, std::memory_order_seq_cst);
    }
    else
    {
        // A new lap is published under the lock so the other side never sees a new lap with an
        // old position.
        MutexAutoLock lock(*m_Lock);
        state.publishedPosition.store(state.position, std::memory_order_seq_cst);
        state.publishedLap.store(state.lap, std::memory_order_seq_cst);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void ThreadedCommandBuffer::SubmitWrites()
{
    if (!IsRingMode())
        return;
    Publish(*m_WriterState);
    WakeReader();
}

void ThreadedCommandBuffer::SubmitReads()
{
    if (!IsRingMode())
        return;
    Publish(*m_ReaderState);
    WakeWriter();
}

void ThreadedCommandBuffer::WakeReader()
{
    // Looked at before the exchange: the common case (nobody waits) then only reads the word.
    int32_t expected = 1;
    if (m_ReaderSemaphore != nullptr && m_ReaderWaiting.load(std::memory_order_seq_cst) == 1 &&
        m_ReaderWaiting.compare_exchange_strong(expected, 0))
        m_ReaderSemaphore->Signal();
}

void ThreadedCommandBuffer::WakeWriter()
{
    int32_t expected = 1;
    if (m_WriterSemaphore != nullptr && m_WriterWaiting.load(std::memory_order_seq_cst) == 1 &&
        m_WriterWaiting.compare_exchange_strong(expected, 0))
        m_WriterSemaphore->Signal();
}

// Called with the lock held; returns with it held. The side about to sleep first wakes the other
// side (it may be waiting for data or space already published), and wakes itself when the other
// side moved since it looked, so no wake-up is lost. The caller looks again after every return.
void ThreadedCommandBuffer::WaitForOtherSide(bool writer, uint32_t seenPosition, uint32_t seenLap)
{
    std::atomic<int32_t>& ownWaiting = writer ? m_WriterWaiting : m_ReaderWaiting;
    Semaphore* ownSemaphore = writer ? m_WriterSemaphore : m_ReaderSemaphore;
    const BufferState& other = writer ? *m_ReaderState : *m_WriterState;

    m_Lock->Unlock();

    // The other side is usually moments away: look for a while before paying for a sleep.
    for (int spin = 0; spin < kSpinBeforeSleep; ++spin)
    {
        if (other.publishedPosition.load(std::memory_order_acquire) != seenPosition ||
            other.publishedLap.load(std::memory_order_acquire) != seenLap)
        {
            m_Lock->Lock();
            return;
        }
        CpuRelax();
    }

    ownWaiting.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);

    if (other.publishedPosition.load(std::memory_order_seq_cst) != seenPosition ||
        other.publishedLap.load(std::memory_order_seq_cst) != seenLap)
    {
        int32_t expected = 1;
        if (ownWaiting.compare_exchange_strong(expected, 0))
            ownSemaphore->Signal();
    }
    if (writer)
        WakeReader();
    else
        WakeWriter();

    double start = GetTimeSinceStartup();
    ownSemaphore->Wait();
    double waited = GetTimeSinceStartup() - start;
    if (writer)
        m_WriterWaitTime += waited;
    else
        m_ReaderWaitTime += waited;

    m_Lock->Lock();
}

bool ThreadedCommandBuffer::HandleWriteOverflow(uint32_t& begin, uint32_t& end)
{
    BufferState& w = *m_WriterState;
    if (m_Mode == kModeGrowable)
    {
        uint64_t grow = std::max<uint64_t>(end - begin, m_GrowthStep);
        uint64_t newSize = (uint64_t)m_Size + grow;
        if (newSize < end)
            newSize = end;
        if (newSize > UINT32_MAX)
        {
            ErrorString("ThreadedCommandBuffer: growable buffer would exceed 4 GB");
            return false;
        }
        m_Buffer = (uint8_t*)KAVRA_REALLOC(kMemUtility, m_Buffer, (size_t)newSize);
        m_Size = (uint32_t)newSize;
        w.limit = m_Size;
        return true;
    }
    if (!IsRingMode())
    {
        ErrorString("ThreadedCommandBuffer: write into a read-only buffer");
        return false;
    }
    if (end - begin > m_Size)
    {
        ErrorStringFormat("ThreadedCommandBuffer: a %u-byte value can never fit a %u-byte ring", end - begin, m_Size);
        return false;
    }

    MutexAutoLock lock(*m_Lock);
    if (end > m_Size)
    {
        // Values written so far are complete: publish them while still in this lap, or a reader
        // waiting for them and this writer waiting for space would wait for each other forever.
        Publish(w);
        // The bytes left at the end of the ring are skipped; the reader wraps at the same place.
        end -= begin;
        begin = 0;
        w.position = 0;
        w.lap++;
    }
    for (;;)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        uint32_t p = m_ReaderState->publishedPosition.load(std::memory_order_seq_cst);
        uint32_t l = m_ReaderState->publishedLap.load(std::memory_order_seq_cst);
        if (w.lap == l)
            w.limit = m_Size;
        else if (w.lap == l + 1)
            w.limit = p;
        else
            w.limit = 0;
        if (end <= w.limit)
            return true;
        // Same reason; but a writer that has just wrapped two laps ahead of what the reader
        // published keeps the new lap to itself until the reader catches up.
        if (w.lap == l || w.lap == l + 1)
            Publish(w);
        WaitForOtherSide(true, p, l);
    }
}

bool ThreadedCommandBuffer::HandleReadOverflow(uint32_t& begin, uint32_t& end)
{
    BufferState& r = *m_ReaderState;
    if (m_Mode == kModeGrowable)
    {
        // Single-threaded: everything written so far is readable.
        r.limit = m_WriterState->position;
        if (end <= r.limit)
            return true;
        ErrorString("ThreadedCommandBuffer: read past the recorded data");
        return false;
    }
    if (!IsRingMode())
    {
        ErrorStringFormat("ThreadedCommandBuffer: read of bytes %u to %u past the end of a %u-byte buffer", begin, end,
                          m_Size);
        return false;
    }
    if (end - begin > m_Size)
    {
        ErrorStringFormat("ThreadedCommandBuffer: a %u-byte value can never fit a %u-byte ring", end - begin, m_Size);
        return false;
    }

    MutexAutoLock lock(*m_Lock);
    if (end > m_Size)
    {
        end -= begin;
        begin = 0;
        r.position = 0;
        r.lap++;
    }
    for (;;)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        uint32_t p = m_WriterState->publishedPosition.load(std::memory_order_seq_cst);
        uint32_t l = m_WriterState->publishedLap.load(std::memory_order_seq_cst);
        if (r.lap == l)
            r.limit = p;
        else if (l == r.lap + 1)
            r.limit = m_Size;
        else
            r.limit = 0;
        if (end <= r.limit)
            return true;
        // Hand back the space read so far, or a writer waiting for it would never wake.
        Publish(r);
        WaitForOtherSide(false, p, l);
    }
}

// A chunk with its sentinel must fit the ring, or the writer would wait forever. Both sides clamp
// the same way, so they still agree on every position.
uint32_t ThreadedCommandBuffer::ClampChunkSize(uint32_t chunkSize, uint32_t alignment) const
{
    if (chunkSize == 0)
        chunkSize = 1;
    if (!IsRingMode())
        return chunkSize;
    uint64_t overhead = (uint64_t)alignment * 2 + 16;
    if (m_Size <= overhead)
        return 1;
    uint64_t maxChunk = (m_Size - overhead) & ~(uint64_t)(alignment - 1);
    if (maxChunk == 0)
        maxChunk = 1;
    return (uint32_t)std::min<uint64_t>(chunkSize, maxChunk);
}

void ThreadedCommandBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (!IsPowerOfTwo(alignment))
    {
        ErrorString("ThreadedCommandBuffer: alignment must be a power of two");
        return;
    }
    chunkSize = ClampChunkSize(chunkSize, alignment);
    WriteValueType<uint32_t>(size, 4);
    const uint8_t* src = (const uint8_t*)data;
    for (uint32_t offset = 0; offset < size; offset += std::min(chunkSize, size - offset))
    {
        uint32_t n = std::min(size - offset, chunkSize);
        void* dest = GetWriteDataPointer(AlignUp(n, alignment), alignment);
        if (dest != nullptr && src != nullptr)
            memcpy(dest, src + offset, n);
        WriteValueType<uint32_t>(kStreamSentinel, 4);
        SubmitWrites();
    }
    SubmitWrites();
}

void ThreadedCommandBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (!IsPowerOfTwo(alignment))
    {
        ErrorString("ThreadedCommandBuffer: alignment must be a power of two");
        return;
    }
    chunkSize = ClampChunkSize(chunkSize, alignment);
    ReadValueType<uint32_t>(4);
    uint8_t* dest = (uint8_t*)destination;
    for (uint32_t offset = 0; offset < size; offset += std::min(chunkSize, size - offset))
    {
        uint32_t n = std::min(size - offset, chunkSize);
        const void* src = GetReadDataPointer(AlignUp(n, alignment), alignment);
        if (src != nullptr && dest != nullptr)
            memcpy(dest + offset, src, n);
        ReadValueType<uint32_t>(4);
        SubmitReads();
    }
}

uint32_t ThreadedCommandBuffer::WriteStreamingDataFromCallback(StreamProducer producer, void* userData, uint32_t alignment, uint32_t chunkSize)
{
    if (producer == nullptr || !IsPowerOfTwo(alignment))
    {
        ErrorString("ThreadedCommandBuffer: streaming needs a producer and a power-of-two alignment");
        return 0;
    }
    alignment = std::max<uint32_t>(alignment, 4); // the count word at the start of the area
    chunkSize = ClampChunkSize(chunkSize, alignment);
    uint32_t total = 0;
    bool more = true;
    while (more)
    {
        uint8_t* area = (uint8_t*)GetWriteDataPointer(AlignUp(chunkSize + 4, alignment), alignment);
        if (area == nullptr)
            return total;
        more = false;
        uint32_t count = producer(area + 4, chunkSize, &more, userData);
        if (count > chunkSize)
        {
            ErrorString("ThreadedCommandBuffer: stream producer wrote more than the chunk size");
            count = chunkSize;
        }
        memcpy(area, &count, 4);
        total += count;
        WriteValueType<uint32_t>(kStreamSentinel, 4);
        WriteValueType<uint8_t>(more ? 1 : 0, 1);
        SubmitWrites();
    }
    return total;
}

uint32_t ThreadedCommandBuffer::ReadStreamingDataToCallback(StreamConsumer consumer, void* userData, uint32_t alignment, uint32_t chunkSize)
{
    if (!IsPowerOfTwo(alignment))
    {
        ErrorString("ThreadedCommandBuffer: alignment must be a power of two");
        return 0;
    }
    alignment = std::max<uint32_t>(alignment, 4);
    chunkSize = ClampChunkSize(chunkSize, alignment);
    uint32_t total = 0;
    uint8_t more = 1;
    while (more == 1)
    {
        const uint8_t* area = (const uint8_t*)GetReadDataPointer(AlignUp(chunkSize + 4, alignment), alignment);
        if (area == nullptr)
            return total;
        uint32_t count;
        memcpy(&count, area, 4);
        if (count > chunkSize)
            count = chunkSize;
        if (consumer != nullptr)
            consumer(area + 4, count, userData);
        total += count;
        ReadValueType<uint32_t>(4);
        more = ReadValueType<uint8_t>(1);
        SubmitReads();
    }
    return total;
}

uint32_t ThreadedCommandBuffer::GetUsedSize() const
{
    return m_Mode == kModeGrowable ? m_WriterState->position : m_Size;
}

bool ThreadedCommandBuffer::HasDataToRead() const
{
    const BufferState& r = *m_ReaderState;
    const BufferState& w = *m_WriterState;
    if (m_Mode == kModeGrowable)
        return r.position < w.position;
    return r.lap != w.publishedLap.load(std::memory_order_acquire) ||
           r.position < w.publishedPosition.load(std::memory_order_acquire) ||
           r.position < r.limit;
}
