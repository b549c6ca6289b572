#pragma once
// Blocks of one size carved from large chunks ("bubbles"), freed blocks kept on an intrusive
// free list: allocation and release are a pointer pop and push. Blocks go back to the system only
// all at once (DeallocateAll or destruction). No locks: one thread, or the owner's lock.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/MemoryLabels.h"

class FixedSizeMemoryPool
{
public:
    // A free block holds the next-free pointer, so blocks are at least a pointer in size and a
    // multiple of the pointer alignment. Users size blocks with sizeof.
    static constexpr int kMinBlockSize = int(sizeof(void*));
    static_assert(kMinBlockSize >= 4, "blocks must hold at least a 32-bit word");

    // The flag and the name are for the reader of the calling code; the pool keeps neither.
    // Allocate the pool object itself with label PoolAlloc.
    FixedSizeMemoryPool(bool flag, const char* name, int blockSize, uint32_t bubbleSize, MemoryLabel label);
    ~FixedSizeMemoryPool();
    FixedSizeMemoryPool(const FixedSizeMemoryPool&) = delete;
    FixedSizeMemoryPool& operator=(const FixedSizeMemoryPool&) = delete;

    // A free block, or null: a request larger than the block size is refused with an error; with
    // allocate-on-demand off and no free block there is silently none.
    void* Allocate(int size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Puts the block back on the free list; null is ignored.
    void Deallocate(void* block);

    // Adds one bubble and puts its blocks, in address order, at the front of the free list.
    void AllocNewBubble();
    // Adds bytes / (bytes per bubble) + 1 bubbles, even with allocate-on-demand off.
    void PreAllocate(uint32_t bytes);
    // Frees every bubble: every block handed out so far becomes invalid.
    void DeallocateAll();
    // Forgets the free blocks without freeing anything.
    void ResetFreeList() { m_FreeList = nullptr; }

    void SetAllocateOnDemand(bool allocate) { m_AllocateOnDemand = allocate ? 1 : 0; }
    bool GetAllocateOnDemand() const { return m_AllocateOnDemand != 0; }

    int GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    int m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    FreeBlock* m_FreeList;
    uint8_t m_AllocateOnDemand;
    MemoryLabel m_Label;
};

// The process-wide pool list. A registered pool is owned by it and deleted (with label PoolAlloc)
// at engine cleanup, blocks in use or not.
void RegisterMemoryPool(FixedSizeMemoryPool* pool);
// Engine start-up and shutdown.
void InitializeMemoryPoolRegistry();
void CleanupMemoryPoolRegistry();
