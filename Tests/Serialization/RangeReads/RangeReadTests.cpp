// Whole files of game objects and transforms read in ranges on the job workers: written by the
// writer tool, read through the asset file manager on a loading thread, and compared with the serial
// read of the same file (the objects' stored form with their instance IDs, the pending order, the
// remapper's pairs, the messages and the progress).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/LoadProgress.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The scheduler the player makes at start; a test program has none of its own.
class SchedulerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (GetJobScheduler() == nullptr)
        {
            CreateJobScheduler();
            m_Created = true;
        }
    }
    void TearDown() override
    {
        if (m_Created)
            DestroyJobScheduler();
    }

private:
    bool m_Created = false;
};
testing::Environment* const s_SchedulerEnvironment = testing::AddGlobalTestEnvironment(new SchedulerEnvironment);

constexpr int32_t kOutsidePathID = 5;    // an object of the external file whose pair exists before the load
constexpr int32_t kNewOutsidePathID = 9; // one whose pair the load creates

// A level of game objects, each with a transform: transform k's parent is transform (k - 1) / 2, so
// references go back and forth across ranges; every root's parent is an object of the external file.
struct LevelSpec
{
    int32_t gameObjects = 1;
    // Every rootEvery-th game object starts a tree of its own (its parent outside the file).
    int32_t rootEvery = 1000000;
    // Roots after the first have their parent at kNewOutsidePathID (a pair the load creates).
    bool newOutsidePairs = false;
    // Components of a class the ranges do not read, stored in one run in the middle of the file,
    // each on one of the game objects from the middle on.
    int32_t components = 0;
};

struct WrittenLevel
{
    std::vector<int32_t> gameObjectPathIDs;
};

bool WriteLevel(const std::string& path, const LevelSpec& spec, WrittenLevel& written,
                const SerializedFileWriterOptions& options = SerializedFileWriterOptions())
{
    SerializedFileWriter writer(options);
    FileIdentifier external;
    external.pathName = "library/outside";
    writer.AddExternal(external);

    GameObject* outside = NewGameObject("Outside");
    GameObject* newOutside = NewGameObject("NewOutside");
    writer.MapReference(GetTransform(*outside)->GetInstanceID(), 1, kOutsidePathID);
    writer.MapReference(GetTransform(*newOutside)->GetInstanceID(), 1, kNewOutsidePathID);

    std::vector<GameObject*> gameObjects;
    std::vector<TestComponentA*> components;
    for (int32_t k = 0; k < spec.gameObjects; ++k)
    {
        const std::string name = "Object " + std::to_string(k);
        GameObject* gameObject = NewGameObject(name.c_str());
        gameObject->SetLayer(k % 32);
        Transform* transform = GetTransform(*gameObject);
        transform->SetLocalPosition(Vector3f((float)k, 0.5f * (float)k, -1.0f));
        if (k % spec.rootEvery == 0)
        {
            GameObject* parent = k == 0 || !spec.newOutsidePairs ? outside : newOutside;
            transform->SetParent(GetTransform(*parent), 0);
        }
        else
            transform->SetParent(GetTransform(*gameObjects[(size_t)((k - 1) / 2)]), 0);
        if (k >= spec.gameObjects / 2 && (int32_t)components.size() < spec.components)
        {
            TestComponentA* component = NewObject<TestComponentA>();
            component->Reset();
            gameObject->AttachComponent(*component);
            components.push_back(component);
        }
        gameObjects.push_back(gameObject);
    }

    // File order: the first half's game objects and transforms, the components, then the rest.
    std::vector<Object*> order;
    const size_t middle = gameObjects.size() / 2;
    for (size_t k = 0; k < gameObjects.size(); ++k)
    {
        if (k == middle)
            order.insert(order.end(), components.begin(), components.end());
        order.push_back(gameObjects[k]);
        order.push_back(GetTransform(*gameObjects[k]));
    }
    if (gameObjects.size() == middle)
        order.insert(order.end(), components.begin(), components.end());
    for (size_t i = 0; i < order.size(); ++i)
        writer.MapReference(order[i]->GetInstanceID(), 0, (int32_t)i + 1);

    bool added = true;
    for (size_t i = 0; i < order.size() && added; ++i)
    {
        Object& object = *order[i];
        const int32_t pathID = (int32_t)i + 1;
        if (object.GetClassID() == ClassID_GameObject)
        {
            written.gameObjectPathIDs.push_back(pathID);
            added = writer.AddObject(pathID, ClassID_GameObject, static_cast<GameObject&>(object));
        }
        else if (object.GetClassID() == ClassID_Transform)
            added = writer.AddObject(pathID, ClassID_Transform, static_cast<Transform&>(object));
        else
            added = writer.AddObject(pathID, object.GetClassID(), static_cast<TestComponentA&>(object));
    }
    for (GameObject* gameObject : {outside, newOutside})
        DeleteGameObjectTree(gameObject);
    return added && writer.WriteToFile(path);
}

// Patches the stored component count of a game object (its first field) to one more: its read runs
// past its fields and reads what follows as components.
bool DamageGameObject(const std::string& path, int32_t pathID)
{
    uint32_t start = 0;
    {
        SerializedFile file;
        if (!file.InitializeRead(path, ResourceImageGroup(), 7168, 2, 0))
            return false;
        const ObjectInfo* info = file.FindObjectInfo(pathID);
        if (info == nullptr)
            return false;
        start = (uint32_t)info->byteStart;
    }
    FILE* stream = fopen(path.c_str(), "r+b");
    if (stream == nullptr)
        return false;
    int32_t count = 0;
    bool done = fseek(stream, start, SEEK_SET) == 0 && fread(&count, 4, 1, stream) == 1 && count == 1;
    count += 1;
    done = done && fseek(stream, start, SEEK_SET) == 0 && fwrite(&count, 4, 1, stream) == 1;
    fclose(stream);
    return done;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* stream = fopen(path.c_str(), "rb");
    if (stream == nullptr)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), stream)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(stream);
    return bytes;
}

// An object as the comparison sees it: class, ID, flags and its stored form with the instance IDs
// of its references.
std::string Describe(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    object.TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    std::string text = std::to_string(object.GetClassID()) + " " + std::to_string(object.GetInstanceID()) +
                       (object.IsPersistent() ? " persistent" : "") + " flags " + std::to_string(object.GetHideFlags()) +
                       ":";
    char hex[4];
    for (uint8_t byte : bytes)
    {
        snprintf(hex, sizeof(hex), "%02x", byte);
        text += hex;
    }
    return text;
}

struct LoadResult
{
    int code = -1;
    std::vector<std::string> objects; // the pending entries in their order
    std::vector<std::pair<int32_t, int32_t>> levelPairs;
    std::vector<std::pair<int32_t, int32_t>> outsidePairs;
    int32_t highestInstanceID = 0;
    std::vector<std::string> messages;
    std::vector<std::string> console;
    float progress = 0.0f;
    int32_t readInRanges = 0;
};

void ExpectSameLoad(const LoadResult& ranges, const LoadResult& serial)
{
    EXPECT_EQ(ranges.code, serial.code);
    // The first difference, not two long lists.
    EXPECT_EQ(ranges.objects.size(), serial.objects.size());
    for (size_t i = 0; i < std::min(ranges.objects.size(), serial.objects.size()); ++i)
    {
        if (ranges.objects[i] != serial.objects[i])
        {
            ADD_FAILURE() << "entry " << i << ":\n" << ranges.objects[i] << "\nagainst the serial read's\n"
                          << serial.objects[i];
            break;
        }
    }
    EXPECT_EQ(ranges.levelPairs, serial.levelPairs);
    EXPECT_EQ(ranges.outsidePairs, serial.outsidePairs);
    EXPECT_EQ(ranges.highestInstanceID, serial.highestInstanceID);
    EXPECT_EQ(ranges.messages, serial.messages);
    EXPECT_EQ(ranges.console, serial.console);
    EXPECT_FLOAT_EQ(ranges.progress, serial.progress);
    EXPECT_EQ(serial.readInRanges, 0);
}

struct LoadOptions
{
    bool ranges = true;
    int32_t objectsPerRange = 64;
    int32_t minimumObjects = 1;
    bool preallocate = false;
    // Opens the level's stream another way (from memory, inside a bundle) before the read.
    std::function<void(AssetFileManager&)> open;
};

// Reads the level at path (its stream named level) on a loading thread with a fresh manager, as the
// player's level load does, and takes the result apart again.
LoadResult Load(const std::string& level, const LoadOptions& options)
{
    LoadResult result;
    ScopedDataFiles data;
    AssetFileManager& manager = *data.manager;
    AssetFileManager::RangeReadSettings settings;
    settings.enabled = options.ranges;
    settings.objectsPerRange = options.objectsPerRange;
    settings.minimumObjects = options.minimumObjects;
    manager.SetRangeReadSettings(settings);
    manager.RaisePersistentIDFloor();
    if (options.open)
        options.open(manager);
    manager.GetInstanceIDFromPathAndFileID("library/outside", kOutsidePathID);
    {
        LogCapture capture(LogCapture::kQuietConsole);
        std::thread loader([&] {
            LoadProgress progress(&result.progress, 1.0f, 0.0f);
            result.code = manager.LoadFileCompletelyThreaded(level, nullptr, nullptr, -1, options.preallocate, &progress);
        });
        loader.join();
        result.messages = capture.Texts();
        for (const auto& line : capture.ConsoleLines())
            result.console.push_back(line.text);
    }
    result.readInRanges = manager.GetObjectsReadInRanges();
    std::vector<int32_t> pending;
    manager.GetPendingInstanceIDs(pending);
    for (int32_t id : pending)
    {
        Object* object = manager.GetThreadLoadedObject(id);
        result.objects.push_back(object != nullptr ? Describe(*object) : "none " + std::to_string(id));
    }
    Remapper& remapper = manager.GetRemapper();
    // Each stream's pairs as (file ID, instance ID), in instance-ID order.
    auto pairs = [&](const std::string& path, std::vector<std::pair<int32_t, int32_t>>& out) {
        std::set<int32_t> ids;
        remapper.GetAllInstanceIDs(manager.InsertPathName(path, false), ids);
        for (int32_t id : ids)
        {
            SerializedObjectIdentifier identifier;
            if (remapper.InstanceIDToIdentifier(id, identifier))
                out.emplace_back(identifier.fileID, id);
        }
    };
    pairs(level, result.levelPairs);
    pairs("library/outside", result.outsidePairs);
    result.highestInstanceID = remapper.GetHighestInstanceID();

    PostLoadAwakeQueue queue(kMemTempAlloc);
    manager.ExtractThreadLoadedObjects(queue);
    queue.RegisterObjects();
    // By the pending IDs: a preallocated file's IDs leave the remapper with the read.
    for (int32_t id : pending)
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
    return result;
}

class RangeReadTest : public testing::Test
{
protected:
    std::string WriteLevelFile(const LevelSpec& spec, const std::string& name = "level")
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(WriteLevel(path, spec, written));
        return path;
    }

    TempFolder folder;
    WrittenLevel written;
};
} // namespace

TEST_F(RangeReadTest, RangesReadWhatTheSerialReadReads)
{
    // Uneven files: counts that are no multiple of the range size, a single object, one range.
    struct Case
    {
        int32_t gameObjects;
        int32_t rootEvery;
        int32_t objectsPerRange;
        bool preallocate;
    };
    const Case cases[] = {
        {1000, 100, 64, false}, {1000, 100, 64, true}, {333, 1000000, 50, false}, {1, 1, 64, false}, {40, 7, 1000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gameObjects << " game objects, ranges of " << c.objectsPerRange
                                        << (c.preallocate ? ", preallocated" : ""));
        LevelSpec spec;
        spec.gameObjects = c.gameObjects;
        spec.rootEvery = c.rootEvery;
        const std::string path = WriteLevelFile(spec);
        LoadOptions options;
        options.objectsPerRange = c.objectsPerRange;
        options.preallocate = c.preallocate;
        const LoadResult ranges = Load(path, options);
        options.ranges = false;
        const LoadResult serial = Load(path, options);
        ExpectSameLoad(ranges, serial);
        EXPECT_EQ(ranges.code, 0);
        EXPECT_EQ(ranges.objects.size(), (size_t)c.gameObjects * 2);
        EXPECT_EQ(ranges.readInRanges, c.gameObjects * 2);
        EXPECT_TRUE(ranges.messages.empty()) << ranges.messages.front();
    }
}

TEST_F(RangeReadTest, ReferencesThatWouldCreateAPairAndOtherClassesAreLeftToTheSerialRead)
{
    struct Case
    {
        bool newOutsidePairs;
        int32_t components;
    };
    // A root per 150 objects whose parent's pair the load creates; a run of 100 components (more
    // than a range) in the middle; both.
    const Case cases[] = {{true, 0}, {false, 100}, {true, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.newOutsidePairs ? "new pairs" : "") << " " << c.components
                                        << " components");
        LevelSpec spec;
        spec.gameObjects = 1200;
        spec.rootEvery = 150;
        spec.newOutsidePairs = c.newOutsidePairs;
        spec.components = c.components;
        const std::string path = WriteLevelFile(spec);
        LoadOptions options;
        const LoadResult ranges = Load(path, options);
        options.ranges = false;
        const LoadResult serial = Load(path, options);
        ExpectSameLoad(ranges, serial);
        const size_t total = (size_t)spec.gameObjects * 2 + (size_t)c.components;
        EXPECT_EQ(ranges.objects.size(), total);
        EXPECT_GT(ranges.readInRanges, 0);
        EXPECT_LT((size_t)ranges.readInRanges, total);
        // Every component's range stopped at it: none was read beside the others.
        EXPECT_LE((size_t)ranges.readInRanges, total - (size_t)c.components);
    }
}

TEST_F(RangeReadTest, ADamagedObjectInARangeGivesTheSerialReadsMessagesAndObjects)
{
    LevelSpec spec;
    spec.gameObjects = 900;
    spec.rootEvery = 200;
    const std::string path = WriteLevelFile(spec);
    // One in the middle of a range, one at a range's start.
    ASSERT_TRUE(DamageGameObject(path, written.gameObjectPathIDs[500]));
    ASSERT_TRUE(DamageGameObject(path, written.gameObjectPathIDs[32]));
    LoadOptions options;
    const LoadResult ranges = Load(path, options);
    options.ranges = false;
    const LoadResult serial = Load(path, options);
    ExpectSameLoad(ranges, serial);
    // Each damaged object's messages in file order, the file named.
    ASSERT_EQ(serial.messages.size(), 4u);
    for (size_t i : {1, 3})
    {
        EXPECT_NE(serial.messages[i].find("'" + path + "' is corrupted"), std::string::npos) << serial.messages[i];
        EXPECT_NE(serial.messages[i].find("Position out of bounds"), std::string::npos) << serial.messages[i];
    }
    EXPECT_EQ(ranges.objects.size(), (size_t)spec.gameObjects * 2);
    EXPECT_GT(ranges.readInRanges, 0);
    EXPECT_LT(ranges.readInRanges, spec.gameObjects * 2);
}

TEST_F(RangeReadTest, FilesInMemoryAndInsideABundleAreReadInRanges)
{
    LevelSpec spec;
    spec.gameObjects = 700;
    spec.rootEvery = 90;
    const std::string path = WriteLevelFile(spec);
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    ASSERT_FALSE(bytes.empty());

    // In memory: blocks of the memory reader's size, as a decompressed bundle hands them over.
    const size_t blockSize = BlockMemoryCacheReader::kSerializedFileBlockSize;
    std::vector<std::vector<uint8_t>> blockData;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += blockSize)
    {
        blockData.emplace_back(bytes.begin() + (ptrdiff_t)at, bytes.begin() + (ptrdiff_t)std::min(bytes.size(), at + blockSize));
        blockData.back().resize(blockSize);
    }
    for (std::vector<uint8_t>& block : blockData)
        blocks.push_back(block.data());

    // Inside a bundle: the file behind a header of 4096 bytes of another file.
    const std::string bundle = folder.Path("level.bundle");
    {
        SerializedFileWriterOptions bundled;
        bundled.baseOffset = 4096;
        WrittenLevel unused;
        const std::string inner = folder.Path("inner");
        ASSERT_TRUE(WriteLevel(inner, spec, unused, bundled));
        std::vector<uint8_t> whole(4096, 0xAB);
        const std::vector<uint8_t> innerBytes = ReadWholeFile(inner);
        whole.insert(whole.end(), innerBytes.begin(), innerBytes.end());
        FILE* stream = fopen(bundle.c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(fwrite(whole.data(), 1, whole.size(), stream), whole.size());
        fclose(stream);
    }

    struct Case
    {
        const char* name;
        std::function<void(AssetFileManager&)> open;
    };
    const Case cases[] = {
        {"in memory",
         [&](AssetFileManager& manager) {
             ASSERT_TRUE(manager.LoadStreamFromMemory("memory/level", blocks.data(), blocks.size(), 0,
                                                      (uint32_t)bytes.size()));
         }},
        {"in a bundle",
         [&](AssetFileManager& manager) {
             ASSERT_TRUE(manager.LoadExternalStreamAt("memory/level", bundle, SerializedFileOptions::kSerializedFileRead, 4096));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadOptions options;
        options.open = c.open;
        const LoadResult ranges = Load("memory/level", options);
        options.ranges = false;
        const LoadResult serial = Load("memory/level", options);
        ExpectSameLoad(ranges, serial);
        EXPECT_EQ(ranges.code, 0);
        EXPECT_EQ(ranges.objects.size(), (size_t)spec.gameObjects * 2);
        EXPECT_EQ(ranges.readInRanges, spec.gameObjects * 2);
        EXPECT_TRUE(ranges.messages.empty());
    }
}

TEST_F(RangeReadTest, SmallFilesFilesWithoutEnoughGameObjectsAndTheSwitchReadSerially)
{
    // 600 game objects and transforms, 100 components among them: 700 objects to read.
    LevelSpec spec;
    spec.gameObjects = 300;
    spec.components = 100;
    const std::string path = WriteLevelFile(spec);
    struct Case
    {
        bool enabled;
        int32_t minimumObjects;
        bool inRanges;
    };
    // Enough of both; enough objects but too few game objects and transforms; too few objects; off.
    const Case cases[] = {{true, 600, true}, {true, 650, false}, {true, 701, false}, {false, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.minimumObjects);
        LoadOptions options;
        options.ranges = c.enabled;
        options.minimumObjects = c.minimumObjects;
        const LoadResult result = Load(path, options);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.objects.size(), 700u);
        EXPECT_EQ(result.readInRanges > 0, c.inRanges) << result.readInRanges;
    }
    EXPECT_EQ(AssetFileManager::RangeReadSettings().minimumObjects, 1024);
    EXPECT_EQ(AssetFileManager::RangeReadSettings().objectsPerRange, 2048);
}
