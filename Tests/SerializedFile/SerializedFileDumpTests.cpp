// The writer tool's dump, the build-time fixtures and the replay of the fuzz seed corpus.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fuzz/SerializedFileFuzzBody.h"
#include "SerializedFileFixtureList.h"
#include "SerializedFileTestScene.h"
#include "SerializedFileTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileDump.h"

using namespace SerializedFileTest;

namespace
{
// A file that cannot be opened gives an empty vector and no error, so callers check the size or
// the content. Binary mode keeps the bytes from being translated.
std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing folder gives an empty list. Names that start with a dot are left out, which covers "."
// and ".." as well as hidden files. The order is whatever the directory returns.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    return files;
}
} // namespace

TEST(SerializedFileFixtures, BuildTimeFixturesReadBackObjectForObject)
{
    // Walks the same table the generator wrote from, so a new row there is tested here without
    // further code.
    for (const FixtureSpec& spec : kFixtures)
    {
        SCOPED_TRACE(spec.name);
        SerializedFile file;
        // A missing or unreadable fixture stops the test, since none of the checks below would
        // mean anything.
        ASSERT_TRUE(file.InitializeRead(std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/" + spec.name, ResourceImageGroup(),
                                        7168, 2, 0));
        EXPECT_EQ(file.IsBigEndian(), spec.bigEndian);
        EXPECT_EQ(file.GetFormatVersion(), spec.formatVersion);
        SceneResolver resolver;
        // Looks objects up by path ID and compares them with freshly made ones. The mixed
        // components are not compared here.
        for (int k = 0; k < spec.objectCount; ++k)
        {
            TestGameObject go;
            ReadStored(file, GameObjectPathID(k), go);
            EXPECT_TRUE(go == MakeGameObject(k)) << k;
            TestTransform t;
            ReadStored(file, TransformPathID(k), t);
            EXPECT_TRUE(t == MakeTransform(k)) << k;
        }
    }
}

TEST(SerializedFileDump, PrintsHeaderTablesTreesAndFields)
{
    const std::string path = std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/scene-v9-big-trees.serialized";
    std::string text;
    ASSERT_TRUE(DumpSerializedFile(path, text));
    // The values come from the Make functions: layer 5 belongs to game object 5, count -123456 to
    // the mixed component of k = 0, and m_PathID 100000 is game object 0's reference to that
    // component. The double is printed with 17 digits, enough to give back the same value.
    for (const char* expected : {"format version 9", "big-endian", "Version text: \"4.3.4f1\"", "Target platform: 2",
                                 "Long path IDs: yes", "Types: 3", "Base Type:Transform ByteSize:-1",
                                 "[0] file ID 1: \"library/kavra default resources\" type 3 GUID 11111111222222223333333344444444",
                                 "Path ID 1: class 1, type 1", "m_Name (string): \"Object 0\"", "m_Layer (unsigned int): 5",
                                 "m_Precise (double): 3.1415926535897931", "m_Count (int): -123456",
                                 "m_Labels (vector)", "m_LocalScale (Vector3f)", "m_PathID (int): 100000"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The scene's own strings hold no exclamation mark, so one in the text would be a mark set by
    // the dump itself.
    EXPECT_EQ(text.find("!"), std::string::npos) << text;

    // Without stored trees the bytes are shown as they are.
    std::string plain;
    ASSERT_TRUE(DumpSerializedFile(std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/scene-v9-little-plain.serialized", plain));
    EXPECT_NE(plain.find("(no type tree stored)"), std::string::npos);

    // Or through the running class's layout when the dump knows the class.
    SerializedFileDumpOptions options;
    // Answers for transforms only. Returning false tells the dump that the class is unknown;
    // returning true promises that the tree has been filled, here from a live instance through its
    // Transfer.
    options.classLayout = [](int32_t classID, TypeTree& tree) {
        if (classID != TestTransform::kClassID)
            return false;
        TestTransform transform;
        GenerateTypeTree(transform, tree, 0, sizeof(transform));
        return true;
    };
    std::string withLayout;
    ASSERT_TRUE(DumpSerializedFile(std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/scene-v9-little-plain.serialized", withLayout, options));
    EXPECT_NE(withLayout.find("(layout of the engine class)"), std::string::npos);
    EXPECT_NE(withLayout.find("m_LocalScale (Vector3f)"), std::string::npos);
    EXPECT_EQ(withLayout.find("!"), std::string::npos);
}

TEST(SerializedFileDump, ExplainsWhyADamagedFileIsRefused)
{
    std::vector<uint8_t> bytes = ReadWholeFile(std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/scene-v9-little-trees.serialized");
    // Reading a missing fixture gives no bytes, so this must hold before byte 11 is touched.
    ASSERT_GT(bytes.size(), 100u);
    // The version is the big-endian word at bytes 8 to 11, so the last byte alone turns 9 into 12.
    bytes[11] = 12; // format version 12
    TempFile damaged(bytes.data(), bytes.size());
    std::string text;
    EXPECT_FALSE(DumpSerializedFile(damaged.Path(), text));
    EXPECT_NE(text.find("format version 12"), std::string::npos) << text;
    EXPECT_NE(text.find("Not a readable serialized file: format version 12 is not supported"), std::string::npos) << text;

    // A field that runs past its object is marked, and the rest of the file is still shown.
    std::vector<uint8_t> shortObject = ReadWholeFile(std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/scene-v9-little-trees.serialized");
    dynamic_array<uint8_t> asArray(kMemSerialization);
    asArray.assign(shortObject.data(), shortObject.data() + shortObject.size());
    // Entry 0 is game object 0, which has two components. Their class IDs alone take 8 bytes, so
    // the references cannot fit and a field must run over the end.
    PatchObjectEntry(asArray, 0, kObjectEntryByteSize, 8);
    TempFile cut(asArray.data(), asArray.size());
    // Emptied so that the checks below cannot match text left from the refused file.
    text.clear();
    // Still true: an object that does not fit its layout is a remark in the text and not a failure
    // of the dump.
    EXPECT_TRUE(DumpSerializedFile(cut.Path(), text));
    EXPECT_NE(text.find("runs past the object's 8 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("Some objects do not match their stored layout"), std::string::npos);
}

TEST(SerializedFileDump, FieldsAlignFromTheStartOfTheDataSource)
{
    // A file that lies 2 bytes into its source, as inside a bundle: every object starts 2 bytes past a
    // multiple of 4, and the writer lays its padding out for that position.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        SerializedFileWriterOptions options;
        options.bigEndian = bigEndian;
        // Must equal the number of filler bytes below. A writer told another position would put
        // its padding in other places than the reader expects.
        options.baseOffset = 2;
        const dynamic_array<uint8_t> file = MakeSceneFile(options, 3);
        dynamic_array<uint8_t> source(kMemSerialization);
        // Two filler bytes move the file to position 2 of the source. They are not zero, so
        // reading them by mistake gives visibly wrong values.
        source.push_back(0xEE);
        source.push_back(0xEE);
        source.insert(source.end(), file.begin(), file.end());

        // The player reads it back object for object...
        {
            MemoryFile memory(source, 0, 2);
            ASSERT_TRUE(memory.opened) << memory.file.GetOpenError();
            SceneResolver resolver;
            TestGameObject go;
            ReadStored(memory.file, GameObjectPathID(1), go);
            EXPECT_TRUE(go == MakeGameObject(1));
            for (const ObjectInfo& info : memory.file.GetObjects())
                EXPECT_EQ((2 + info.byteStart) % 4, 2) << "path ID " << info.fileID;
        }

        // ...and the dump shows the same fields.
        TempFile onDisk(source.data(), source.size());
        SerializedFileDumpOptions dump;
        // The dump cannot tell the offset from the bytes on disk and must be given the same 2.
        dump.baseOffset = 2;
        std::string text;
        ASSERT_TRUE(DumpSerializedFile(onDisk.Path(), text, dump));
        // Many of these fields come after strings or padding, so a wrong alignment would shift
        // them and change the printed values.
        for (const char* expected : {"m_Name (string): \"Object 1\"", "m_Name (string): \"Object 2\"",
                                     "m_IsActive (bool): 0", "m_LocalScale (Vector3f)", "m_Count (int): -123456",
                                     "m_Precise (double): 3.1415926535897931", "m_PathID (int): 100000"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        EXPECT_EQ(text.find("!"), std::string::npos) << text;
    }
}

TEST(SerializedFileDump, TheToolShowsObjectsWithoutTypeTreesThroughTheEngineClasses)
{
    const std::string fixture = std::string(KAVRA_SERIALIZED_FILE_FIXTURES) + "/scene-v9-little-plain.serialized";
    // An empty file that serves only as a path: the child process writes to it and this process
    // reads it afterwards, because changes to the child's memory are lost here.
    TempFile output(nullptr, 0);
    // The tool starts the engine's classes, which must not meet this program's own test classes: it
    // runs in a child process and leaves its text in a file.
    auto runTool = [&] {
        FILE* out = fopen(output.Path().c_str(), "wb");
        const char* argv[] = {"kavra-serialized-file", "dump", fixture.c_str(), "--no-trees"};
        // If the output cannot be opened the code is 3, which fails the expected exit code of 0.
        const int code = out != nullptr ? RunSerializedFileTool(4, const_cast<char**>(argv), out) : 3;
        if (out != nullptr)
            fclose(out);
        _exit(code);
    };
    // The call returns once the child has ended, so the file is complete when it is read below.
    EXPECT_EXIT(runTool(), testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> bytes = ReadWholeFile(output.Path());
    const std::string text(bytes.begin(), bytes.end());
    // "Object 11" is the last of the 12 game objects, so finding it shows that the dump went
    // through to the end of them.
    for (const char* expected : {"Types: 0", "Path ID 1: class 1, type 1", "m_Name (string): \"Object 0\"",
                                 "m_Layer (unsigned int): 5", "m_Name (string): \"Object 11\"",
                                 "m_LocalScale (Vector3f)\n        x (float): 1\n        y (float): 2\n        z (float): 3"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The 12 game objects and 12 transforms through their classes; only the two script components,
    // whose class needs the scripting runtime, stay bytes.
    auto count = [&text](const std::string& needle) {
        size_t n = 0;
        // Moves on by one character after each hit, so overlapping matches would count too; the
        // phrases used here cannot overlap themselves.
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("(layout of the engine class)"), 24u) << text;
    // With 12 objects there is a mixed component for k = 0 and one for k = 10.
    EXPECT_EQ(count("(no type tree stored)"), 2u) << text;
}

TEST(SerializedFileFuzzCorpus, SeedsReplayWithoutFailure)
{
    std::vector<std::string> seeds = FilesIn(KAVRA_SERIALIZED_FILE_SEED_CORPUS);
    // The fixtures are replayed along with the stored seeds, so undamaged files take the same
    // path.
    for (const std::string& fixture : FilesIn(KAVRA_SERIALIZED_FILE_FIXTURES))
        seeds.push_back(fixture);
    // A wrong folder gives an empty list, and the loop would then pass without having tested
    // anything.
    ASSERT_FALSE(seeds.empty());
    LogCapture log(LogCapture::kQuietConsole); // damaged seeds log their corruption
    for (const std::string& seed : seeds)
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(seed);
        // The body returns 0 for any input, so there is no result to check; the test passes when
        // each seed comes back.
        FuzzSerializedFileInput(bytes.data(), bytes.size());
    }
}
