#include "Runtime/Foundation/ThreadedCommandBuffer.h"

#include <algorithm>
#include <new>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
constexpr uint32_t kDefaultGrowthStep = 8192;
constexpr int kCommandSpinBeforeSleep = 4000;
// How far a side moves before it publishes by itself: far enough that publishing (a store the
// other side must fetch, and a look at its waiting flag) costs next to nothing per byte, near
// enough that the other side finds work long before the ring fills.
constexpr uint32_t kMaxPublishInterval = 16 * 1024;
constexpr uint32_t kMinPublishInterval = 256;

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

inline uint32_t AlignUp32(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// How far the writer may go in its lap, from the reader's published pair: the whole ring in the
// reader's lap, up to the reader one lap ahead of it, else nowhere.
inline uint32_t WriterBound(uint32_t writerLap, uint32_t readerPosition, uint32_t readerLap, uint32_t size)
{
    if (writerLap == readerLap)
        return size;
    if (writerLap == readerLap + 1)
        return readerPosition;
    return 0;
}

// How far the reader may go in its lap, from the writer's published pair.
inline uint32_t ReaderBound(uint32_t readerLap, uint32_t writerPosition, uint32_t writerLap, uint32_t size)
{
    if (readerLap == writerLap)
        return writerPosition;
    if (writerLap == readerLap + 1)
        return size;
    return 0;
}
}

ThreadedCommandBuffer::ThreadedCommandBuffer()
    : m_Mode(kModeReadOnly)
    , m_Buffer(nullptr)
    , m_Size(0)
    , m_GrowthStep(kDefaultGrowthStep)
    , m_PublishInterval(kMaxPublishInterval)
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
    m_Write.Clear();
    m_Read.Clear();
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

// Both states and cursors zero; the writer may fill the first stretch at once, the reader has
// nothing to read; a read-only buffer is readable as a whole.
void ThreadedCommandBuffer::ClearCursors()
{
    m_ReaderState->Clear();
    m_WriterState->Clear();
    m_Write.Clear();
    m_Read.Clear();
    m_PublishInterval = std::clamp<uint32_t>(m_Size / 8, kMinPublishInterval, kMaxPublishInterval);
    m_Write.limit = IsRingMode() ? std::min(m_Size, m_PublishInterval) : m_Size;
    m_WriterState->limit = m_Size;
    if (m_Mode == kModeReadOnly)
    {
        m_Write.limit = 0;
        m_WriterState->limit = 0;
        m_Read.limit = m_Size;
        m_ReaderState->limit = m_Size;
    }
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
    ClearCursors();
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
    ClearCursors();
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
    ClearCursors();
    return true;
}

void ThreadedCommandBuffer::Reset()
{
    ClearCursors();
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
    m_PublishInterval = kMaxPublishInterval;
    m_ReaderState = &m_States[0].state;
    m_WriterState = &m_States[1].state;
    m_States[0].state.Clear();
    m_States[1].state.Clear();
    m_Write.Clear();
    m_Read.Clear();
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
    Cursor& w = m_Write;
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
    Cursor& r = m_Read;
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

// Returns whether anything new became visible. Within a lap only the position moves, without the
// lock; a new lap is published under the lock, position first, so that a side reading the pair
// without the lock never takes a new lap's position for more than it is worth (see ReadPublished).
// The stores are sequentially consistent: the caller looks at the other side's waiting flag next,
// and that side sets its flag before it looks at this pair a last time.
bool ThreadedCommandBuffer::Publish(const Cursor& cursor, BufferState& state)
{
    state.position = cursor.position;
    state.limit = cursor.limit;
    state.lap = cursor.lap;
    if (state.publishedLap.load(std::memory_order_relaxed) == cursor.lap)
    {
        if (state.publishedPosition.load(std::memory_order_relaxed) == cursor.position)
            return false;
        state.publishedPosition.store(cursor.position, std::memory_order_seq_cst);
        return true;
    }
    MutexAutoLock lock(*m_Lock);
    state.publishedPosition.store(cursor.position, std::memory_order_seq_cst);
    state.publishedLap.store(cursor.lap, std::memory_order_seq_cst);
    return true;
}

// The other side's pair without the lock when its lap stays the same around the position. A
// position of the lap after the one read can slip in only while the other side is changing laps,
// and such a position is never beyond where this side already is, so it only hides progress for a
// moment; a changed lap is read again under the lock.
void ThreadedCommandBuffer::ReadPublished(const BufferState& other, uint32_t& position, uint32_t& lap)
{
    const uint32_t lapBefore = other.publishedLap.load(std::memory_order_acquire);
    position = other.publishedPosition.load(std::memory_order_acquire);
    lap = other.publishedLap.load(std::memory_order_acquire);
    if (lap == lapBefore)
        return;
    MutexAutoLock lock(*m_Lock);
    position = other.publishedPosition.load(std::memory_order_seq_cst);
    lap = other.publishedLap.load(std::memory_order_seq_cst);
}

// The limit for the values after one ending at end: the bound seen at the other side, but no
// further than one publication interval, so the side comes back to publish.
uint32_t ThreadedCommandBuffer::NextLimit(uint32_t end, uint32_t bound) const
{
    return (uint32_t)std::min<uint64_t>(bound, (uint64_t)end + m_PublishInterval);
}

void ThreadedCommandBuffer::SubmitWrites()
{
    if (!IsRingMode())
        return;
    if (Publish(m_Write, *m_WriterState))
        WakeReader();
}

void ThreadedCommandBuffer::SubmitReads()
{
    if (!IsRingMode())
        return;
    if (Publish(m_Read, *m_ReaderState))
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

// Returns once the other side's published pair may have moved from what was seen (the caller looks
// again). The side about to sleep first wakes the other side (it may be waiting for something
// already published), and wakes itself when the other side moved since it looked, so no wake-up is
// lost: the other side publishes before it looks at this side's flag, this side raises its flag
// before it looks at the pair a last time.
void ThreadedCommandBuffer::WaitForOtherSide(bool writer, uint32_t seenPosition, uint32_t seenLap)
{
    std::atomic<int32_t>& ownWaiting = writer ? m_WriterWaiting : m_ReaderWaiting;
    Semaphore* ownSemaphore = writer ? m_WriterSemaphore : m_ReaderSemaphore;
    const BufferState& other = writer ? *m_ReaderState : *m_WriterState;

    // The other side is usually moments away: look for a while before paying for a sleep.
    for (int spin = 0; spin < kCommandSpinBeforeSleep; ++spin)
    {
        if (other.publishedPosition.load(std::memory_order_acquire) != seenPosition ||
            other.publishedLap.load(std::memory_order_acquire) != seenLap)
            return;
        CpuRelax();
    }

    ownWaiting.fetch_add(1, std::memory_order_seq_cst);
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
}

bool ThreadedCommandBuffer::HandleWriteOverflow(uint32_t& begin, uint32_t& end)
{
    Cursor& w = m_Write;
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
        m_WriterState->limit = m_Size;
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

    // Values written so far are complete: publish them while still in this lap, whether this is a
    // publication point, the end of the room seen or the end of the ring (a reader waiting for
    // them and this writer waiting for space would otherwise wait for each other forever).
    SubmitWrites();
    if (end > m_Size)
    {
        // The bytes left at the end of the ring are skipped; the reader wraps at the same place.
        end -= begin;
        begin = 0;
        w.position = 0;
        w.lap++;
    }
    for (;;)
    {
        uint32_t p, l;
        ReadPublished(*m_ReaderState, p, l);
        const uint32_t bound = WriterBound(w.lap, p, l, m_Size);
        if (end <= bound)
        {
            w.limit = NextLimit(end, bound);
            return true;
        }
        // A new lap is published once it may be: a writer that has just wrapped two laps ahead of
        // what the reader published keeps it to itself until the reader catches up.
        if (w.lap == l || w.lap == l + 1)
            SubmitWrites();
        WaitForOtherSide(true, p, l);
    }
}

bool ThreadedCommandBuffer::HandleReadOverflow(uint32_t& begin, uint32_t& end)
{
    Cursor& r = m_Read;
    if (m_Mode == kModeGrowable)
    {
        // Single-threaded: everything written so far is readable.
        r.limit = m_Write.position;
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

    // The values read so far are done with: hand their space back.
    SubmitReads();
    if (end > m_Size)
    {
        end -= begin;
        begin = 0;
        r.position = 0;
        r.lap++;
    }
    for (;;)
    {
        uint32_t p, l;
        ReadPublished(*m_WriterState, p, l);
        const uint32_t bound = ReaderBound(r.lap, p, l, m_Size);
        if (end <= bound)
        {
            r.limit = NextLimit(end, bound);
            return true;
        }
        // Hand back the space read so far (a new lap too), or a writer waiting for it would never wake.
        SubmitReads();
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
        void* dest = GetWriteDataPointer(AlignUp32(n, alignment), alignment);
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
        const void* src = GetReadDataPointer(AlignUp32(n, alignment), alignment);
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
        uint8_t* area = (uint8_t*)GetWriteDataPointer(AlignUp32(chunkSize + 4, alignment), alignment);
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
        const uint8_t* area = (const uint8_t*)GetReadDataPointer(AlignUp32(chunkSize + 4, alignment), alignment);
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
    return m_Mode == kModeGrowable ? m_Write.position : m_Size;
}

bool ThreadedCommandBuffer::HasDataToRead() const
{
    const Cursor& r = m_Read;
    const BufferState& w = *m_WriterState;
    if (m_Mode == kModeGrowable)
        return r.position < m_Write.position;
    return r.lap != w.publishedLap.load(std::memory_order_acquire) ||
           r.position < w.publishedPosition.load(std::memory_order_acquire) ||
           r.position < r.limit;
}
