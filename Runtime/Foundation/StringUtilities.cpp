/*
 * Converts, compares, splits and escapes text with free functions that keep no state between
 * calls. Number output goes through fixed stack buffers, hex output shares kLowerHexDigits, the
 * hex readers share HexDigitValue, and the split functions meet in SplitAtAnyOf. Parsers answer
 * malformed text with some value, false or an empty string.
 */
#include "Runtime/Foundation/StringUtilities.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/UnicodeConversion.h"

static const char kLowerHexDigits[] = "0123456789abcdef";

std::string ToLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ToLower(c);
    return out;
}

std::string ToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ToUpper(c);
    return out;
}

int StrICmp(const char* a, const char* b)
{
    return StrNICmp(a, b, (size_t)-1);
}

// Returns the difference of the first lowered bytes that differ, so "abc" against "ABD" gives 99 -
// 100 = -1. Stopping at a shared terminator keeps both reads inside their strings, and an n of 0
// gives 0.
int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char ca = (unsigned char)ToLower(a[i]);
        unsigned char cb = (unsigned char)ToLower(b[i]);
        if (ca != cb)
            return (int)ca - (int)cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int StrCmp(const char* a, const char* b)
{
    for (size_t i = 0;; ++i)
    {
        // Bytes compare as unsigned, so those from 0x80 up sort after ASCII even where char is
        // signed.
        unsigned char ca = (unsigned char)a[i];
        unsigned char cb = (unsigned char)b[i];
        if (ca != cb)
            return (int)ca - (int)cb;
        if (ca == 0)
            return 0;
    }
}

bool BeginsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool BeginsWithCaseInsensitive(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLower(text[i]) != ToLower(prefix[i]))
            return false;
    }
    return true;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The length test comes first: without it the start offset would wrap below 0 and compare
    // would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Number to text through a 255-byte buffer, as every conversion here does.
template<typename T>
static std::string FormatNumber(const char* format, T value)
{
    char buffer[255];
    // snprintf cuts at 254 characters. Of the formats used here only %f can reach that: the
    // largest double has 309 digits before the point.
    snprintf(buffer, sizeof(buffer), format, value);
    return std::string(buffer);
}

std::string IntToString(int32_t value) { return FormatNumber("%i", value); }
std::string UnsignedIntToString(uint32_t value) { return FormatNumber("%u", value); }
std::string Int64ToString(int64_t value) { return FormatNumber("%lli", (long long)value); }
std::string UInt64ToString(uint64_t value) { return FormatNumber("%llu", (unsigned long long)value); }
std::string DoubleToString(double value) { return FormatNumber("%f", value); }

std::string FloatToString(float value, const char* format)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    char buffer[255];
    snprintf(buffer, sizeof(buffer), format, (double)value);
    return std::string(buffer);
}

int StringToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtol skips leading blanks and stops at the first character that is no digit, so "12px"
    // gives 12 and "px" gives 0. With a 64-bit long, "3000000000" fits in value and becomes
    // 2147483647 below.
    long value = strtol(text, nullptr, 10);
    // A long is wider here than where the engine grew up: saturate as a 32-bit long would.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

// Reads an optional sign, digits and one point by hand, so the locale has no say, and a blank or
// an exponent ends the number: "-1.5e3" gives -1.5 with a usedCount of 4. A lone "-" still counts
// 1. text must not be null.
float StringToFloat(const char* text, int* usedCount)
{
    const char* p = text;
    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        if (*p == '-')
            sign = -1.0;
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (double)(*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double factor = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (double)(*p - '0') * factor;
            factor *= 0.1;
            ++p;
        }
    }
    if (usedCount != nullptr)
        *usedCount = (int)(p - text);
    return (float)(sign * value);
}

// Accepts a sign at the start, digits and a single '.' or ',', with at least one digit. "-1,5" and
// ".5" pass; "+", "1e5" and "1.2.3" do not.
bool IsStringNumber(std::string_view text)
{
    bool sawDigit = false;
    bool sawSeparator = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c >= '0' && c <= '9')
            sawDigit = true;
        else if ((c == '+' || c == '-') && i == 0)
            continue;
        else if ((c == '.' || c == ',') && !sawSeparator)
            sawSeparator = true;
        else
            return false;
    }
    return sawDigit;
}

bool IsStringNumber(const char* text)
{
    return text != nullptr && IsStringNumber(std::string_view(text));
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string out(a);
    out += b;
    return out;
}

std::string AppendCString(const std::string& a, const char* b)
{
    return a + b;
}

std::string PrependCString(const char* a, const std::string& b)
{
    return a + b;
}

// Each larger unit takes over at half its size: 511 prints "511 B", 512 prints "0.5 KB" and
// 536870912 prints "0.50 GB".
std::string FormatBytes(int64_t count)
{
    if (count < 0)
        return "Unknown";
    if (count <= 511)
        return FormatString("%lld B", (long long)count);
    if (count <= 524287)
        return FormatString("%01.1f KB", (double)count * (1.0 / 1024.0));
    if (count <= 536870911)
        return FormatString("%01.1f MB", (double)(count / 1024) * (1.0 / 1024.0));
    return FormatString("%01.2f GB", (double)(count / 1048576) * (1.0 / 1024.0));
}

// Packs a version into one word with each decimal digit in a four-bit field, so well-formed
// versions order as plain integers. "2.5.1f3" gives major 2, minor 5, fix 1, type 4 and number 3,
// packed as 0x02518003; "12.3" gives 0x12308000. The major part takes up to two digits, minor and
// fix one each.
uint32_t GetNumericVersion(std::string_view version)
{
    if (version.empty())
        return 0;

    // Digit values in unsigned arithmetic: a malformed text packs to some value, never misbehaves.
    auto digit = [](char c) { return (uint32_t)(unsigned char)c - (uint32_t)'0'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    const size_t n = version.size();
    size_t pos = 0;
    uint32_t major = digit(version[0]);
    if (n > 1 && isDigit(version[1]))
    {
        major = major * 10 + digit(version[1]);
        pos = 2;
    }
    else
        pos = 1;

    uint32_t minor = 0;
    uint32_t fix = 0;
    if (pos < n && version[pos] == '.')
    {
        if (pos + 1 < n)
        {
            minor = digit(version[pos + 1]);
            pos += 2;
        }
        else
            pos = n;
    }
    if (pos < n && version[pos] == '.')
    {
        if (pos + 1 < n)
        {
            fix = digit(version[pos + 1]);
            pos += 2;
        }
        else
            pos = n;
    }

    // Text that ends before a letter ranks as 'f' with number 0. The types rise in the order d, a,
    // b, f, and an unknown character ranks below them all.
    uint32_t releaseType = 4;
    uint32_t number = 0;
    if (pos < n)
    {
        switch (version[pos])
        {
            case 'd': case 'D': releaseType = 1; break;
            case 'a': case 'A': releaseType = 2; break;
            case 'b': case 'B': releaseType = 3; break;
            case 'f': case 'F': case 'r': case 'R': releaseType = 4; break;
            default: releaseType = 0; break;
        }
        ++pos;
        // Three digits at most, as the packed number has three decimal places.
        for (int i = 0; i < 3 && pos < n; ++i, ++pos)
            number = number * 10 + digit(version[pos]);
    }

    uint32_t packed = 0;
    packed |= (((major / 10) % 10) & 0xF) << 28;
    packed |= ((major % 10) & 0xF) << 24;
    packed |= ((minor % 10) & 0xF) << 20;
    packed |= ((fix % 10) & 0xF) << 16;
    packed |= (releaseType & 0x7) << 13;
    packed |= (((number / 100) % 10) & 0xF) << 8;
    packed |= (((number / 10) % 10) & 0xF) << 4;
    packed |= (number % 10) & 0xF;
    return packed;
}

// Writes two characters per byte, high half first, and no terminator: 0xA7 becomes "a7". out needs
// room for 2 * count characters.
void BytesToHexBuffer(const void* bytes, size_t count, char* out)
{
    const uint8_t* b = (const uint8_t*)bytes;
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kLowerHexDigits[b[i] >> 4];
        out[2 * i + 1] = kLowerHexDigits[b[i] & 15];
    }
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string out(count * 2, '\0');
    BytesToHexBuffer(bytes, count, out.data());
    return out;
}

std::string DigestToHex16(const uint8_t digest[16])
{
    return BytesToHexString(digest, 16);
}

std::string DigestToHex20(const uint8_t digest[20])
{
    return BytesToHexString(digest, 20);
}

std::string BytesToHex16(const uint8_t bytes[16])
{
    return BytesToHexString(bytes, 16);
}

// Returns -1 for a character that is no accepted digit; the callers here store 0 bits for it.
int HexDigitValue(char c, bool acceptUpper)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (acceptUpper && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes lower case only, and fills all count bytes even when it returns false. With count 1, "a"
// writes 0xa0 and returns false, since the missing digit counts as 0. Text beyond 2 * count
// characters is ignored.
bool HexStringToBytes(std::string_view text, size_t count, void* out)
{
    uint8_t* bytes = (uint8_t*)out;
    bool valid = true;
    for (size_t i = 0; i < count; ++i)
    {
        int hi = 2 * i < text.size() ? HexDigitValue(text[2 * i], false) : -1;
        int lo = 2 * i + 1 < text.size() ? HexDigitValue(text[2 * i + 1], false) : -1;
        if (hi < 0 || lo < 0)
            valid = false;
        bytes[i] = (uint8_t)(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return valid;
}

// Takes either case and reports no error. Short text leaves the remaining bytes 0, an odd last
// digit is dropped and characters past 32 are ignored: "abc" gives 0xab and then zeros.
Hex16Bytes HexToBytes16(std::string_view text)
{
    Hex16Bytes result = {};
    size_t count = text.size() > 32 ? 16 : text.size() / 2;
    for (size_t i = 0; i < count; ++i)
    {
        int hi = HexDigitValue(text[2 * i], true);
        int lo = HexDigitValue(text[2 * i + 1], true);
        result.bytes[i] = (uint8_t)(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return result;
}

std::string Trim(std::string_view text, std::string_view characters)
{
    size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return std::string();
    size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

// Appends to out without clearing it and drops empty pieces, so ",a,,b" adds "a" and "b".
void SplitAtAnyOf(std::string_view text, std::string_view separators, std::vector<std::string>& out)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void SplitAtChar(std::string_view text, char separator, std::vector<std::string>& out)
{
    SplitAtAnyOf(text, std::string_view(&separator, 1), out);
}

std::vector<std::string> SplitBytesAtChar(const char* bytes, size_t length, char separator)
{
    std::vector<std::string> out;
    if (bytes != nullptr)
        SplitAtChar(std::string_view(bytes, length), separator, out);
    return out;
}

// The platform's strings convert strictly: malformed text gives nothing rather than a guess.
std::string CFStringToString(const char16_t* text, size_t length)
{
    if (text == nullptr || length > (SIZE_MAX - 32) / 4)
        return std::string();
    // Four bytes per UTF-16 unit is more than UTF-8 needs, so the target cannot run out; the
    // unused rest is cut off below.
    std::string result(length * 4, '\0');
    const uint16_t* source = reinterpret_cast<const uint16_t*>(text);
    uint8_t* begin = reinterpret_cast<uint8_t*>(result.data());
    uint8_t* target = begin;
    if (ConvertUTF16toUTF8(&source, source + length, &target, begin + result.size(), false) != kUnicodeConversionOK)
        return std::string();
    result.resize((size_t)(target - begin));
    return result;
}

std::u16string StringToCFString(std::string_view text, bool* ok)
{
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so one unit per byte is enough.
    std::u16string out(text.size(), u'\0');
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint16_t* begin = reinterpret_cast<uint16_t*>(out.data());
    uint16_t* target = begin;
    const bool valid =
        ConvertUTF8toUTF16(&source, source + text.size(), &target, begin + out.size(), false) == kUnicodeConversionOK;
    out.resize(valid ? (size_t)(target - begin) : 0);
    // Malformed and empty text both give an empty string; ok tells them apart.
    if (ok != nullptr)
        *ok = valid;
    return out;
}

static bool NeedsURLEscape(unsigned char c)
{
    if (c < 0x20 || c > 0x7e)
        return true;
    // strchr would also match a zero byte, but the range check above has already returned for it.
    return strchr("@&;:<>=?\"'/\\!#%+", c) != nullptr;
}

// A space becomes '+', so a real '+' has to be escaped as well: "a b+c" gives "a+b%2bc". Bytes
// outside ASCII are escaped one at a time, in lower-case hex.
std::string EscapeURL(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        unsigned char c = (unsigned char)ch;
        if (c == ' ')
            out.push_back('+');
        else if (NeedsURLEscape(c))
        {
            out.push_back('%');
            out.push_back(kLowerHexDigits[c >> 4]);
            out.push_back(kLowerHexDigits[c & 15]);
        }
        else
            out.push_back(ch);
    }
    return out;
}

// Copies through memcpy, so buffer needs no alignment. A tail shorter than 4 bytes gets the
// pattern's first bytes in memory order: length 7 writes one word and 3 more bytes.
void FillWithPattern32(void* buffer, uint32_t pattern, size_t length, bool flag)
{
    uint8_t* bytes = (uint8_t*)buffer;
    size_t words = length / 4;
    for (size_t i = 0; i < words; ++i)
        memcpy(bytes + i * 4, &pattern, 4);
    memcpy(bytes + words * 4, &pattern, length - words * 4);
}
