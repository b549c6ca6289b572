/*
 * Checks an allocator that serves the main thread from one heap and other threads from a second
 * one. A block goes back to the heap it came from: the main thread can free either kind at once,
 * but a worker's free of a main-heap block is only queued. The queue is emptied by the next
 * main-thread allocation or by FrameMaintenance. The tests tell the stages apart by the pending
 * count and by each heap's allocated size, and the last one repeats this through the memory
 * manager.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Support/TestDualHeap.h"

// Sizes are counted as requested, without overhead, so 100 on the main heap and 200 on the thread
// heap add up to 300.
TEST(DualHeapAllocator, MainThreadUsesTheMainHeapAndOthersTheThreadHeap)
{
    TestDualHeap h;
    void* m = h.dual.Allocate(100, 16);
    EXPECT_TRUE(h.main.Contains(m));
    void* w = nullptr;
    std::thread([&] { w = h.dual.Allocate(200, 16); }).join();
    EXPECT_TRUE(h.thread.Contains(w));
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 300u);
    EXPECT_GE(h.dual.GetPeakAllocatedMemorySize(), 300u);
    EXPECT_TRUE(h.dual.Contains(m));
    EXPECT_TRUE(h.dual.Contains(w));
    EXPECT_EQ(h.dual.GetPtrSize(w), 200u);

    h.dual.Deallocate(w); // the main thread frees a worker's block at once
    EXPECT_EQ(h.thread.GetAllocatedMemorySize(), 0u);
    h.dual.Deallocate(m);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 0u);
    EXPECT_TRUE(h.dual.CheckIntegrity());
}

TEST(DualHeapAllocator, WorkerFreeOfAMainBlockIsDeferredToTheNextMainAllocation)
{
    TestDualHeap h;
    void* keep = h.dual.Allocate(16, 16);
    void* m = h.dual.Allocate(100, 16);
    std::thread([&] { h.dual.Deallocate(m); }).join();
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 1u);
    // Still 16 + 100, because a queued block counts as allocated until the main thread really
    // frees it.
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 116u); // the worker did not touch the main heap
    EXPECT_EQ(h.thread.GetAllocatedMemorySize(), 128 * sizeof(void*)); // only the queue's entries

    // The queue is emptied as part of this allocation, so the 100 bytes are gone and 16 + 8
    // remain.
    void* next = h.dual.Allocate(8, 16);
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 16u + 8u);
    h.dual.Deallocate(next);
    h.dual.Deallocate(keep);
}

// Pooled and large main-heap blocks alike wait for the main thread when a worker frees them.
TEST(DualHeapAllocator, WorkerFreesOfPooledAndLargeMainBlocksAreQueued)
{
    TestDualHeap h;
    const size_t sizes[] = {24, 500, 300000};
    void* keep = h.dual.Allocate(16, 16);
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        void* m = h.dual.Allocate(size, 16);
        EXPECT_TRUE(h.main.Contains(m));
        bool freed = false;
        std::thread([&] { freed = h.dual.TryDeallocate(m); }).join();
        EXPECT_TRUE(freed);
        EXPECT_EQ(h.dual.GetPendingFreeCount(), 1u);
        // The block is still counted although TryDeallocate returned true: for the largest size
        // that is 300016 bytes until maintenance runs.
        EXPECT_EQ(h.main.GetAllocatedMemorySize(), 16u + size);
        h.dual.FrameMaintenance(false);
        EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
        EXPECT_EQ(h.main.GetAllocatedMemorySize(), 16u);
    }
    h.dual.Deallocate(keep);
    // Passing true also gives up the storage of the queue itself, which lives in the thread heap;
    // that is why the thread heap drops to 0.
    h.dual.FrameMaintenance(true);
    EXPECT_EQ(h.thread.GetAllocatedMemorySize(), 0u);
}

TEST(DualHeapAllocator, DeferredFreesAreDoneAtFrameMaintenance)
{
    TestDualHeap h;
    void* m = h.dual.Allocate(100, 16);
    bool freed = false;
    std::thread([&] { freed = h.dual.TryDeallocate(m); }).join();
    EXPECT_TRUE(freed);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 100u);
    h.dual.FrameMaintenance(false);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 0u);
    int local = 0;
    // An address that belongs to neither heap is refused with false on both threads, so a worker
    // doesn't queue a foreign pointer.
    EXPECT_FALSE(h.dual.TryDeallocate(&local));
    bool freedForeign = true;
    std::thread([&] { freedForeign = h.dual.TryDeallocate(&local); }).join();
    EXPECT_FALSE(freedForeign);
}

// Reallocation follows the calling thread, not the block. The worker's call makes a new block in
// the thread heap, copies the 64 old bytes and queues the old block. The main thread's call moves
// the data back and can free the thread-heap block directly.
TEST(DualHeapAllocator, ReallocAcrossHeapsMovesToTheCallersHeap)
{
    TestDualHeap h;
    char* m = static_cast<char*>(h.dual.Allocate(64, 16));
    memset(m, 'm', 64);
    char* moved = nullptr;
    std::thread([&] {
        moved = static_cast<char*>(h.dual.Reallocate(m, 128, 16));
    }).join();
    EXPECT_TRUE(h.thread.Contains(moved));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 'm');
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 1u); // the old block waits for the main thread
    h.dual.FrameMaintenance(true);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 0u);
    char* back = static_cast<char*>(h.dual.Reallocate(moved, 32, 16));
    EXPECT_TRUE(h.main.Contains(back));
    EXPECT_EQ(h.thread.GetAllocatedMemorySize(), 0u);
    h.dual.Deallocate(back);
}

// Many workers free main-heap blocks while the main thread keeps allocating: every block comes
// back exactly once and the main heap is only ever touched by the main thread.
TEST(DualHeapAllocator, ConcurrentCrossThreadFrees)
{
    TestDualHeap h;
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 300;
    std::vector<void*> blocks;
    // 1200 blocks of 32 to 95 bytes, all allocated on the main thread and therefore from the main
    // heap.
    for (int i = 0; i < kWorkers * kPerWorker; ++i)
        blocks.push_back(h.dual.Allocate(32 + i % 64, 16));
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPerWorker; ++i)
            {
                // Worker w frees only indices w * 300 to w * 300 + 299, so no block is freed
                // twice.
                h.dual.Deallocate(blocks[w * kPerWorker + i]);
                void* own = h.dual.Allocate(48, 16);
                h.dual.Deallocate(own);
            }
            done.fetch_add(1);
        });
    while (done.load() < kWorkers)
    {
        void* p = h.dual.Allocate(24, 16); // flushes whatever is queued
        h.dual.Deallocate(p);
    }
    for (std::thread& t : workers)
        t.join();
    // The last frees may be queued after the loop's final allocation, so one more flush is needed
    // before the sizes can be 0.
    h.dual.FrameMaintenance(true);
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(h.thread.GetAllocatedMemorySize(), 0u);
}

TEST(DualHeapAllocator, ManagerDefersWorkerFreesOfDefaultBlocks)
{
    DualHeapAllocator* def = GetMemoryManager().GetDualHeap(0);
    void* p = MallocWithLabel(777, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_TRUE(def->GetMainHeap()->Contains(p));
    std::thread([p] { FreeWithLabel(p, kMemDefault); }).join();
    // At least 1 rather than exactly 1, since this heap is shared by the whole process and other
    // blocks may be queued as well.
    EXPECT_GE(def->GetPendingFreeCount(), 1u);
    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(def->GetPendingFreeCount(), 0u);

    // The next main-thread allocation from the heap flushes as well, also for a size the main
    // heap has a block at hand for.
    void* warm = MallocWithLabel(48, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    FreeWithLabel(warm, kMemDefault);
    void* q = MallocWithLabel(48, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    // Freed under a different label than it was allocated with, yet it still ends up in the queue
    // of the heap that owns it.
    std::thread([q] { FreeWithLabel(q, kMemNewDelete); }).join();
    EXPECT_GE(def->GetPendingFreeCount(), 1u); // the thread's own start-up state may be queued too
    void* next = MallocWithLabel(48, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(def->GetPendingFreeCount(), 0u);
    FreeWithLabel(next, kMemDefault);
}
