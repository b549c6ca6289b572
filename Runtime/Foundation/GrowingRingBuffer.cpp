/*
 * Passes bytes from one producer thread to one consumer thread through a chain of ring blocks that
 * grows when the producer fills its block. The producer asks WritePointer for room, fills it and
 * calls WriteCommit; the consumer does the same with ReadPointer and ReadCommit and frees blocks
 * it has drained. m_Used counts the bytes in all blocks and holds them to the maximum, and each
 * commit wakes the other side if it sleeps. Initialize and Cleanup replace the blocks and
 * semaphores without synchronisation, so neither side may be active then.
 */
#include "Runtime/Foundation/GrowingRingBuffer.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/MemoryManager.h"

GrowingRingBuffer::GrowingRingBuffer()
    : m_MaximumSize(0)
    , m_Label(kMemNetwork)
    , m_Capacity(0)
    , m_Used(0)
    , m_ReadBlock(nullptr)
    , m_WriteBlock(nullptr)
    , m_Initialized(false)
{
}

GrowingRingBuffer::~GrowingRingBuffer()
{
    Cleanup();
}

void GrowingRingBuffer::Initialize(MemoryLabel label, int32_t maximumSize)
{
    Cleanup();
    m_Label = label;
    // A negative maximum becomes 0, which leaves no room to write at all.
    m_MaximumSize = std::max(maximumSize, 0);
    m_Used.store(0);
    m_Capacity.store(0);
    m_DataAvailable.semaphore.Create();
    m_SpaceAvailable.semaphore.Create();
    // 1 means no waiter is armed, so Wake sends no signal until Wait sets it to 0.
    m_DataAvailable.released.store(1);
    m_SpaceAvailable.released.store(1);
    m_DataAvailable.abandoned.store(false);
    m_SpaceAvailable.abandoned.store(false);
    // Comes after m_Capacity was reset, because AllocateBlock adds the new size to it.
    m_ReadBlock = m_WriteBlock = AllocateBlock(kInitialBlockSize);
    m_Initialized = true;
}

void GrowingRingBuffer::Cleanup()
{
    if (!m_Initialized)
        return;
    // Blocks before the read block are already freed, and the links from here lead up to the write
    // block.
    Block* block = m_ReadBlock;
    while (block != nullptr)
    {
        Block* next = block->next.load();
        FreeBlock(block);
        block = next;
    }
    m_ReadBlock = m_WriteBlock = nullptr;
    m_Capacity.store(0);
    m_Used.store(0);
    m_DataAvailable.semaphore.Destroy();
    m_SpaceAvailable.semaphore.Destroy();
    m_Initialized = false;
}

// size must be a power of two, since positions are turned into offsets with size - 1 as a mask.
GrowingRingBuffer::Block* GrowingRingBuffer::AllocateBlock(uint32_t size)
{
    Block* block = KAVRA_NEW(Block, m_Label);
    block->data = (uint8_t*)KAVRA_MALLOC(m_Label, size);
    block->owned = true;
    block->label = m_Label;
    block->size = size;
    block->readPosition.store(0);
    block->writePosition.store(0);
    block->next.store(nullptr);
    m_Capacity.fetch_add(size, std::memory_order_acq_rel);
    return block;
}

void GrowingRingBuffer::FreeBlock(Block* block)
{
    m_Capacity.fetch_sub(block->size, std::memory_order_acq_rel);
    if (block->owned)
        KAVRA_FREE(block->label, block->data);
    // Copied out first, as the block holding it is about to be deleted.
    MemoryLabel label = block->label;
    KAVRA_DELETE(block, label);
}

// Producer: a full write block gets a successor whose size doubles the capacity, as long as the
// buffer may still hold more.
void GrowingRingBuffer::AppendBlockIfFull()
{
    Block* block = m_WriteBlock;
    uint32_t write = block->writePosition.load(std::memory_order_relaxed);
    uint32_t read = block->readPosition.load(std::memory_order_acquire);
    // Positions are not reduced to offsets when stored, so write - read is the fill of the block
    // and equals its size when full.
    if (write - read < block->size || m_Used.load(std::memory_order_acquire) >= m_MaximumSize)
        return;
    int64_t capacity = m_Capacity.load(std::memory_order_acquire);
    uint32_t size = kInitialBlockSize;
    // Finds the first doubling that reaches the capacity: with three initial blocks' worth
    // allocated, the new block is four times the initial size. The doubling stops at 0x40000000.
    while ((int64_t)size < capacity && size < 0x40000000u)
        size <<= 1;
    Block* next = AllocateBlock(size);
    m_WriteBlock = next;
    // Published last: once the consumer sees it, the producer never touches the old block again.
    block->next.store(next, std::memory_order_release);
}

// Consumer: a drained block with a successor is freed.
void GrowingRingBuffer::AdvanceReadBlockIfDrained()
{
    Block* block = m_ReadBlock;
    Block* next = block->next.load(std::memory_order_acquire);
    // The last block is kept even when empty, so the consumer always has a block to read from.
    if (next == nullptr)
        return;
    // Read the write position after the link: everything the producer wrote is visible by then.
    if (block->readPosition.load(std::memory_order_relaxed) != block->writePosition.load(std::memory_order_acquire))
        return;
    m_ReadBlock = next;
    FreeBlock(block);
}

void* GrowingRingBuffer::WritePointer(uint32_t& available)
{
    available = 0;
    if (!m_Initialized)
        return nullptr;
    AppendBlockIfFull();
    Block* block = m_WriteBlock;
    uint32_t write = block->writePosition.load(std::memory_order_relaxed);
    uint32_t read = block->readPosition.load(std::memory_order_acquire);
    // With a block size of 16, position 21 lies at offset 5.
    uint32_t offset = write & (block->size - 1);
    uint64_t contiguous = std::min<uint64_t>(block->size - offset, (uint64_t)read + block->size - write);
    int64_t room = (int64_t)m_MaximumSize - m_Used.load(std::memory_order_acquire);
    if (room < 0)
        room = 0;
    // May be 0 although the pointer is not null. The span also ends at the end of the block, so a
    // large write can take several rounds of WritePointer and WriteCommit.
    available = (uint32_t)std::min<uint64_t>(contiguous, (uint64_t)room);
    return block->data + offset;
}

void GrowingRingBuffer::WriteCommit(uint32_t count)
{
    if (!m_Initialized || count == 0)
        return;
    Block* block = m_WriteBlock;
    // Call only after the bytes are in place and with no more than WritePointer offered. The
    // position moves before m_Used, so a consumer that sees the higher count also finds the data.
    block->writePosition.fetch_add(count, std::memory_order_acq_rel);
    m_Used.fetch_add(count, std::memory_order_seq_cst);
    AppendBlockIfFull();
    Wake(m_DataAvailable);
}

const void* GrowingRingBuffer::ReadPointer(uint32_t& available)
{
    available = 0;
    if (!m_Initialized)
        return nullptr;
    AdvanceReadBlockIfDrained();
    Block* block = m_ReadBlock;
    uint32_t read = block->readPosition.load(std::memory_order_relaxed);
    uint32_t write = block->writePosition.load(std::memory_order_acquire);
    uint32_t offset = read & (block->size - 1);
    // With size 16, read 14 and write 20 the offset is 14 and 2 bytes are offered; the other 4
    // come from offset 0 on the next call.
    available = std::min<uint32_t>(block->size - offset, write - read);
    return block->data + offset;
}

void GrowingRingBuffer::ReadCommit(uint32_t count)
{
    if (!m_Initialized || count == 0)
        return;
    // From here on the producer may overwrite these bytes, and the block may be freed just below,
    // so pointers from ReadPointer must no longer be used.
    m_ReadBlock->readPosition.fetch_add(count, std::memory_order_acq_rel);
    m_Used.fetch_sub(count, std::memory_order_seq_cst);
    AdvanceReadBlockIfDrained();
    Wake(m_SpaceAvailable);
}

void GrowingRingBuffer::Wake(WaitState& state)
{
    int32_t expected = 0;
    // Only the caller that turns 0 into 1 signals, so each arming gets a single signal even when a
    // commit and ReleaseWaits meet.
    if (state.released.load(std::memory_order_seq_cst) == 0 && state.released.compare_exchange_strong(expected, 1))
        state.semaphore.Signal();
}

bool GrowingRingBuffer::Wait(WaitState& state, bool forData)
{
    auto ready = [&] {
        int64_t used = m_Used.load(std::memory_order_seq_cst);
        return forData ? used != 0 : used < m_MaximumSize;
    };
    for (;;)
    {
        // Tested before abandoned, so data still in the buffer can be drained after ReleaseWaits.
        if (ready())
            return true;
        if (state.abandoned.load(std::memory_order_seq_cst))
            return false;
        // Arms first and then checks again: a commit landing between the first check and the
        // arming finds released at 1 and sends no signal, so without the second check this thread
        // could sleep on. The sequentially consistent order ensures that either this side sees the
        // new count or the other side sees the 0.
        state.released.store(0, std::memory_order_seq_cst);
        if (ready() || state.abandoned.load(std::memory_order_seq_cst))
        {
            // Take the arming back; when the other side already did, its signal is ours to eat.
            int32_t expected = 0;
            if (!state.released.compare_exchange_strong(expected, 1))
                state.semaphore.Wait();
            continue;
        }
        // Waking proves nothing by itself; the loop tests the condition again.
        state.semaphore.Wait();
    }
}

bool GrowingRingBuffer::WaitForData()
{
    return m_Initialized && Wait(m_DataAvailable, true);
}

bool GrowingRingBuffer::WaitForSpace()
{
    return m_Initialized && Wait(m_SpaceAvailable, false);
}

void GrowingRingBuffer::ReleaseWaits()
{
    if (!m_Initialized)
        return;
    // The flags are set before the wakes so that a woken waiter finds them. They stay set until
    // Initialize, so later waits with nothing ready return false at once.
    m_DataAvailable.abandoned.store(true, std::memory_order_seq_cst);
    m_SpaceAvailable.abandoned.store(true, std::memory_order_seq_cst);
    Wake(m_DataAvailable);
    Wake(m_SpaceAvailable);
}
