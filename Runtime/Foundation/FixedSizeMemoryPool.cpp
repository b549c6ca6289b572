/*
 * Hands out equal-sized blocks carved from larger chunks and keeps a process-wide list of pools to
 * delete at engine cleanup. Allocate pops the head of the free list and, when that is empty, has
 * AllocNewBubble link in a new chunk; Deallocate pushes the block back. m_Bubbles remembers the
 * chunks so that DeallocateAll can return them. The mutex guards only the list of pools, never the
 * blocks inside one.
 */
#include "Runtime/Foundation/FixedSizeMemoryPool.h"

#include <mutex>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

FixedSizeMemoryPool::FixedSizeMemoryPool(bool, const char*, int blockSize, uint32_t bubbleSize, MemoryLabel label)
    : m_Bubbles(label), m_FreeList(nullptr), m_AllocateOnDemand(1), m_Label(label)
{
    // Zero and negative sizes end up as one pointer as well.
    if (blockSize < kMinBlockSize)
        blockSize = kMinBlockSize;
    // Round up so every block starts pointer-aligned.
    blockSize = (blockSize + kMinBlockSize - 1) & ~(kMinBlockSize - 1);
    // With 8-byte pointers a block size of 20 has become 24 by now, so a bubble of 100 bytes holds
    // 4 blocks and leaves 4 bytes unused. Raising a bubble that is too small keeps
    // m_BlocksPerBubble at 1 or more, which AllocNewBubble relies on when it subtracts 1.
    if (bubbleSize < uint32_t(blockSize))
    {
        ErrorStringFormat("memory pool bubble size %u is smaller than the block size %d", bubbleSize, blockSize);
        bubbleSize = uint32_t(blockSize);
    }
    m_BlockSize = blockSize;
    m_BubbleSize = bubbleSize;
    m_BlocksPerBubble = bubbleSize / uint32_t(blockSize);
}

FixedSizeMemoryPool::~FixedSizeMemoryPool()
{
    DeallocateAll();
}

void* FixedSizeMemoryPool::Allocate(int size)
{
    // A smaller request still takes a whole block.
    if (size > m_BlockSize)
    {
        ErrorStringFormat("requested larger amount than block size! requested: %d, blocksize: %d", size, m_BlockSize);
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        AllocNewBubble();
        // Still empty when allocate-on-demand is off or the system had no memory; only the latter
        // has logged an error.
        if (m_FreeList == nullptr)
            return nullptr;
    }
    // The link sits in the block's own first bytes and is not cleared, so the caller gets memory
    // with leftover contents.
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    return block;
}

void FixedSizeMemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the start of the block. The block must come from this pool and be
    // returned once: released twice in a row it would link to itself and be handed out again and
    // again.
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = m_FreeList;
    m_FreeList = freed;
}

void FixedSizeMemoryPool::AllocNewBubble()
{
    // PreAllocate switches the flag on for its own calls to get past this test.
    if (!m_AllocateOnDemand)
        return;
    char* bubble = static_cast<char*>(
        MallocWithLabel(m_BubbleSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);
    const size_t blockSize = size_t(m_BlockSize);
    // Links every block but the last to its neighbour. Three blocks give 0 -> 1 -> 2, and the line
    // after the loop ties 2 to the previous list head, so blocks that were already free are kept.
    for (uint32_t k = 0; k + 1 < m_BlocksPerBubble; ++k)
        reinterpret_cast<FreeBlock*>(bubble + k * blockSize)->next = reinterpret_cast<FreeBlock*>(bubble + (k + 1) * blockSize);
    reinterpret_cast<FreeBlock*>(bubble + (m_BlocksPerBubble - 1) * blockSize)->next = m_FreeList;
    m_FreeList = reinterpret_cast<FreeBlock*>(bubble);
}

void FixedSizeMemoryPool::PreAllocate(uint32_t bytes)
{
    // The setting is restored at the end, so a pool can be filled up front and then held to that
    // amount.
    const uint8_t previous = m_AllocateOnDemand;
    m_AllocateOnDemand = 1;
    // Counts only bytes usable as blocks, without the tail of a bubble. With 96 such bytes, a
    // request for 0 adds 1 bubble, 96 adds 2 and 200 adds 3.
    const uint64_t bytesPerBubble = uint64_t(m_BlockSize) * m_BlocksPerBubble;
    const uint64_t bubbles = bytes / bytesPerBubble + 1;
    for (uint64_t i = 0; i < bubbles; ++i)
        AllocNewBubble();
    m_AllocateOnDemand = previous;
}

void FixedSizeMemoryPool::DeallocateAll()
{
    for (size_t i = 0; i < m_Bubbles.size(); ++i)
        FreeWithLabel(m_Bubbles[i], m_Label);
    m_Bubbles.clear();
    // The free list points into the chunks just released, so it has to be dropped with them. The
    // pool itself can be used again afterwards.
    m_FreeList = nullptr;
}

namespace
{
// Constant-initialised, so it works for pools registered by other static initialisers too.
std::mutex gMemoryPoolRegistryMutex;
dynamic_array<FixedSizeMemoryPool*>* gMemoryPools = nullptr;

// The caller must already hold the registry mutex; std::mutex is not recursive, so taking it here
// again would deadlock.
void CreateRegistryLocked()
{
    if (gMemoryPools == nullptr)
        gMemoryPools = KAVRA_NEW(dynamic_array<FixedSizeMemoryPool*>, kMemPoolAlloc)(kMemPoolAlloc);
}
} // namespace

void InitializeMemoryPoolRegistry()
{
    std::lock_guard<std::mutex> lock(gMemoryPoolRegistryMutex);
    CreateRegistryLocked();
}

void RegisterMemoryPool(FixedSizeMemoryPool* pool)
{
    if (pool == nullptr)
        return;
    // Pools are created lazily under their users' one-time guards, possibly off the main thread
    // and possibly before start-up has made the list: take the lock and make it on demand.
    std::lock_guard<std::mutex> lock(gMemoryPoolRegistryMutex);
    CreateRegistryLocked();
    gMemoryPools->push_back(pool);
}

void CleanupMemoryPoolRegistry()
{
    std::lock_guard<std::mutex> lock(gMemoryPoolRegistryMutex);
    if (gMemoryPools == nullptr)
        return;
    dynamic_array<FixedSizeMemoryPool*>& pools = *gMemoryPools;
    for (size_t i = 0; i < pools.size(); ++i)
    {
        FixedSizeMemoryPool* pool = pools[i];
        if (pool != nullptr)
            pool->DeallocateAll();
        // The pool's destructor calls DeallocateAll once more and finds no bubbles left.
        KAVRA_DELETE(pool, kMemPoolAlloc);
        pools[i] = nullptr;
    }
    KAVRA_DELETE(gMemoryPools, kMemPoolAlloc);
}

// Constructing this static object hands both functions over before main runs.
static RegisterRuntimeInitializeAndCleanup s_MemoryPoolRegistryCallbacks(InitializeMemoryPoolRegistry, CleanupMemoryPoolRegistry, 0);
