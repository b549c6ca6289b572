/*
 * Checks a fixed-size block pool, the registry that owns such pools, and an integer ID allocator,
 * each through its public calls. Several pool tests choose a bubble size of only a few blocks, so
 * the bubble count shows exactly when storage is added, reused or dropped. The ID tests compare
 * whole sequences, which pins the order in which freed IDs return. Refusals are observed by
 * capturing stdout around the call, and a capture has to be ended before its text can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/IndexAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"

TEST(FixedSizeMemoryPool, SmallBlocksAreRaisedToHoldAPointer)
{
    struct Case
    {
        int requested, expected;
    };
    // Sizes are raised to at least 8 and then rounded up to a multiple of 8: 12 becomes 16 and 20
    // becomes 24, while 56 already is one and stays. Zero and negative requests end at the
    // minimum.
    const Case cases[] = {{-3, 8}, {0, 8}, {2, 8}, {4, 8}, {8, 8}, {12, 16}, {20, 24}, {56, 56}};
    static_assert(FixedSizeMemoryPool::kMinBlockSize == sizeof(void*), "free blocks hold a pointer");
    for (const Case& c : cases)
    {
        FixedSizeMemoryPool pool(false, "test", c.requested, 4096, kMemPoolAlloc);
        EXPECT_EQ(pool.GetBlockSize(), c.expected) << c.requested;
        // Only whole blocks count: 4096 / 24 gives 170 blocks and leaves 16 bytes over.
        EXPECT_EQ(pool.GetBlocksPerBubble(), 4096u / uint32_t(c.expected));
        void* block = pool.Allocate();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % sizeof(void*), 0u);
        pool.Deallocate(block);
    }
}

TEST(FixedSizeMemoryPool, FirstBubbleHandsOutBlocksInAddressOrder)
{
    // 240 bytes hold exactly ten 24-byte blocks, so all ten allocations below stay in one bubble.
    FixedSizeMemoryPool pool(false, "test", 24, 240, kMemPoolAlloc);
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    char* first = static_cast<char*>(pool.Allocate());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    // A fresh bubble is handed out upwards, so block k starts 24 * k bytes after the first; the
    // last, k = 9, starts at offset 216.
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(pool.Allocate(), first + k * 24) << k;
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(FixedSizeMemoryPool, OneBlockMoreThanABubbleAddsASecondBubble)
{
    // Eight blocks fit in a bubble, so the ninth allocation has to add another.
    FixedSizeMemoryPool pool(false, "test", 32, 32 * 8, kMemPoolAlloc);
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    // The set drops duplicates, so nine entries mean no block was handed out twice.
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 9u);
    for (void* b : blocks)
        pool.Deallocate(b);
    // Freeing the last block of a bubble does not give the bubble back.
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    // Freed blocks are reused before any new bubble.
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    // Two bubbles of eight covered the 16 requests above, so this seventeenth adds the third.
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
}

TEST(FixedSizeMemoryPool, MostRecentlyFreedBlockComesBackFirst)
{
    FixedSizeMemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Freeing null must leave the free list alone, or the next allocation would not return b.
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
}

TEST(FixedSizeMemoryPool, OversizedRequestIsRefusedWithAMessage)
{
    FixedSizeMemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
    testing::internal::CaptureStdout();
    void* block = pool.Allocate(17);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(output.find("requested larger amount than block size! requested: 17, blocksize: 16"), std::string::npos) << output;
    // The refused request must not have cost the pool a bubble.
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(16), nullptr);
    EXPECT_NE(pool.Allocate(1), nullptr);
}

TEST(FixedSizeMemoryPool, WithoutAllocateOnDemandOnlyPreAllocatedBlocksAreHandedOut)
{
    FixedSizeMemoryPool pool(false, "test", 16, 64, kMemPoolAlloc);
    pool.SetAllocateOnDemand(false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // silently none
    EXPECT_EQ(pool.GetBubbleCount(), 0u);

    // 0 bytes still adds one bubble; 64 bytes (one bubble's worth) adds two.
    pool.PreAllocate(0);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_FALSE(pool.GetAllocateOnDemand());
    pool.PreAllocate(64);
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
    // Three bubbles of 64 / 16 = 4 blocks serve 12 requests; the thirteenth finds nothing free and
    // may not grow the pool.
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(pool.Allocate(), nullptr) << i;
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
}

TEST(FixedSizeMemoryPool, DeallocateAllAndResetFreeList)
{
    FixedSizeMemoryPool pool(false, "test", 16, 160, kMemPoolAlloc);
    // Ten blocks fit in a bubble, so 25 allocations take three: 10 + 10 + 5.
    for (int i = 0; i < 25; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);

    // Forgetting the free list makes the next allocation take a new bubble.
    pool.ResetFreeList();
    EXPECT_NE(pool.Allocate(), nullptr);
    // The first bubble still counts, although the free list no longer leads to its nine unused
    // blocks.
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

TEST(FixedSizeMemoryPool, BubbleSmallerThanABlockStillHoldsOne)
{
    testing::internal::CaptureStdout();
    FixedSizeMemoryPool pool(false, "test", 64, 16, kMemPoolAlloc);
    testing::internal::GetCapturedStdout();
    // 16 / 64 would give no blocks at all, so the count is held at 1 and the two allocations below
    // take a bubble each.
    EXPECT_EQ(pool.GetBlocksPerBubble(), 1u);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

// The registry owns what it holds: cleanup frees every pool and its bubbles, blocks in use or
// not (the leak checkers of the sanitizer builds see any that survive).
TEST(FixedSizeMemoryPool, RegistryCleanupDeletesEveryRegisteredPool)
{
    InitializeMemoryPoolRegistry();
    for (int i = 0; i < 3; ++i)
    {
        // The requested sizes 20, 24 and 28 become blocks of 24, 24 and 32 bytes, which is 1365,
        // 1365 and 1024 per bubble. 2000 allocations therefore need two bubbles in each pool, and
        // cleanup has more than one to free.
        FixedSizeMemoryPool* pool = KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(true, "mempoolalloc", 20 + 4 * i, 32768, kMemPoolAlloc);
        for (int k = 0; k < 2000; ++k)
            ASSERT_NE(pool->Allocate(), nullptr);
        RegisterMemoryPool(pool);
    }
    CleanupMemoryPoolRegistry();
    // A pool registered after cleanup starts a new list, which a later cleanup frees again.
    RegisterMemoryPool(KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(true, "late", 16, 4096, kMemPoolAlloc));
    CleanupMemoryPoolRegistry();
    // The repeated cleanup finds an empty registry and must not free anything twice.
    CleanupMemoryPoolRegistry();
}

TEST(IndexAllocator, HandsOutRecycledIDsMostRecentFirst)
{
    IndexAllocator ids;
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.Allocate(), 3);
    ids.Free(2);
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.Allocate(), 4);
    ids.Free(1);
    ids.Free(3);
    // 3 was freed after 1 and so returns first; with both used up, the count goes on at 5.
    EXPECT_EQ(ids.Allocate(), 3);
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 5);
}

TEST(IndexAllocator, ManyIDsStayUnique)
{
    IndexAllocator ids;
    std::vector<int32_t> live;
    for (int i = 0; i < 1000; ++i)
        live.push_back(ids.Allocate());
    // live[i] holds i + 1. The steps 0, 3, ... 999 free 334 IDs, among them 1, and leave 666 in
    // use.
    for (int i = 0; i < 1000; i += 3)
        ids.Free(live[i]);
    std::set<int32_t> seen;
    for (int i = 1; i < 1000; ++i)
        if (i % 3 != 0)
            seen.insert(live[i]);
    // The 334 freed IDs come back and ten new ones follow, 1001 to 1010. insert().second is false
    // for an ID that is still in use.
    for (int i = 0; i < 334 + 10; ++i)
        EXPECT_TRUE(seen.insert(ids.Allocate()).second);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 1010);
}

TEST(IndexAllocator, FreeingAnIDNotHandedOutIsRefused)
{
    IndexAllocator ids;
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 2);
    testing::internal::CaptureStdout();
    ids.Free(0);
    ids.Free(-4);
    ids.Free(3);  // the next ID, not handed out yet
    ids.Free(99);
    ids.Free(2);
    ids.Free(2);  // twice in a row
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("cannot free ID 99"), std::string::npos);
    // Had a refused call reached the free list, 2 would come back twice or another of those IDs
    // would turn up here; 2, 3, 4 shows that exactly one Free counted.
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.Allocate(), 3);
    EXPECT_EQ(ids.Allocate(), 4);
}
