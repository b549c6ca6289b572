#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeBinary.h"
#include "Runtime/Serialization/TypeTreeUtility.h"
#include "SerializedFileTestScene.h"
#include "SerializedFileTestSupport.h"

using namespace SerializedFileTest;

namespace
{
struct RoundTripCase
{
    bool bigEndian;
    bool typeTrees;
    bool fromDisk;
    bool longPathIDs;
};

template<class T>
void ExpectReadsBack(SerializedFile& file, int32_t pathID, const T& expected, bool expectTree, bool expectChanged = false)
{
    T read;
    const ObjectReadResult result = ReadStored(file, pathID, read);
    EXPECT_TRUE(result.read) << pathID;
    EXPECT_EQ(result.storedTree != nullptr, expectTree);
    EXPECT_EQ(result.layoutChanged, expectChanged);
    EXPECT_TRUE(read == expected) << "path ID " << pathID;
}
} // namespace

class SerializedFileRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(SerializedFileRoundTrip, EveryObjectReadsBack)
{
    const RoundTripCase c = GetParam();
    SerializedFileWriterOptions options;
    options.bigEndian = c.bigEndian;
    options.typeTrees = c.typeTrees;
    options.longPathIDs = c.longPathIDs;
    const int count = 25;
    dynamic_array<uint8_t> bytes = MakeSceneFile(options, count);

    LogCapture log(LogCapture::kQuietConsole);
    std::unique_ptr<TempFile> disk;
    std::unique_ptr<MemoryFile> memory;
    std::unique_ptr<SerializedFile> opened;
    SerializedFile* file;
    if (c.fromDisk)
    {
        disk.reset(new TempFile(bytes.data(), bytes.size()));
        opened.reset(new SerializedFile());
        ASSERT_TRUE(opened->InitializeRead(disk->Path(), ResourceImageGroup(), 7168, 2, 0));
        file = opened.get();
    }
    else
    {
        memory.reset(new MemoryFile(bytes));
        ASSERT_TRUE(memory->opened);
        file = &memory->file;
    }

    EXPECT_EQ(file->IsBigEndian(), c.bigEndian);
    EXPECT_EQ(file->GetVersionText(), "4.3.4f1");
    EXPECT_EQ(file->GetTargetPlatform(), 2);
    EXPECT_EQ(file->GetFormatVersion(), 9u);
    EXPECT_EQ(file->GetTypes().size(), c.typeTrees ? 3u : 0u);
    EXPECT_EQ(file->GetObjects().size(), (size_t)(2 * count + 3));
    ASSERT_EQ(file->GetExternals().size(), 1u);
    EXPECT_EQ(file->GetExternals()[0].pathName, "library/kavra default resources");
    EXPECT_EQ(file->GetExternals()[0].type, 3);
    EXPECT_TRUE(file->GetExternals()[0].guid == GUID(0x11111111, 0x22222222, 0x33333333, 0x44444444));
    EXPECT_TRUE((file->GetOptions() & 0x100) != 0);

    SceneResolver resolver;
    for (int k = 0; k < count; ++k)
    {
        ExpectReadsBack(*file, GameObjectPathID(k), MakeGameObject(k), c.typeTrees);
        ExpectReadsBack(*file, TransformPathID(k), MakeTransform(k), c.typeTrees);
        if (k % 10 == 0)
        {
            TestMixedComponent expected = MakeMixed(k);
            if (k == 0)
                expected.m_Materials.push_back(PPtr<MaterialRef>(kExternalInstanceID));
            ExpectReadsBack(*file, MixedPathID(k), expected, c.typeTrees);
        }
    }
    // Equal layouts read directly: the current trees were built once per type and found equal.
    if (c.typeTrees)
    {
        for (const auto& type : file->GetTypes())
            EXPECT_TRUE(type.second.IsEqual()) << type.first;
    }
    EXPECT_EQ(log.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SerializedFileRoundTrip,
                         testing::Values(RoundTripCase{false, true, false, false}, RoundTripCase{true, true, false, false},
                                         RoundTripCase{false, false, false, false}, RoundTripCase{true, false, false, false},
                                         RoundTripCase{false, true, true, false}, RoundTripCase{true, false, true, true},
                                         RoundTripCase{false, true, false, true}, RoundTripCase{true, true, true, true}));

TEST(SerializedFile, EveryFormatVersionReadsItsObjects)
{
    for (uint32_t version : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big" : " little"));
            SerializedFileWriterOptions options;
            options.formatVersion = version;
            options.bigEndian = bigEndian;
            dynamic_array<uint8_t> bytes = MakeSceneFile(options, 3);
            LogCapture log(LogCapture::kQuietConsole);
            MemoryFile memory(bytes);
            ASSERT_TRUE(memory.opened) << memory.file.GetOpenError();
            SerializedFile& file = memory.file;
            EXPECT_EQ(file.GetVersionText(), version >= 7 ? "4.3.4f1" : "");
            EXPECT_EQ(file.GetTargetPlatform(), version >= 8 ? 2 : -2);
            ASSERT_EQ(file.GetExternals().size(), 1u);
            EXPECT_EQ(file.GetExternals()[0].pathName, "library/kavra default resources");
            EXPECT_EQ(file.GetExternals()[0].type, version >= 5 ? 3 : 0);
            SceneResolver resolver;
            // Version 3 trees carry no meta flags, so the writer stores those objects without padding
            // and a layout that aligns compares unequal and is read through the converting reader.
            for (int k = 0; k < 3; ++k)
            {
                ExpectReadsBack(file, GameObjectPathID(k), MakeGameObject(k), true, version == 3);
                ExpectReadsBack(file, TransformPathID(k), MakeTransform(k), true);
            }
            TestMixedComponent expected = MakeMixed(0);
            expected.m_Materials.push_back(PPtr<MaterialRef>(kExternalInstanceID));
            ExpectReadsBack(file, MixedPathID(0), expected, true, version == 3);
            const TypeTree* tree = file.GetStoredTypeTree(TestMixedComponent::kClassID);
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->m_Index, version == 3 ? -1 : 0);
            EXPECT_EQ(log.Text(), "");
        }
    }
}

TEST(SerializedFile, LongPathIDsKeepTheirLow32BitsInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriterOptions options;
        options.longPathIDs = true;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        TestGameObject go = MakeGameObject(1);
        writer.AddObject(-5, 1, go);
        writer.AddObject(0x7FFFFFFF, 1, go);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        ASSERT_TRUE(writer.Write(bytes));
        MemoryFile memory(bytes);
        ASSERT_TRUE(memory.opened);
        ASSERT_EQ(memory.file.GetObjects().size(), 2u);
        EXPECT_EQ(memory.file.GetObjects()[0].fileID, -5);
        EXPECT_EQ(memory.file.GetObjects()[1].fileID, 0x7FFFFFFF);
        EXPECT_TRUE(memory.file.HasLongPathIDs());
    }
}

TEST(SerializedFile, VersionGateForFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"4.3.4f1", true},          {"anything\n1", true},      {"\n1", true},
        {"4.3.4f1x", false},        {"4.3.4f2", false},         {"4.3.4f1\n2", false},
        {"4.3.4f1\n1 ", false},     {"", false},                {"4.3.4", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        options.versionText = c.text;
        dynamic_array<uint8_t> bytes = MakeSceneFile(options, 1);
        LogCapture log(LogCapture::kQuietConsole);
        MemoryFile memory(bytes);
        EXPECT_EQ(memory.opened, c.accepted);
        if (!c.accepted)
        {
            EXPECT_EQ(log.Count("Invalid serialized file version. File: \"none\". Expected version: 4.3.4f1. Actual version: "), 1);
            EXPECT_EQ(log.Count("Failed to read file 'none' because it is corrupted."), 1);
        }
        // The built-in resource option skips the gate.
        MemoryFile builtin(bytes, SerializedFileOptions::kBuiltinResources);
        EXPECT_TRUE(builtin.opened);
    }
    // With type trees, or with no objects, any text passes.
    SerializedFileWriterOptions options;
    options.versionText = "1.0";
    EXPECT_TRUE(MemoryFile(MakeSceneFile(options, 1)).opened);
    options.typeTrees = false;
    EXPECT_TRUE(MemoryFile(MakeSceneFile(options, 0)).opened);
}

TEST(SerializedFile, OldMeshLayoutOptionFromTheVersionText)
{
    struct Case
    {
        const char* text;
        bool set;
    };
    for (const Case& c : {Case{"3.5.0f5", true}, Case{"3.5.0f5p2", true}, Case{"x3.5.0f5", false}, Case{"4.3.4f1", false}})
    {
        SerializedFileWriterOptions options;
        options.versionText = c.text;
        MemoryFile memory(MakeSceneFile(options, 1));
        ASSERT_TRUE(memory.opened);
        EXPECT_EQ((memory.file.GetOptions() & SerializedFileOptions::kOldMeshLayout) != 0, c.set) << c.text;
    }
}

TEST(SerializedFile, TargetPlatformMustBeAccepted)
{
    for (int32_t platform : {13, 0, -1, 28})
    {
        SerializedFileWriterOptions options;
        options.formatVersion = 8;
        options.targetPlatform = platform;
        LogCapture log(LogCapture::kQuietConsole);
        MemoryFile memory(MakeSceneFile(options, 1));
        EXPECT_FALSE(memory.opened);
        EXPECT_EQ(log.Count("The file can not be loaded because it was created for another build target that is not compatible "
                            "with this platform.\nPlease make sure to build asset bundles using the build target platform "
                            "that it is used by.\nFile's Build target is: " +
                            std::to_string(platform) + "\n"),
                  1);
        EXPECT_EQ(log.Count("Failed to read file 'none' because it is corrupted."), 1);
    }
    for (int32_t platform : {2, 3, 4, 5, 6, 7, 14, 16, 17, 19, 21, 22, 23, 24, 25, 27})
        EXPECT_TRUE(IsAcceptedTargetPlatform(platform)) << platform;
}

TEST(SerializedFile, RenamedClassIDsAndBasicTypeNames)
{
    SerializedFileWriter writer;
    TestGameObject go = MakeGameObject(1);
    writer.AddObject(1, 1012, go, 1012);
    TypeTree legacy;
    legacy.m_Type = "Legacy";
    legacy.m_Name = "Base";
    legacy.m_ByteSize = 8;
    TypeTree& a = legacy.AddChild();
    a.m_Type = "SInt32";
    a.m_Name = "a";
    a.m_ByteSize = 4;
    TypeTree& b = legacy.AddChild();
    b.m_Type = "UInt32";
    b.m_Name = "b";
    b.m_ByteSize = 4;
    writer.SetTypeTree(7, legacy);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    ASSERT_TRUE(writer.Write(bytes));
    MemoryFile memory(bytes);
    ASSERT_TRUE(memory.opened);
    EXPECT_EQ(memory.file.GetObjects()[0].classID, 1011);
    EXPECT_EQ(memory.file.GetObjects()[0].typeID, 1011);
    EXPECT_NE(memory.file.GetStoredTypeTree(1011), nullptr);
    EXPECT_EQ(memory.file.GetStoredTypeTree(1012), nullptr);
    const TypeTree* stored = memory.file.GetStoredTypeTree(7);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_Children.front().m_Type, "int");
    EXPECT_EQ(stored->m_Children.back().m_Type, "unsigned int");
}

TEST(SerializedFile, ObjectRangeEndingAtTheEndOfDataIsAccepted)
{
    // Version 9 without objects: the data offset equals the file size.
    MemoryFile empty(MakeSceneFile(SerializedFileWriterOptions(), 0));
    ASSERT_TRUE(empty.opened);
    EXPECT_EQ(empty.file.GetDataOffset(), empty.file.GetFileSize());

    // The last object ends exactly at the end of the file; one more byte is refused.
    SerializedFileWriter writer;
    TestTransform t = MakeTransform(1);
    writer.AddObject(2, 4, t);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    MemoryFile good(bytes);
    ASSERT_TRUE(good.opened);
    const ObjectInfo& info = good.file.GetObjects()[0];
    EXPECT_EQ((uint32_t)(info.byteStart + info.byteSize), good.file.GetFileSize());
    LogCapture log(LogCapture::kQuietConsole);
    dynamic_array<uint8_t> longer = bytes;
    PatchObjectEntry(longer, 0, kObjectEntryByteSize, info.byteSize + 1);
    MemoryFile bad(longer);
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(log.Count("Failed to read file 'none' because it is corrupted."), 1);
}

TEST(SerializedFile, ObjectTableQueries)
{
    SerializedFileWriter writer;
    TestGameObject go = MakeGameObject(1);
    for (int32_t id : {10, 20, 30})
        writer.AddObject(id, 1, go);
    writer.AddObjectData(40, 1, 1, nullptr, 0, true);
    writer.AddObject(50, 999, go, 1); // a class no factory knows
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    MemoryFile memory(bytes);
    ASSERT_TRUE(memory.opened);
    SerializedFile& file = memory.file;

    for (int32_t missing : {5, 15, 35, 60})
    {
        EXPECT_EQ(file.FindObjectInfo(missing), nullptr);
        EXPECT_FALSE(file.IsAvailable(missing));
    }
    EXPECT_TRUE(file.IsAvailable(20));
    EXPECT_FALSE(file.IsAvailable(40));
    EXPECT_EQ(file.GetClassIDForFileID(50), 999);
    EXPECT_EQ(file.GetHighestFileID(), 50);
    EXPECT_FALSE(file.IsEmpty());

    std::vector<int32_t> ids;
    file.GetAllFileIDsIncludingUnknownClasses(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 30, 50}));

    // Reading a destroyed or absent entry leaves the object alone.
    EXPECT_FALSE(file.IsDirty());
    EXPECT_FALSE(file.DestroyObject(25));
    EXPECT_TRUE(file.IsDirty());
    EXPECT_TRUE(file.DestroyObject(20));
    EXPECT_FALSE(file.IsAvailable(25));
    EXPECT_FALSE(file.IsAvailable(20));
    ids.clear();
    file.GetAllFileIDsIncludingUnknownClasses(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 30, 50}));
    ASSERT_EQ(file.GetObjects().size(), 6u);
    EXPECT_EQ(file.GetObjects()[2].fileID, 25);
    for (int32_t id : {10, 30, 50})
        file.DestroyObject(id);
    EXPECT_TRUE(file.IsEmpty());

    FileIdentifier extra;
    extra.pathName = "sharedassets0.assets";
    file.AddExternalRef(extra);
    EXPECT_EQ(file.GetExternals().size(), 1u);
}

TEST(SerializedFile, ObjectWithoutStoredTreeIsAFailedRead)
{
    SerializedFileWriter writer;
    TestGameObject go = MakeGameObject(2);
    writer.AddObject(1, 1, go);
    const uint8_t someBytes[16] = {1, 2, 3};
    writer.AddObjectData(2, 4, 99, someBytes, sizeof(someBytes)); // type 99 is not described
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    MemoryFile memory(bytes);
    ASSERT_TRUE(memory.opened);
    LogCapture log(LogCapture::kQuietConsole);
    TestTransform read;
    read.m_LocalScale = {7, 7, 7};
    const ObjectReadResult result = ReadStored(memory.file, 2, read);
    EXPECT_FALSE(result.read);
    EXPECT_EQ(read.m_LocalScale, (SerializedFileTest::Vector3f{7, 7, 7}));
    EXPECT_EQ(log.Count("The object 2 in 'none' has type 99, which the file does not describe; the object is not read."), 1);
}

namespace
{
// The same class with one field added: read with the converting reader, the new field keeps its
// reset value.
struct TransformWithExtra : StoredObject<TransformWithExtra>
{
    static const char* GetClassStringStatic() { return "Transform"; }
    TestTransform base;
    int32_t m_Added = 77;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        base.Transfer(transfer);
        transfer.Transfer(m_Added, "m_Added");
    }
};

// A class whose layout depends on the instance, as script components.
struct PerInstance : StoredObject<PerInstance>
{
    static const char* GetClassStringStatic() { return "MonoBehaviour"; }
    bool IsTypeTreePerInstance() const { return true; }
    int32_t m_Value = 0;
    int32_t m_Extra = 0;
    bool withExtra = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        if (withExtra)
            transfer.Transfer(m_Extra, "m_Extra");
    }
    void Reset() { m_Value = 0; m_Extra = -1; }
};
} // namespace

TEST(SerializedFile, ChangedLayoutReadsThroughTheConvertingReader)
{
    SerializedFileWriter writer;
    TestTransform t = MakeTransform(3);
    writer.MapReference(kInstanceIDBase + 7, 0, 7);
    writer.MapReference(kInstanceIDBase + 2, 0, 2);
    writer.AddObject(1, 4, t);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    MemoryFile memory(bytes);
    ASSERT_TRUE(memory.opened);
    SceneResolver resolver;
    LogCapture log(LogCapture::kQuietConsole);
    TransformWithExtra read;
    read.m_Added = 5;
    const ObjectReadResult result = ReadStored(memory.file, 1, read);
    EXPECT_TRUE(result.read);
    EXPECT_TRUE(result.layoutChanged);
    EXPECT_TRUE(read.base == t);
    EXPECT_EQ(read.m_Added, 77); // reset, not stored
    EXPECT_FALSE(memory.file.GetTypes().at(4).IsEqual());
    EXPECT_EQ(log.Text(), "");
}

TEST(SerializedFile, PerInstanceLayoutsAlwaysConvertAndReportOnlyOverreads)
{
    for (bool trees : {true, false})
    {
        SerializedFileWriterOptions options;
        options.typeTrees = trees;
        SerializedFileWriter writer(options);
        PerInstance source;
        source.m_Value = 9;
        writer.AddObject(1, 114, source);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        writer.Write(bytes);
        MemoryFile memory(bytes);
        ASSERT_TRUE(memory.opened);
        LogCapture log(LogCapture::kQuietConsole);
        PerInstance read;
        read.withExtra = true;
        const ObjectReadResult result = ReadStored(memory.file, 1, read);
        EXPECT_TRUE(result.read);
        EXPECT_EQ(read.m_Value, 9);
        EXPECT_FALSE(result.layoutChanged);
        if (trees)
        {
            // Converting: the missing field keeps its reset value and nothing is reported.
            EXPECT_EQ(read.m_Extra, -1);
            EXPECT_EQ(memory.file.GetTypes().at(114).GetNewType(), nullptr);
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            // Direct: the cached reader stops at the object's range and reports the overrun.
            EXPECT_EQ(read.m_Extra, 0);
            EXPECT_GE(log.Count("The file 'none' is corrupted! Remove it and launch kavra again!"), 1);
        }
    }
}

namespace
{
struct ShortReader : StoredObject<ShortReader>
{
    static const char* GetClassStringStatic() { return "Camera"; }
    int32_t a = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
    }
};
struct TwoInts : StoredObject<TwoInts>
{
    static const char* GetClassStringStatic() { return "Camera"; }
    int32_t a = 1, b = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};
} // namespace

TEST(SerializedFile, DirectReadOfFewerBytesReportsTheBuiltinClass)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    TwoInts source;
    writer.AddObject(1, 20, source);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    MemoryFile memory(bytes);
    ASSERT_TRUE(memory.opened);
    LogCapture log(LogCapture::kQuietConsole);
    ShortReader read;
    ReadStored(memory.file, 1, read);
    EXPECT_EQ(read.a, 1);
    EXPECT_EQ(log.Count("Mismatched serialization in the builtin class 'Camera'. (Read 4 bytes but expected 8 bytes)"), 1);
}

TEST(SerializedFile, BaseOffsetInsideALargerSource)
{
    dynamic_array<uint8_t> file = MakeSceneFile(SerializedFileWriterOptions(), 2);
    dynamic_array<uint8_t> bundle(kMemSerialization);
    bundle.resize_initialized(112, 0xCD);
    bundle.insert(bundle.end(), file.begin(), file.end());
    bundle.resize_initialized(bundle.size() + 50, 0xEE);
    MemoryFile memory(bundle, 0, 112);
    ASSERT_TRUE(memory.opened) << memory.file.GetOpenError();
    SceneResolver resolver;
    ExpectReadsBack(memory.file, TransformPathID(1), MakeTransform(1), true);
}

TEST(TypeTreeBinary, WriteAndReadBackInBothByteOrders)
{
    TypeTree tree;
    TestMixedComponent object;
    GenerateTypeTree(object, tree, 0, sizeof(object));
    for (bool swapped : {false, true})
    {
        dynamic_array<uint8_t> buffer(kMemSerialization);
        if (swapped)
            TypeTreeWriteBinarySwapped(tree, buffer);
        else
            TypeTreeWriteBinary(tree, buffer);
        TypeTree read;
        BinaryCursor cursor{buffer.data(), buffer.data() + buffer.size()};
        ASSERT_TRUE(TypeTreeReadBinary(read, cursor, 9, swapped));
        EXPECT_EQ(cursor.position, cursor.end);
        EXPECT_TRUE(TypeTreeIsEqualWithIndex(tree, read));
        std::string a, b;
        TypeTreeDebugPrint(tree, a);
        TypeTreeDebugPrint(read, b);
        EXPECT_EQ(a, b);
    }
    dynamic_array<uint8_t> standalone(kMemSerialization);
    WriteStandaloneTypeTree(tree, standalone);
    TypeTree read;
    ASSERT_TRUE(ReadStandaloneTypeTree(read, standalone.data(), standalone.size()));
    EXPECT_TRUE(TypeTreeIsEqual(tree, read));
    EXPECT_TRUE(ReadStandaloneTypeTree(read, nullptr, 0));
    EXPECT_TRUE(read.m_Children.empty());
}

TEST(TypeTreeBinary, VersionTwoSkipsAWordAndVersionThreeKeepsDefaults)
{
    // type "T\0", name "n\0", size 4, [v2: spare], [index], isArray 0, version 5, [meta], children 0
    auto node = [](int32_t version) {
        std::vector<uint8_t> b = {'T', 0, 'n', 0};
        auto put = [&b](int32_t v) { b.insert(b.end(), (uint8_t*)&v, (uint8_t*)&v + 4); };
        put(4);
        if (version == 2)
            put(0x12345678);
        if (version != 3)
            put(6);
        put(0);
        put(5);
        if (version != 3)
            put(0x4000);
        put(0);
        return b;
    };
    for (int32_t version : {2, 3, 4})
    {
        std::vector<uint8_t> bytes = node(version);
        TypeTree tree;
        BinaryCursor cursor{bytes.data(), bytes.data() + bytes.size()};
        ASSERT_TRUE(TypeTreeReadBinary(tree, cursor, version, false)) << version;
        EXPECT_EQ(cursor.position, cursor.end);
        EXPECT_EQ(tree.m_ByteSize, 4);
        EXPECT_EQ(tree.m_Version, 5);
        EXPECT_EQ(tree.m_Index, version == 3 ? -1 : 6);
        EXPECT_EQ(tree.m_MetaFlag, version == 3 ? 0u : 0x4000u);
    }
}

TEST(TypeTreeUtility, ComparisonPrintingAndPaths)
{
    TypeTree a;
    TestTransform object;
    GenerateTypeTree(object, a, 0, sizeof(object));
    TypeTree b = a;
    EXPECT_TRUE(TypeTreeIsEqual(a, b));
    // Index, other meta flags and is-array are not compared; AlignAfter, version and names are.
    b.m_Children.front().m_Index = 40;
    b.m_Children.front().m_MetaFlag |= 0x1;
    EXPECT_TRUE(TypeTreeIsEqual(a, b));
    EXPECT_FALSE(TypeTreeIsEqualWithIndex(a, b));
    b.m_Children.front().m_MetaFlag |= MetaFlag::AlignAfter;
    EXPECT_FALSE(TypeTreeIsEqual(a, b));
    b = a;
    b.m_Children.back().m_Version = 2;
    EXPECT_FALSE(TypeTreeIsEqual(a, b));

    TypeTree root = MakeNode("Base", "Root", 0);
    TypeTree child = MakeNode("m_Value", "int", 4);
    child.m_MetaFlag = 0x1;
    TypeTreeAddChild(root, child);
    TypeTree array = MakeNode("Array", "Array", -1);
    array.m_IsArray = 1;
    TypeTreeAddChild(root, array);
    std::string text;
    TypeTreeDebugPrint(root, text);
    EXPECT_EQ(text, "Base Type:Root ByteSize:-1 MetaFlag:0\n\tm_Value Type:int ByteSize:4 MetaFlag:1\n"
                    "\tArray Type:Array ByteSize:-1 MetaFlag:0 IsArray\n");
    EXPECT_EQ(root.m_Children.back().m_Index, 2);

    const TypeTree* found = TypeTreeFindByPath(a, "m_LocalPosition.y");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_Type, "float");
    EXPECT_EQ(TypeTreeFindByPath(a, "m_LocalPosition.q"), nullptr);
    EXPECT_EQ(TypeTreeFindByPath(a, "m_LocalPositio"), nullptr);
    std::string path;
    TypeTreeAppendPathText(*found, path);
    EXPECT_EQ(path, " ->  -> Base(Transform) m_LocalPosition(Vector3f) y(float) ");

    TypeTreeEraseChildren(root, root.m_Children.begin(), std::next(root.m_Children.begin()));
    EXPECT_EQ(root.m_Children.size(), 1u);
    EXPECT_EQ(root.m_Children.front().m_Index, 1);
}

TEST(SerializedFile, TextFormIsRecognisedByItsFirstLine)
{
    const char text[] = "%YAML 1.1\n%TAG !u! tag:kavra:\n";
    TempFile yaml(text, sizeof(text) - 1);
    EXPECT_TRUE(IsTextSerializedFile(yaml.Path()));
    TempFile shortFile("%YAML 1.", 8);
    EXPECT_FALSE(IsTextSerializedFile(shortFile.Path()));
    dynamic_array<uint8_t> binary = MakeSceneFile(SerializedFileWriterOptions(), 1);
    TempFile serialized(binary.data(), binary.size());
    EXPECT_FALSE(IsTextSerializedFile(serialized.Path()));
    EXPECT_FALSE(IsTextSerializedFile("/nonexistent/kavra/file"));
}
