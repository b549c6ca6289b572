/*
 * Holds UTF-16 text as a pointer, a length and an ownership flag, and converts it from and to
 * UTF-8. Only owned units are freed; empty or failed input leaves the default state of null, 0 and
 * not owned.
 */
#include "Runtime/Text/UTF16String.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/UnicodeConversion.h"

UTF16String::UTF16String(const char* utf8)
{
    const size_t bytes = utf8 != nullptr ? strlen(utf8) : 0;
    if (bytes == 0 || bytes > (size_t)INT32_MAX)
        return;
    // One unit per byte is always enough: one to three bytes make one unit, and four bytes make a
    // surrogate pair.
    uint16_t* units = new uint16_t[bytes];
    size_t count = 0;
    if (!ConvertUTF8ToUTF16Buffer(utf8, bytes, units, count) || count == 0)
    {
        delete[] units;
        return;
    }
    data = units;
    length = (int32_t)count;
    owns = true;
}

UTF16String::UTF16String(const uint16_t* units, int32_t count)
{
    Assign(units, count);
}

UTF16String::UTF16String(const UTF16String& other)
{
    // Copying a borrowed view yields an owned copy, which may outlive the original units.
    Assign(other.data, other.length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this test, Release would free the very units that Assign is about to copy.
    if (this != &other)
    {
        Release();
        Assign(other.data, other.length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

UTF16String UTF16String::Borrow(const uint16_t* units, int32_t count)
{
    UTF16String s;
    if (units != nullptr && count > 0)
    {
        s.data = units;
        s.length = count;
    }
    return s;
}

std::string UTF16String::ToUTF8() const
{
    if (length <= 0)
        return std::string();
    std::vector<char> out((size_t)length * 4 + 1);
    size_t count = 0;
    if (!ConvertUTF16ToUTF8Buffer(data, (size_t)length, out.data(), count))
        return std::string();
    return std::string(out.data(), count);
}

void UTF16String::Assign(const uint16_t* units, int32_t count)
{
    if (units == nullptr || count <= 0)
        return;
    uint16_t* copy = new uint16_t[(size_t)count];
    memcpy(copy, units, (size_t)count * sizeof(uint16_t));
    data = copy;
    length = count;
    owns = true;
}

void UTF16String::Release()
{
    if (owns)
        delete[] data;
    // Assign returns early on empty input, so the fields must already describe an empty text.
    data = nullptr;
    length = 0;
    owns = false;
}
