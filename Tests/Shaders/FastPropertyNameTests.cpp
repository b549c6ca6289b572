// Property names shared with the rest of the engine's process: their hash, the lookup by hash and
// the stored form. The numbering from 0 is tested in a fresh process (FreshProcess/).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
uint32_t ZlibCrc(const std::string& bytes)
{
    return (uint32_t)crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), (uInt)bytes.size());
}

// A record of one string field "name": the stored form of a property name, written without one.
struct NameRecord
{
    std::string name;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

template<class Record>
dynamic_array<uint8_t> Write(Record& record)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    record.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    return bytes;
}

FastPropertyName Read(dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    FastPropertyName name;
    name.Transfer(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    return name;
}
} // namespace

TEST(FastPropertyName, HashIsZlibCrc32OfTheBytesLowTwentyEightBits)
{
    // The standard check value first: CRC-32 of "123456789" is 0xCBF43926.
    EXPECT_EQ(GetFastPropertyNameHash("123456789"), 0x0BF43926u);
    EXPECT_EQ(GetFastPropertyNameHash(""), 0u);
    const std::string names[] = {"_MainTex", "_Color", "_MainTex_ST", "kavra_LightColor0", "white", "a",
                                 std::string(300, 'x'), "_Farb\xc3\xa9", "\xff\x80 spaces and\ttabs"};
    for (const std::string& name : names)
    {
        EXPECT_EQ(GetFastPropertyNameHash(name.c_str()), ZlibCrc(name) & 0x0FFFFFFFu) << name;
        EXPECT_EQ(GetFastPropertyNameHash(name.c_str()) >> 28, 0u) << name;
    }
}

TEST(FastPropertyName, SharedHashFindsTheNameThatSortsLast)
{
    // Two names whose CRC-32 values differ only in the top four bits.
    const char* const first = "_Prop3985819";
    const char* const last = "_Prop4420602";
    ASSERT_NE(ZlibCrc(first), ZlibCrc(last));
    ASSERT_EQ(ZlibCrc(first) & 0x0FFFFFFFu, ZlibCrc(last) & 0x0FFFFFFFu);
    const uint32_t hash = GetFastPropertyNameHash(last);

    // Interned later or earlier, the one last by bytes wins; only interned names are found.
    const FastPropertyName lastName(last);
    EXPECT_EQ(FindFastPropertyNameByHash(hash), lastName.index);
    const FastPropertyName firstName(first);
    EXPECT_NE(firstName, lastName);
    EXPECT_EQ(FindFastPropertyNameByHash(hash), lastName.index);
    EXPECT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_NeverInternedAnywhere")), -1);

    const FastPropertyName color("_HashedColor");
    EXPECT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_HashedColor")), color.index);
}

TEST(FastPropertyName, NamesOfBuiltinAndUnknownIDs)
{
    struct Case
    {
        uint32_t id;
        const char* name;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, "<noninit>"},
        {0x3FFFFFFFu, "<noninit>"},
        {0x40000000u, "kavra_LightColor0"},
        {0x40000000u | 100, "kavra_RandomRotation16_TexelSize"},
        {0x40000000u | 101, "<noninit>"},
        {0x80000000u | 5, "_World2Shadow"},
        {0x80000000u | 15, "<noninit>"},
        {0xC0000000u | 7, "bump"},
        {0xC0000000u | 14, "<noninit>"},
        {0xFFFFFFFEu, "<noninit>"},
    };
    FastPropertyName("_AnyName"); // the tables exist once a name was interned
    for (const Case& c : cases)
    {
        FastPropertyName name;
        name.index = (int32_t)c.id;
        EXPECT_STREQ(name.GetName(), c.name) << std::hex << c.id;
    }
}

TEST(FastPropertyName, StoredAsOneStringField)
{
    FastPropertyName name("_StoredName");
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.Transfer(name, "m_Name");
    EXPECT_STREQ(root.m_Type.c_str(), "FastPropertyName");
    ASSERT_EQ(root.m_Children.size(), 1u);
    EXPECT_STREQ(root.m_Children.front().m_Name.c_str(), "name");
    EXPECT_STREQ(root.m_Children.front().m_Type.c_str(), "string");
    EXPECT_EQ(name, FastPropertyName("_StoredName")); // building the tree changes nothing

    // Written as its text (never the ID) and read back to the same ID.
    for (const char* text : {"_StoredName", "kavra_FogColor", "white", ""})
    {
        FastPropertyName original(text);
        NameRecord plain{text};
        dynamic_array<uint8_t> bytes = Write(original);
        dynamic_array<uint8_t> plainBytes = Write(plain);
        ASSERT_EQ(bytes.size(), plainBytes.size()) << text;
        EXPECT_EQ(memcmp(bytes.data(), plainBytes.data(), bytes.size()), 0) << text;
        const FastPropertyName read = Read(bytes);
        EXPECT_EQ(read, original) << text;
        EXPECT_STREQ(read.GetName(), text);
    }
}

TEST(FastPropertyName, ReadingInternsTheName)
{
    const char* const text = "_FirstMetInAFile";
    const uint32_t hash = GetFastPropertyNameHash(text);
    NameRecord record{text};
    dynamic_array<uint8_t> bytes = Write(record);
    EXPECT_EQ(FindFastPropertyNameByHash(hash), -1);
    const FastPropertyName read = Read(bytes);
    ASSERT_TRUE(read.IsValid());
    EXPECT_FALSE(IsBuiltinShaderProperty(read.index));
    EXPECT_STREQ(read.GetName(), text);
    EXPECT_EQ(FindFastPropertyNameByHash(hash), read.index);
    EXPECT_EQ(FastPropertyName(text), read);
}
