#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "ConvertingReaderTestSupport.h"
#include "Runtime/Serialization/BasicTypeConversions.h"
#include "SerializedFileTestSupport.h"

using namespace SerializedFileTest;

namespace
{
struct BasicType
{
    const char* name;
    int width;
    bool isSigned;
};

const BasicType kTypes[] = {
    {"UInt64", 8, false}, {"SInt64", 8, true},  {"int", 4, true},    {"unsigned int", 4, false}, {"UInt16", 2, false},
    {"SInt16", 2, true},  {"UInt8", 1, false},  {"SInt8", 1, true},  {"bool", 1, false},
};

const BasicType& Type(const char* name)
{
    for (const BasicType& type : kTypes)
        if (strcmp(type.name, name) == 0)
            return type;
    return kTypes[0];
}

// Runs the registered converter for (stored, requested) over one stored value given as raw bytes in
// native order; returns the bytes written into the field.
uint64_t Convert(const char* storedName, int storedWidth, const void* raw, const char* requestedName, int requestedWidth,
                 bool bigEndian, bool* found = nullptr)
{
    StoredBytes stored;
    stored.tree = MakeNode("Base", "Holder", storedWidth);
    TypeTree value = MakeNode("v", storedName, storedWidth);
    stored.tree.m_Children.push_back(value);
    uint8_t bytes[8];
    memcpy(bytes, raw, (size_t)storedWidth);
    if (bigEndian)
        std::reverse(bytes, bytes + storedWidth);
    stored.bytes.assign(bytes, bytes + storedWidth);

    MemoryCacheReader source(stored.bytes);
    ConvertingReader reader;
    reader.Init(&stored.tree, 0, stored.bytes.size(), bigEndian ? (uint32_t)TransferInstructionFlags::kSwapEndianess : 0u)
        .InitRead(source, 0, stored.bytes.size());
    EXPECT_EQ(reader.BeginTransfer("Base", "Holder", nullptr, 0), kMatchesType);
    ConversionFunction* converter = nullptr;
    const int result = reader.BeginTransfer("v", requestedName, &converter);
    // Equal names never ask for a converter; the registered one is called directly then.
    if (result == kFastPathMatchesType && converter == nullptr)
        converter = FindConverter(storedName, requestedName);
    uint64_t field = 0xA5A5A5A5A5A5A5A5ull;
    if (found != nullptr)
        *found = converter != nullptr;
    if (converter != nullptr)
    {
        EXPECT_TRUE(converter(&field, reader));
    }
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCachedReader().End();
    // Only the requested width is written.
    if (requestedWidth < 8)
    {
        EXPECT_EQ(field >> (requestedWidth * 8), 0xA5A5A5A5A5A5A5A5ull >> (requestedWidth * 8)) << storedName << " -> " << requestedName;
    }
    return requestedWidth < 8 ? field & ((1ull << (requestedWidth * 8)) - 1) : field;
}

// The rule, written independently: widen by the stored signedness, keep the low bytes, bool is "not zero".
uint64_t Expected(const BasicType& stored, uint64_t rawBits, const BasicType& requested)
{
    const int bits = stored.width * 8;
    const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    uint64_t value = rawBits & mask;
    if (strcmp(requested.name, "bool") == 0)
        return value != 0 ? 1 : 0;
    if (stored.isSigned && bits < 64 && (value >> (bits - 1)) & 1)
        value |= ~mask;
    const uint64_t requestedMask = requested.width == 8 ? ~0ull : (1ull << (requested.width * 8)) - 1;
    return value & requestedMask;
}
} // namespace

TEST(BasicTypeConversions, SeventyFiveConvertersAreRegistered)
{
    ClearConvertingReaderTables();
    InitializeConvertingReaderTables();
    EXPECT_EQ(GetRegisteredConverterCount(), 75u);
    EXPECT_NE(FindConverter("float", "double"), nullptr);
    EXPECT_NE(FindConverter("double", "float"), nullptr);
    EXPECT_NE(FindConverter("int", "float"), nullptr);
    for (const char* stored : kConvertibleStoredIntegerTypes)
        for (const char* requested : kConvertibleRequestedIntegerTypes)
            EXPECT_NE(FindConverter(stored, requested), nullptr) << stored << " -> " << requested;
    // Pairs without a converter.
    for (auto pair : {std::pair{"float", "int"}, {"double", "bool"}, {"UInt8", "float"}, {"SInt64", "int"}, {"int", "double"},
                      {"unsigned int", "float"}})
        EXPECT_EQ(FindConverter(pair.first, pair.second), nullptr) << pair.first << " -> " << pair.second;
}

TEST(BasicTypeConversions, EveryIntegerConverterFollowsTheWideningAndTruncationRules)
{
    EnsureConvertingReaderTables();
    const uint64_t samples[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 300, 65535,
                                0x7FFFFFFF, 0x80000000ull, 0xFFFFFFFFull, 0x100000000ull, 0xFFFFFFFFFFFFFFFBull,
                                0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEF0ull};
    int checked = 0;
    for (const char* storedName : kConvertibleStoredIntegerTypes)
    {
        const BasicType& stored = Type(storedName);
        for (const char* requestedName : kConvertibleRequestedIntegerTypes)
        {
            const BasicType& requested = Type(requestedName);
            for (uint64_t sample : samples)
            {
                // Stored bools hold 0 or 1 in well-formed data; the rule is the same for any byte.
                const uint64_t raw = sample;
                for (bool bigEndian : {false, true})
                {
                    bool found = false;
                    const uint64_t got = Convert(stored.name, stored.width, &raw, requested.name, requested.width, bigEndian, &found);
                    ASSERT_TRUE(found) << storedName << " -> " << requestedName;
                    EXPECT_EQ(got, Expected(stored, raw, requested))
                        << storedName << " " << std::hex << raw << " -> " << requestedName << (bigEndian ? " (big-endian)" : "");
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 8 * 9 * (int)(sizeof(samples) / sizeof(samples[0])) * 2);
}

TEST(BasicTypeConversions, EdgeCases)
{
    EnsureConvertingReaderTables();
    auto run = [](const char* from, int fromWidth, uint64_t raw, const char* to, int toWidth) {
        return Convert(from, fromWidth, &raw, to, toWidth, false);
    };
    const uint64_t minus5 = (uint32_t)-5;
    EXPECT_EQ(run("int", 4, minus5, "UInt64", 8), 0xFFFFFFFFFFFFFFFBull);
    EXPECT_EQ((int64_t)run("int", 4, minus5, "SInt64", 8), -5);
    EXPECT_EQ(run("int", 4, minus5, "unsigned int", 4), 4294967291u);
    EXPECT_EQ(run("int", 4, minus5, "UInt8", 1), 251u);
    EXPECT_EQ(run("int", 4, minus5, "bool", 1), 1u);
    EXPECT_EQ((int16_t)run("UInt16", 2, 65535, "SInt16", 2), -1);
    EXPECT_EQ(run("UInt16", 2, 65535, "int", 4), 65535u);
    EXPECT_EQ(run("SInt8", 1, 0xFF, "UInt16", 2), 65535u);
    EXPECT_EQ(run("UInt64", 8, 0x100000000ull, "bool", 1), 1u);
    EXPECT_EQ(run("UInt64", 8, 0x100000000ull, "int", 4), 0u);
    EXPECT_EQ(run("int", 4, 300, "UInt8", 1), 44u);
    EXPECT_EQ((int16_t)run("int", 4, 65535, "SInt16", 2), -1);

    double tenth = 0.1;
    uint64_t raw;
    memcpy(&raw, &tenth, 8);
    const uint64_t asFloat = run("double", 8, raw, "float", 4);
    float f;
    memcpy(&f, &asFloat, 4);
    EXPECT_EQ(f, 0.1f);
    for (double big : {1e300, -1e300, (double)FLT_MAX * 1.0000001})
    {
        memcpy(&raw, &big, 8);
        const uint64_t bits = run("double", 8, raw, "float", 4);
        memcpy(&f, &bits, 4);
        EXPECT_TRUE(std::isinf(f)) << big;
        EXPECT_EQ(f > 0, big > 0);
    }
    double justMax = (double)FLT_MAX;
    memcpy(&raw, &justMax, 8);
    const uint64_t maxBits = run("double", 8, raw, "float", 4);
    memcpy(&f, &maxBits, 4);
    EXPECT_EQ(f, FLT_MAX);

    const uint64_t intBits = run("int", 4, 16777217, "float", 4);
    memcpy(&f, &intBits, 4);
    EXPECT_EQ(f, 16777216.0f);

    float stored = 1.25f;
    uint32_t storedBits;
    memcpy(&storedBits, &stored, 4);
    const uint64_t widened = run("float", 4, storedBits, "double", 8);
    double d;
    memcpy(&d, &widened, 8);
    EXPECT_EQ(d, 1.25);

    bool found = true;
    Convert("float", 4, &storedBits, "int", 4, false, &found);
    EXPECT_FALSE(found);
}

TEST(BasicTypeConversions, BigEndianValueIsSwappedBeforeWidening)
{
    EnsureConvertingReaderTables();
    const uint64_t raw = 0x1234;
    EXPECT_EQ(Convert("UInt16", 2, &raw, "UInt64", 8, true), 0x1234u);
    EXPECT_EQ(Convert("UInt16", 2, &raw, "UInt64", 8, false), 0x1234u);
}
