/*
 * Makes 128-bit identifiers with libuuid and converts them to and from 32 hex digits. Writing,
 * parsing and ordering all walk the words from the lowest nibble up, so a change to that order
 * must be made in all three together.
 */
#include "Runtime/Foundation/GUID.h"

#include <cstring>
#include <uuid/uuid.h>

static_assert(sizeof(GUID) == 16, "GUID is four 32-bit words");

void GUID::Init()
{
    uuid_t bytes;
    uuid_generate(bytes);
    // Bytes in order into the words: word i is bytes 4i..4i+3, lowest byte first.
    for (int i = 0; i < 4; ++i)
    {
        // Each byte is widened before the shift, since a promoted int shifted by 24 could run into
        // the sign bit. Bytes 01 02 03 04 give 0x04030201 whatever the machine's byte order.
        data[i] = (uint32_t)bytes[4 * i] | ((uint32_t)bytes[4 * i + 1] << 8) | ((uint32_t)bytes[4 * i + 2] << 16) |
                  ((uint32_t)bytes[4 * i + 3] << 24);
    }
}

static const char kHexDigits[] = "0123456789abcdef";

void GUIDToChars(const GUID& guid, char* out)
{
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = guid.data[i];
        // The word 0x04030201 is written as "10203040".
        for (int k = 0; k < 8; ++k)
            out[8 * i + k] = kHexDigits[(word >> (4 * k)) & 15];
    }
}

std::string GUIDToString(const GUID& guid)
{
    std::string text(kGUIDStringLength, '\0');
    GUIDToChars(guid, text.data());
    return text;
}

namespace
{
constexpr uint8_t kInvalidDigit = 0xFF;

struct HexDigitTable
{
    uint8_t value[256];
    constexpr HexDigitTable() : value{}
    {
        // Everything starts as invalid and only the accepted digits are overwritten, so uppercase
        // letters stay invalid.
        for (int i = 0; i < 256; ++i)
            value[i] = kInvalidDigit;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = (uint8_t)i;
        for (int i = 0; i < 6; ++i)
            value['a' + i] = (uint8_t)(10 + i);
    }
};
// Built at compile time, so concurrent first uses cannot race.
constexpr HexDigitTable kHexDigitTable;
}

GUID StringToGUID(const char* text, size_t length)
{
    if (text == nullptr || length != kGUIDStringLength)
        return GUID();
    GUID guid;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = 0;
        for (int k = 0; k < 8; ++k)
        {
            // Without the unsigned cast, a character above 127 could become a negative index.
            uint8_t v = kHexDigitTable.value[(unsigned char)text[8 * i + k]];
            if (v == kInvalidDigit)
                return GUID();
            word |= (uint32_t)v << (4 * k);
        }
        // Words go into a local GUID, so a bad digit further on never yields a half-parsed result.
        guid.data[i] = word;
    }
    return guid;
}

GUID StringToGUID(std::string_view text)
{
    return StringToGUID(text.data(), text.size());
}

bool GUIDLess(const GUID& a, const GUID& b)
{
    // Hex digits sort like their values, so comparing nibbles in text order is comparing texts.
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < 8; ++k)
        {
            // Words 0x10 and 0x02 start their texts with "01" and "20", so the first sorts lower
            // although its number is larger.
            uint32_t na = (a.data[i] >> (4 * k)) & 15;
            uint32_t nb = (b.data[i] >> (4 * k)) & 15;
            if (na != nb)
                return na < nb;
        }
    }
    // Equal GUIDs are not less than each other, as ordered containers and sorting require.
    return false;
}
