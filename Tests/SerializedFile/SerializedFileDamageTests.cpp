// A corpus of damaged files: each is refused with a clear reason, or read without ever touching
// memory outside its data, in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "Runtime/Serialization/SerializedFile.h"
#include "SerializedFileTestScene.h"
#include "SerializedFileTestSupport.h"

using namespace SerializedFileTest;

namespace
{
// Builds the undamaged file that most tests here copy and then spoil. A scene count of 3 keeps it
// short, which matters because the truncation test opens it once for each possible length.
dynamic_array<uint8_t> SmallScene(bool bigEndian = false, bool trees = true)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = trees;
    return MakeSceneFile(options, 3);
}

// Reads every object of an opened file into the class its class ID names.
void ReadEverything(SerializedFile& file)
{
    // The result of each read is ignored on purpose: on damaged data a failed read is as
    // acceptable as a good one, and the point is that the call comes back.
    for (const ObjectInfo& info : file.GetObjects())
    {
        if (info.classID == TestGameObject::kClassID)
        {
            TestGameObject o;
            file.ReadObjectData(info, o, info.classID, "GameObject", sizeof(o), false);
        }
        else if (info.classID == TestTransform::kClassID)
        {
            TestTransform o;
            file.ReadObjectData(info, o, info.classID, "Transform", sizeof(o), false);
        }
        else
        {
            // Any other class ID lands here, so an ID changed by damage still drives a read, into
            // the class with the most kinds of fields.
            TestMixedComponent o;
            file.ReadObjectData(info, o, info.classID, "MixedComponent", sizeof(o), false);
        }
    }
}

// What is left of an attempt to open a file, held by value so that it outlives the reader and the
// log capture inside Open.
struct Opened
{
    bool opened;
    // The reader's own explanation of a refusal; tests look for a part of it, not the full
    // wording.
    std::string reason;
    // Everything logged while opening and reading. It is kept apart from the reason because header
    // refusals leave it empty while metadata refusals do not.
    std::string log;
};

Opened Open(const dynamic_array<uint8_t>& bytes, uint32_t baseOffset = 0)
{
    // Stands before the MemoryFile because that one opens the file while it is constructed;
    // declared later, the capture would miss those messages.
    LogCapture capture(LogCapture::kQuietConsole);
    MemoryFile memory(bytes, 0, baseOffset);
    if (memory.opened)
    {
        SceneResolver resolver;
        ReadEverything(memory.file);
    }
    // The values are gathered while both locals are still alive, so the log text covers the
    // opening and the reads after it.
    return {memory.opened, memory.file.GetOpenError(), capture.Text()};
}

// A source that claims nearly 4 GiB and holds one header at a given position.
class SparseSource : public CacheReaderBase
{
public:
    // Copies 20 bytes, so the array passed in must be at least that long but need not outlive the
    // call.
    SparseSource(uint32_t headerAt, const uint8_t* header) : m_HeaderAt(headerAt) { memcpy(m_Header, header, 20); }
    // Answers any range without storing it: the buffer is zeroed first, then the bytes that
    // overlap the header are laid over it. A read of 4 bytes at m_HeaderAt + 18 gives the last two
    // header bytes and two zeros. The 20ull makes the end a 64-bit sum, which would otherwise wrap
    // for a header placed just below 4 GiB.
    void DirectRead(void* buffer, size_t position, size_t size) override
    {
        memset(buffer, 0, size);
        for (size_t i = 0; i < size; ++i)
            if (position + i >= m_HeaderAt && position + i < m_HeaderAt + 20ull)
                ((uint8_t*)buffer)[i] = m_Header[position + i - m_HeaderAt];
    }
    // Start equals end, so a locked block offers no bytes and content is available through
    // DirectRead alone.
    void LockCacheBlock(uint32_t, uint8_t** start, uint8_t** end) override { *start = *end = EmptyBlock(); }
    void UnlockCacheBlock(uint32_t) override {}
    uint32_t GetCacheSize() const override { return 4096; }
    std::string GetPathName() const override { return "sparse"; }
    // With the header at 0xFFFFFF80 this leaves 0x70 bytes, enough for the 20 header bytes but not
    // for a file of 0x100.
    uint32_t GetFileLength() const override { return 0xFFFFFFF0u; }

private:
    uint32_t m_HeaderAt;
    uint8_t m_Header[20];
};
} // namespace

TEST(SerializedFileDamage, EveryTruncationIsRefused)
{
    for (bool bigEndian : {false, true})
    {
        const dynamic_array<uint8_t> whole = SmallScene(bigEndian);
        // Starts at 0, the empty file, and stops one byte short of the whole. The header is left
        // as written, so wherever it survives the cut it still states the full size.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            dynamic_array<uint8_t> cut(kMemSerialization);
            cut.assign(whole.data(), whole.data() + length);
            const Opened result = Open(cut);
            EXPECT_FALSE(result.opened) << length;
            EXPECT_FALSE(result.reason.empty()) << length;
        }
    }
}

TEST(SerializedFileDamage, TruncationWithAMatchingHeaderFailsInsideTheMetadata)
{
    // The header agrees with the cut length, so the parse runs into the end of the metadata.
    const dynamic_array<uint8_t> whole = SmallScene();
    // Gives the byte positions of the counts inside the metadata, so the loop can end just behind
    // the external count, wherever the type trees push it.
    const MetadataLayout layout = LocateMetadata(whole);
    int refused = 0;
    // Length 21 is the 20-byte header plus one byte, the shortest cut with a metadata size above
    // zero.
    for (size_t length = 21; length < layout.externalCount + 8; ++length)
    {
        dynamic_array<uint8_t> cut(kMemSerialization);
        cut.assign(whole.data(), whole.data() + length);
        // The three words are made to fit the cut. For length 100 they become metadata size 80,
        // file size 100 and data offset 100, so the metadata fills the rest of the file and the
        // data part is empty. The header is patched big-endian although this file's metadata is
        // little-endian.
        PutBigEndian(cut, 0, (uint32_t)(length - 20));
        PutBigEndian(cut, 4, (uint32_t)length);
        PutBigEndian(cut, 12, (uint32_t)length);
        const Opened result = Open(cut);
        // Not every length has to be refused, but each refusal must be logged as corruption.
        if (!result.opened)
        {
            ++refused;
            EXPECT_NE(result.log.find("Failed to read file 'none' because it is corrupted."), std::string::npos) << length;
        }
    }
    // Without this the test would pass even if no cut had been refused and the check in the loop
    // had never run.
    EXPECT_GT(refused, 0);
}

TEST(SerializedFileDamage, HeaderFieldsOutOfRange)
{
    struct Case
    {
        const char* name;
        // Byte position in the header: 0 metadata size, 4 file size, 8 format version, 12 data
        // offset.
        size_t at;
        uint32_t value;
        // A part of the open error that names the field at fault, so a refusal for some other
        // cause does not pass.
        const char* reason;
    };
    const dynamic_array<uint8_t> whole = SmallScene();
    const Case cases[] = {
        {"metadata size all ones", 0, 0xFFFFFFFFu, "metadata size is 0xFFFFFFFF"},
        {"metadata size beyond the file", 0, (uint32_t)whole.size(), "runs past the file size"},
        {"file size beyond the data", 4, (uint32_t)whole.size() + 1, "runs past"},
        {"file size huge", 4, 0xFFFFFF00u, "runs past"},
        {"version 1", 8, 1, "format version 1"},
        {"version 10", 8, 10, "format version 10"},
        {"data offset beyond the file", 12, (uint32_t)whole.size() + 1, "data offset"},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so exactly one field is wrong at a time.
        dynamic_array<uint8_t> bytes = whole;
        PutBigEndian(bytes, c.at, c.value);
        const Opened result = Open(bytes);
        EXPECT_FALSE(result.opened) << c.name;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
        // Header rejections are silent; the caller decides what to say.
        EXPECT_EQ(result.log, "") << c.name;
    }
    // Byte 16 comes right after the four 32-bit words; a 2 there is enough for a refusal.
    dynamic_array<uint8_t> bytes = whole;
    bytes[16] = 2;
    EXPECT_FALSE(Open(bytes).opened);

    // Nineteen bytes are no header at all.
    dynamic_array<uint8_t> short19(kMemSerialization);
    short19.assign(whole.data(), whole.data() + 19);
    const Opened result = Open(short19);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.log, "");

    // Older versions: metadata size 0 or above the file size.
    SerializedFileWriterOptions options;
    // Format 8 also has its metadata size in the first word, so both cases patch position 0, each
    // in its own copy of the same file.
    options.formatVersion = 8;
    dynamic_array<uint8_t> old = MakeSceneFile(options, 1);
    dynamic_array<uint8_t> zero = old;
    PutBigEndian(zero, 0, 0);
    EXPECT_FALSE(Open(zero).opened);
    dynamic_array<uint8_t> larger = old;
    PutBigEndian(larger, 0, (uint32_t)old.size() + 1);
    EXPECT_FALSE(Open(larger).opened);
}

TEST(SerializedFileDamage, BaseOffsetPlusFileSizeDoesNotWrap)
{
    // At base offset 0xFFFFFF80 a file size of 0x100 wraps to 0x80 in 32 bits; in 64 bits it ends
    // beyond the source and is refused.
    uint8_t header[20] = {};
    // Metadata size, file size, version and data offset agree with one another: the metadata ends
    // at 20 + 0x10 = 0x24, before the data at 0x40, which lies inside 0x100. The end measured
    // against the source is what is left to object to.
    const uint32_t words[4] = {0x10, 0x100, 9, 0x40};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            header[i * 4 + b] = (uint8_t)(words[i] >> (24 - 8 * b));
    SerializedFile file;
    file.SetDataSource(KAVRA_NEW(SparseSource, kMemFile)(0xFFFFFF80u, header));
    EXPECT_FALSE(file.InitializeRead(0, 0xFFFFFF80u));
    EXPECT_NE(file.GetOpenError().find("runs past"), std::string::npos) << file.GetOpenError();
}

TEST(SerializedFileDamage, CountsLargerThanTheMetadata)
{
    const dynamic_array<uint8_t> whole = SmallScene();
    const MetadataLayout layout = LocateMetadata(whole);
    struct Case
    {
        const char* name;
        size_t at;
        // Signed, so that the negative counts can be written as they are.
        int32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"type count huge", layout.typeCount, 0x7FFFFFFF, "type count"},
        {"type count negative", layout.typeCount, -1, "type count"},
        {"object count huge", layout.objectCount, 0x10000000, "object count"},
        {"object count negative", layout.objectCount, -5, "object count"},
        {"external count huge", layout.externalCount, 0x7FFFFFF0, "external count"},
        {"external count negative", layout.externalCount, INT32_MIN, "external count"},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = whole;
        // Little-endian here, unlike the header patches, because SmallScene writes its metadata
        // that way by default.
        PutLittle(bytes, c.at, c.value);
        const Opened result = Open(bytes);
        EXPECT_FALSE(result.opened) << c.name;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
        // By now the header has been accepted, so the refusal must also reach the log; the header
        // cases above expect silence.
        EXPECT_NE(result.log.find("Failed to read file 'none' because it is corrupted."), std::string::npos) << c.name;
    }
}

TEST(SerializedFileDamage, ObjectEntriesOutsideTheData)
{
    const dynamic_array<uint8_t> whole = SmallScene();
    struct Case
    {
        const char* name;
        ObjectEntryField field;
        int32_t value;
    };
    // A start of 0x7FFFFFF0 lies 15 below the largest int32, so adding an object size of 16 or
    // more in 32 signed bits would turn negative and seem to lie before the end.
    const Case cases[] = {
        {"negative start", kObjectEntryByteStart, -100000},
        {"negative size", kObjectEntryByteSize, -1},
        {"size beyond the end", kObjectEntryByteSize, 0x7FFFFFFF},
        {"start beyond the end", kObjectEntryByteStart, 0x7FFFFFF0},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = whole;
        // Entry 2 is changed while the entries before it stay valid, so the check has to reach
        // past the start of the table.
        PatchObjectEntry(bytes, 2, c.field, c.value);
        const Opened result = Open(bytes);
        EXPECT_FALSE(result.opened) << c.name;
        EXPECT_NE(result.reason.find("outside the"), std::string::npos) << c.name << ": " << result.reason;
    }
}

TEST(SerializedFileDamage, UnsortedOrDuplicateObjectTablesAreSortedOnLoad)
{
    // Written in insertion order: 3 after 5. Each object's value tells which entry was kept.
    SerializedFileWriterOptions options;
    // Makes the writer keep the order of the AddObject calls; a sorted table would give the load
    // nothing to repair.
    options.sortObjects = false;
    SerializedFileWriter writer(options);
    for (int32_t id : {1, 5, 3})
    {
        TestGameObject go = MakeGameObject(id);
        writer.AddObject(id, 1, go);
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    Opened result = Open(bytes);
    EXPECT_TRUE(result.opened) << result.reason;
    EXPECT_NE(result.log.find("The object table of 'none' is not sorted by path ID: entry 2 has path ID 3 after 5."),
              std::string::npos)
        << result.log;
    // An unsorted table is reported but repaired, so it must not be called corruption.
    EXPECT_EQ(result.log.find("corrupted"), std::string::npos) << result.log;
    {
        // Opened a second time because Open returns only texts and its file is gone by now.
        MemoryFile memory(bytes);
        ASSERT_TRUE(memory.opened);
        ASSERT_EQ(memory.file.GetObjects().size(), 3u);
        for (int32_t id : {1, 3, 5})
        {
            TestGameObject go;
            ReadStored(memory.file, id, go);
            // The name carries the ID, as in "Object 5", so an entry that was sorted apart from
            // its data position would show up here.
            EXPECT_EQ(go.m_Name, MakeGameObject(id).m_Name) << id;
        }
        // The highest ID is 5 although the last stored entry holds 3, so it cannot simply be taken
        // from the end of the table as written.
        EXPECT_EQ(memory.file.GetHighestFileID(), 5);
    }

    // A repeated path ID in a sorted table: the first entry is kept.
    dynamic_array<uint8_t> sorted = SmallScene();
    // Entry 1 is the transform with path ID 2. Renamed to 1, the table begins 1, 1, 3, which is
    // still in order, so only the duplicate is reported.
    PatchObjectEntry(sorted, 1, kObjectEntryPathID, 1);
    result = Open(sorted);
    EXPECT_TRUE(result.opened) << result.reason;
    EXPECT_NE(result.log.find("The object table of 'none' holds path ID 1 more than once; the first entry is kept."),
              std::string::npos)
        << result.log;
    MemoryFile memory(sorted);
    ASSERT_TRUE(memory.opened);
    const ObjectInfo* kept = memory.file.FindObjectInfo(1);
    ASSERT_NE(kept, nullptr);
    // Both entries now claim ID 1; the class ID tells that the game object's entry was kept and
    // not the renamed transform's.
    EXPECT_EQ(kept->classID, TestGameObject::kClassID);
    EXPECT_EQ(memory.file.FindObjectInfo(TransformPathID(0)), nullptr); // its entry now named 1 was dropped
}

TEST(SerializedFileDamage, DeepAndWideTypeTrees)
{
    // The file holds one type tree and no objects, so whether it opens depends on the tree.
    auto fileWithTree = [](const TypeTree& tree) {
        SerializedFileWriter writer;
        writer.SetTypeTree(1, tree);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        writer.Write(bytes);
        return bytes;
    };
    // Builds a chain with one child per node. The root counts as a level, which is why the loop
    // starts at 1: deep(50) has 50 nodes.
    auto deep = [](int levels) {
        TypeTree root = MakeNode("Base", "Deep", -1);
        TypeTree* node = &root;
        for (int i = 1; i < levels; ++i)
        {
            TypeTree& child = node->AddChild();
            child = MakeNode("level", "Deep", -1);
            // Set after the assignment above, which replaces the whole node and would overwrite a
            // father set earlier.
            child.m_Father = node;
            node = &child;
        }
        return root;
    };
    // Here the count leaves out the root: wide(5000) is a root with 5000 children.
    auto wide = [](int children) {
        TypeTree root = MakeNode("Base", "Wide", 0);
        for (int i = 0; i < children; ++i)
        {
            TypeTree& child = root.AddChild();
            child = MakeNode("f", "int", 4);
            child.m_Father = &root;
        }
        return root;
    };
    // 50 levels and 5000 children must open, and one more of either must not, which pins both
    // limits exactly.
    EXPECT_TRUE(Open(fileWithTree(deep(50))).opened);
    EXPECT_TRUE(Open(fileWithTree(wide(5000))).opened);
    for (const TypeTree& bad : {deep(51), wide(5001)})
    {
        const Opened result = Open(fileWithTree(bad));
        EXPECT_FALSE(result.opened);
        EXPECT_NE(result.log.find("Fatal error while reading file. Header is invalid!"), std::string::npos);
        EXPECT_NE(result.log.find("Failed to read file 'none' because it is corrupted."), std::string::npos);
    }
}

TEST(SerializedFileDamage, RandomByteChangesNeverCrash)
{
    // Deterministic: each round changes a few bytes of a small file (metadata and data alike) and
    // opens and reads what it can.
    const auto started = std::chrono::steady_clock::now();
    // A fixed seed makes each run try the same damage, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
        // repeat after short periods, so they are shifted out and 24 bits remain.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (bool bigEndian : {false, true})
    {
        const dynamic_array<uint8_t> whole = SmallScene(bigEndian, true);
        for (int round = 0; round < 300; ++round)
        {
            dynamic_array<uint8_t> bytes = whole;
            const int changes = 1 + (int)(next() % 4);
            for (int i = 0; i < changes; ++i)
            {
                // Positions run from 20 to the last byte. The header is spared because a wrong
                // field there often ends the open before any metadata is parsed.
                const size_t at = 20 + next() % (bytes.size() - 20);
                bytes[at] = (uint8_t)next();
            }
            // The result is dropped: opened or refused are both fine, as long as the call returns.
            Open(bytes);
        }
    }
    // Covers all 600 rounds and catches work that grows with a damaged count. A loop without end
    // would never get this far.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}
