/*
 * Checks the 32-character text form of GUID: writing, parsing, rejecting malformed text and
 * ordering. Each 32-bit word is written as lower-case hex with its lowest nibble first, so
 * ordering by text differs from ordering the words as numbers. The random inputs use fixed seeds,
 * so a failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "Runtime/Foundation/GUID.h"

TEST(GUID, TextFormWritesLowestNibbleFirst)
{
    EXPECT_EQ(GUIDToString(GUID(1, 0, 0, 0)), "10000000000000000000000000000000");
    EXPECT_EQ(GUIDToString(GUID(0x12345678, 0, 0, 0xabcdef01)), "87654321000000000000000010fedcba");
    EXPECT_EQ(GUIDToString(GUID()), std::string(32, '0'));
    char chars[33];
    chars[32] = '#';
    GUIDToChars(GUID(0xffffffff, 0, 0, 0), chars);
    EXPECT_EQ(std::string(chars, 8), "ffffffff");
    EXPECT_EQ(chars[32], '#'); // no terminator written
}

TEST(GUID, RoundTrip)
{
    std::mt19937 rng(99);
    for (int i = 0; i < 1000; ++i)
    {
        GUID g(rng(), rng(), rng(), rng());
        EXPECT_EQ(StringToGUID(GUIDToString(g)), g);
    }
    GUID fresh;
    fresh.Init();
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_EQ(StringToGUID(GUIDToString(fresh)), fresh);
}

TEST(GUID, FreshIdentifiersDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        GUID g;
        g.Init();
        // insert reports false in second when the text is already in the set, so a repeated
        // identifier fails here.
        EXPECT_TRUE(seen.insert(GUIDToString(g)).second);
    }
}

TEST(GUID, MalformedTextGivesAllZero)
{
    const std::string good = "0123456789abcdef0123456789abcdef";
    ASSERT_TRUE(StringToGUID(good).IsValid());
    std::vector<std::string> bad = {
        good.substr(0, 31), good + "0", "", "0123456789ABCDEF0123456789abcdef", "0123456789abcdeg0123456789abcdef",
        std::string("0123456789abcdef0123456789abcde") + '\0', "0123456789abcdef0123456789abcd\xc3\xa9",
        " 123456789abcdef0123456789abcdef",
    };
    for (const std::string& s : bad)
        EXPECT_FALSE(StringToGUID(s).IsValid()) << s;
    EXPECT_FALSE(StringToGUID(nullptr, 32).IsValid());
}

TEST(GUID, MalformedRandomTextsNeverParse)
{
    // Random 32-byte texts with at least one byte outside "0-9a-f" must all be rejected.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
    {
        std::string s(32, '0');
        for (char& c : s)
            c = "0123456789abcdef"[rng() % 16];
        // The random byte can be a hex digit again, so the loop below works out whether the text
        // is still well formed.
        s[rng() % 32] = (char)(rng() % 256);
        bool valid = true;
        for (char c : s)
            valid &= (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // All zeros is well-formed text, but its GUID counts as not valid, so that one text is
        // accepted separately.
        EXPECT_EQ(StringToGUID(s).IsValid() || s == std::string(32, '0'), valid) << i;
    }
}

TEST(GUID, LessOrdersByText)
{
    // 0x10 is written "01000000" and 0x01 "10000000", so the larger number sorts first.
    EXPECT_TRUE(GUIDLess(GUID(0x10, 0, 0, 0), GUID(0x01, 0, 0, 0)));
    EXPECT_FALSE(GUIDLess(GUID(0x01, 0, 0, 0), GUID(0x10, 0, 0, 0)));
    EXPECT_FALSE(GUIDLess(GUID(5, 6, 7, 8), GUID(5, 6, 7, 8)));
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i)
    {
        // The mask leaves 256 possible first words, which makes ties likely enough for later words
        // to decide some comparisons.
        GUID a(rng() & 0x0f0f, rng(), 0, rng() & 3), b(rng() & 0x0f0f, rng(), 0, rng() & 3);
        EXPECT_EQ(GUIDLess(a, b), GUIDToString(a) < GUIDToString(b));
    }
}
