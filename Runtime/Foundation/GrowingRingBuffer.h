#pragma once
// A single-producer, single-consumer byte ring made of a chain of power-of-two blocks. It starts
// with one 1024-byte block and doubles its capacity when the producer fills the write block, up to
// a maximum number of bytes held; the consumer frees blocks it has drained.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Foundation/Semaphore.h"

class GrowingRingBuffer
{
public:
    static constexpr uint32_t kInitialBlockSize = 1024;

    GrowingRingBuffer();
    ~GrowingRingBuffer();
    GrowingRingBuffer(const GrowingRingBuffer&) = delete;
    GrowingRingBuffer& operator=(const GrowingRingBuffer&) = delete;

    void Initialize(MemoryLabel label, int32_t maximumSize);
    void Cleanup();

    // Producer: contiguous free bytes at the returned pointer, then commit what was written.
    void* WritePointer(uint32_t& available);
    void WriteCommit(uint32_t count);
    // Consumer: contiguous readable bytes at the returned pointer, then commit what was read.
    const void* ReadPointer(uint32_t& available);
    void ReadCommit(uint32_t count);

    // Block until there is data (space); false once the waits are released for good.
    bool WaitForData();
    bool WaitForSpace();
    // Ends every present and future wait; used when the stream shuts down.
    void ReleaseWaits();

    uint32_t GetUsedSize() const { return (uint32_t)m_Used.load(std::memory_order_acquire); }
    uint32_t GetCapacity() const { return (uint32_t)m_Capacity.load(std::memory_order_acquire); }
    int32_t GetMaximumSize() const { return m_MaximumSize; }
    bool IsEmpty() const { return GetUsedSize() == 0; }
    bool IsFull() const { return m_Used.load(std::memory_order_acquire) >= m_MaximumSize; }

private:
    struct Block
    {
        uint8_t* data;
        bool owned;
        MemoryLabel label;
        uint32_t size; // a power of two
        std::atomic<uint32_t> readPosition;  // free-running; byte index = position & (size - 1)
        std::atomic<uint32_t> writePosition;
        std::atomic<Block*> next;
    };

    // One side's sleep. The released flag changes hands by compare-and-swap, so exactly one
    // signal answers each armed wait and none is lost; the semaphore lives as long as the buffer.
    struct WaitState
    {
        std::atomic<int32_t> released{1};
        std::atomic<bool> abandoned{false};
        Semaphore semaphore;
    };

    Block* AllocateBlock(uint32_t size);
    void FreeBlock(Block* block);
    void AppendBlockIfFull();
    void AdvanceReadBlockIfDrained();
    bool Wait(WaitState& state, bool forData);
    static void Wake(WaitState& state);

    int32_t m_MaximumSize;
    MemoryLabel m_Label;
    std::atomic<int64_t> m_Capacity;
    std::atomic<int64_t> m_Used;
    Block* m_ReadBlock;  // consumer's
    Block* m_WriteBlock; // producer's
    WaitState m_DataAvailable;
    WaitState m_SpaceAvailable;
    bool m_Initialized;
};
