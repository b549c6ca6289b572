/*
 * Checks the one process-wide MemoryManager through its labelled malloc, realloc, calloc and free
 * calls and through global new and delete, asking after each step which heap owns the block. The
 * manager and its heaps outlive a single test, so most counters are compared with a reading taken
 * earlier, and what a test allocates or registers it also gives back. Blocks carry a seeded byte
 * pattern, which shows whether a move or a failed call damaged them. Code that runs on worker
 * threads only records what it saw, and the expectations run on the test thread after the join.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/DynamicHeapAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/TLSAllocator.h"

namespace
{
MemoryManager& Manager() { return GetMemoryManager(); }

// Byte i becomes seed + 7 * i modulo 256, so seed 9 gives 9, 16, 23. As 7 is odd, the pattern
// repeats only after 256 bytes, and data landing 16 bytes off differs in each byte by 112. That
// exposes a realloc that copies from or to the wrong offset.
void FillPattern(void* p, size_t n, unsigned char seed)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = (unsigned char)(seed + i * 7);
}

// With n of 0 this returns true without reading p, so zero-sized blocks can go through the same
// checks as the others.
bool CheckPattern(const void* p, size_t n, unsigned char seed)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != (unsigned char)(seed + i * 7))
            return false;
    return true;
}
}

TEST(MemoryManager, DefaultSetUpHasTheFiveDualHeaps)
{
    // The position in this table is the index given to GetDualHeap. The other tests use those
    // numbers directly: 0 default, 1 gfx, 2 cache objects, 3 type tree, 4 profiler. Reordering the
    // heaps breaks them too.
    struct Expected
    {
        const char* dual;
        const char* main;
        size_t mainPool;
        const char* thread;
        size_t threadPool;
        // One value for both heaps of a pair. Only the default pair separates small from large
        // requests, at 1024 bytes.
        size_t split;
    };
    const size_t MB = 1024 * 1024;
    const Expected expected[] = {
        {"ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", 4 * MB, "ALLOC_DEFAULT_THREAD", 1 * MB, 1024},
        {"ALLOC_GFX", "ALLOC_GFX_MAIN", 4 * MB, "ALLOC_GFX_THREAD", 1 * MB, 0},
        {"ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", 8 * MB, "ALLOC_CACHEOBJECTS_THREAD", 2 * MB, 0},
        {"ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", 4 * MB, "ALLOC_TYPETREE_THREAD", 1 * MB, 0},
        {"ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", 4 * MB, "ALLOC_PROFILER_THREAD", 4 * MB, 0},
    };
    ASSERT_TRUE(Manager().IsActive());
    ASSERT_EQ(Manager().GetAllocatorCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        DualHeapAllocator* dual = Manager().GetDualHeap(i);
        ASSERT_NE(dual, nullptr);
        EXPECT_STREQ(dual->GetName(), expected[i].dual);
        EXPECT_STREQ(Manager().GetAllocatorName(i), expected[i].dual);
        EXPECT_EQ(Manager().GetAllocatorIndex(dual), i);
        EXPECT_STREQ(dual->GetMainHeap()->GetName(), expected[i].main);
        EXPECT_EQ(dual->GetMainHeap()->GetPoolSize(), expected[i].mainPool);
        EXPECT_EQ(dual->GetMainHeap()->GetSplitSize(), expected[i].split);
        // Within a pair only the thread heap locks. Allocations made on worker threads are counted
        // there, as the temp test with a worker shows.
        EXPECT_FALSE(dual->GetMainHeap()->UsesLocking());
        EXPECT_STREQ(dual->GetThreadHeap()->GetName(), expected[i].thread);
        EXPECT_EQ(dual->GetThreadHeap()->GetPoolSize(), expected[i].threadPool);
        EXPECT_EQ(dual->GetThreadHeap()->GetSplitSize(), expected[i].split);
        EXPECT_TRUE(dual->GetThreadHeap()->UsesLocking());
    }
    // Index 5 is one past the last dual heap and stands for the fallback allocator. Looking up the
    // name by index gives "Custom", while the allocator itself answers "ALLOC_FALLBACK", so the
    // two are not interchangeable.
    EXPECT_STREQ(Manager().GetAllocatorName(5), "Custom");
    EXPECT_EQ(Manager().GetAllocatorIndex(Manager().GetFallbackAllocator()), 5);
    EXPECT_STREQ(Manager().GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");
}

TEST(MemoryManager, LabelTableRoutesToTheRightHeaps)
{
    MemoryManager& m = Manager();
    struct Route
    {
        MemoryLabel label;
        Allocator* allocator;
    };
    // A label routed to a dual heap leaves the choice between main and thread heap to that pair.
    // kMemThread and kMemGfxThread bypass the choice and name the locking heap directly, whichever
    // thread asks.
    const Route routes[] = {
        {kMemDefault, m.GetDualHeap(0)},
        {kMemNewDelete, m.GetDualHeap(0)},
        {kMemManager, m.GetDualHeap(0)},
        {kMemTempOverflow, m.GetDualHeap(0)},
        {kMemWinRTTLS, m.GetDualHeap(0)},
        {kMemDynamicGeometry, m.GetDualHeap(1)},
        {kMemVertexData, m.GetDualHeap(1)},
        {kMemImmediateGeometry, m.GetDualHeap(1)},
        {kMemGeometry, m.GetDualHeap(1)},
        {kMemBatchedGeometry, m.GetDualHeap(1)},
        {kMemTexture, m.GetDualHeap(1)},
        {kMemParticles, m.GetDualHeap(0)},
        {kMemTextureCache, m.GetDualHeap(2)},
        {kMemSerialization, m.GetDualHeap(2)},
        {kMemFile, m.GetDualHeap(2)},
        {kMemTypeTree, m.GetDualHeap(3)},
        {kMemProfiler, m.GetDualHeap(4)},
        {kMemMemoryProfiler, m.GetDualHeap(4)},
        {kMemMemoryProfilerString, m.GetDualHeap(4)},
        {kMemThread, m.GetDualHeap(0)->GetThreadHeap()},
        {kMemGfxThread, m.GetDualHeap(1)->GetThreadHeap()},
        {kMemStaticString, m.GetFallbackAllocator()},
        {kMemTempAlloc, m.GetTempAllocator()},
    };
    for (const Route& r : routes)
        EXPECT_EQ(m.GetAllocator(r.label), r.allocator) << MemoryManager::GetMemoryLabelName(r.label);
    // A label without an allocator gives null, not the default heap, whether it is the none label
    // or a number far past those in use.
    EXPECT_EQ(m.GetAllocator(kMemLabelNone), nullptr);
    EXPECT_EQ(m.GetAllocator(999999), nullptr);
}

TEST(MemoryManager, LabelNames)
{
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(kMemDefault), "Default");
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(kMemTexture), "Texture");
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(kMemTempOverflow), "TempOverflow");
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(kMemTempAlloc), "TempAlloc");
    // 92 and 93 pin the end of the built-in names. Inserting a label before them shifts the
    // numbers and fails here. From 93 on the name is "Custom", even for a number such as 4096 that
    // nobody registered.
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(92), "WinRTTLS");
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(93), "Custom");
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(4096), "Custom");
}

TEST(MemoryManager, AlignmentAndSizeTable)
{
    const size_t aligns[] = {1, 4, 8, 16, 17, 32, 64};
    // The sizes sit on both sides of the 16-byte granularity and of the default heap's split at
    // 1024. The last one, 2 MB, exceeds the main thread's temp block of 524288 bytes, so the temp
    // label has to be served from elsewhere.
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 1000, 1023, 1024, 5000, 300000, 2 * 1024 * 1024};
    const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemTempAlloc, kMemThread, kMemStaticString};
    for (MemoryLabel label : labels)
        for (size_t align : aligns)
            for (size_t size : sizes)
            {
                SCOPED_TRACE(testing::Message() << "label " << label << " align " << align << " size " << size);
                void* p = MallocWithLabel(size, align, label, kAllocateOptionNone, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr);
                // Alignments below 16 are raised to 16 and others rounded up to a multiple of 16:
                // 17 gives (17 + 15) / 16 * 16 = 32, while 64 stays 64.
                size_t expected = align <= 16 ? 16 : (align + 15) / 16 * 16;
                EXPECT_EQ((uintptr_t)p % expected, 0u);
                // The owner is looked up instead of taken from the label, because a temp request
                // may end up in another heap. GetPtrSize must then report the size asked for, not
                // the rounded one.
                Allocator* owner = Manager().FindOwner(p);
                ASSERT_NE(owner, nullptr);
                EXPECT_EQ(owner->GetPtrSize(p), size);
                FillPattern(p, size, (unsigned char)size);
                EXPECT_TRUE(CheckPattern(p, size, (unsigned char)size));
                FreeWithLabel(p, label);
            }
}

TEST(MemoryManager, GlobalNewOfZeroBytesGivesDistinctFourByteBlocks)
{
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The throwing form turns a request for 0 bytes into 4, while the nothrow form below keeps 0.
    // Both still have to return a usable pointer.
    EXPECT_EQ(Manager().FindOwner(a)->GetPtrSize(a), 4u);
    void* c = ::operator new(0, std::nothrow);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Manager().FindOwner(c)->GetPtrSize(c), 0u);
    EXPECT_EQ(Manager().FindOwner(a), Manager().GetAllocator(kMemNewDelete));
    ::operator delete(a);
    ::operator delete(b);
    ::operator delete(c);

    // An alignment of 64 is above what plain operator new promises, so new and delete of this type
    // go through the overloads that take an alignment.
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* w = new Wide;
    EXPECT_EQ((uintptr_t)w % 64, 0u);
    delete w;
}

TEST(MemoryManager, HugeRequestsFailCleanlyAndAreNeverTruncated)
{
    // Cut to 32 bits, the first two sizes would become 0 and 16 and wrongly succeed as tiny
    // blocks. The last two wrap around as soon as a header or padding is added: SIZE_MAX - 15 plus
    // 16 is 0.
    const size_t sizes[] = {size_t(1) << 32, (size_t(1) << 32) + 16, SIZE_MAX, SIZE_MAX - 15};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        for (MemoryLabel label : {kMemDefault, kMemTempAlloc, kMemTexture})
            EXPECT_EQ(MallocWithLabel(size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
        void* p = MallocWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        FillPattern(p, 64, 3);
        // A failed realloc leaves the old block with the caller, who still has to free it.
        EXPECT_EQ(ReallocWithLabel(p, size, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
        EXPECT_TRUE(CheckPattern(p, 64, 3)); // the old block is untouched
        FreeWithLabel(p, kMemDefault);
    }
    // The product 2^66 wraps to 0 in a 64-bit size_t, so the multiplication itself must be
    // checked. The next call's 65536 * 65536 is 2^32, which fits in size_t but reaches the
    // four-gigabyte limit.
    EXPECT_EQ(CallocWithLabel(size_t(1) << 33, size_t(1) << 33, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(CallocWithLabel(65536, 65536, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(::operator new(size_t(1) << 40, std::nothrow), nullptr);
}

TEST(MemoryManager, CallocZeroFills)
{
    // Dirties a block of the same 4096 bytes first, so that the calloc is likely to get used
    // memory. Fresh pages from the system are zero anyway and would hide a missing clear.
    void* p = MallocWithLabel(4096, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    memset(p, 0xAB, 4096);
    FreeWithLabel(p, kMemDefault);
    unsigned char* c = static_cast<unsigned char*>(CallocWithLabel(64, 64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(c[i], 0);
    FreeWithLabel(c, kMemDefault);
}

TEST(MemoryManager, BlockFreedWithAnotherLabelReturnsToItsHeap)
{
    DualHeapAllocator* gfx = Manager().GetDualHeap(1);
    size_t before = gfx->GetAllocatedMemorySize();
    void* p = MallocWithLabel(1000, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(Manager().FindOwner(p), gfx);
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before + 1000);
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before);

    void* q = MallocWithLabel(200, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    FreeWithLabel(q, kMemTempAlloc); // temp does not hold it: found through its owner
    void* r = MallocWithLabel(200, 16, kMemTypeTree, kAllocateOptionNone, __FILE__, __LINE__);
    FreeByOwner(r);
    // An exact zero, not a difference from an earlier reading: this holds only while nothing else
    // in the program keeps a type tree block in the main heap.
    EXPECT_EQ(Manager().GetDualHeap(3)->GetMainHeap()->GetAllocatedMemorySize(), 0u);
}

TEST(MemoryManager, ReallocToAnotherLabelMovesTheData)
{
    // Old and new sizes: a shrink, a growth, an unchanged size and a growth to a large block. The
    // 5000 to 5000 pair must still move, since the new label belongs to another heap. Only the
    // smaller of the two sizes is compared afterwards.
    const size_t sizes[][2] = {{100, 50}, {100, 3000}, {5000, 5000}, {16, 400000}};
    for (const auto& s : sizes)
    {
        void* p = MallocWithLabel(s[0], 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        FillPattern(p, s[0], 9);
        void* q = ReallocWithLabel(p, s[1], 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(Manager().FindOwner(q), Manager().GetDualHeap(1));
        EXPECT_TRUE(CheckPattern(q, s[0] < s[1] ? s[0] : s[1], 9));
        FreeWithLabel(q, kMemTexture);
    }
}

TEST(MemoryManager, ReallocKeepsDataWhenPaddingChanges)
{
    // Going up and down in alignment changes the padding in front of the data, so the bytes may
    // have to shift even when the block stays where it is.
    const size_t aligns[] = {16, 64, 32, 128, 16, 256, 16};
    for (MemoryLabel label : {kMemDefault, kMemTexture, kMemTempAlloc})
    {
        size_t size = 40;
        void* p = MallocWithLabel(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
        FillPattern(p, size, 1);
        for (size_t align : aligns)
        {
            size_t newSize = size + 24;
            p = ReallocWithLabel(p, newSize, align, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((uintptr_t)p % align, 0u);
            // Only the old size is compared, because the 24 bytes added in each step have no
            // defined content until the refill below.
            ASSERT_TRUE(CheckPattern(p, size, 1)) << "label " << label << " align " << align;
            FillPattern(p, newSize, 1);
            size = newSize;
        }
        FreeWithLabel(p, label);
    }
}

TEST(MemoryManager, TempAllocOnThreadWithoutTempBlockComesFromDefault)
{
    // The worker records what it saw; the checks run here, after the join.
    struct Seen
    {
        // The starting values are chosen to fail: if the worker never got this far, the checks
        // after the join would not pass by accident.
        bool assigned = true;
        bool allocated = false;
        Allocator* owner = nullptr;
        size_t used = 0;
        size_t usedAfterFree = 0;
    } seen;
    std::thread worker([&seen] {
        seen.assigned = Manager().GetTempAllocator()->IsAssigned();
        void* p = MallocWithLabel(128, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        seen.allocated = p != nullptr;
        if (p == nullptr)
            return;
        seen.owner = Manager().FindOwner(p);
        seen.used = Manager().GetDualHeap(0)->GetThreadHeap()->GetAllocatedMemorySize();
        FreeWithLabel(p, kMemTempAlloc);
        seen.usedAfterFree = Manager().GetDualHeap(0)->GetThreadHeap()->GetAllocatedMemorySize();
    });
    worker.join();
    EXPECT_FALSE(seen.assigned);
    ASSERT_TRUE(seen.allocated);
    EXPECT_EQ(seen.owner, Manager().GetDualHeap(0));
    // Exactly the 128 bytes asked for, without overhead. Both readings are of the shared thread
    // heap, so no other thread may allocate from it between them.
    EXPECT_EQ(seen.usedAfterFree, seen.used - 128);
}

TEST(MemoryManager, ThreadInitializeGivesEachThreadItsOwnTempBlock)
{
    void* mainBlock = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_TRUE(Manager().GetTempAllocator()->Contains(mainBlock));
    // The worker records what it saw and always cleans up; the checks run here, after the join.
    struct Seen
    {
        bool hasOwnBlock = false;
        size_t blockSize = 0;
        bool ownHoldsNew = false;
        bool ownHoldsMain = true;
        bool emptyAfterFree = false;
        bool clearedByCleanup = false;
    } seen;
    std::thread worker([mainBlock, &seen] {
        // Passing 0 selects the default temp block size, 65536 bytes for this worker.
        // ThreadCleanup must run on the same thread, as the block is reached through thread-local
        // state.
        Manager().ThreadInitialize(0);
        StackTempAllocator* own = TLSAllocator::GetCurrentAllocator();
        seen.hasOwnBlock = own != nullptr;
        if (own != nullptr)
        {
            seen.blockSize = own->GetBlockSize();
            void* p = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            seen.ownHoldsNew = own->Contains(p);
            seen.ownHoldsMain = own->Contains(mainBlock);
            FreeWithLabel(p, kMemTempAlloc);
            seen.emptyAfterFree = own->IsEmpty();
        }
        Manager().ThreadCleanup();
        seen.clearedByCleanup = TLSAllocator::GetCurrentAllocator() == nullptr;
    });
    worker.join();
    EXPECT_TRUE(seen.hasOwnBlock);
    EXPECT_EQ(seen.blockSize, 65536u);
    EXPECT_TRUE(seen.ownHoldsNew);
    EXPECT_FALSE(seen.ownHoldsMain);
    EXPECT_TRUE(seen.emptyAfterFree);
    EXPECT_TRUE(seen.clearedByCleanup);
    EXPECT_TRUE(Manager().IsActive()); // a worker's cleanup tears nothing down
    // The main thread still has its own block, eight times the size of the worker's, so the
    // worker's setup and cleanup changed only its own thread's pointer.
    EXPECT_EQ(TLSAllocator::GetCurrentAllocator()->GetBlockSize(), 524288u);
    FreeWithLabel(mainBlock, kMemTempAlloc);
}

namespace
{
// A custom allocator that serves from its own heap and counts what it is asked.
class CountingAllocator : public Allocator
{
public:
    CountingAllocator() : Allocator("Counting"), m_Heap(1024 * 1024, 0, true, "CountingHeap") {}
    void* Allocate(size_t size, size_t align) override
    {
        // Counted before the failure check, so refused requests are included.
        ++allocations;
        return failing ? nullptr : m_Heap.Allocate(size, align);
    }
    void Deallocate(void* ptr) override
    {
        ++deallocations;
        m_Heap.Deallocate(ptr);
    }
    bool Contains(const void* ptr) override { return m_Heap.Contains(ptr); }
    size_t GetPtrSize(const void* ptr) const override { return m_Heap.GetPtrSize(ptr); }

    int allocations = 0;
    int deallocations = 0;
    bool failing = false;

private:
    DynamicHeapAllocator m_Heap;
};
}

TEST(MemoryManager, CustomLabelsAreHandedOutInOrderAndOwnTheirBlocks)
{
    // The manager keeps the addresses of these stack objects, so both must be removed before the
    // test returns.
    CountingAllocator a, b;
    MemoryLabel la = Manager().AddCustomAllocator(&a);
    MemoryLabel lb = Manager().AddCustomAllocator(&b);
    // Not an exact value, since labels handed out earlier in the same process are not reused.
    EXPECT_GE(la, kFirstCustomMemoryLabel);
    EXPECT_EQ(lb, la + 1);
    EXPECT_EQ(Manager().GetAllocator(la), &a);
    EXPECT_STREQ(MemoryManager::GetMemoryLabelName(la), "Custom");

    void* p = MallocWithLabel(100, 16, lb, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(b.allocations, 1);
    EXPECT_EQ(Manager().FindOwner(p), &b);
    FreeWithLabel(p, kMemDefault); // wrong label: found through the custom allocators
    EXPECT_EQ(b.deallocations, 1);

    b.failing = true;
    EXPECT_EQ(MallocWithLabel(100, 16, lb, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);

    Manager().RemoveCustomAllocator(&a);
    // Removal empties one slot and moves nothing, so lb stays valid. Adding the same allocator
    // again gives a new label: with la at n and lb at n + 1, lc is n + 2.
    EXPECT_EQ(Manager().GetAllocator(la), nullptr);
    EXPECT_EQ(Manager().GetAllocator(lb), &b);
    Manager().RemoveCustomAllocator(&b);
    EXPECT_EQ(Manager().GetAllocator(lb), nullptr);
    MemoryLabel lc = Manager().AddCustomAllocator(&a);
    EXPECT_EQ(lc, lb + 1); // the counter never goes back
    Manager().RemoveCustomAllocator(&a);
}

TEST(MemoryManager, TotalsAddUpTheHeaps)
{
    MemoryManager& m = Manager();
    size_t allocated = m.GetTotalAllocatedMemory();
    void* p = MallocWithLabel(50000, 16, kMemProfiler, kAllocateOptionNone, __FILE__, __LINE__);
    // The totals count requested bytes, so they grow by exactly 50000. The profiler figure is only
    // a lower bound because its heap may hold other blocks.
    EXPECT_EQ(m.GetTotalAllocatedMemory(), allocated + 50000);
    EXPECT_GE(m.GetProfilerAllocatedMemory(), 50000u);
    EXPECT_EQ(m.GetTotalUnusedReservedMemory(), m.GetTotalReservedMemory() - m.GetTotalAllocatedMemory());
    FreeWithLabel(p, kMemProfiler);
    EXPECT_EQ(m.GetTotalAllocatedMemory(), allocated);
    EXPECT_TRUE(m.CheckIntegrity(kMemDefault));
}

// A bulk run on a loading thread whose pools are asked for at once, some before the run's own
// thread is under way: every run ends, whoever maps each pool, and the blocks are whole. (The
// player's thread start also allocates from the asker's heap, under the lock the asker holds while
// it creates a pool; this program's threads start without a temp block, so that order is the
// player's alone.)
TEST(MemoryManager, BulkThreadAllocationEndsWhenPoolsAreAskedForAtOnce)
{
    MemoryManager& m = Manager();
    const DynamicHeapAllocator* heap = m.GetDualHeap(0)->GetThreadHeap();
    ASSERT_NE(heap, nullptr);
    const size_t pool = heap->GetPoolSize();
    ASSERT_GT(pool, 0u);
    const size_t blockSize = 4096;
    // With the default thread pool of 1 MB this is 1024 blocks. The first four take 528384 bytes
    // each, and two of those exceed one pool. Together the blocks come to 6 MB, well inside the 16
    // pools announced.
    const size_t blocks = 4 * pool / blockSize;
    bool whole = true;
    std::thread loader([&] {
        m.ThreadInitialize(0);
        for (int run = 0; run < 20 && whole; ++run)
        {
            std::vector<void*> taken;
            // Reserved before the run begins, so that growing the vector through global new does
            // not allocate from the default heaps in the middle of it.
            taken.reserve(blocks);
            m.BeginBulkThreadAllocation(16 * pool);
            for (size_t i = 0; i < blocks; ++i)
            {
                // The first few are over half a pool: each needs a new pool at once.
                const size_t size = i < 4 ? pool / 2 + blockSize : blockSize;
                void* p = m.Allocate(size, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
                if (p != nullptr)
                    FillPattern(p, blockSize, (unsigned char)i);
                taken.push_back(p);
            }
            // Ends the run while its blocks are still in use. They are checked and freed only
            // afterwards, so they must outlive it.
            m.EndBulkThreadAllocation();
            for (size_t i = 0; i < taken.size(); ++i)
            {
                // The order matters: a null block is never read, and after one failure no further
                // pattern is checked. Only the loader writes the flag, and the test thread reads
                // it after the join, so it needs no atomic.
                whole = whole && taken[i] != nullptr && CheckPattern(taken[i], blockSize, (unsigned char)i);
                m.Deallocate(taken[i], kMemDefault);
            }
        }
        m.ThreadCleanup();
    });
    loader.join();
    EXPECT_TRUE(whole);
}
