/*
 * Exercises a stack-like temporary allocator on its own, then the per-thread front end that the
 * memory manager puts over it. The stack tests lean on one rule: a block freed below the top is
 * only flagged, and its bytes leave the statistics once everything above it has gone too. Requests
 * that don't fit the fixed block go to the overflow label, so several tests read that label's
 * usage before and after. The last tests go through the manager's labelled calls on a thread that
 * has its temp block, and then on workers that initialise, use and clean up blocks of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StackTempAllocator.h"
#include "Runtime/Foundation/TLSAllocator.h"

namespace
{
// The label belongs to the whole process, so the figure may include bytes of other users; the
// tests compare it with a value read at their start, not with zero.
size_t OverflowUsed() { return GetMemoryManager().GetAllocator(kMemTempOverflow)->GetAllocatedMemorySize(); }
}

TEST(StackTempAllocator, FreesInAllocationOrderOnlyFlagUntilTheTopGoes)
{
    StackTempAllocator temp(4096, "Temp");
    void* a = temp.Allocate(100, 16);
    void* b = temp.Allocate(200, 16);
    void* c = temp.Allocate(300, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(temp.IsTop(c));
    // Requested bytes alone count here, 100 + 200 + 300, with no headers or alignment padding.
    EXPECT_EQ(temp.GetAllocatedMemorySize(), 600u);
    temp.Deallocate(a);
    temp.Deallocate(b);
    EXPECT_EQ(temp.GetAllocatedMemorySize(), 600u); // only flagged
    EXPECT_FALSE(temp.IsEmpty());
    // c is the top, so freeing it pops c and then the flagged b and a in the same call, taking the
    // count from 600 to 0 at once.
    temp.Deallocate(c);
    EXPECT_TRUE(temp.IsEmpty());
    EXPECT_EQ(temp.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(temp.GetReservedMemorySize(), 4096u);
}

TEST(StackTempAllocator, StackOrderReusesTheSameSpace)
{
    StackTempAllocator temp(4096, "Temp");
    void* a = temp.Allocate(64, 16);
    void* b = temp.Allocate(64, 16);
    temp.Deallocate(b);
    void* c = temp.Allocate(64, 16);
#if !KAVRA_SYSTEM_HEAPS
    // Sanitizer builds give every temp block its own system allocation.
    EXPECT_GT((char*)b, (char*)a);
    EXPECT_EQ(c, b);
#endif
    EXPECT_EQ(temp.GetPtrSize(c), 64u);
    temp.Deallocate(c);
    temp.Deallocate(a);
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(StackTempAllocator, OutOfOrderFreesUnwindWhenTheTopIsFreed)
{
    StackTempAllocator temp(8192, "Temp");
    void* blocks[6];
    for (int i = 0; i < 6; ++i)
        blocks[i] = temp.Allocate(50 + i, 16);
    const int order[] = {2, 4, 1, 5, 0, 3};
    // Sizes are 50 to 55, 315 in all. Freeing 2, 4 and 1 only flags them. Freeing 5, the top, pops
    // 5 and the flagged 4 and stops at the live 3, leaving 206. Freeing 0 flags it, and freeing 3
    // unwinds 3, 2, 1 and 0 together.
    const size_t usedAfter[] = {315, 315, 315, 50 + 51 + 52 + 53, 50 + 51 + 52 + 53, 0};
    for (int i = 0; i < 6; ++i)
    {
        temp.Deallocate(blocks[order[i]]);
        EXPECT_EQ(temp.GetAllocatedMemorySize(), usedAfter[i]) << "after freeing " << order[i];
    }
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(StackTempAllocator, AlignmentIsHonoured)
{
    StackTempAllocator temp(8192, "Temp");
    const size_t aligns[] = {16, 32, 64, 128, 16, 256};
    void* blocks[std::size(aligns)];
    for (size_t i = 0; i < std::size(aligns); ++i)
    {
        blocks[i] = temp.Allocate(24, aligns[i]);
        EXPECT_EQ((uintptr_t)blocks[i] % aligns[i], 0u);
        EXPECT_TRUE(temp.IsInBlock(blocks[i]));
        memset(blocks[i], 0x5A, 24);
    }
    // Testing before the decrement lets the unsigned index reach 0 without a wrapped value being
    // used. Going from last to first also makes each freed block the current top.
    for (size_t i = std::size(aligns); i-- > 0;)
        temp.Deallocate(blocks[i]);
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(StackTempAllocator, OverflowGoesToTempOverflowUntilFreed)
{
    StackTempAllocator temp(4096, "Temp");
    size_t overflowBefore = OverflowUsed();
    void* inBlock = temp.Allocate(100, 16);
    void* big = temp.Allocate(5000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(temp.IsInBlock(inBlock));
    EXPECT_FALSE(temp.IsInBlock(big));
    EXPECT_GE(OverflowUsed(), overflowBefore + 5000);
    void* small = temp.Allocate(16, 16); // above an overflowed block everything overflows
    EXPECT_FALSE(temp.IsInBlock(small));
    EXPECT_TRUE(temp.Contains(big));
    EXPECT_TRUE(temp.Contains(small));
    temp.Deallocate(small);
    temp.Deallocate(big);
    EXPECT_EQ(OverflowUsed(), overflowBefore);
    void* again = temp.Allocate(16, 16);
    EXPECT_TRUE(temp.IsInBlock(again));
    temp.Deallocate(again);
    temp.Deallocate(inBlock);
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(StackTempAllocator, DestructionReleasesOverflowBlocks)
{
    size_t overflowBefore = OverflowUsed();
    {
        // The inner scope ends the allocator's life before the last check. Nothing is freed by
        // hand: 100 bytes fit the 1024-byte block, 3000 don't, and the 10 follow into overflow, so
        // two overflow entries are left to the destructor.
        StackTempAllocator temp(1024, "Temp");
        temp.Allocate(100, 16);
        temp.Allocate(3000, 16);
        temp.Allocate(10, 16);
        EXPECT_GT(OverflowUsed(), overflowBefore);
    }
    EXPECT_EQ(OverflowUsed(), overflowBefore);
}

TEST(StackTempAllocator, ReallocGrowsTheTopInPlaceAndMovesOthers)
{
    StackTempAllocator temp(4096, "Temp");
    char* a = static_cast<char*>(temp.Allocate(100, 16));
    memset(a, 'a', 100);
    char* b = static_cast<char*>(temp.Allocate(100, 16));
    memset(b, 'b', 100);
    char* grown = static_cast<char*>(temp.Reallocate(b, 400, 16));
#if !KAVRA_SYSTEM_HEAPS
    EXPECT_EQ(grown, b); // the top grows where it is while it fits
#endif
    EXPECT_EQ(temp.GetPtrSize(grown), 400u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], 'b');
    char* shrunk = static_cast<char*>(temp.Reallocate(a, 50, 16));
    EXPECT_EQ(shrunk, a); // shrinking below the top stays in place
    // Growing needs the room that the entry above a occupies, so the contents go to a new top
    // entry. Only 50 bytes have to survive, because a had already been cut to 50.
    char* movedA = static_cast<char*>(temp.Reallocate(a, 300, 16));
    EXPECT_NE(movedA, a);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(movedA[i], 'a');
#if KAVRA_SYSTEM_HEAPS
    const size_t movedB = 100; // b could not grow in place: its old slot waits, flagged
#else
    const size_t movedB = 0;
#endif
    EXPECT_EQ(temp.GetAllocatedMemorySize(), 50u + 400u + 300u + movedB); // a's old slot is flagged, not popped
    temp.Deallocate(movedA);
    // grown is the top once movedA is gone; popping it also unwinds the flagged old slots beneath,
    // which is what leaves the stack empty.
    temp.Deallocate(grown);
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(StackTempAllocator, ReallocOfOverflowBlocksRepairsTheChain)
{
    StackTempAllocator temp(1024, "Temp");
    char* inBlock = static_cast<char*>(temp.Allocate(16, 16));
    char* a = static_cast<char*>(temp.Allocate(2000, 16));
    memset(a, 'x', 2000);
    char* b = static_cast<char*>(temp.Allocate(10, 16));
    // a sits between inBlock and b in the chain, so after the move b must lead down to the new
    // address. The alignment also rises from 16 to 64 in the same call.
    char* a2 = static_cast<char*>(temp.Reallocate(a, 9000, 64));
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ((uintptr_t)a2 % 64, 0u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(a2[i], 'x');
    EXPECT_TRUE(temp.Contains(a2));
    char* b2 = static_cast<char*>(temp.Reallocate(b, 5000, 16)); // the top overflow block
    EXPECT_TRUE(temp.IsTop(b2));
    temp.Deallocate(b2);
    // Popping b2 has to arrive at a2, not at a's old address; the next pop shows in the same way
    // that a2 still leads down to inBlock.
    EXPECT_TRUE(temp.IsTop(a2));
    temp.Deallocate(a2);
    EXPECT_TRUE(temp.IsTop(inBlock));
    temp.Deallocate(inBlock);
    EXPECT_TRUE(temp.IsEmpty());
}

// Thousands of entries past a small block, freed in each order a container frees its nodes in.
// After every free the statistics count exactly the entries up to the highest one not yet freed
// (entries freed below it wait, flagged), and ownership answers for every entry.
TEST(StackTempAllocator, ManyOverflowEntriesFreedInAnyOrderKeepStatsAndOwnership)
{
    constexpr size_t kEntries = 20000;
    enum Order { kStack, kAllocation, kShuffled, kInterleaved };
    for (Order order : {kStack, kAllocation, kShuffled, kInterleaved})
    {
        SCOPED_TRACE(order);
        StackTempAllocator temp(4096, "Temp");
        std::vector<unsigned char*> entries(kEntries);
        std::vector<size_t> sizes(kEntries);
        std::vector<size_t> sumBelow(kEntries + 1, 0); // sizes of the entries below index i
        for (size_t i = 0; i < kEntries; ++i)
        {
            // Gives sizes from 8 to 127: 8, 45, 82, 119, 36 and so on. 37 and 120 share no factor,
            // so all 120 sizes occur before the sequence repeats. At about 67 bytes on average,
            // the entries run far past the 4096-byte block.
            sizes[i] = 8 + (i * 37) % 120;
            entries[i] = static_cast<unsigned char*>(temp.Allocate(sizes[i], 16));
            ASSERT_NE(entries[i], nullptr);
            memset(entries[i], (int)(i & 0xFF), sizes[i]);
            sumBelow[i + 1] = sumBelow[i] + sizes[i];
        }
        EXPECT_FALSE(temp.IsInBlock(entries.back()));
        EXPECT_EQ(temp.GetNumberOfAllocations(), kEntries);
        EXPECT_EQ(temp.GetAllocatedMemorySize(), sumBelow[kEntries]);
        for (size_t i = 0; i < kEntries; i += 997)
            EXPECT_TRUE(temp.Contains(entries[i])) << i;

        std::vector<size_t> freeOrder(kEntries);
        std::iota(freeOrder.begin(), freeOrder.end(), size_t(0));
        if (order == kStack)
            std::reverse(freeOrder.begin(), freeOrder.end());
        else if (order == kShuffled)
            std::shuffle(freeOrder.begin(), freeOrder.end(), std::mt19937(35));
        else if (order == kInterleaved) // the odd ones from the top down, then the even ones upwards
        {
            // Frees 19999, 19997 down to 1, then 0, 2 up to 19998. The first free pops one entry
            // and stops at the live 19998; after that everything is only flagged until the very
            // last free, which unwinds the remaining 19999 entries in one call.
            freeOrder.clear();
            for (size_t i = kEntries; i-- > 0;)
            {
                if (i % 2 == 1)
                    freeOrder.push_back(i);
            }
            for (size_t i = 0; i < kEntries; i += 2)
                freeOrder.push_back(i);
        }

        std::vector<bool> freed(kEntries, false);
        size_t live = kEntries; // entries up to the highest one not freed
        for (size_t step = 0; step < kEntries; ++step)
        {
            const size_t i = freeOrder[step];
            ASSERT_TRUE(temp.Contains(entries[i])) << "entry " << i << " at step " << step;
            ASSERT_EQ(entries[i][sizes[i] - 1], (unsigned char)(i & 0xFF)) << "entry " << i;
            temp.Deallocate(entries[i]);
            freed[i] = true;
            // live only moves down, so over all steps this loop runs 20000 times in total. In
            // allocation order it stays at 20000 until the last free and then drops to 0; in stack
            // order it drops by one each step.
            while (live > 0 && freed[live - 1])
                --live;
            ASSERT_EQ(temp.GetNumberOfAllocations(), live) << "at step " << step;
            ASSERT_EQ(temp.GetAllocatedMemorySize(), sumBelow[live]) << "at step " << step;
            // Before the first pop live is 20000, one past the last index, hence the guard.
            // entries[live] is the lowest entry popped so far, and its address is only looked up,
            // not read.
            if (live < kEntries)
            {
                ASSERT_FALSE(temp.Contains(entries[live])) << "popped entry " << live << " is still owned";
            }
        }
        EXPECT_TRUE(temp.IsEmpty());
        EXPECT_EQ(temp.GetAllocatedMemorySizeWithOverhead(), 0u);
    }
}

// A free with the temp label of memory the thread's temp allocator never gave (another allocator's,
// another temp allocator's overflow, the heap's) must be told apart without reading in front of it.
TEST(StackTempAllocator, ContainsOnlyItsOwnEntries)
{
    StackTempAllocator temp(1024, "Temp");
    StackTempAllocator other(1024, "Other");
    void* inBlock = temp.Allocate(100, 16);
    void* overflow = temp.Allocate(4000, 64);
    // A zero-size request still has to give a non-null pointer that counts as an entry, so that it
    // can be freed like the others.
    void* overflowEmpty = temp.Allocate(0, 16);
    void* othersOverflow = other.Allocate(4000, 16);
    void* heap = MallocWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_TRUE(inBlock && overflow && overflowEmpty && othersOverflow && heap);
    EXPECT_TRUE(temp.Contains(inBlock));
    EXPECT_TRUE(temp.Contains(overflow));
    EXPECT_TRUE(temp.Contains(overflowEmpty));
    EXPECT_FALSE(temp.Contains(othersOverflow));
    EXPECT_FALSE(temp.Contains(heap));
    EXPECT_FALSE(temp.Contains(static_cast<char*>(overflow) + 16)); // inside an entry, not an entry
    EXPECT_FALSE(temp.Contains(nullptr));
    EXPECT_TRUE(other.Contains(othersOverflow));
    EXPECT_FALSE(other.Contains(overflow));
    FreeWithLabel(heap, kMemDefault);
    other.Deallocate(othersOverflow);
    temp.Deallocate(overflowEmpty);
    temp.Deallocate(overflow);
    EXPECT_FALSE(temp.Contains(overflow));
    temp.Deallocate(inBlock);
    EXPECT_TRUE(temp.IsEmpty());
}

// Entries in the middle of a long overflow chain move when they grow; the chain stays whole and each
// keeps its contents, whichever order they are freed in afterwards.
TEST(StackTempAllocator, GrowingOverflowEntriesInTheMiddleKeepsTheChain)
{
    constexpr size_t kEntries = 2000;
    StackTempAllocator temp(1024, "Temp");
    std::vector<unsigned char*> entries(kEntries);
    std::vector<size_t> sizes(kEntries, 32);
    for (size_t i = 0; i < kEntries; ++i)
    {
        entries[i] = static_cast<unsigned char*>(temp.Allocate(sizes[i], 16));
        ASSERT_NE(entries[i], nullptr);
        memset(entries[i], (int)(i & 0xFF), sizes[i]);
    }
    // Grows entries 1, 4, 7 and so on to 3001, 3004 and 3007 bytes, with alignments 16, 64 and 16
    // in turn. Two entries between each pair stay where they are, with moved neighbours on one
    // side.
    for (size_t i = 1; i < kEntries; i += 3)
    {
        sizes[i] = 3000 + i;
        entries[i] = static_cast<unsigned char*>(temp.Reallocate(entries[i], sizes[i], i % 2 ? 16 : 64));
        ASSERT_NE(entries[i], nullptr);
        EXPECT_TRUE(temp.Contains(entries[i]));
        // Only the bytes past the old 32 are written here; the first 32 must have come across in
        // the reallocation, or the pattern check below fails.
        memset(entries[i] + 32, (int)(i & 0xFF), sizes[i] - 32);
    }
    std::vector<size_t> freeOrder(kEntries);
    std::iota(freeOrder.begin(), freeOrder.end(), size_t(0));
    std::shuffle(freeOrder.begin(), freeOrder.end(), std::mt19937(7));
    for (size_t i : freeOrder)
    {
        ASSERT_TRUE(temp.Contains(entries[i])) << i;
        // A step of 31 reads bytes 0 and 31 of a 32-byte entry, its first and last, and samples
        // the longer ones without reading them whole.
        for (size_t b = 0; b < sizes[i]; b += 31)
            ASSERT_EQ(entries[i][b], (unsigned char)(i & 0xFF)) << "entry " << i << " byte " << b;
        temp.Deallocate(entries[i]);
    }
    EXPECT_TRUE(temp.IsEmpty());
    EXPECT_EQ(temp.GetNumberOfAllocations(), 0u);
}

TEST(TLSAllocator, ServesTheCallingThreadsBlock)
{
    TLSAllocator* tls = GetMemoryManager().GetTempAllocator();
    ASSERT_TRUE(tls->IsAssigned());
    void* p = MallocWithLabel(128, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_TRUE(tls->Contains(p));
    EXPECT_EQ(GetMemoryManager().FindOwner(p), tls);
    EXPECT_GE(tls->GetAllocatedMemorySize(), 128u);
    EXPECT_GE(tls->GetReservedMemorySize(), 524288u);
    // The peak reads zero even though p is live, so it says nothing about how much temp memory was
    // in use.
    EXPECT_EQ(tls->GetPeakAllocatedMemorySize(), 0u);
    void* q = ReallocWithLabel(p, 256, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_TRUE(tls->Contains(q));
    FreeWithLabel(q, kMemDefault); // wrong label: still found
    // &q is the address of a local variable, memory the allocator never gave out, so it must
    // decline.
    EXPECT_FALSE(tls->TryDeallocate(&q));
}

TEST(TLSAllocator, ASecondInstanceLogsButWorks)
{
    testing::internal::CaptureStdout();
    TLSAllocator second("Second");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Only one instance of the TLS allocator is allowed because of TLS implementation"), std::string::npos);
    void* p = second.Allocate(32, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(second.TryDeallocate(p));
}

TEST(TLSAllocator, WorkerTempBlocksAreSeparateAndReleasedAtCleanup)
{
    // Each worker records what it saw and always cleans up; the checks run here, after the joins.
    struct Seen
    {
        bool hasOwnBlock = false;
        size_t blockSize = 0;
        bool allocated = false;
        bool emptyAfterFrees = false;
    };
    // Workers write here through references. The array outlives them because they are joined
    // below, and each has an element of its own, so no lock is needed.
    Seen seen[3];
    std::thread workers[3];
    for (int w = 0; w < 3; ++w)
        workers[w] = std::thread([&result = seen[w]] {
            GetMemoryManager().ThreadInitialize(8192);
            StackTempAllocator* own = TLSAllocator::GetCurrentAllocator();
            result.hasOwnBlock = own != nullptr;
            if (own != nullptr)
            {
                result.blockSize = own->GetBlockSize();
                // Sizes run from 100 to 590 and add up to 17250 bytes, more than twice the
                // worker's 8192-byte block, so the worker's overflow path is used as well.
                void* blocks[50];
                result.allocated = true;
                for (int i = 0; i < 50; ++i)
                {
                    blocks[i] = MallocWithLabel(100 + i * 10, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
                    if (blocks[i] != nullptr)
                        memset(blocks[i], i, 100 + i * 10);
                    else
                        result.allocated = false;
                }
                // 7 and 50 share no factor, so each index is freed exactly once: 0, 7, 14 up to
                // 49, then 6, 13 and so on to 43. The top block, 49, goes at the eighth step, and
                // most other frees are out of stack order.
                for (int i = 0; i < 50; ++i)
                    FreeWithLabel(blocks[(i * 7) % 50], kMemTempAlloc);
                result.emptyAfterFrees = own->IsEmpty();
            }
            GetMemoryManager().ThreadCleanup();
        });
    for (std::thread& t : workers)
        t.join();
    for (int w = 0; w < 3; ++w)
    {
        EXPECT_TRUE(seen[w].hasOwnBlock) << "worker " << w;
        EXPECT_EQ(seen[w].blockSize, 8192u) << "worker " << w;
        EXPECT_TRUE(seen[w].allocated) << "worker " << w;
        EXPECT_TRUE(seen[w].emptyAfterFrees) << "worker " << w;
    }
}
