/*
 * Checks text and raw words packed into one array of 32-bit words. Text is stored with its
 * terminator and zero-filled to a whole word, and words are read back through a cursor that
 * advances past them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/WordArray.h"

TEST(WordArray, TextsEndZeroPaddedOnAWordBoundary)
{
    struct Case
    {
        const char* text;
        size_t words;
    };
    // The count is length / 4 + 1: "abc" and its terminator fill one word, while "abcd" needs five
    // bytes and so two words.
    const Case cases[] = {{"", 1}, {"a", 1}, {"abc", 1}, {"abcd", 2}, {"abcdefg", 2}, {"abcdefgh", 3}};
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> array;
        array.push_back(0xFFFFFFFFu);
        AppendTextToWordArray(array, c.text);
        ASSERT_EQ(array.size(), 1 + c.words) << c.text;
        EXPECT_EQ(array[0], 0xFFFFFFFFu);
        const char* bytes = reinterpret_cast<const char*>(array.data() + 1);
        EXPECT_STREQ(bytes, c.text);
        for (size_t i = std::strlen(c.text); i < c.words * 4; ++i)
            EXPECT_EQ(bytes[i], 0) << c.text << " byte " << i;
    }
}

TEST(WordArray, AppendAndReadWordsRoundTrip)
{
    dynamic_array<uint32_t> array;
    const uint32_t values[] = {1, 2, 0xDEADBEEFu, 4};
    AppendWords(array, values, 4);
    AppendTextToWordArray(array, "name");
    AppendWords(array, values, 0);
    AppendWords(array, values + 2, 1);
    ASSERT_EQ(array.size(), 4u + 2u + 1u);

    const uint32_t* cursor = array.data();
    uint32_t read[4] = {};
    ReadWords(cursor, read, 4);
    EXPECT_EQ(0, std::memcmp(read, values, sizeof(values)));
    EXPECT_STREQ(reinterpret_cast<const char*>(cursor), "name");
    // ReadWords does not skip text, so the caller steps over the two words "name" occupies.
    cursor += 2;
    ReadWords(cursor, read, 1);
    EXPECT_EQ(read[0], 0xDEADBEEFu);
    EXPECT_EQ(cursor, array.data() + array.size());
}
