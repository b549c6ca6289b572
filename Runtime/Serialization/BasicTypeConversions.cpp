/*
 * Converts a stored basic value into a requested basic type while a field is being read. Each
 * converter reads through ReadStoredValue, which takes the bytes at the reader's current position
 * and fixes their order, then copies the result to the destination. RegisterBasicTypeConverters
 * enters the converters by pair of type names, so it has to run before a lookup can find them. The
 * integer converters are instances of one template, while those involving floating point are
 * written out separately.
 */
#include "Runtime/Serialization/BasicTypeConversions.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
// "bool" is stored as one byte and widens as unsigned.
template<class T>
using StoredInteger = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;

// Reads the stored value of the reader's current field in the stored type's width and byte order.
template<class Stored>
Stored ReadStoredValue(ConvertingReader& reader)
{
    Stored value{};
    // A failed read leaves zero, discarding any partly filled bytes. The converters don't see the
    // failure: they store zero (false for bool) and still return true.
    if (reader.ReadAt(reader.GetCurrentBytePosition(), &value, sizeof(Stored)))
    {
        if constexpr (sizeof(Stored) > 1)
        {
            if (reader.ConvertEndianess())
                SwapEndianBytes(value);
        }
    }
    else
        value = Stored();
    return value;
}

// The test against zero must come before any narrowing: a stored int of 256 becomes true, although
// its low byte is 0. The final memcpy puts no alignment demand on data.
template<class Requested, class Value>
void Store(void* data, Value value)
{
    Requested converted;
    if constexpr (std::is_same_v<Requested, bool>)
        converted = value != 0;
    else
        converted = static_cast<Requested>(value); // modular narrowing, sign- or zero-extending widening
    memcpy(data, &converted, sizeof(Requested));
}

template<class Stored, class Requested>
bool ConvertInteger(void* data, ConvertingReader& reader)
{
    // The stored type's signedness decides the widening: SInt8 -1 requested as UInt16 gives 65535,
    // while UInt8 255 requested as int stays 255. A stored bool byte of 2 is read as the number 2,
    // so it never has to be a valid C++ bool.
    const StoredInteger<Stored> value = ReadStoredValue<StoredInteger<Stored>>(reader);
    Store<Requested>(data, value);
    return true;
}

bool ConvertFloatToDouble(void* data, ConvertingReader& reader)
{
    const double value = ReadStoredValue<float>(reader);
    memcpy(data, &value, sizeof(value));
    return true;
}

bool ConvertDoubleToFloat(void* data, ConvertingReader& reader)
{
    const double value = ReadStoredValue<double>(reader);
    float result;
    // Values at or beyond half an ulp above the largest float round to infinity; the cast of an
    // out-of-range value would be undefined.
    constexpr double kOverflow = 0x1.ffffffp127;
    // NaN and infinities skip this branch and go through the cast, which keeps them. A finite 1e39
    // becomes infinity, and -1e39 negative infinity.
    if (std::isfinite(value) && std::fabs(value) >= kOverflow)
        result = value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        result = static_cast<float>(value);
    memcpy(data, &result, sizeof(result));
    return true;
}

bool ConvertIntToFloat(void* data, ConvertingReader& reader)
{
    // A float holds 24 significant bits, so large integers get rounded: 16777217 becomes 16777216
    // in the default rounding mode.
    const float result = static_cast<float>(ReadStoredValue<int32_t>(reader));
    memcpy(data, &result, sizeof(result));
    return true;
}

// Stored must match the width of storedName's data, because it sets how many bytes are read. Pairs
// of equal types are registered too.
template<class Stored>
void RegisterFromStored(const char* storedName)
{
    RegisterConverter(storedName, "UInt64", &ConvertInteger<Stored, uint64_t>);
    RegisterConverter(storedName, "SInt64", &ConvertInteger<Stored, int64_t>);
    RegisterConverter(storedName, "int", &ConvertInteger<Stored, int32_t>);
    RegisterConverter(storedName, "unsigned int", &ConvertInteger<Stored, uint32_t>);
    RegisterConverter(storedName, "UInt16", &ConvertInteger<Stored, uint16_t>);
    RegisterConverter(storedName, "SInt16", &ConvertInteger<Stored, int16_t>);
    RegisterConverter(storedName, "UInt8", &ConvertInteger<Stored, uint8_t>);
    RegisterConverter(storedName, "SInt8", &ConvertInteger<Stored, int8_t>);
    RegisterConverter(storedName, "bool", &ConvertInteger<Stored, bool>);
}
} // namespace

void RegisterBasicTypeConverters()
{
    RegisterConverter("float", "double", &ConvertFloatToDouble);
    RegisterConverter("double", "float", &ConvertDoubleToFloat);
    RegisterConverter("int", "float", &ConvertIntToFloat);
    RegisterFromStored<uint64_t>("UInt64");
    RegisterFromStored<int32_t>("int");
    RegisterFromStored<uint32_t>("unsigned int");
    RegisterFromStored<uint16_t>("UInt16");
    RegisterFromStored<int16_t>("SInt16");
    RegisterFromStored<uint8_t>("UInt8");
    RegisterFromStored<int8_t>("SInt8");
    RegisterFromStored<bool>("bool");
}
