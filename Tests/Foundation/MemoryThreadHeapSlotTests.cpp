/*
 * Checks how a dual heap routes blocks when worker threads carry a heap slot, and how a table from
 * addresses to pools finds a block's owner. Blocks come from the main heap on the main thread,
 * from the slot's own heap inside a slot scope, and from the shared thread heap on other threads;
 * a free finds its way back to the heap that made the block. Main-heap blocks freed on a worker
 * are queued until the main thread runs frame maintenance. Most heap tests run one thread at a
 * time, while the last lets five compete. System-heap builds make no slot heaps, so expectations
 * about those hang on kPooled or are compiled out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Support/LogCapture.h"
#include "Support/TestDualHeap.h"

// Named: the test sources are compiled in batches, sharing one translation unit.
namespace ThreadHeapSlotTests
{
constexpr size_t kMB = 1024 * 1024;

// Runs work on a thread of its own, inside a slot scope unless slot is negative.
void OnThread(int slot, const std::function<void()>& work)
{
    // The thread is joined before the function returns, so work may capture the caller's locals by
    // reference, and what it wrote to them can be read right after the call.
    std::thread([&] {
        // A negative slot given to the scope would be reported as out of range, so plain threads
        // must get no scope at all.
        if (slot < 0)
        {
            work();
            return;
        }
        ScopedThreadHeapSlot scope(slot);
        work();
    }).join();
}

// OnThread knows nothing of this value and would run the work on a plain thread; callers have to
// test for it first and run the work directly.
constexpr int kMainThread = -2;
constexpr int kPlainThread = -1;

// The pooled heaps only: with system heaps every block is the system's and the slot heaps are not made.
#if KAVRA_SYSTEM_HEAPS
constexpr bool kPooled = false;
#else
// A constant instead of conditional blocks in the tests keeps both branches compiled in either
// build.
constexpr bool kPooled = true;
#endif
}
using namespace ThreadHeapSlotTests;

TEST(ThreadHeapSlot, ThreadsWithASlotAllocateFromTheirOwnHeap)
{
    TestDualHeap h;
    void* blocks[3] = {};
    OnThread(3, [&] { blocks[0] = h.dual.Allocate(100, 16); });
    OnThread(5, [&] { blocks[1] = h.dual.Allocate(200, 16); });
    OnThread(kPlainThread, [&] { blocks[2] = h.dual.Allocate(300, 16); });
    if (kPooled)
    {
        ASSERT_NE(h.dual.GetSlotHeap(3), nullptr);
        ASSERT_NE(h.dual.GetSlotHeap(5), nullptr);
        EXPECT_EQ(h.dual.GetSlotHeap(4), nullptr); // made on first use only
        EXPECT_TRUE(h.dual.GetSlotHeap(3)->Contains(blocks[0]));
        EXPECT_TRUE(h.dual.GetSlotHeap(5)->Contains(blocks[1]));
        EXPECT_FALSE(h.thread.Contains(blocks[0]));
        // Other threads free straight into a slot's heap, so it has to lock even when a single
        // thread allocates from it.
        EXPECT_TRUE(h.dual.GetSlotHeap(3)->UsesLocking());
        EXPECT_EQ(h.dual.GetSlotHeap(3)->GetPoolSize(), h.thread.GetPoolSize());
        EXPECT_EQ(h.dual.GetSlotHeap(3)->GetSplitSize(), h.thread.GetSplitSize());
    }
    EXPECT_TRUE(h.thread.Contains(blocks[2]));
    for (void* p : blocks)
    {
        EXPECT_TRUE(h.dual.Contains(p));
        EXPECT_FALSE(h.main.Contains(p));
    }
    EXPECT_EQ(h.dual.GetPtrSize(blocks[1]), 200u);
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 600u);
    EXPECT_GE(h.dual.GetPeakAllocatedMemorySize(), 600u);
    for (void* p : blocks)
        h.dual.Deallocate(p);
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
    EXPECT_TRUE(h.dual.CheckIntegrity());
}

// A block made in slot 3 goes straight back to slot 3's heap from wherever it is freed.
TEST(ThreadHeapSlot, BlocksOfASlotAreFreedFromAnyThread)
{
    struct Case
    {
        const char* name;
        int freeingSlot;
        bool tryDeallocate;
    };
    const Case cases[] = {
        {"main thread", kMainThread, false},
        {"main thread, try", kMainThread, true},
        {"slot 3 again", 3, false},
        {"slot 5", 5, false},
        {"slot 5, try", 5, true},
        {"plain thread", kPlainThread, false},
        {"plain thread, try", kPlainThread, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDualHeap h;
        // Stays live through the free under test, so that of the 1040 bytes made in slot 3 exactly
        // these 40 must remain afterwards.
        void* keep = nullptr;
        void* p = nullptr;
        OnThread(3, [&] {
            keep = h.dual.Allocate(40, 16);
            p = h.dual.Allocate(1000, 16);
        });
        // Deallocate reports nothing, so freed starts out true and only TryDeallocate can turn it
        // false.
        bool freed = true;
        auto release = [&] {
            if (c.tryDeallocate)
                freed = h.dual.TryDeallocate(p);
            else
                h.dual.Deallocate(p);
        };
        if (c.freeingSlot == kMainThread)
            release();
        else
            OnThread(c.freeingSlot, release);
        EXPECT_TRUE(freed);
        EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
        EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 40u);
        // In pooled builds neither block touched the shared thread heap; with system heaps that
        // heap serves slot threads as well and still holds keep's 40 bytes.
        EXPECT_EQ(h.thread.GetAllocatedMemorySize(), kPooled ? 0u : 40u);
        EXPECT_TRUE(h.dual.CheckIntegrity());
        h.dual.Deallocate(keep);
    }
}

// Main-heap and shared-thread-heap blocks freed from a slot thread take today's routes.
TEST(ThreadHeapSlot, OtherHeapsBlocksFreedFromASlotThread)
{
    TestDualHeap h;
    void* keep = h.dual.Allocate(16, 16);
    void* m = h.dual.Allocate(100, 16);
    void* t = nullptr;
    OnThread(kPlainThread, [&] { t = h.dual.Allocate(200, 16); });
    OnThread(2, [&] {
        h.dual.Deallocate(m);
        h.dual.Deallocate(t);
    });
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 1u); // the main heap's block waits for the main thread
    // The queue takes its storage from the thread heap. t's 200 bytes are gone, and what remains
    // is room for 128 pointers, 1024 bytes where a pointer has 8.
    EXPECT_EQ(h.thread.GetAllocatedMemorySize(), 128 * sizeof(void*)); // only the queue's entries
    // Called on the main thread, this drains the queue and frees m, which leaves only keep's 16
    // bytes in the main heap.
    h.dual.FrameMaintenance(false);
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
    EXPECT_EQ(h.main.GetAllocatedMemorySize(), 16u);
    h.dual.Deallocate(keep);
}

TEST(ThreadHeapSlot, ScopesNestAndTheMainThreadIgnoresThem)
{
    TestDualHeap h;
    std::thread([&] {
        void* outer = nullptr;
        void* inner = nullptr;
        void* back = nullptr;
        void* after = nullptr;
        {
            // The end of the inner scope must bring back slot 2 and not clear the slot, and the
            // end of this one must return the thread to the shared heap. back and after check one
            // step each.
            ScopedThreadHeapSlot a(2);
            outer = h.dual.Allocate(32, 16);
            {
                ScopedThreadHeapSlot b(7);
                inner = h.dual.Allocate(32, 16);
            }
            back = h.dual.Allocate(32, 16);
        }
        after = h.dual.Allocate(32, 16);
        if (kPooled)
        {
            EXPECT_TRUE(h.dual.GetSlotHeap(2)->Contains(outer));
            EXPECT_TRUE(h.dual.GetSlotHeap(7)->Contains(inner));
            EXPECT_TRUE(h.dual.GetSlotHeap(2)->Contains(back));
        }
        EXPECT_TRUE(h.thread.Contains(after));
        for (void* p : {outer, inner, back, after})
            h.dual.Deallocate(p);
    }).join();

    // The main thread keeps to the main heap even inside a scope, and the scope alone doesn't
    // create the slot's heap.
    ScopedThreadHeapSlot onMain(4);
    void* m = h.dual.Allocate(64, 16);
    EXPECT_TRUE(h.main.Contains(m));
    EXPECT_EQ(h.dual.GetSlotHeap(4), nullptr);
    h.dual.Deallocate(m);
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadHeapSlot, ASlotOutOfRangeIsReportedAndLeavesTheThreadAsItWas)
{
    TestDualHeap h;
    // One value below the range, the first one past its end, and one far beyond it.
    for (int slot : {-1, kMaxThreadHeapSlots, 1000})
    {
        SCOPED_TRACE(slot);
        // Made anew for each slot, so the single entry expected below can only come from this
        // round.
        LogCapture log(LogCapture::kQuietConsole);
        void* p = nullptr;
        std::thread([&] {
            ScopedThreadHeapSlot scope(slot);
            p = h.dual.Allocate(48, 16);
        }).join();
        EXPECT_TRUE(h.thread.Contains(p));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].text, "Thread heap slot out of range");
        h.dual.Deallocate(p);
    }
}

// A block changes heap when reallocated by a thread of another heap, its contents kept.
TEST(ThreadHeapSlot, ReallocationMovesBlocksBetweenHeaps)
{
    struct Case
    {
        const char* name;
        int makingSlot;
        int reallocatingSlot;
    };
    const Case cases[] = {
        {"slot 3 to the main thread", 3, kMainThread},
        {"slot 3 to slot 4", 3, 4},
        {"slot 3 within slot 3", 3, 3},
        {"slot 3 to a plain thread", 3, kPlainThread},
        {"the main thread to slot 4", kMainThread, 4},
        {"a plain thread to slot 4", kPlainThread, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDualHeap h;
        // Keeps the main heap at 16 bytes throughout, which is why the totals below add 16 to the
        // 5000 of the grown block.
        void* keep = h.dual.Allocate(16, 16);
        void* p = nullptr;
        auto make = [&] {
            p = h.dual.Allocate(64, 16);
            memset(p, 0x5a, 64);
        };
        void* q = nullptr;
        auto grow = [&] { q = h.dual.Reallocate(p, 5000, 16); };
        // Adds the main-thread case that OnThread lacks, so making and reallocating can be driven
        // by the same slot numbers.
        auto onSlot = [&](int slot, const std::function<void()>& work) {
            if (slot == kMainThread)
                work();
            else
                OnThread(slot, work);
        };
        onSlot(c.makingSlot, make);
        onSlot(c.reallocatingSlot, grow);
        ASSERT_NE(q, nullptr);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(q)[i], 0x5a);
        EXPECT_EQ(h.dual.GetPtrSize(q), 5000u);
        // The heap of the reallocating thread decides where the grown block lands, not the heap it
        // came from. Without pools, slot threads share the thread heap, so that is expected for
        // them too.
        DynamicHeapAllocator* expected = c.reallocatingSlot == kMainThread ? &h.main
            : c.reallocatingSlot == kPlainThread || !kPooled ? &h.thread
            : h.dual.GetSlotHeap(c.reallocatingSlot);
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(expected->Contains(q));
        // A main-heap block freed on a worker waits for this; the queue's arrays go too.
        h.dual.FrameMaintenance(true);
        EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 16u + 5000u); // the old block is gone from its heap
        EXPECT_EQ(expected->GetAllocatedMemorySize(), expected == &h.main ? 16u + 5000u : 5000u);
        // Freed by the thread that reallocated it, so a q in the main heap is released on the main
        // thread and the others go directly into their own heaps.
        onSlot(c.reallocatingSlot, [&] { h.dual.Deallocate(q); });
        h.dual.FrameMaintenance(true);
        EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
        h.dual.Deallocate(keep);
        EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 0u);
    }
}

TEST(ThreadHeapSlot, SlotHeapsCountInTheSizesAndGiveTheirFreePagesBack)
{
    TestDualHeap h;
    std::vector<void*> blocks;
    OnThread(6, [&] {
        for (int i = 0; i < 64; ++i)
            blocks.push_back(h.dual.Allocate(8192, 16));
    });
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 64u * 8192u);
    EXPECT_GE(h.dual.GetAllocatedMemorySizeWithOverhead(), 64u * 8192u);
    EXPECT_GE(h.dual.GetReservedMemorySize(), 64u * 8192u);
    EXPECT_GE(h.dual.GetPeakAllocatedMemorySize(), 64u * 8192u);
    // Every other block freed leaves whole free pages between the ones that stay.
    for (size_t i = 0; i < blocks.size(); i += 2)
        h.dual.Deallocate(blocks[i]);
    // A freed span of 8192 bytes holds at least one whole 4096-byte page wherever it starts, so
    // the 32 freed blocks must give back 131072 bytes or more.
    size_t released = h.dual.ReleaseFreePages();
    if (kPooled)
        EXPECT_GE(released, 32u * 4096u);
    // The blocks were never filled, so there is no pattern to compare with; what counts is that a
    // block that stayed can still be read after the pages around it were released.
    for (size_t i = 1; i < blocks.size(); i += 2)
        EXPECT_EQ(static_cast<char*>(blocks[i])[0], static_cast<char*>(blocks[i])[0]);
    EXPECT_TRUE(h.dual.CheckIntegrity());
    for (size_t i = 1; i < blocks.size(); i += 2)
        h.dual.Deallocate(blocks[i]);
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 0u);
}

// The dual heap's end takes its slot heaps and their live blocks with it.
TEST(ThreadHeapSlot, DestroyingTheDualHeapDestroysLiveSlotHeaps)
{
    // Held by pointer so that reset can end the dual heap at a chosen moment, while the slot's
    // block is still live.
    auto h = std::make_unique<TestDualHeap>();
    void* live = nullptr;
    OnThread(9, [&] { live = h->dual.Allocate(700, 16); });
    EXPECT_TRUE(h->dual.Contains(live));
    if (!kPooled)
        h->dual.Deallocate(live); // the system heaps have no pools to take them
    h.reset();
}

// The manager's own heaps, through the labelled entry points.
TEST(ThreadHeapSlot, TheManagersHeapsServeSlotsForEveryDualHeapLabel)
{
    MemoryManager& m = GetMemoryManager();
    // Each label here must be served by a DualHeapAllocator: the static_cast below is unchecked,
    // so a label with another kind of allocator would make its use undefined.
    const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemSerialization, kMemTypeTree, kMemProfiler};
    for (MemoryLabel label : labels)
    {
        SCOPED_TRACE(MemoryManager::GetMemoryLabelName(label));
        DualHeapAllocator* dual = static_cast<DualHeapAllocator*>(m.GetAllocator(label));
        size_t allocatedBefore = m.GetTotalAllocatedMemory();
        void* p = nullptr;
        OnThread(11, [&] { p = KAVRA_MALLOC(label, 3000); });
        ASSERT_NE(p, nullptr);
        if (kPooled)
        {
            ASSERT_NE(dual->GetSlotHeap(11), nullptr);
            EXPECT_TRUE(dual->GetSlotHeap(11)->Contains(p));
        }
        EXPECT_EQ(m.FindOwner(p), dual);
        EXPECT_GE(m.GetTotalAllocatedMemory(), allocatedBefore + 3000);
        EXPECT_GE(m.GetTotalReservedMemory(), m.GetTotalAllocatedMemory());
        EXPECT_TRUE(m.CheckIntegrity(label));
        // Giving free pages back must not disturb the look-up of a block that is still live, so
        // the owner is asked for again afterwards.
        m.ReleaseFreePages();
        EXPECT_EQ(m.FindOwner(p), dual);
        // The manager's heaps outlive the test and may hold other blocks, so the free is measured
        // as a drop of exactly 3000 from this value. Without pools there is no slot heap to ask,
        // and the 0 goes unused.
        size_t slotBefore = kPooled ? dual->GetSlotHeap(11)->GetAllocatedMemorySize() : 0;
        KAVRA_FREE(label, p); // the main thread frees it straight into the slot heap
        if (kPooled)
            EXPECT_EQ(dual->GetSlotHeap(11)->GetAllocatedMemorySize(), slotBefore - 3000);
    }
}

#if !KAVRA_SYSTEM_HEAPS
// Ranges inside address space reserved for the test, so that no real pool is ever among them.
TEST(PoolRangeTable, FindsEachRangesPoolAndNothingAroundIt)
{
    constexpr uintptr_t G = PoolRangeTable::kGranule;
    const size_t reserved = 64 * G;
    // PROT_NONE claims addresses without usable memory behind them. That is enough because the
    // test only passes addresses to the table and never reads or writes through them.
    void* space = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(space, MAP_FAILED);
    // Rounds up to the next multiple of G, which works because G is a power of two. It skips at
    // most G - 1 bytes, and the longest layout below ends a little past 9 granules, well inside
    // the 64 reserved.
    const uintptr_t base = ((uintptr_t)space + G - 1) & ~(G - 1); // a granule's start
    // Only the addresses of these ints matter, as distinct pool identities; their values are never
    // set or read. Three elements limit a case to three ranges.
    int pools[3];
    struct Range
    {
        uintptr_t begin;
        size_t size;
    };
    struct Case
    {
        const char* name;
        std::vector<Range> ranges;
    };
    // In the shared cases each range begins where the one before it ends: 16 + 2G + 48 is 2G + 64,
    // so granule 2 belongs to both pools and the offset inside it decides. As ranges are at least
    // G long, none fits strictly inside a granule, so no more than two can meet in one.
    const Case cases[] = {
        {"granule-aligned", {{base, 4 * G}}},
        {"unaligned start and end", {{base + 100, 3 * G}}},
        {"exactly one granule, unaligned", {{base + G / 2, G}}},
        {"two pools sharing a granule", {{base + 16, 2 * G + 48}, {base + 2 * G + 64, 2 * G}}},
        {"three pools back to back", {{base + 32, G + 32}, {base + G + 64, 3 * G - 16}, {base + 4 * G + 48, 5 * G}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.ranges.size(); ++i)
            ASSERT_TRUE(PoolRangeTable::Add((void*)c.ranges[i].begin, c.ranges[i].size, &pools[i]));
        for (size_t i = 0; i < c.ranges.size(); ++i)
        {
            const Range& r = c.ranges[i];
            for (uintptr_t a : {r.begin, r.begin + 1, r.begin + r.size / 2, r.begin + r.size - 1})
                EXPECT_EQ(PoolRangeTable::Find((void*)a), &pools[i]);
            // Just outside, unless a neighbour begins there.
            bool neighbour = false;
            // A range never counts as its own neighbour, since neither its end nor the byte before
            // its start lies inside it. In the cases with several pools each range touches
            // another, so the outside checks run for the single-range ones.
            for (const Range& other : c.ranges)
                neighbour = neighbour || (other.begin <= r.begin + r.size && r.begin + r.size < other.begin + other.size)
                    || (other.begin <= r.begin - 1 && r.begin - 1 < other.begin + other.size);
            if (!neighbour)
            {
                EXPECT_EQ(PoolRangeTable::Find((void*)(r.begin - 1)), nullptr);
                EXPECT_EQ(PoolRangeTable::Find((void*)(r.begin + r.size)), nullptr);
            }
        }
        // Each removal repeats the start, size and pool of its Add. Doing so here also leaves the
        // table empty for the next case, which reuses the same addresses.
        for (size_t i = 0; i < c.ranges.size(); ++i)
            PoolRangeTable::Remove((void*)c.ranges[i].begin, c.ranges[i].size, &pools[i]);
        for (const Range& r : c.ranges)
            for (uintptr_t a : {r.begin, r.begin + r.size - 1})
                EXPECT_EQ(PoolRangeTable::Find((void*)a), nullptr);
    }
    // Refused: smaller than a granule, and past user space; look-ups there find nothing.
    EXPECT_FALSE(PoolRangeTable::Add((void*)base, G - 16, &pools[0]));
    EXPECT_EQ(PoolRangeTable::Find((void*)base), nullptr);
    EXPECT_FALSE(PoolRangeTable::Add((void*)(uintptr_t(1) << 47), 4 * G, &pools[0]));
    EXPECT_EQ(PoolRangeTable::Find((void*)(uintptr_t(1) << 47)), nullptr);
    // Find has to answer for any pointer value, including the highest one, and not just for those
    // that Add would accept.
    EXPECT_EQ(PoolRangeTable::Find((void*)~uintptr_t(0)), nullptr);
    munmap(space, reserved);
}

// A range given back and taken again by another pool answers with the new pool, and pools of
// different heaps sharing a granule keep their owners apart.
TEST(PoolRangeTable, ARangeMadeAgainNamesItsNewPool)
{
    constexpr uintptr_t G = PoolRangeTable::kGranule;
    void* space = mmap(nullptr, 16 * G, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(space, MAP_FAILED);
    // The 272 bytes put both ends of the first range inside a granule, so its last granule is
    // shared with the neighbour that follows.
    const uintptr_t begin = (((uintptr_t)space + G - 1) & ~(G - 1)) + 272;
    // All three hold 0 on purpose of nothing: the table tells pools apart by address, which the
    // EXPECT_EQ calls compare.
    int first = 0;
    int second = 0;
    int neighbour = 0;
    ASSERT_TRUE(PoolRangeTable::Add((void*)begin, 3 * G, &first));
    ASSERT_TRUE(PoolRangeTable::Add((void*)(begin + 3 * G), 2 * G, &neighbour));
    EXPECT_EQ(PoolRangeTable::Find((void*)(begin + 3 * G - 1)), &first);
    // Must clear only this pool's part of the shared granule; the neighbour's first byte, in that
    // same granule, has to keep its answer.
    PoolRangeTable::Remove((void*)begin, 3 * G, &first);
    EXPECT_EQ(PoolRangeTable::Find((void*)(begin + G)), nullptr);
    EXPECT_EQ(PoolRangeTable::Find((void*)(begin + 3 * G)), &neighbour);
    ASSERT_TRUE(PoolRangeTable::Add((void*)begin, 3 * G, &second));
    for (uintptr_t a : {begin, begin + G, begin + 3 * G - 1})
        EXPECT_EQ(PoolRangeTable::Find((void*)a), &second);
    EXPECT_EQ(PoolRangeTable::Find((void*)(begin + 3 * G)), &neighbour);
    PoolRangeTable::Remove((void*)begin, 3 * G, &second);
    PoolRangeTable::Remove((void*)(begin + 3 * G), 2 * G, &neighbour);
    munmap(space, 16 * G);
}

// Pools below a granule stay out of the table: their heaps find their blocks by their lists, and
// turn away the others' as before.
TEST(PoolRangeTable, HeapsWithPoolsTooSmallForTheTableStillFindTheirBlocks)
{
    struct Case
    {
        size_t poolSize;
        bool locking;
        bool tabled;
    };
    // 32 KiB pools stay out of the table and 1 MiB pools go in, each with and without locking,
    // since ownership has to come out the same on either path.
    const Case cases[] = {
        {32 * 1024, false, false},
        {32 * 1024, true, false},
        {ThreadHeapSlotTests::kMB, false, true},
        {ThreadHeapSlotTests::kMB, true, true},
    };
    DynamicHeapAllocator other(ThreadHeapSlotTests::kMB, 0, true, "TEST_OTHER");
    void* foreign = other.Allocate(100, 16);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.poolSize << (c.locking ? " locked" : " unlocked"));
        DynamicHeapAllocator heap(c.poolSize, 0, c.locking, "TEST_HEAP");
        std::vector<void*> blocks;
        for (int i = 0; i < 200; ++i)
            blocks.push_back(heap.Allocate(40 + i % 200, 16));
        // Small pools must have spilled into at least a second one, so that the search through the
        // lists has more than one pool to look at; for the large size one pool is enough.
        EXPECT_GT(heap.GetPoolCount(), c.tabled ? 0 : 1);
        for (void* p : blocks)
        {
            // FindPoolOwner goes by the table alone, so null means "not in the table" and not "no
            // owner": Contains still says yes for the same block.
            EXPECT_EQ(DynamicHeapAllocator::FindPoolOwner(p), c.tabled ? &heap : nullptr);
            EXPECT_TRUE(heap.Contains(p));
            EXPECT_FALSE(other.Contains(p));
            // A refusal must leave the block as it was, because its own heap frees it further
            // down.
            EXPECT_FALSE(other.TryDeallocate(p));
        }
        EXPECT_FALSE(heap.Contains(foreign));
        EXPECT_FALSE(heap.TryDeallocate(foreign));
        EXPECT_FALSE(heap.TryDeallocateCached(foreign));
        // Spreads the blocks over the three ways to free. TryDeallocateCached may decline a block
        // of its own heap, and that block then has to be freed the ordinary way or it would stay
        // allocated.
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (i % 3 == 0)
                heap.Deallocate(blocks[i]);
            else if (i % 3 == 1)
                EXPECT_TRUE(heap.TryDeallocate(blocks[i]));
            else if (!heap.TryDeallocateCached(blocks[i]))
                heap.Deallocate(blocks[i]);
        }
        // Blocks freed through the cached path may still be held back until the flush, so the
        // counts are read only after it.
        heap.FlushCache();
        EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
        EXPECT_EQ(heap.GetPoolCount(), 0);
        EXPECT_TRUE(heap.CheckIntegrity());
    }
    other.Deallocate(foreign);
}

// Heaps whose pools come and go: the owner found for a block is always its heap of the moment.
TEST(ThreadHeapSlot, OwnerLookUpFollowsPoolsDestroyedAndMadeAgain)
{
    TestDualHeap h;
    void* first = nullptr;
    OnThread(3, [&] { first = h.dual.Allocate(256, 16); });
    DynamicHeapAllocator* slot3 = h.dual.GetSlotHeap(3);
    ASSERT_NE(slot3, nullptr);
    EXPECT_EQ(DynamicHeapAllocator::FindPoolOwner(first), slot3);
    EXPECT_EQ(slot3->GetOwner(), &h.dual);
    h.dual.Deallocate(first); // its pool's last block: the pool goes back to the system
    EXPECT_EQ(slot3->GetPoolCount(), 0);
    // Compared with slot3 and not with null, because something else may have taken the address
    // since; first is used only as a number here.
    EXPECT_NE(DynamicHeapAllocator::FindPoolOwner(first), slot3);

    // The next pools of the same size often come back at the same addresses.
    for (int slot : {5, 3})
    {
        SCOPED_TRACE(slot);
        void* again = nullptr;
        OnThread(slot, [&] { again = h.dual.Allocate(256, 16); });
        // Also finds a heap for slot 3 in the second round: the heap itself stays after its last
        // pool has gone.
        DynamicHeapAllocator* heap = h.dual.GetSlotHeap(slot);
        EXPECT_EQ(DynamicHeapAllocator::FindPoolOwner(again), heap);
        EXPECT_TRUE(heap->Contains(again));
        // Both heaps exist by now in either round, slot 3's from the start of the test and slot
        // 5's from the first round, so neither look-up gives null.
        for (int other : {3, 5})
            if (other != slot)
                EXPECT_FALSE(h.dual.GetSlotHeap(other)->Contains(again));
        EXPECT_FALSE(h.thread.Contains(again));
        EXPECT_TRUE(h.dual.Contains(again));
        h.dual.Deallocate(again);
        EXPECT_EQ(heap->GetAllocatedMemorySize(), 0u);
    }
    EXPECT_TRUE(h.dual.CheckIntegrity());
}

// Through the manager: a block of another label's dual heap still reaches its own heap.
TEST(ThreadHeapSlot, AWrongLabelFindsTheOwningHeapDirectly)
{
    MemoryManager& m = GetMemoryManager();
    void* p = nullptr;
    OnThread(8, [&] { p = KAVRA_MALLOC(kMemTexture, 600); });
    DualHeapAllocator* gfx = static_cast<DualHeapAllocator*>(m.GetAllocator(kMemTexture));
    EXPECT_EQ(m.FindOwner(p), gfx);
    // The table leads to the heap that holds the pool, slot 8's, whereas the manager's FindOwner
    // names the dual heap around it.
    EXPECT_EQ(DynamicHeapAllocator::FindPoolOwner(p), gfx->GetSlotHeap(8));
    size_t before = gfx->GetAllocatedMemorySize();
    // The label names a different heap on purpose. The drop of exactly 600 in the texture label's
    // heap shows that the free followed the block and not the label.
    KAVRA_FREE(kMemDefault, p);
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before - 600);
}
#endif

// Reading threads on their own slots (and one without) hand half their blocks to a neighbour to
// free while their heaps' pools fill and empty; the main thread frees what is left.
TEST(ThreadHeapSlot, ThreadsFreeingEachOthersBlocksCrosswise)
{
    TestDualHeap h;
    // Threads 0 to 3 use slots 0, 3, 6 and 9, and thread 4 has none. Together they allocate 5 * 40
    // * 250, or 50000, blocks.
    constexpr int kThreads = 5;
    constexpr int kRounds = 40;
    constexpr int kPerRound = 250;
    struct Inbox
    {
        std::mutex mutex;
        std::vector<void*> blocks;
    };
    Inbox inboxes[kThreads];
    // No lock is needed: each thread appends only to its own vector, and the main thread reads
    // them after the joins.
    std::vector<void*> leftovers[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Held by pointer so that the scope can be left out for the last thread and still last
            // through all the rounds for the others.
            std::unique_ptr<ScopedThreadHeapSlot> scope;
            if (t != kThreads - 1)
                scope = std::make_unique<ScopedThreadHeapSlot>(t * 3);
            uint32_t seed = 12345u + (uint32_t)t;
            for (int round = 0; round < kRounds; ++round)
            {
                std::vector<void*> mine;
                for (int i = 0; i < kPerRound; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    // Sizes run from 16 to 3015. The low 8 bits are dropped because in a generator
                    // that wraps at 2^32 they repeat after at most 256 steps.
                    const size_t size = 16 + (seed >> 8) % 3000;
                    void* p = h.dual.Allocate(size, 16);
                    ASSERT_NE(p, nullptr);
                    memset(p, t, size < 64 ? size : 64);
                    mine.push_back(p);
                }
                // Every other block goes to the next thread; some grow on the way.
                {
                    // From the push on, the even-indexed blocks belong to the neighbour, which may
                    // free them at once; the loop below therefore touches only the odd ones.
                    Inbox& next = inboxes[(t + 1) % kThreads];
                    std::lock_guard<std::mutex> lock(next.mutex);
                    for (size_t i = 0; i < mine.size(); i += 2)
                        next.blocks.push_back(mine[i]);
                }
                for (size_t i = 1; i < mine.size(); i += 2)
                {
                    // With i odd this picks 1, 15, 29 up to 239, 18 blocks a round. The old
                    // pointer is dead after the call, so the result replaces it.
                    if (i % 7 == 1)
                        mine[i] = h.dual.Reallocate(mine[i], 5000, 16);
                    // Even rounds free their blocks right away and odd rounds hold on to them, so
                    // the heaps see both quick turnover and slow growth, and 20 * 125 blocks per
                    // thread are left for the end.
                    if (round % 2 == 0)
                        h.dual.Deallocate(mine[i]);
                    else
                        leftovers[t].push_back(mine[i]);
                }
                std::vector<void*> received;
                {
                    // The swap empties the inbox under the lock, and the frees then run outside
                    // it, so the previous thread isn't kept waiting while they do.
                    std::lock_guard<std::mutex> lock(inboxes[t].mutex);
                    received.swap(inboxes[t].blocks);
                }
                for (void* p : received)
                    EXPECT_TRUE(h.dual.TryDeallocate(p));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // An inbox can still hold blocks that were pushed after its owner's last look. With all
    // threads joined, it can be read without the mutex.
    for (int t = 0; t < kThreads; ++t)
    {
        for (void* p : inboxes[t].blocks)
            h.dual.Deallocate(p);
        for (void* p : leftovers[t])
            h.dual.Deallocate(p);
    }
    h.dual.FrameMaintenance(true);
    EXPECT_EQ(h.dual.GetPendingFreeCount(), 0u);
    EXPECT_EQ(h.dual.GetAllocatedMemorySize(), 0u);
    EXPECT_TRUE(h.dual.CheckIntegrity());
    // Leaves out the last thread, which had no slot. The slot heaps are still there, but with all
    // blocks freed none of them may keep a pool.
    if (kPooled)
        for (int t = 0; t + 1 < kThreads; ++t)
            EXPECT_EQ(h.dual.GetSlotHeap(t * 3)->GetPoolCount(), 0);
}
