// The binding name table: each hash recorded once under the first name that gave it.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingNames.h"

namespace
{
TEST(BindingNameTable, HashesAreRecordedOnceUnderTheirFirstName)
{
    BindingHashNameTable table;
    EXPECT_EQ(0u, AddBindingHashName(table, ""));
    ASSERT_EQ(1u, table.count(0u));
    EXPECT_EQ("", table[0u]);
    // The standard CRC-32 check value.
    EXPECT_EQ(0xCBF43926u, AddBindingHashName(table, "123456789"));
    EXPECT_EQ(0xCBF43926u, AddBindingHashName(table, "123456789"));
    EXPECT_EQ(2u, table.size());
    // "plumless" and "buckeroo" share a CRC-32: the first name stays.
    const uint32_t hash = AddBindingHashName(table, "plumless");
    EXPECT_EQ(hash, AddBindingHashName(table, "buckeroo"));
    EXPECT_EQ("plumless", table[hash]);
    EXPECT_EQ(3u, table.size());
}
} // namespace
