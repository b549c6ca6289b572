#pragma once
// A byte stream from exactly one writer thread to exactly one reader thread. Both sides move
// through a ring independently and meet only when one runs out of room or data. Values are
// written in place; the reader must read the same sizes and alignments in the same order so both
// sides wrap at the same offsets.
//
// In the ring modes each side also publishes its progress by itself every publication interval
// (at the next value it reserves), so a long run of values flows without explicit submits. A
// value counts as complete once the next one is reserved: the writer fills a value before asking
// for the next, and the reader is done with a value once it asks for the next.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class Mutex;
class Semaphore;

// Asks for a cache line in a state this core may write. The writer's next lines were last read
// by the other thread a lap ago; fetching them early keeps the writer from stalling on each one.
// An address outside the buffer is harmless (prefetches never fault).
inline void PrefetchForWrite(uintptr_t address)
{
#if defined(__x86_64__)
    asm volatile("prefetchw (%0)" : : "r"(address));
#else
    __builtin_prefetch((const void*)address, 1, 3);
#endif
}

class ThreadedCommandBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0, // own ring, lock and two semaphores
        kModeReadOnly = 1, // caller's memory, read as a whole
        kModeGrowable = 2, // own buffer that grows on write, single thread
        kModeInMemory = 3, // caller's memory holding both states and the ring
    };

    // One side's progress. The published pair is what the other side may rely on; position, limit
    // and lap copy the side's cursor as of its last publication. Five 32-bit words, as laid out in
    // caller memory.
    struct BufferState
    {
        uint32_t position;
        uint32_t limit;
        uint32_t lap;
        std::atomic<uint32_t> publishedPosition;
        std::atomic<uint32_t> publishedLap;

        void Clear()
        {
            position = limit = lap = 0;
            publishedPosition.store(0, std::memory_order_relaxed);
            publishedLap.store(0, std::memory_order_relaxed);
        }
    };
    static_assert(sizeof(BufferState) == 20, "BufferState is five 32-bit words in caller memory");
    static constexpr uint32_t kInMemoryHeaderSize = 2 * sizeof(BufferState);
    static constexpr uint32_t kStreamSentinel = 1234;
    // How far ahead of its position the writer fetches lines (16 lines: the time one line takes to
    // arrive from the other core, at the rate small values are written).
    static constexpr uint32_t kWritePrefetchDistance = 1024;

    // Streaming callbacks. The producer writes up to maxBytes at dest and reports whether more follows.
    typedef uint32_t (*StreamProducer)(void* dest, uint32_t maxBytes, bool* moreFollows, void* userData);
    typedef void (*StreamConsumer)(const void* data, uint32_t size, void* userData);

    ThreadedCommandBuffer();
    ~ThreadedCommandBuffer();
    ThreadedCommandBuffer(const ThreadedCommandBuffer&) = delete;
    ThreadedCommandBuffer& operator=(const ThreadedCommandBuffer&) = delete;

    // Own storage of size bytes (kModeThreaded or kModeGrowable; a growable buffer may start at 0).
    bool Create(Mode mode, uint32_t size);
    // Caller memory: the first 40 bytes hold the two states, the rest is the ring.
    bool CreateInMemory(Mode mode, uint32_t memorySize, void* memory);
    // Everything in memory is readable at once.
    bool CreateReadOnly(const void* memory, uint32_t size);
    void Destroy();
    void Reset();

    // Writer side: reserves size bytes at the next position aligned to alignment (a power of two).
    // Null (after a logged error) when the value can never fit.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        // Fast path inline: the value fits before the limit (checks of the slow path hold trivially).
        Cursor& w = m_Write;
        const uint64_t begin = ((uint64_t)w.position + alignment - 1) & ~(uint64_t)(alignment - 1);
        const uint64_t end = begin + size;
        if (alignment != 0 && (alignment & (alignment - 1)) == 0 && end <= w.limit)
        {
            w.position = (uint32_t)end;
            PrefetchForWrite((uintptr_t)m_Buffer + end + kWritePrefetchDistance);
            return m_Buffer + begin;
        }
        return GetWriteDataPointerSlow(size, alignment);
    }
    template<typename T> void WriteValueType(const T& value, uint32_t alignment = alignof(T) < 4 ? alignof(T) : 4)
    {
        void* dest = GetWriteDataPointer((uint32_t)sizeof(T), alignment);
        if (dest != nullptr)
            memcpy(dest, &value, sizeof(T));
    }
    // Publishes everything written so far and wakes a waiting reader.
    void SubmitWrites();

    // Reader side, the mirror image. Null (after a logged error) when the data is not there.
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        Cursor& r = m_Read;
        const uint64_t begin = ((uint64_t)r.position + alignment - 1) & ~(uint64_t)(alignment - 1);
        const uint64_t end = begin + size;
        if (alignment != 0 && (alignment & (alignment - 1)) == 0 && end <= r.limit)
        {
            r.position = (uint32_t)end;
            return m_Buffer + begin;
        }
        return GetReadDataPointerSlow(size, alignment);
    }
    template<typename T> T ReadValueType(uint32_t alignment = alignof(T) < 4 ? alignof(T) : 4)
    {
        T value{};
        const void* src = GetReadDataPointer((uint32_t)sizeof(T), alignment);
        if (src != nullptr)
            memcpy(&value, src, sizeof(T));
        return value;
    }
    // Hands the space read so far back to the writer and wakes it when it waits.
    void SubmitReads();

    // Large blocks pass in chunks, each followed by the sentinel, so a block may exceed the ring.
    void WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    // destination may be null to skip the data.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    uint32_t WriteStreamingDataFromCallback(StreamProducer producer, void* userData, uint32_t alignment, uint32_t chunkSize);
    uint32_t ReadStreamingDataToCallback(StreamConsumer consumer, void* userData, uint32_t alignment, uint32_t chunkSize);

    uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetBufferSize() const { return m_Size; }
    Mode GetMode() const { return m_Mode; }
    // The writer position in growable mode (bytes recorded), else the ring size.
    uint32_t GetUsedSize() const;
    bool HasDataToRead() const;
    void WakeReader();
    void WakeWriter();

    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }

    // Offsets of the next value on each side (for tests and diagnostics).
    uint32_t GetWritePosition() const { return m_Write.position; }
    uint32_t GetReadPosition() const { return m_Read.position; }
    uint32_t GetWriteLap() const { return m_Write.lap; }
    uint32_t GetReadLap() const { return m_Read.lap; }

private:
    // A side's own view, touched by its thread alone and kept on a cache line of its own: it moves
    // on every value, and the other side never needs to look at it. The limit is where the side
    // next looks at the other side: the end of the room or data it last saw there, or the next
    // publication point, whichever comes first.
    struct alignas(64) Cursor
    {
        uint32_t position;
        uint32_t limit;
        uint32_t lap;

        void Clear() { position = limit = lap = 0; }
    };

    void* GetWriteDataPointerSlow(uint32_t size, uint32_t alignment);
    const void* GetReadDataPointerSlow(uint32_t size, uint32_t alignment);
    bool IsRingMode() const { return m_Mode == kModeThreaded || m_Mode == kModeInMemory; }
    bool HandleWriteOverflow(uint32_t& begin, uint32_t& end);
    bool HandleReadOverflow(uint32_t& begin, uint32_t& end);
    void WaitForOtherSide(bool writer, uint32_t seenPosition, uint32_t seenLap);
    bool Publish(const Cursor& cursor, BufferState& state);
    void ReadPublished(const BufferState& other, uint32_t& position, uint32_t& lap);
    uint32_t NextLimit(uint32_t end, uint32_t bound) const;
    void ClearCursors();
    uint32_t ClampChunkSize(uint32_t chunkSize, uint32_t alignment) const;
    void CreateSynchronization();
    void DestroySynchronization();

    Mode m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_Size;
    uint32_t m_GrowthStep;
    uint32_t m_PublishInterval;
    BufferState* m_ReaderState;
    BufferState* m_WriterState;
    Cursor m_Write;
    Cursor m_Read;
    // Each side's published state on a cache line of its own, written once per publication.
    struct alignas(64) PaddedState
    {
        BufferState state;
    };
    PaddedState m_States[2];
    Mutex* m_Lock;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    alignas(64) std::atomic<int32_t> m_WriterWaiting;
    alignas(64) std::atomic<int32_t> m_ReaderWaiting;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;
};
