#pragma once
// A byte stream from exactly one writer thread to exactly one reader thread. Both sides move
// through a ring independently and meet only when one runs out of room or data. Values are
// written in place; the reader must read the same sizes and alignments in the same order so both
// sides wrap at the same offsets.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class Mutex;
class Semaphore;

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

    // One side's progress. Position and limit are private to the side; the published pair is what
    // the other side may rely on. Five 32-bit words, as laid out in caller memory.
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
        BufferState& w = *m_WriterState;
        const uint64_t begin = ((uint64_t)w.position + alignment - 1) & ~(uint64_t)(alignment - 1);
        const uint64_t end = begin + size;
        if (alignment != 0 && (alignment & (alignment - 1)) == 0 && end <= w.limit)
        {
            w.position = (uint32_t)end;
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
        BufferState& r = *m_ReaderState;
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
    uint32_t GetWritePosition() const { return m_WriterState->position; }
    uint32_t GetReadPosition() const { return m_ReaderState->position; }
    uint32_t GetWriteLap() const { return m_WriterState->lap; }
    uint32_t GetReadLap() const { return m_ReaderState->lap; }

private:
    void* GetWriteDataPointerSlow(uint32_t size, uint32_t alignment);
    const void* GetReadDataPointerSlow(uint32_t size, uint32_t alignment);
    bool IsRingMode() const { return m_Mode == kModeThreaded || m_Mode == kModeInMemory; }
    bool HandleWriteOverflow(uint32_t& begin, uint32_t& end);
    bool HandleReadOverflow(uint32_t& begin, uint32_t& end);
    void WaitForOtherSide(bool writer, uint32_t seenPosition, uint32_t seenLap);
    void Publish(BufferState& state);
    uint32_t ClampChunkSize(uint32_t chunkSize, uint32_t alignment) const;
    void CreateSynchronization();
    void DestroySynchronization();

    Mode m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_Size;
    uint32_t m_GrowthStep;
    BufferState* m_ReaderState;
    BufferState* m_WriterState;
    // Each side's own state on a cache line of its own: both move their positions on every value.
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
