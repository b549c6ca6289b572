/*
 * Checks that the free function and the memory manager agree on the total, which grows by at least
 * a block's size and returns exactly once it is freed.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/MemoryUsage.h"

TEST(MemoryUsage, TotalAllocatedMemoryFollowsAllocations)
{
    EXPECT_EQ(GetTotalAllocatedMemory(), GetMemoryManager().GetTotalAllocatedMemory());
    const size_t before = GetTotalAllocatedMemory();
    void* block = KAVRA_MALLOC(kMemUtility, 50000);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(GetTotalAllocatedMemory(), before + 50000);
    KAVRA_FREE(kMemUtility, block);
    EXPECT_EQ(GetTotalAllocatedMemory(), before);
}
