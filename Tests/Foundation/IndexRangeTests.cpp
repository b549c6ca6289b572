/*
 * Checks GetIndexRange16 by planting a largest and a smallest value at mirrored positions in runs
 * of 1 to 2736 indices, after showing that an empty run returns false and leaves both outputs
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/IndexRange.h"

// Runs around the 8- and 32-index steps, extremes at the start, in the lanes and in the tail.
TEST(IndexRange, SmallestAndLargestOfEveryRunLength)
{
    uint32_t lowest = 7, highest = 7;
    EXPECT_FALSE(GetIndexRange16(nullptr, 0, lowest, highest));
    EXPECT_EQ(lowest, 7u);
    EXPECT_EQ(highest, 7u);
    for (uint32_t count : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 71u, 100u, 2736u})
    {
        for (uint32_t at = 0; at < count; at += (count > 200 ? 97 : count > 20 ? 7 : 1))
        {
            std::vector<uint16_t> indices(count, 500);
            indices[at] = 0xFFFF;
            // The mirrored slot may be the same slot: a run of 1 then holds just 0xFFFF, and the
            // middle of 15 leaves 500 as lowest.
            indices[count - 1 - at] = indices[count - 1 - at] == 0xFFFF ? 0xFFFF : 3;
            ASSERT_TRUE(GetIndexRange16(indices.data(), count, lowest, highest));
            EXPECT_EQ(highest, 0xFFFFu) << count << " " << at;
            EXPECT_EQ(lowest, count == 1 ? 0xFFFFu : (count - 1 - at == at ? 500u : 3u)) << count << " " << at;
        }
    }
}
