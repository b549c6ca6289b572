#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "ConvertingReaderTestSupport.h"
#include "SerializedFileTestClasses.h"
#include "SerializedFileTestSupport.h"

using namespace SerializedFileTest;

namespace
{
struct Vector2f
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct InnerV1
{
    int32_t m_X = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
    }
};

struct InnerV2
{
    int32_t m_X = 0;
    bool wasOld = false;
    bool current = false;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        current = transfer.IsCurrentVersion();
        wasOld = transfer.IsOldVersion(1);
        transfer.Transfer(m_X, "m_X");
        if (wasOld)
            m_X *= 10; // upgrade of old data
    }
};

struct LayoutV1 : StoredObject<LayoutV1>
{
    static const char* GetClassStringStatic() { return "Layout"; }
    int32_t m_A = 5;
    float m_B = 2.5f;
    std::string m_OldName = "renamed";
    std::vector<int32_t> m_Removed = {1, 2, 3};
    int32_t m_Count = -5;
    uint8_t m_Flag = 2;
    SerializedFileTest::Vector3f m_Vec{1, 2, 3};
    std::vector<int32_t> m_Values = {1, 16777217, -3};
    std::vector<std::string> m_Names = {"a", "bb", "ccc", "dddd", "eeeee"};
    std::vector<Slot> m_Slots = {{"first", PPtr<MaterialRef>(0), 1}, {"second", PPtr<MaterialRef>(0), -1}};
    PPtr<MaterialRef> m_Ref{42};
    InnerV1 m_Nested{7};
    float m_Float = 1.75f;
    std::map<int32_t, std::string> m_Map = {{1, "one"}, {2, "two"}};
    dynamic_array<uint8_t> m_Blob;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_OldName, "m_OldName");
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Vec, "m_Vec");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Slots, "m_Slots");
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_Nested, "m_Nested");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Map, "m_Map");
        uint32_t size = m_Blob.size();
        transfer.TransferUntyped(size, "m_Blob");
        transfer.TransferUntypedData(size, m_Blob.data());
    }
};

// The same class later: fields reordered, one renamed, types changed, one added, one removed.
struct LayoutV2 : StoredObject<LayoutV2>
{
    static const char* GetClassStringStatic() { return "Layout"; }
    Vector2f m_Vec;
    float m_B = 0;
    int32_t m_A = 0;
    std::string m_NewName;
    uint64_t m_Count = 0;
    bool m_Flag = false;
    std::vector<float> m_Values;
    std::vector<std::string> m_Names;
    int32_t m_Added = 99;
    bool addedWasRead = true;
    bool countWasRead = false;
    std::vector<Slot> m_Slots;
    PPtr<MaterialRef> m_Ref;
    InnerV2 m_Nested;
    int32_t m_Float = -1; // float -> int has no converter
    std::vector<std::pair<int32_t, std::string>> m_Map; // map read as vector
    dynamic_array<uint8_t> m_Blob;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vec, "m_Vec");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_NewName, "m_NewName");
        transfer.Transfer(m_Count, "m_Count");
        countWasRead = transfer.DidReadLastProperty();
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Added, "m_Added");
        addedWasRead = transfer.DidReadLastProperty();
        transfer.Transfer(m_Slots, "m_Slots");
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_Nested, "m_Nested");
        transfer.Transfer(m_Float, "m_Float");
        transfer.TransferWithTypeString(m_Map, "m_Map", "vector");
        uint32_t size = 0;
        transfer.TransferUntyped(size, "m_Blob");
        m_Blob.resize_uninitialized(size);
        transfer.TransferUntypedData(size, m_Blob.data());
    }
};

struct Other : StoredObject<Other>
{
    static const char* GetClassStringStatic() { return "Unrelated"; }
    std::string m_NewName = "kept";
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_NewName, "m_NewName"); }
};

struct Names : StoredObject<Names>
{
    static const char* GetClassStringStatic() { return "Names"; }
    std::vector<std::string> m_Names;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Names, "m_Names"); }
};

struct Probe : StoredObject<Probe>
{
    static const char* GetClassStringStatic() { return "Layout"; }
    struct Inner
    {
        bool le3 = false, old2 = true, current = true;
        static const char* GetTypeString() { return "Inner"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(4);
            le3 = transfer.IsVersionSmallerOrEqual(3);
            old2 = transfer.IsOldVersion(2);
            current = transfer.IsCurrentVersion();
        }
    } m_Nested;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Nested, "m_Nested"); }
};

struct NamesHostile : StoredObject<NamesHostile>
{
    static const char* GetClassStringStatic() { return "Names"; }
    std::vector<std::string> m_Names = {"abc", "de"};
    int32_t m_After = 12345;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_After, "m_After");
    }
};

struct OnlyAfter : StoredObject<OnlyAfter>
{
    static const char* GetClassStringStatic() { return "Names"; }
    int32_t m_After = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_After, "m_After"); }
};

struct Wide : StoredObject<Wide>
{
    static const char* GetClassStringStatic() { return "Wide"; }
    std::vector<SerializedFileTest::Vector3f> m_Points = std::vector<SerializedFileTest::Vector3f>(1, SerializedFileTest::Vector3f{1, 2, 3});
    int32_t m_After = 7;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_After, "m_After");
    }
};

class ConvertingReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureConvertingReaderTables();
        RegisterFieldRename("Layout", "m_OldName", "m_NewName");
    }
};
} // namespace

TEST_F(ConvertingReaderTest, ReorderedRenamedAndRetypedFieldsInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        LayoutV1 source;
        for (int i = 0; i < 10; ++i)
            source.m_Blob.push_back((uint8_t)(i * 3));
        StoredBytes stored = WriteStored(source, bigEndian);
        LayoutV2 read;
        LogCapture log(LogCapture::kQuietConsole);
        const size_t end = ReadConverted(stored, read, bigEndian);
        EXPECT_LE(end, stored.bytes.size());
        EXPECT_EQ(read.m_Vec.x, 1.0f);
        EXPECT_EQ(read.m_Vec.y, 2.0f);
        EXPECT_EQ(read.m_B, 2.5f);
        EXPECT_EQ(read.m_A, 5);
        EXPECT_EQ(read.m_NewName, "renamed");
        EXPECT_EQ(read.m_Count, 0xFFFFFFFFFFFFFFFBull);
        EXPECT_TRUE(read.countWasRead);
        EXPECT_TRUE(read.m_Flag);
        ASSERT_EQ(read.m_Values.size(), 3u);
        EXPECT_EQ(read.m_Values[0], 1.0f);
        EXPECT_EQ(read.m_Values[1], 16777216.0f);
        EXPECT_EQ(read.m_Values[2], -3.0f);
        EXPECT_EQ(read.m_Names, source.m_Names);
        EXPECT_EQ(read.m_Added, 99);
        EXPECT_FALSE(read.addedWasRead);
        EXPECT_EQ(read.m_Slots, source.m_Slots);
        EXPECT_EQ(read.m_Ref.GetInstanceID(), 42); // without file-relative references the first word is the ID
        EXPECT_TRUE(read.m_Nested.wasOld);
        EXPECT_FALSE(read.m_Nested.current);
        EXPECT_EQ(read.m_Nested.m_X, 70);
        EXPECT_EQ(read.m_Float, -1);
        ASSERT_EQ(read.m_Map.size(), 2u);
        EXPECT_EQ(read.m_Map[1].second, "two");
        ASSERT_EQ(read.m_Blob.size(), 10u);
        EXPECT_EQ(read.m_Blob[9], 27);
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(ConvertingReaderTest, RenameOnlyAppliesUnderItsTypeName)
{
    LayoutV1 source;
    StoredBytes stored = WriteStored(source);
    Other read;
    ReadConverted(stored, read);
    EXPECT_EQ(read.m_NewName, "kept");
}

TEST_F(ConvertingReaderTest, EquivalentTypeNamesAndScriptReferences)
{
    EXPECT_TRUE(IsTypeNameEquivalent("vector_set", "set"));
    EXPECT_FALSE(IsTypeNameEquivalent("vector_set", "vector"));
    EXPECT_TRUE(IsTypeNameEquivalent("set", "vector"));
    EXPECT_TRUE(IsTypeNameEquivalent("PPtr<Component>", "PPtr<$MyScript>"));
    EXPECT_TRUE(IsTypeNameEquivalent("PPtr<$Other>", "PPtr<$MyScript>"));
    EXPECT_FALSE(IsTypeNameEquivalent("int", "PPtr<$MyScript>"));
    EXPECT_FALSE(IsTypeNameEquivalent("PPtr<Component>", "PPtr<Transform>"));
    EXPECT_TRUE(IsTypeNameEquivalent("UniqueIdentifier", "GUID"));
    EXPECT_TRUE(IsTypeNameEquivalent("Vector3f", "Vector4f"));
}

TEST_F(ConvertingReaderTest, BeginTransferResults)
{
    LayoutV1 source;
    StoredBytes stored = WriteStored(source);
    MemoryCacheReader memory(stored.bytes);
    ConvertingReader reader;
    reader.Init(&stored.tree, 0, stored.bytes.size(), 0).InitRead(memory, 0, stored.bytes.size());
    ASSERT_EQ(reader.BeginTransfer("Base", "Layout", nullptr, 0), kMatchesType);
    ConversionFunction* converter = nullptr;
    EXPECT_EQ(reader.BeginTransfer("m_Missing", "int", &converter), kNotFound);
    EXPECT_FALSE(reader.DidReadLastProperty());
    // Fixed-size record read as an equivalent type: addressable.
    EXPECT_EQ(reader.BeginTransfer("m_Vec", "Vector2f", &converter), kFastPathMatchesType);
    reader.EndTransfer();
    EXPECT_TRUE(reader.DidReadLastProperty());
    // A string is variable.
    EXPECT_EQ(reader.BeginTransfer("m_OldName", "string", &converter), kMatchesType);
    reader.EndTransfer();
    // int read as float: a converter; read as a record: none.
    EXPECT_EQ(reader.BeginTransfer("m_A", "float", &converter), kNeedsConversion);
    EXPECT_NE(converter, nullptr);
    reader.EndTransfer();
    EXPECT_EQ(reader.BeginTransfer("m_A", "Vector3f", &converter), kNeedsConversion);
    EXPECT_EQ(converter, nullptr);
    reader.EndTransfer();
    // Fields asked out of order: the second search restarts at the first child.
    EXPECT_EQ(reader.BeginTransfer("m_B", "float", &converter), kFastPathMatchesType);
    reader.EndTransfer();
    EXPECT_EQ(reader.BeginTransfer("m_A", "int", &converter), kFastPathMatchesType);
    int32_t a = 0;
    reader.TransferBasicData(a);
    EXPECT_EQ(a, 5);
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCachedReader().End();
}

TEST_F(ConvertingReaderTest, StringElementsAreWalkedOnceInOrder)
{
    // Element positions of variable elements come from the per-array cache of the last element.
    Names source;
    for (int i = 0; i < 200; ++i)
        source.m_Names.push_back(std::string((size_t)(i % 9), (char)('a' + i % 26)));
    StoredBytes stored = WriteStored(source);
    Names read;
    ReadConverted(stored, read);
    EXPECT_EQ(read.m_Names, source.m_Names);

    // An empty stored array empties the container.
    Names empty;
    StoredBytes storedEmpty = WriteStored(empty);
    read.m_Names = {"x"};
    ReadConverted(storedEmpty, read);
    EXPECT_TRUE(read.m_Names.empty());
}

TEST_F(ConvertingReaderTest, VersionQueriesAgainstTheStoredNode)
{
    LayoutV1 source;
    StoredBytes stored = WriteStored(source);
    TypeTree& nested = const_cast<TypeTree&>(*TypeTreeFindByPath(stored.tree, "m_Nested"));
    nested.m_Version = 3;
    Probe read;
    ReadConverted(stored, read);
    EXPECT_TRUE(read.m_Nested.le3);
    EXPECT_FALSE(read.m_Nested.old2);
    EXPECT_FALSE(read.m_Nested.current);
}

TEST_F(ConvertingReaderTest, HostileCountsAreBoundedByTheBytesLeft)
{
    // A stored vector of strings whose counts claim billions of elements: skipping it and reading
    // it must end at once with the corruption reported, never loop or allocate by the count.
    for (int32_t count : {0x7FFFFFFF, -1, 1000})
    {
        SCOPED_TRACE(count);
        NamesHostile source;
        StoredBytes stored = WriteStored(source);
        memcpy(stored.bytes.data(), &count, 4);
        const auto started = std::chrono::steady_clock::now();
        LogCapture log(LogCapture::kQuietConsole);
        OnlyAfter skipping;
        ReadConverted(stored, skipping);
        NamesHostile reading;
        ReadConverted(stored, reading);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_LE(reading.m_Names.size(), stored.bytes.size());
        EXPECT_GE(log.Count("is corrupted!"), 1);
    }

    // A fixed-size element whose size times count overflows 32 bits.
    Wide source;
    StoredBytes stored = WriteStored(source);
    const int32_t huge = 0x40000000;
    memcpy(stored.bytes.data(), &huge, 4);
    LogCapture log(LogCapture::kQuietConsole);
    OnlyAfter skipping;
    ReadConverted(stored, skipping);
    EXPECT_EQ(skipping.m_After, 0);
    Wide reading;
    ReadConverted(stored, reading);
    EXPECT_TRUE(reading.m_Points.empty());
    EXPECT_GE(log.Count("is corrupted!"), 1);
}

TEST_F(ConvertingReaderTest, StoredRootNameMismatchIsReportedAndReadingGoesOn)
{
    LayoutV1 source;
    StoredBytes stored = WriteStored(source);
    stored.tree.m_Name = "Other";
    LayoutV2 read;
    LogCapture log(LogCapture::kQuietConsole);
    ReadConverted(stored, read);
    EXPECT_EQ(log.Count("name != m_OldBaseType->m_Name"), 1);
    EXPECT_EQ(read.m_A, 5);
}
