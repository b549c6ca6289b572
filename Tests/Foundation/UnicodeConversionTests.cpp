/*
 * Pins down conversion between UTF-8 and UTF-16 at two levels. The array and buffer wrappers
 * return a bool: illegal UTF-8 gives false and no units, while a sequence cut off at the end gives
 * true and the text before it. Towards UTF-8 they are lenient, replacing each unpaired surrogate
 * with U+FFFD. The cursor functions underneath return a result code and leave both cursors where
 * conversion stopped, so a caller can tell how much was consumed and written. Two helpers carry
 * the table cases through the array wrappers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/UnicodeConversion.h"

namespace
{
// Copies the result into a std::vector so that a test can compare it in one step. The units are
// returned even when the conversion fails, which lets a case check that failure leaves nothing
// behind.
std::vector<uint16_t> ToUTF16(const std::string& bytes, bool* converted = nullptr)
{
    dynamic_array<uint16_t> units;
    const bool ok = ConvertUTF8ToUTF16Array(bytes, units);
    if (converted != nullptr)
        *converted = ok;
    return std::vector<uint16_t>(units.begin(), units.end());
}

std::string ToUTF8(const std::vector<uint16_t>& units, bool* converted = nullptr)
{
    dynamic_array<uint16_t> array;
    for (uint16_t unit : units)
        array.push_back(unit);
    std::string out;
    const bool ok = ConvertUTF16ArrayToUTF8String(array, out);
    if (converted != nullptr)
        *converted = ok;
    return out;
}

// The flag and the units are separate expectations, since a cut sequence reports success with
// fewer characters than the input began.
struct UTF8Case
{
    const char* what;
    std::string bytes;
    bool converts;
    std::vector<uint16_t> units;
};

TEST(UnicodeConversion, UTF8ToUTF16Table)
{
    // A four-byte example: F0 9F 98 80 decodes to 0x1F600. Less 0x10000 that is 0xF600, whose
    // upper ten bits 0x3D give 0xD800 + 0x3D = 0xD83D and whose lower ten bits 0x200 give 0xDC00 +
    // 0x200 = 0xDE00.
    const UTF8Case cases[] = {
        {"empty", "", true, {}},
        {"ascii", "Ab~", true, {'A', 'b', '~'}},
        {"two-byte", "\xC3\xA9", true, {0xE9}},
        {"three-byte", "\xE2\x82\xAC", true, {0x20AC}},
        {"last before the surrogates", "\xED\x9F\xBF", true, {0xD7FF}},
        {"first after the surrogates", "\xEE\x80\x80", true, {0xE000}},
        {"four-byte: a surrogate pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"smallest four-byte", "\xF0\x90\x80\x80", true, {0xD800, 0xDC00}},
        {"maximum code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"overlong NUL", std::string("\xC0\x80", 2), false, {}},
        {"overlong two-byte lead C1", "\xC1\xBF", false, {}},
        {"overlong three-byte", "\xE0\x80\xAF", false, {}},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false, {}},
        {"encoded high surrogate", "\xED\xA0\x80", false, {}},
        {"encoded low surrogate", "\xED\xBF\xBF", false, {}},
        {"beyond the maximum", "\xF4\x90\x80\x80", false, {}},
        {"lead F5", "\xF5\x80\x80\x80", false, {}},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false, {}},
        {"lone continuation byte", "a\x80", false, {}},
        {"FF byte", "\xFF" "abcde", false, {}},
        // The lead byte's length is checked against the end before its legality.
        {"FF byte at the end", "a\xFF", true, {'a'}},
        {"bad continuation", "\xC3\x28", false, {}},
        {"illegal after good text empties it", "ab\xC0\x80", false, {}},
        // A cut sequence keeps the characters before it.
        {"cut three-byte", "ab\xE2\x82", true, {'a', 'b'}},
        {"cut four-byte", "x\xF0\x9F\x98", true, {'x'}},
        {"cut after the lead", "\xC3", true, {}},
    };
    for (const UTF8Case& c : cases)
    {
        bool converted = false;
        const std::vector<uint16_t> units = ToUTF16(c.bytes, &converted);
        EXPECT_EQ(converted, c.converts) << c.what;
        EXPECT_EQ(units, c.units) << c.what;
    }
}

struct UTF16Case
{
    const char* what;
    std::vector<uint16_t> units;
    std::string bytes;
};

TEST(UnicodeConversion, UTF16ToUTF8TableIsLenient)
{
    // EF BF BD is U+FFFD in UTF-8. A high surrogate without a low one after it is replaced alone
    // and the next unit is examined afresh, so in the last case the second high still pairs with
    // the low.
    const UTF16Case cases[] = {
        {"ascii", {'h', 'i'}, "hi"},
        {"NUL", {0}, std::string(1, '\0')},
        {"two-byte", {0x7FF}, "\xDF\xBF"},
        {"three-byte", {0x800}, "\xE0\xA0\x80"},
        {"BMP top", {0xFFFF}, "\xEF\xBF\xBF"},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"maximum code point", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate", {0xD800}, "\xEF\xBF\xBD"},
        {"lone low surrogate", {0xDC00}, "\xEF\xBF\xBD"},
        {"high then not low", {0xD83D, 'a'}, "\xEF\xBF\xBD" "a"},
        {"low then high", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs then a low", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const UTF16Case& c : cases)
    {
        // Starts false so that the expected true has to come from the call, even for lone
        // surrogates.
        bool converted = false;
        EXPECT_EQ(ToUTF8(c.units, &converted), c.bytes) << c.what;
        EXPECT_TRUE(converted) << c.what;
    }
}

// An unpaired surrogate must survive the way back: its bytes are legal UTF-8, so the rest of the
// text is kept.
TEST(UnicodeConversion, UnpairedSurrogateRoundTripKeepsTheText)
{
    const std::vector<uint16_t> units = {'o', 'k', 0xD800, '!'};
    const std::string bytes = ToUTF8(units);
    bool converted = false;
    const std::vector<uint16_t> back = ToUTF16(bytes, &converted);
    EXPECT_TRUE(converted);
    // The surrogate itself is lost: 0xD800 comes back as 0xFFFD, with its neighbours unchanged.
    EXPECT_EQ(back, (std::vector<uint16_t>{'o', 'k', 0xFFFD, '!'}));
}

TEST(UnicodeConversion, StrictFormRejectsUnpairedSurrogates)
{
    const uint16_t units[] = {'a', 0xDC00, 'b'};
    const uint16_t* source = units;
    uint8_t bytes[16];
    uint8_t* target = bytes;
    // The last argument, false here, selects the strict form, which stops at an unpaired surrogate
    // instead of replacing it.
    EXPECT_EQ(ConvertUTF16toUTF8(&source, units + 3, &target, bytes + sizeof(bytes), false), kUnicodeSourceIllegal);
    // Stopped at the surrogate, after the character before it.
    EXPECT_EQ(source, units + 1);
    EXPECT_EQ(target, bytes + 1);
}

TEST(UnicodeConversion, CursorsStopAtCutSequenceAndFullTarget)
{
    // The lead F0 announces four bytes but three remain. The source cursor stays on that lead, so
    // the sequence can be retried whole once more bytes arrive.
    const uint8_t text[] = {'a', 0xF0, 0x9F, 0x98};
    const uint8_t* source = text;
    uint16_t units[8];
    uint16_t* target = units;
    EXPECT_EQ(ConvertUTF8toUTF16(&source, text + 4, &target, units + 8, true), kUnicodeSourceExhausted);
    EXPECT_EQ(source, text + 1);
    EXPECT_EQ(target, units + 1);

    // A pair needs two units: with one left, nothing of the character is written.
    const uint8_t emoji[] = {'b', 0xF0, 0x9F, 0x98, 0x80};
    source = emoji;
    target = units;
    EXPECT_EQ(ConvertUTF8toUTF16(&source, emoji + 5, &target, units + 2, true), kUnicodeTargetExhausted);
    EXPECT_EQ(source, emoji + 1);
    EXPECT_EQ(target, units + 1);

    // 0x20AC needs three bytes and the target has two, so neither cursor moves and no partial
    // character is left.
    const uint16_t wide[] = {0x20AC};
    const uint16_t* wideSource = wide;
    uint8_t bytes[2];
    uint8_t* byteTarget = bytes;
    EXPECT_EQ(ConvertUTF16toUTF8(&wideSource, wide + 1, &byteTarget, bytes + 2, true), kUnicodeTargetExhausted);
    EXPECT_EQ(wideSource, wide);
    EXPECT_EQ(byteTarget, bytes);
}

TEST(UnicodeConversion, BufferAndSingleUnitWrappers)
{
    uint16_t units[8];
    // A nonzero start shows that a failed call resets the count to 0.
    size_t count = 99;
    EXPECT_FALSE(ConvertUTF8ToUTF16Buffer("\xC0\x80", 2, units, count));
    EXPECT_EQ(count, 0u);
    // The length passed in counts bytes and the count returned counts units: three bytes become
    // two units.
    EXPECT_TRUE(ConvertUTF8ToUTF16Buffer("h\xC3\xA9", 3, units, count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(units[1], 0xE9);

    char bytes[8];
    const uint16_t pair[] = {0xD83D, 0xDE00};
    EXPECT_TRUE(ConvertUTF16ToUTF8Buffer(pair, 2, bytes, count));
    EXPECT_EQ(std::string(bytes, count), "\xF0\x9F\x98\x80");

    std::string one;
    EXPECT_TRUE(ConvertUTF16CharToUTF8String(0xE9, one));
    EXPECT_EQ(one, "\xC3\xA9");
    // A single unit can never form a pair, so any surrogate is replaced. The string still holds
    // the previous result here, so the call must overwrite it, not append.
    EXPECT_TRUE(ConvertUTF16CharToUTF8String(0xD800, one));
    EXPECT_EQ(one, "\xEF\xBF\xBD");
}
}
