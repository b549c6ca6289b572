/*
 * Checks that formatted text is capped at 10239 characters while short output passes unchanged.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/StringFormat.h"

TEST(FormatString, CutsOutputAt10239Characters)
{
    std::string big(20000, 'x');
    EXPECT_EQ(FormatString("%s", big.c_str()).size(), 10239u);
    EXPECT_EQ(FormatString("%d-%s", 7, "a"), "7-a");
}
