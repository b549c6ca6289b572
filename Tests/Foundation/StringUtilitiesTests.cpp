/*
 * Pins down the string helpers by their results on edge inputs: comparison, number parsing and
 * printing, version packing, hex, splitting, Unicode conversion and URL escaping. The tests share
 * no state and can run in any order. The larger ones walk a local table and mostly attach the
 * input to the failure message, so a new case is a new row. Some output arguments are preset to a
 * value the function has to replace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "Runtime/Foundation/StringUtilities.h"

TEST(StringUtilities, CaseInsensitiveComparisonFoldsOnlyLetters)
{
    EXPECT_LT(StrICmp("ABC", "abd"), 0);
    EXPECT_EQ(StrICmp("Hello", "hELLO"), 0);
    // The two characters differ only in bit 0x20, as an upper and a lower case letter do, so
    // folding by that bit without a letter check would make them equal.
    EXPECT_NE(StrICmp("[", "{"), 0);
    EXPECT_GT(StrICmp("abc", "ab"), 0);
    EXPECT_LT(StrICmp("", "a"), 0);
    EXPECT_EQ(StrNICmp("abcX", "ABCy", 3), 0);
    EXPECT_NE(StrNICmp("abcX", "ABCy", 4), 0);
    EXPECT_EQ(StrNICmp("ab", "AB", 10), 0);
    EXPECT_NE(StrCmp("a", "A"), 0);
    EXPECT_EQ(StrCmp("same", "same"), 0);
    // Bytes above 0x7f compare unsigned and are not folded.
    EXPECT_GT(StrICmp("\xe9", "e"), 0);
}

TEST(StringUtilities, BeginsWith)
{
    EXPECT_TRUE(BeginsWith("abcdef", "abc"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Assets/X", "assets/"));
    EXPECT_FALSE(BeginsWithCaseInsensitive("As", "assets"));
    EXPECT_TRUE(EndsWith("file.txt", ".txt"));
}

TEST(StringUtilities, NumberToText)
{
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(UnsignedIntToString(4000000000u), "4000000000");
    EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(UInt64ToString(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(DoubleToString(1.5), "1.500000");
    // Non-finite values give fixed words whatever the format: %.2f, %g and %f have no effect on
    // them.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(FloatToString(inf, "%.2f"), "Infinity");
    EXPECT_EQ(FloatToString(-inf, "%g"), "-Infinity");
    EXPECT_EQ(FloatToString(std::nanf(""), "%f"), "NaN");
    EXPECT_EQ(FloatToString(0.25f, "%.2f"), "0.25");
}

TEST(StringUtilities, TextToNumber)
{
    EXPECT_EQ(StringToInt("  -17xyz"), -17);
    EXPECT_EQ(StringToInt("abc"), 0);
    EXPECT_EQ(StringToInt("99999999999999"), INT32_MAX);
    EXPECT_EQ(StringToInt("-99999999999999"), INT32_MIN);

    struct Case
    {
        const char* text;
        float value;
        int used;
    };
    // The last column counts the characters consumed, sign and point included: "+.25x" gives 4.
    // Exponents are not read, so "1e5" stops after the 1.
    const Case cases[] = {
        {"12.5", 12.5f, 4}, {"-3", -3.0f, 2}, {"+.25x", 0.25f, 4}, {"1e5", 1.0f, 1}, {"abc", 0.0f, 0}, {"7.", 7.0f, 2}, {"", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that the rows expecting 0 also prove the function wrote it.
        int used = -1;
        EXPECT_FLOAT_EQ(StringToFloat(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_FLOAT_EQ(StringToFloat("0.1", nullptr), 0.1f);
}

TEST(StringUtilities, IsStringNumber)
{
    // A comma counts as a decimal separator like the point, but one separator in total is the
    // limit: "1,5." has two and fails. A sign is accepted in front, and at least one digit is
    // required.
    const char* yes[] = {"-3", "1,5", ".5", "+7", "12", "5."};
    const char* no[] = {"3-", "1.5.2", "1/2", "+", "", "1,5.", "--1", "1 ", "-"};
    for (const char* s : yes)
        EXPECT_TRUE(IsStringNumber(s)) << s;
    for (const char* s : no)
    {
        EXPECT_FALSE(IsStringNumber(s)) << s;
        EXPECT_FALSE(IsStringNumber(std::string(s))) << s;
    }
    EXPECT_FALSE(IsStringNumber((const char*)nullptr));
}

TEST(StringUtilities, ConcatenationHelpers)
{
    EXPECT_EQ(ConcatCStrings("ab", "cd"), "abcd");
    EXPECT_EQ(AppendCString(std::string("ab"), "cd"), "abcd");
    EXPECT_EQ(PrependCString("ab", std::string("cd")), "abcd");
}

TEST(StringUtilities, FormatBytes)
{
    struct Case
    {
        int64_t count;
        const char* text;
    };
    // A unit takes over at half its size: 524287 / 1024 rounds to 512.0 KB, while 524288 is
    // exactly 0.5 MB. Gigabytes print two decimals and are the largest unit, so INT64_MAX, close
    // to 2^63, gives 2^63 / 2^30 = 8589934592.
    const Case cases[] = {
        {-1, "Unknown"},         {0, "0 B"},           {511, "511 B"},           {512, "0.5 KB"},
        {524287, "512.0 KB"},    {524288, "0.5 MB"},   {536870911, "512.0 MB"},  {536870912, "0.50 GB"},
        {INT64_MAX, "8589934592.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBytes(c.count), c.text) << c.count;
}

TEST(StringUtilities, GetNumericVersion)
{
    struct Case
    {
        const char* text;
        uint32_t packed;
    };
    // The packed form reads as hexadecimal digits: two for the first number, one each for the next
    // two, one for the letter, three for the last number. "19.1.0f1" gives 19 1 0 8 001. The
    // letters d, a, b and f give 2, 4, 6 and 8, and a missing letter counts as 8, which puts
    // "2.6.1" just below "2.6.1f1".
    const Case cases[] = {
        {"", 0u},
        {"2.6.1f3", 0x02618003u},
        {"2.6.1", 0x02618000u},
        {"5", 0x05008000u},
        {"3.5.7b12", 0x03576012u},
        {"2.2.2p2", 0x02220002u},
        {"19.1.0f1", 0x19108001u},
        {"4.3.4f1", 0x04348001u},
        {"4.3.4a1", 0x04344001u},
        {"4.3.4d1", 0x04342001u},
        {"4.3.4r123", 0x04348123u},
        {"4.3.4f12345", 0x04348123u}, // only three number digits are read
        {"4.", 0x04008000u},
        {"4.3.", 0x04308000u},
        {"4f2", 0x04008002u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNumericVersion(c.text), c.packed) << c.text;
    // Versions compare as numbers.
    EXPECT_LT(GetNumericVersion("4.3.4b9"), GetNumericVersion("4.3.4f1"));
    EXPECT_LT(GetNumericVersion("4.3.4f1"), GetNumericVersion("4.5.0a1"));
}

TEST(StringUtilities, GetNumericVersionOnRandomTextsStaysInBounds)
{
    // The fixed seed keeps a failing text reproducible. Lengths run from 0 to 11 and bytes over
    // the full range, zero included.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i)
    {
        std::string s(rng() % 12, '\0');
        for (char& c : s)
            c = (char)(rng() & 0xFF);
        uint32_t v = GetNumericVersion(s);
        // Numbers are stored as decimal digits, so these three nibbles can't exceed 9 even for
        // garbage input.
        EXPECT_LE((v >> 28) & 0xF, 9u);
        EXPECT_LE((v >> 16) & 0xF, 9u);
        EXPECT_LE(v & 0xF, 9u);
    }
}

TEST(StringUtilities, Hexadecimal)
{
    const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(BytesToHexString(bytes, 4), "000fa5ff");
    // The filler shows that three bytes write exactly six characters and no terminator: two # and
    // the array's own final zero survive.
    char buffer[9] = "########";
    BytesToHexBuffer(bytes, 3, buffer);
    EXPECT_STREQ(buffer, "000fa5##");

    uint8_t digest[20];
    for (int i = 0; i < 20; ++i)
        digest[i] = (uint8_t)(i * 13);
    EXPECT_EQ(DigestToHex16(digest), BytesToHexString(digest, 16));
    EXPECT_EQ(DigestToHex20(digest).size(), 40u);
    EXPECT_EQ(BytesToHex16(digest), DigestToHex16(digest));

    uint8_t out[4];
    EXPECT_TRUE(HexStringToBytes("000fa5ff", 4, out));
    EXPECT_EQ(memcmp(out, bytes, 4), 0);
    EXPECT_FALSE(HexStringToBytes("000FA5FF", 4, out)); // upper case is not accepted
    EXPECT_FALSE(HexStringToBytes("00", 4, out));       // too short: the rest is zero
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
}

TEST(StringUtilities, HexToBytes16)
{
    std::string hex = "00112233445566778899AABBCCDDEEFF";
    Hex16Bytes b = HexToBytes16(hex + "x");
    EXPECT_EQ(b.bytes[0], 0x00);
    EXPECT_EQ(b.bytes[10], 0xaa);
    EXPECT_EQ(b.bytes[15], 0xff);
    // Exactly 32 characters: floor(32 / 2) = 16 bytes as well.
    EXPECT_EQ(HexToBytes16(hex).bytes[15], 0xff);
    // floor(3 / 2) = 1 byte is read; the odd last character is dropped and the rest stays zero.
    Hex16Bytes shortOne = HexToBytes16("abc");
    EXPECT_EQ(shortOne.bytes[0], 0xab);
    EXPECT_EQ(shortOne.bytes[1], 0x00);
    EXPECT_EQ(HexToBytes16("zz").bytes[0], 0x00);
    EXPECT_EQ(HexToBytes16("a").bytes[0], 0x00);
}

TEST(StringUtilities, SplitAndTrim)
{
    EXPECT_EQ(Trim("  a b \n", " \n"), "a b");
    EXPECT_EQ(Trim("xxxx", "x"), "");
    EXPECT_EQ(Trim("", "x"), "");

    std::vector<std::string> parts;
    SplitAtAnyOf(",a;;b,c,", ",;", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "c"}));
    parts.clear();
    SplitAtChar("line1\n\nline2", '\n', parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"line1", "line2"}));
    const char raw[] = "x\0y\n\nz";
    // sizeof(raw) - 1 leaves out the literal's terminator but keeps the embedded zero, which is
    // why the expected text is built with an explicit length of 3.
    EXPECT_EQ(SplitBytesAtChar(raw, sizeof(raw) - 1, '\n'), (std::vector<std::string>{std::string("x\0y", 3), "z"}));
    EXPECT_TRUE(SplitBytesAtChar(nullptr, 5, '\n').empty());
}

TEST(StringUtilities, PlatformStringConversion)
{
    const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e-acute, euro, emoji
    bool ok = false;
    std::u16string u16 = StringToCFString(utf8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(u16, u"a\u00e9\u20ac\U0001F600");
    EXPECT_EQ(CFStringToString(u16), utf8);
    EXPECT_EQ(CFStringToString(nullptr, 3), "");

    // Long texts go through a heap buffer.
    std::u16string big(5000, u'\u20ac');
    EXPECT_EQ(CFStringToString(big).size(), 15000u);

    // An unpaired surrogate empties the whole result, including the valid characters around it.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(CFStringToString(lone, 3), "");
    const char* badUtf8[] = {"\xff", "\xc0\xaf", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
    for (const char* s : badUtf8)
    {
        EXPECT_TRUE(StringToCFString(s, &ok).empty()) << s;
        EXPECT_FALSE(ok);
    }
}

TEST(StringUtilities, EscapeURL)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a b/c", "a+b%2fc"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {"AZaz09-_.~*()$,[]{}", "AZaz09-_.~*()$,[]{}"},
        {"\x01\x7f\xc3\xa9", "%01%7f%c3%a9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeURL(c.in), c.out) << c.in;
}

TEST(StringUtilities, FillWithPattern32)
{
    uint8_t buffer[11];
    // The last byte lies past the 10 to be filled and must keep 0xEE. Ten bytes are two whole
    // patterns and half of a third, low byte first.
    memset(buffer, 0xEE, sizeof(buffer));
    const uint32_t pattern = 0x44332211;
    FillWithPattern32(buffer, pattern, 10);
    const uint8_t expected[11] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0xEE};
    EXPECT_EQ(memcmp(buffer, expected, sizeof(buffer)), 0);
}
