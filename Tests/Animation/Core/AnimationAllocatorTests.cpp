// The block allocator's fit rule and chain, the labelled heap allocator and the arena of one
// instance's records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
using Block = AnimationBlockAllocator::Block;

bool BlockHolds(const Block* block, const void* p, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    return block != nullptr && bytes >= block->data && bytes + size <= block->data + block->capacity;
}

TEST(AnimationBlockAllocator, AddBlockOfTheBlobSizeHoldsExactlyThatMuch)
{
    AnimationBlockAllocator allocator(4096);
    ASSERT_TRUE(allocator.AddBlock(1000));
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    const Block* first = allocator.GetFirstBlock();
    EXPECT_EQ(first->capacity, 1000u);
    // 1000 bytes at alignment 1 fit in that block, to its last byte.
    const size_t sizes[] = {1, 99, 300, 7, 593};
    for (size_t size : sizes)
    {
        void* p = allocator.Allocate(size, 1);
        EXPECT_TRUE(BlockHolds(first, p, size)) << size;
    }
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetFreePointer(), first->data + 1000);
    // The next byte opens a block of the minimum size.
    void* next = allocator.Allocate(1, 1);
    ASSERT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetCurrentBlock()->capacity, 4096u);
    EXPECT_EQ(first->next, allocator.GetCurrentBlock());
    EXPECT_EQ(next, allocator.GetCurrentBlock()->data);
}

TEST(AnimationBlockAllocator, TwoAlignedRequestsLieSideBySideInOneBlock)
{
    AnimationBlockAllocator allocator(4096);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetFirstBlock()->capacity, 4096u);
}

TEST(AnimationBlockAllocator, ALargeFirstRequestLeavesTheMinimumBlockEmpty)
{
    AnimationBlockAllocator allocator(4096);
    void* p = allocator.Allocate(5000, 4);
    ASSERT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetFirstBlock()->capacity, 4096u);
    EXPECT_EQ(allocator.GetCurrentBlock()->capacity, 5000u);
    EXPECT_TRUE(BlockHolds(allocator.GetCurrentBlock(), p, 5000));
    EXPECT_FALSE(BlockHolds(allocator.GetFirstBlock(), p, 1));
}

// The fit test reserves the whole worst-case gap: an aligned request that would end exactly at the
// block's end still opens a new block.
TEST(AnimationBlockAllocator, TheFitTestReservesTheAlignmentGap)
{
    AnimationBlockAllocator allocator(64);
    void* a = allocator.Allocate(48, 16);
    void* b = allocator.Allocate(16, 16);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_TRUE(BlockHolds(allocator.GetFirstBlock(), a, 48));
    EXPECT_TRUE(BlockHolds(allocator.GetCurrentBlock(), b, 16));
    // A larger alignment than the blocks' own still lands inside its new block.
    void* c = allocator.Allocate(64, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    EXPECT_TRUE(BlockHolds(allocator.GetCurrentBlock(), c, 64));
}

TEST(AnimationBlockAllocator, AddBlockOnAChainAppendsAtLeastTheMinimum)
{
    AnimationBlockAllocator allocator(4096);
    EXPECT_TRUE(allocator.AddBlock(0));
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    allocator.Allocate(10, 4);
    ASSERT_TRUE(allocator.AddBlock(100));
    EXPECT_EQ(allocator.GetCurrentBlock()->capacity, 4096u);
    EXPECT_EQ(allocator.GetFreePointer(), allocator.GetCurrentBlock()->data);
    ASSERT_TRUE(allocator.AddBlock(9000));
    EXPECT_EQ(allocator.GetCurrentBlock()->capacity, 9000u);
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
}

TEST(AnimationBlockAllocator, DeallocateChangesNothingAndReleaseEmptiesTheChain)
{
    AnimationBlockAllocator allocator(256);
    void* p = allocator.Allocate(40, 4);
    const uint8_t* freeBefore = allocator.GetFreePointer();
    allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetFreePointer(), freeBefore);
    allocator.Allocate(1000, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    allocator.Release();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(allocator.GetFirstBlock(), nullptr);
    EXPECT_EQ(allocator.GetCurrentBlock(), nullptr);
    EXPECT_EQ(allocator.GetFreePointer(), nullptr);
    void* q = allocator.Allocate(8, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_TRUE(BlockHolds(allocator.GetFirstBlock(), q, 8));
}

TEST(AnimationBlockAllocator, RequestsThatCannotBeMetGiveNullAndChangeNothing)
{
    AnimationBlockAllocator allocator(64);
    allocator.Allocate(8, 4);
    const uint8_t* freeBefore = allocator.GetFreePointer();
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(8, 3), nullptr); // not a power of two
    EXPECT_FALSE(allocator.AddBlock(SIZE_MAX - 4));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetFreePointer(), freeBefore);
}

// The header holds two addresses: its size and the slack come from sizeof. A block filled to its
// last byte at alignment 16 stays inside its own allocation (the sanitizer build checks every byte).
TEST(AnimationBlockAllocator, ABlockFilledToItsCapacityStaysInsideItsAllocation)
{
    static_assert(AnimationBlockAllocator::kBlockSlack >= sizeof(Block) + 15, "room for the header and the gap");
    const size_t capacities[] = {1024, 1000, 4096 + 8};
    for (size_t capacity : capacities)
    {
        AnimationBlockAllocator allocator(64);
        ASSERT_TRUE(allocator.AddBlock(capacity));
        const Block* block = allocator.GetFirstBlock();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->data) % 16, 0u);
        EXPECT_GE(block->data, reinterpret_cast<const uint8_t*>(block) + sizeof(Block));
        std::vector<uint8_t*> pieces;
        for (;;)
        {
            uint8_t* p = static_cast<uint8_t*>(allocator.Allocate(16, 16));
            if (allocator.GetCurrentBlock() != block)
                break;
            pieces.push_back(p);
        }
        EXPECT_EQ(pieces.size(), (capacity - 15) / 16) << capacity;
        for (uint8_t* p : pieces)
        {
            EXPECT_TRUE(BlockHolds(block, p, 16));
            std::memset(p, 0xAB, 16);
        }
        // Every byte of the data area, then the header is still intact.
        std::memset(block->data, 0xCD, block->capacity);
        EXPECT_EQ(block->capacity, capacity);
        EXPECT_NE(block->next, nullptr);
    }
}

TEST(AnimationHeapAllocator, AllocatesUnderItsLabel)
{
    const MemoryLabel labels[] = {kMemAnimation, kMemTempAlloc};
    for (MemoryLabel label : labels)
    {
        AnimationHeapAllocator allocator(label);
        EXPECT_EQ(allocator.GetLabel(), label);
        void* records[4];
        for (void*& p : records)
        {
            p = allocator.Allocate(48, 16);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            std::memset(p, 0x5A, 48);
        }
        if (label == kMemAnimation)
        {
            EXPECT_EQ(GetMemoryManager().FindOwner(records[0]), GetMemoryManager().GetAllocator(kMemAnimation));
        }
        for (int i = 3; i >= 0; --i)
            allocator.Deallocate(records[i]);
        AnimationAllocator::DeallocateIfNotNull(nullptr, allocator);
    }
}
#if KAVRA_SYSTEM_HEAPS
// Sanitized builds: every record is a heap block of its own, so an overrun of one shows.
TEST(AnimationArenaAllocator, UnderTheSanitizersEveryRecordIsAHeapBlockOfItsOwn)
{
    AnimationArenaAllocator arena(kMemAnimation, 256);
    void* a = arena.Allocate(40, 16);
    void* b = arena.Allocate(8, 64);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_FALSE(arena.OwnsAddress(a));
    EXPECT_FALSE(arena.OwnsAddress(b));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % 64);
    EXPECT_EQ(0u, arena.GetLiveBlockRecords());
    arena.Deallocate(a);
    arena.Deallocate(b);
}
#else
// Records side by side in the arena's block until it is full, the rest on the heap; the block is
// handed out again from its start only once every record taken from it has come back.
TEST(AnimationArenaAllocator, RecordsShareTheBlockSpillToTheHeapAndTheEmptyBlockIsReused)
{
    AnimationArenaAllocator arena(kMemAnimation, 256);
    void* a = arena.Allocate(40, 16);
    void* b = arena.Allocate(8, 64);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(arena.OwnsAddress(a));
    EXPECT_TRUE(arena.OwnsAddress(b));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % 64);
    EXPECT_EQ(static_cast<uint8_t*>(a) + 64, static_cast<uint8_t*>(b));
    // 72 of 256 bytes taken: 200 more do not fit and come from the heap; 184 do.
    void* spilled = arena.Allocate(200, 16);
    void* last = arena.Allocate(184, 8);
    ASSERT_NE(nullptr, spilled);
    EXPECT_FALSE(arena.OwnsAddress(spilled));
    EXPECT_TRUE(arena.OwnsAddress(last));
    std::memset(spilled, 0x5A, 200);
    std::memset(last, 0x5A, 184);
    EXPECT_EQ(3u, arena.GetLiveBlockRecords());
    arena.Deallocate(spilled);
    arena.Deallocate(a);
    arena.Deallocate(last);
    // One record is still out, so the full block is not reused: the next comes from the heap.
    void* c = arena.Allocate(16, 16);
    EXPECT_FALSE(arena.OwnsAddress(c));
    arena.Deallocate(c);
    arena.Deallocate(b);
    EXPECT_EQ(0u, arena.GetLiveBlockRecords());
    EXPECT_EQ(a, arena.Allocate(32, 16));
    AnimationAllocator::DeallocateIfNotNull(nullptr, arena);
}
#endif
}
