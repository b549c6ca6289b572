#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "Runtime/Foundation/DynamicHeapAllocator.h"
#include "Runtime/Foundation/PointerBitmap.h"
#include "Runtime/Foundation/SystemHeapAllocator.h"
#include "Runtime/Foundation/SystemMalloc.h"

namespace
{
constexpr size_t kHeapMB = 1024 * 1024;

#if KAVRA_SYSTEM_HEAPS
#define SKIP_WITH_SYSTEM_HEAPS() GTEST_SKIP() << "pools are bypassed when every block goes to the system"
#else
#define SKIP_WITH_SYSTEM_HEAPS() (void)0
#endif

struct FailureThreshold
{
    explicit FailureThreshold(size_t bytes) { SetSystemMallocFailureThreshold(bytes); }
    ~FailureThreshold() { SetSystemMallocFailureThreshold(0); }
};

void Fill(void* p, size_t n, unsigned char seed)
{
    for (size_t i = 0; i < n; ++i)
        static_cast<unsigned char*>(p)[i] = (unsigned char)(seed ^ (i * 13));
}

bool Check(const void* p, size_t n, unsigned char seed)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const unsigned char*>(p)[i] != (unsigned char)(seed ^ (i * 13)))
            return false;
    return true;
}
}

// Both heap allocators share the header and the contract.
template<typename T>
class HeapAllocatorContract : public testing::Test
{
protected:
    static T* Make();
};
template<>
DynamicHeapAllocator* HeapAllocatorContract<DynamicHeapAllocator>::Make() { return new DynamicHeapAllocator(kHeapMB, 0, true, "TestHeap"); }
template<>
SystemHeapAllocator* HeapAllocatorContract<SystemHeapAllocator>::Make() { return new SystemHeapAllocator("TestSystemHeap"); }
using HeapTypes = testing::Types<DynamicHeapAllocator, SystemHeapAllocator>;
TYPED_TEST_SUITE(HeapAllocatorContract, HeapTypes);

TYPED_TEST(HeapAllocatorContract, AlignmentSizeAndStatistics)
{
    TypeParam* heap = this->Make();
    struct Case
    {
        size_t size;
        size_t align;
    };
    const Case cases[] = {{0, 16}, {1, 16}, {100, 16}, {100, 32}, {100, 64}, {1000, 64}, {300000, 16}, {70000, 256}};
    std::vector<void*> blocks;
    size_t total = 0;
    for (const Case& c : cases)
    {
        void* p = heap->Allocate(c.size, c.align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % c.align, 0u) << c.size << "/" << c.align;
        EXPECT_EQ(heap->GetPtrSize(p), c.size);
        EXPECT_EQ(heap->GetHeader(p), p);
        EXPECT_TRUE(heap->Contains(p));
        Fill(p, c.size, (unsigned char)c.align);
        blocks.push_back(p);
        total += c.size;
    }
    EXPECT_EQ(heap->GetAllocatedMemorySize(), total);
    EXPECT_EQ(heap->GetPeakAllocatedMemorySize(), total);
    EXPECT_EQ(heap->GetNumberOfAllocations(), std::size(cases));
    EXPECT_GT(heap->GetAllocatedMemorySizeWithOverhead(), total);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_TRUE(Check(blocks[i], cases[i].size, (unsigned char)cases[i].align));
        heap->Deallocate(blocks[i]);
    }
    EXPECT_EQ(heap->GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap->GetNumberOfAllocations(), 0u);
    EXPECT_EQ(heap->GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap->GetPeakAllocatedMemorySize(), total);
    int local = 0;
    EXPECT_FALSE(heap->Contains(&local));
    delete heap;
}

TYPED_TEST(HeapAllocatorContract, ReallocKeepsDataWhenPaddingChanges)
{
    TypeParam* heap = this->Make();
    const size_t aligns[] = {16, 64, 16, 128, 32, 256, 16, 64};
    const size_t sizes[] = {40, 90, 20, 500, 5000, 300, 280000, 64};
    void* keep = heap->Allocate(10, 16); // keeps the pool alive across the moves
    void* p = heap->Allocate(24, 16);
    size_t size = 24;
    Fill(p, size, 5);
    for (size_t i = 0; i < std::size(aligns); ++i)
    {
        p = heap->Reallocate(p, sizes[i], aligns[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % aligns[i], 0u);
        ASSERT_TRUE(Check(p, size < sizes[i] ? size : sizes[i], 5)) << "step " << i;
        EXPECT_EQ(heap->GetPtrSize(p), sizes[i]);
        size = sizes[i];
        Fill(p, size, 5);
    }
    EXPECT_EQ(heap->GetAllocatedMemorySize(), size + 10);
    heap->Deallocate(p);
    heap->Deallocate(keep);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), 0u);
    void* fresh = heap->Reallocate(nullptr, 0, 16);
    EXPECT_NE(fresh, nullptr);
    heap->Deallocate(fresh);
    delete heap;
}

TYPED_TEST(HeapAllocatorContract, RefusesFourGigabytesAndMore)
{
    TypeParam* heap = this->Make();
    EXPECT_EQ(heap->Allocate(size_t(1) << 32, 16), nullptr);
    EXPECT_EQ(heap->Allocate(SIZE_MAX - 8, 16), nullptr);
    void* p = heap->Allocate(32, 16);
    EXPECT_EQ(heap->Reallocate(p, size_t(1) << 32, 16), nullptr);
    EXPECT_EQ(heap->GetPtrSize(p), 32u);
    heap->Deallocate(p);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), 0u);
    delete heap;
}

TEST(DynamicHeapAllocator, OneSmallBlockMakesOnePoolThatGoesBackWhenEmpty)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(kHeapMB, 0, true, "Pools");
    void* p = heap.Allocate(100, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), kHeapMB);
    void* q = heap.Allocate(200, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(q);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, LargeRequestsTakeTheLargeAllocationPath)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(kHeapMB, 0, true, "Large");
    void* big = heap.Allocate(300000, 16); // no front pool, and a quarter of the pool or more: never a new pool
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 300000u);
    EXPECT_TRUE(heap.Contains(big));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(big) + 16)); // only the user pointer of a large block
    void* small = heap.Allocate(100, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), kHeapMB);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, SplitSizeSeparatesSmallAndLargeRequests)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(kHeapMB, 1024, false, "Split");
    void* a = heap.Allocate(100, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    void* b = heap.Allocate(2000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    void* c = heap.Allocate(500, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(a);
    heap.Deallocate(c);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, FullPoolsMakeNewPoolsAndFrontMoves)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(64 * 1024, 0, false, "Fill");
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i)
    {
        void* p = heap.Allocate(1000, 16);
        ASSERT_NE(p, nullptr);
        Fill(p, 1000, (unsigned char)i);
        blocks.push_back(p);
    }
    EXPECT_GE(heap.GetPoolCount(), 3);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.Deallocate(blocks[i]);
    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i] = heap.Allocate(1000, 16);
    uint32_t used[32] = {};
    heap.CountUsedBlocksBySize(used, 32);
    EXPECT_EQ(used[10], 200u); // 1000 + 16 rounds to 1024: log2 is 10
    uint32_t free[32];
    heap.CountFreeBlocksBySize(free, 32);
    EXPECT_TRUE(heap.CheckIntegrity());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (i % 2 == 1)
        {
            EXPECT_TRUE(Check(blocks[i], 1000, (unsigned char)i));
        }
        heap.Deallocate(blocks[i]);
    }
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, PoolSizeHalvesWhileTheSystemRefuses)
{
    SKIP_WITH_SYSTEM_HEAPS();
    struct Case
    {
        size_t threshold;
        size_t request;
        size_t expectedReserved;
        int expectedPools;
    };
    const Case cases[] = {
        {600000, 100, 512 * 1024, 1},
        {100000, 100, 64 * 1024, 1},
        {70000, 40000, 40000, 0}, // 64 KB is not more than twice the request: large allocation
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        DynamicHeapAllocator heap(kHeapMB, 0, true, "Halving");
        void* p;
        {
            FailureThreshold refuse(c.threshold);
            p = heap.Allocate(c.request, 16);
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetReservedMemorySize(), c.expectedReserved);
        EXPECT_EQ(heap.GetPoolCount(), c.expectedPools);
        heap.Deallocate(p);
        EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    }
}

// How many of the pages of [p, p + bytes) are resident.
static size_t ResidentPages(const void* p, size_t bytes)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const uintptr_t begin = (uintptr_t)p & ~(uintptr_t)(page - 1);
    const size_t count = ((uintptr_t)p + bytes - begin + page - 1) / page;
    std::vector<unsigned char> resident(count);
    if (mincore(reinterpret_cast<void*>(begin), count * page, resident.data()) != 0)
        return 0;
    size_t n = 0;
    for (unsigned char r : resident)
        n += r & 1u;
    return n;
}

// A heap that fills its pool gets the next one with its pages in place; it is written, read and
// returned like any other, and the test threshold refuses it as it refuses plain system blocks.
TEST(DynamicHeapAllocator, TheNextPoolOfAGrowingHeapComesResident)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(kHeapMB, 0, false, "Growing");
    std::vector<void*> blocks;
    while (heap.GetPoolCount() < 2)
        blocks.push_back(heap.Allocate(4000, 16));
    void* first = blocks.back();
    ASSERT_NE(first, nullptr);
    // The new pool's first block lies near its start: the quarter megabyte from a quarter behind it
    // is the pool's, never touched by the heap itself.
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    EXPECT_GE(ResidentPages(static_cast<char*>(first) + kHeapMB / 4, kHeapMB / 4), kHeapMB / 4 / page);
    Fill(first, 4000, 7);
    EXPECT_EQ(static_cast<unsigned char*>(first)[3999], (unsigned char)(7 ^ (3999 * 13)));
    for (void* p : blocks)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);

    void* zeroed = SystemMallocPopulated(3 * page);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SystemMallocSize(zeroed), 3 * page);
    EXPECT_EQ(static_cast<unsigned char*>(zeroed)[3 * page - 1], 0u);
    SystemFreePopulated(zeroed);
    FailureThreshold refuse(page);
    EXPECT_EQ(SystemMallocPopulated(2 * page), nullptr);
    EXPECT_NE(zeroed = SystemMallocPopulated(page / 2), nullptr);
    SystemFreePopulated(zeroed);
}

// Once the run's thread has handed over its first block, every further block of its size within
// the count comes from the thread, however fast they are asked for (each taker waits for the block
// being mapped); past the count the caller maps its own. The same from three threads taking at once.
TEST(SystemMalloc, PopulatingAheadTakersWaitForTheBlockInFlight)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t size = 7 * page;
    struct Case
    {
        size_t count;
        int takers;
    };
    for (const Case c : {Case{7, 1}, Case{10, 3}})
    {
        SCOPED_TRACE(c.count);
        std::vector<std::vector<void*>> blocks((size_t)c.takers);
        const size_t before = SystemPopulatedAheadTaken();
        SystemBeginPopulatingAhead(size, c.count);
        // Before its loop the thread may not be waited for: until then the caller maps its own.
        const auto started = std::chrono::steady_clock::now();
        while (SystemPopulatedAheadTaken() == before &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        {
            blocks[0].push_back(SystemMallocPopulated(size));
            if (SystemPopulatedAheadTaken() == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(SystemPopulatedAheadTaken() - before, 1u);
        std::vector<std::thread> threads;
        for (int t = 0; t < c.takers; ++t)
            threads.emplace_back([&, t] {
                for (size_t i = 0; i < (c.count - 1) / (size_t)c.takers; ++i)
                    blocks[(size_t)t].push_back(SystemMallocPopulated(size));
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(SystemPopulatedAheadTaken() - before, c.count);
        blocks[0].push_back(SystemMallocPopulated(size));
        EXPECT_EQ(SystemPopulatedAheadTaken() - before, c.count);
        SystemEndPopulatingAhead();
        for (std::vector<void*>& list : blocks)
            for (void* block : list)
            {
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(SystemMallocSize(block), size);
                EXPECT_EQ(static_cast<unsigned char*>(block)[size - 1], 0u);
                memset(block, 0x5a, size);
                SystemFreePopulated(block);
            }
    }
}

// While a run of populating ahead lasts, populated blocks of its size come from the thread that maps
// them: whole, zeroed, of the size asked, freed as any populated block, and still whole after the
// run ends. Another size is mapped as before; a run begun inside a run ends with the outer one, and
// a later run starts its thread again.
TEST(SystemMalloc, PopulatingAheadHandsOverBlocksOfItsSize)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t size = 5 * page;
    std::vector<void*> blocks;
    // The mapping thread needs a moment for each block; blocks asked for meanwhile are mapped by
    // the caller. True once one came from the run.
    auto takeFromRun = [&] {
        const size_t before = SystemPopulatedAheadTaken();
        const auto started = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        {
            void* block = SystemMallocPopulated(size);
            if (block == nullptr)
                return false;
            blocks.push_back(block);
            if (SystemPopulatedAheadTaken() != before)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        SystemBeginPopulatingAhead(size, 64);
        SystemBeginPopulatingAhead(3 * page, 64);
        EXPECT_TRUE(takeFromRun());
        void* other = SystemMallocPopulated(3 * page);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(SystemMallocSize(other), 3 * page);
        SystemFreePopulated(other);
        // The inner end: the run goes on.
        SystemEndPopulatingAhead();
        EXPECT_TRUE(takeFromRun());
        SystemEndPopulatingAhead();
        const size_t takenAfterRun = SystemPopulatedAheadTaken();
        blocks.push_back(SystemMallocPopulated(size));
        EXPECT_EQ(SystemPopulatedAheadTaken(), takenAfterRun);
    }
    SystemEndPopulatingAhead(); // unmatched: nothing to end
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        unsigned char* bytes = static_cast<unsigned char*>(blocks[i]);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(SystemMallocSize(bytes), size);
        EXPECT_EQ(bytes[0], 0u);
        EXPECT_EQ(bytes[size - 1], 0u);
        memset(bytes, (int)(i + 1), size);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_EQ(bytes[size / 2], (unsigned char)(i + 1));
        SystemFreePopulated(blocks[i]);
    }
}

// A big block that does not fit the full pool takes a new one whose pages come as they are
// written (populated, the rest of the pool would be resident for nothing). Small blocks after it
// still get a resident pool when that one fills too.
TEST(DynamicHeapAllocator, ABigBlockThatDoesNotFitTakesAPoolThatIsNotResident)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(kHeapMB, 0, false, "BigBlock");
    // The first pool full to the brim (the block that opened a second one is given back), then
    // an eighth of a pool asked for.
    std::vector<void*> blocks;
    while (heap.GetPoolCount() < 2)
        blocks.push_back(heap.Allocate(200, 16));
    heap.Deallocate(blocks.back());
    blocks.pop_back();
    ASSERT_EQ(heap.GetPoolCount(), 1);
    void* big = heap.Allocate(kHeapMB / 8, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    EXPECT_EQ(heap.GetPopulatedPoolCount(), 0);
    Fill(big, kHeapMB / 8, 3);
    EXPECT_EQ(static_cast<unsigned char*>(big)[kHeapMB / 8 - 1], (unsigned char)(3 ^ ((kHeapMB / 8 - 1) * 13)));
    // Small blocks that fill the big block's pool get the next pool resident, as before.
    while (heap.GetPoolCount() < 3)
        blocks.push_back(heap.Allocate(4000, 16));
    EXPECT_EQ(heap.GetPopulatedPoolCount(), 1);
    heap.Deallocate(big);
    for (void* p : blocks)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

// The pages inside free blocks go back to the system while the blocks in use keep every byte;
// the holes serve requests again afterwards (for both kinds of heap).
TEST(DynamicHeapAllocator, FreePagesGoBackAndTheBlocksInUseStay)
{
    SKIP_WITH_SYSTEM_HEAPS();
    constexpr size_t kBlock = 8000;
    for (bool locking : {false, true})
    {
        SCOPED_TRACE(locking ? "locked" : "unlocked");
        DynamicHeapAllocator heap(kHeapMB, 0, locking, "Release");
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i)
        {
            blocks.push_back(heap.Allocate(kBlock, 16));
            ASSERT_NE(blocks.back(), nullptr);
            Fill(blocks.back(), kBlock, (unsigned char)i);
        }
        // Every other run of four goes: eight holes of about 32 KB between blocks that stay.
        std::vector<const char*> holes;
        for (int i = 0; i < 64; ++i)
        {
            if ((i / 4) % 2 == 0)
                continue;
            if (i % 4 == 0)
                holes.push_back(static_cast<const char*>(blocks[(size_t)i]));
            heap.Deallocate(blocks[(size_t)i]);
            blocks[(size_t)i] = nullptr;
        }
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        EXPECT_GE(heap.ReleaseFreePages(), holes.size() * (4 * kBlock - 2 * page) / page * page / 2);
        for (const char* hole : holes)
            EXPECT_EQ(ResidentPages(hole + 2 * page, 4 * kBlock - 4 * page), 0u);
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (blocks[i] != nullptr)
            {
                EXPECT_TRUE(Check(blocks[i], kBlock, (unsigned char)i)) << i;
            }
        }
        EXPECT_TRUE(heap.CheckIntegrity());
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (blocks[i] == nullptr)
            {
                blocks[i] = heap.Allocate(kBlock, 16);
                ASSERT_NE(blocks[i], nullptr);
                Fill(blocks[i], kBlock, (unsigned char)i);
            }
        }
        EXPECT_EQ(heap.GetPoolCount(), 1);
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_TRUE(Check(blocks[i], kBlock, (unsigned char)i)) << i;
        for (void* p : blocks)
            heap.Deallocate(p);
        EXPECT_EQ(heap.GetPoolCount(), 0);
    }
}

TEST(DynamicHeapAllocator, LargeAllocationFailureIsReportedAsNull)
{
    DynamicHeapAllocator heap(kHeapMB, 0, true, "Refused");
    FailureThreshold refuse(100000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(heap.Allocate(500000, 16), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
#if !KAVRA_SYSTEM_HEAPS
    EXPECT_NE(out.find("DynamicHeapAllocator out of memory - Could not get memory for large allocation"), std::string::npos);
#endif
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, FreeingAForeignBlockLogsAndChangesNothing)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator owner(kHeapMB, 0, true, "Owner");
    DynamicHeapAllocator other(kHeapMB, 0, true, "Other");
    void* mine = other.Allocate(64, 16);
    void* foreign = owner.Allocate(128, 16);
    testing::internal::CaptureStdout();
    other.Deallocate(foreign);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not find reallocpointer in LargeAllocationlist"), std::string::npos);
    EXPECT_EQ(other.GetAllocatedMemorySize(), 64u);
    EXPECT_EQ(other.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(owner.GetAllocatedMemorySize(), 128u);
    EXPECT_FALSE(other.TryDeallocate(foreign));
    EXPECT_TRUE(owner.TryDeallocate(foreign));
    other.Deallocate(mine);
}

TEST(PointerBitmap, CoversTheWholeSixtyFourBitAddressSpace)
{
    // Addresses that agree in their low 32 bits (and in the bits of a 32-bit-style root) must
    // still be told apart.
    const uintptr_t addresses[] = {
        0x10,
        0x7f0000001230,
        0x7e0000001230,
        0x000100001230,
        0x000000001230,
        0x7fffffffffe0,
        0xffff800000001230,
        0x00ff000000001230,
    };
    PointerBitmap bitmap;
    for (uintptr_t a : addresses)
        EXPECT_FALSE(bitmap.Test((void*)a));
    for (size_t i = 0; i < std::size(addresses); ++i)
    {
        ASSERT_TRUE(bitmap.Set((void*)addresses[i]));
        for (size_t j = 0; j < std::size(addresses); ++j)
            EXPECT_EQ(bitmap.Test((void*)addresses[j]), j <= i) << std::hex << addresses[j];
        EXPECT_FALSE(bitmap.Test((void*)(addresses[i] + 16)));
    }
    EXPECT_EQ(bitmap.GetCount(), std::size(addresses));
    EXPECT_GT(bitmap.GetOverhead(), 0u);
    for (size_t i = 0; i < std::size(addresses); ++i)
    {
        bitmap.Clear((void*)addresses[i]);
        for (size_t j = 0; j < std::size(addresses); ++j)
            EXPECT_EQ(bitmap.Test((void*)addresses[j]), j > i) << std::hex << addresses[j];
    }
    EXPECT_EQ(bitmap.GetCount(), 0u);
    EXPECT_EQ(bitmap.GetOverhead(), 64 * sizeof(void*)); // only the emptied table remains
}

TEST(PointerBitmap, ManyRegionsGrowAndShrinkTheTable)
{
    PointerBitmap bitmap;
    std::vector<uintptr_t> addresses;
    for (uintptr_t i = 0; i < 5000; ++i)
        addresses.push_back(0x550000000000 + i * 0x10010); // a new 64 KB region almost every time
    for (uintptr_t a : addresses)
        ASSERT_TRUE(bitmap.Set((void*)a));
    for (size_t i = 0; i < addresses.size(); i += 2)
        bitmap.Clear((void*)addresses[i]);
    for (size_t i = 0; i < addresses.size(); ++i)
        ASSERT_EQ(bitmap.Test((void*)addresses[i]), i % 2 == 1) << i;
}

TEST(SystemHeapAllocator, OwnershipFollowsTheBitmap)
{
    SystemHeapAllocator heap("System");
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(heap.Allocate(16 + i % 300, i % 3 == 0 ? 64 : 16));
    for (size_t i = 0; i < blocks.size(); i += 3)
        heap.Deallocate(blocks[i]);
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i % 3 != 0)
        {
            EXPECT_TRUE(heap.Contains(blocks[i]));
            heap.Deallocate(blocks[i]);
        }
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

// A heap without locking keeps small freed blocks for reuse; that must not keep pools alive or
// change what the statistics and ownership say.
TEST(DynamicHeapAllocator, ReuseOfSmallBlocksOnTheOwningThread)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(kHeapMB, 1024, false, "Owned");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(100, 16);
    heap.Deallocate(a);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1u);
    EXPECT_TRUE(heap.Contains(b));
    void* c = heap.Allocate(98, 16); // same size class: the block just freed
    EXPECT_EQ(c, a);
    EXPECT_EQ(heap.GetPtrSize(c), 98u);
    void* d = heap.Allocate(100, 64);
    EXPECT_EQ((uintptr_t)d % 64, 0u);
    heap.Deallocate(d);
    void* e = heap.Allocate(100, 64); // reused blocks honour their new alignment too
    EXPECT_EQ((uintptr_t)e % 64, 0u);
    heap.Deallocate(e);
    heap.Deallocate(c);
    heap.Deallocate(b); // the last block in use: the pool goes back with everything cached in it
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);

    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(heap.Allocate(16 + (i * 37) % 480, 16));
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        heap.Deallocate(blocks[i]);
    uint32_t used[32] = {};
    heap.CountUsedBlocksBySize(used, 32); // gives cached blocks back first
    uint32_t total = 0;
    for (uint32_t n : used)
        total += n;
    EXPECT_EQ(total, 1u);
    heap.Deallocate(blocks.back());
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

// Other threads ask a heap about blocks without its lock where they can; with more pools than
// that view holds, and with large blocks, the answers must stay the same.
TEST(DynamicHeapAllocator, OtherThreadsSeeEveryPoolAndLargeBlock)
{
    SKIP_WITH_SYSTEM_HEAPS();
    DynamicHeapAllocator heap(64 * 1024, 0, false, "Many");
    std::vector<void*> blocks;
    while (heap.GetPoolCount() < 40)
        blocks.push_back(heap.Allocate(4000, 16));
    void* large = heap.Allocate(70000, 16); // more than a pool holds: straight from the system
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    DynamicHeapAllocator other(kHeapMB, 0, true, "Other");
    void* foreign = other.Allocate(64, 16);
    std::thread([&] {
        for (void* p : blocks)
            ASSERT_TRUE(heap.Contains(p));
        EXPECT_TRUE(heap.Contains(large));
        EXPECT_FALSE(heap.Contains(foreign));
        EXPECT_FALSE(other.Contains(blocks.front()));
        EXPECT_FALSE(other.TryDeallocate(blocks.back()));
        EXPECT_TRUE(other.Contains(foreign));
    }).join();
    for (void* p : blocks)
        heap.Deallocate(p);
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    std::thread([&] { EXPECT_FALSE(heap.Contains(blocks.front())); }).join();
    other.Deallocate(foreign);
}
