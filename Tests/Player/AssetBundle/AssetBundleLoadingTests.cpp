// Loading uncompressed bundle files and looking assets up in them: accepted and refused names,
// duplicate loads, the compatibility check, unloading with and without the loaded objects, damaged
// files (nothing stays registered), and the typed look-ups with their preload ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "AssetBundleFixture.h"
#include "Runtime/Player/LevelLoadOperation.h"

using namespace AssetBundleTestData;

namespace
{
const char kAlreadyLoaded[] =
    "' can't be loaded because another asset bundle with the same files are already loaded.";

// The IDs of a registered file's objects.
int32_t ID(const std::string& file, int32_t pathID)
{
    return GetAssetFileManager().GetInstanceIDFromPathAndFileID(file, pathID);
}

// --- Look-ups ---

TEST_F(AssetBundles, NamesAreLoweredAndSeveralValuesShareAKey)
{
    AssetBundle* bundle = Load(WriteBundle("standard.bundle", StandardFiles()));
    ASSERT_NE(bundle, nullptr);
    int32_t any = ClassID_Object;
    int32_t preloadData = ClassID_PreloadData;
    int32_t transform = ClassID_Transform;
    int32_t gameObject = ClassID_GameObject;
    struct Case
    {
        const char* name;
        int32_t* type;
        std::string found; // LoadNamed
        size_t entries;    // FindEntriesByName
    };
    const Case cases[] = {
        {"textures/wood", &any, "wood:PreloadData", 1},
        {"Textures/Wood", &any, "wood:PreloadData", 1},
        {"TEXTURES/WOOD", &preloadData, "wood:PreloadData", 1},
        // A key stored with capitals is never found by name.
        {"Textures/Caps", &any, "", 0},
        {"textures/caps", &any, "", 0},
        // Several values: the first in file order that matches the type.
        {"dup", &any, "dupA:PreloadData", 2},
        {"dup", &gameObject, "hero:GameObject", 2},
        // A game object asked for by a component type gives the component.
        {"dup", &transform, "hero:Transform", 2},
        {"hero", &transform, "hero:Transform", 1},
        {"hero", &preloadData, "", 1},
        // No asset: skipped.
        {"zero", &any, "", 1},
        {"far", &any, "far:PreloadData", 1},
        {"nothing", &any, "", 0},
        {"", &any, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AssetBundle::Range range = bundle->FindEntriesByName(c.name);
        EXPECT_EQ(size_t(range.second - range.first), c.entries);
        Object* found = bundle->LoadNamed(c.name, &MatchClass, c.type);
        EXPECT_EQ(found != nullptr ? Names({found}) : "", c.found);
    }
    // Everything of a type, in key order; the capitalised key is seen by the walk.
    std::vector<Object*> all;
    bundle->LoadAllOfType(&MatchClass, &preloadData, all);
    EXPECT_EQ(Names(all), "caps:PreloadData dupA:PreloadData far:PreloadData other:PreloadData wood:PreloadData");
    all.clear();
    bundle->LoadAllOfType(&MatchClass, &transform, all);
    EXPECT_EQ(Names(all), "hero:Transform hero:Transform");
}

// A match loads its preload range first; entries that do not match load nothing of theirs. A
// range reaching past the preload table loads what lies inside it.
TEST_F(AssetBundles, PreloadRangesLoadWithTheirMatchOnly)
{
    AssetBundle* bundle = Load(WriteBundle("standard.bundle", StandardFiles()));
    ASSERT_NE(bundle, nullptr);
    const int32_t dep = ID("CAB-main", 5);
    const int32_t other = ID("CAB-main", 6);
    int32_t preloadData = ClassID_PreloadData;
    int32_t transform = ClassID_Transform;
    // "hero" (preload: dep) asked for a class it has not: the hero is read to see, dep is not.
    EXPECT_EQ(bundle->LoadNamed("hero", &MatchClass, &preloadData), nullptr);
    EXPECT_FALSE(IsLoaded(dep));
    EXPECT_NE(bundle->LoadNamed("hero", &MatchClass, &transform), nullptr);
    EXPECT_TRUE(IsLoaded(dep));

    // "other" stores the range [1, 51) over a table of 3: its two entries inside are loaded.
    std::vector<int32_t> range;
    bundle->GetPreloadRange(bundle->FindEntriesByName("other").first->second, range);
    EXPECT_EQ(range, (std::vector<int32_t>{other, dep}));
    struct Case
    {
        int32_t index;
        int32_t size;
        size_t expected;
    };
    const Case cases[] = {{0, 3, 3},       {2, 1, 1},        {3, 1, 0},           {0, 0, 0},  {0, -1, 0},
                          {-1, 2, 0},      {-2147483647 - 1, 5, 0}, {2, 2147483647, 1}, {2147483647, 2147483647, 0}};
    for (const Case& c : cases)
    {
        std::vector<int32_t> ids;
        bundle->GetPreloadRange(Info(c.index, c.size, 0), ids);
        EXPECT_EQ(ids.size(), c.expected) << c.index << "+" << c.size;
    }
    EXPECT_NE(bundle->LoadNamed("other", &MatchClass, &preloadData), nullptr);
    EXPECT_TRUE(IsLoaded(other));
}

TEST_F(AssetBundles, MainAssetLoadsItsPreloadRangeFirst)
{
    AssetBundle* bundle = Load(WriteBundle("standard.bundle", StandardFiles()));
    ASSERT_NE(bundle, nullptr);
    const int32_t dep = ID("CAB-main", 5);
    EXPECT_FALSE(IsLoaded(dep));
    Object* main = bundle->GetMainAsset();
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->GetName(), "wood");
    EXPECT_TRUE(IsLoaded(dep));
    // No main asset: null.
    bundle->m_MainAsset = Info(0, 1, 0);
    EXPECT_EQ(bundle->GetMainAsset(), nullptr);
}

// The asynchronous load of one asset: its preload range through the loading thread; a missing
// asset gives an operation that is already done.
TEST_F(AssetBundles, AsynchronousAssetLoadsReadThePreloadRange)
{
    AssetBundle* bundle = Load(WriteBundle("standard.bundle", StandardFiles()));
    ASSERT_NE(bundle, nullptr);
    const int32_t dep = ID("CAB-main", 5);
    LevelLoadOperation* missing = LoadAssetBundleAssetAsync(*bundle, "nothing");
    EXPECT_TRUE(missing->IsDone());
    missing->Release();
    LevelLoadOperation* hero = LoadAssetBundleAssetAsync(*bundle, "HERO");
    EXPECT_EQ(hero->GetPreloadList(), std::vector<int32_t>{dep});
    GetPreloadManager().FinishAllOperations();
    EXPECT_TRUE(hero->IsDone());
    EXPECT_TRUE(IsLoaded(dep));
    hero->Release();
}

// --- Loading ---

TEST_F(AssetBundles, LoadRegistersEveryFileInPlace)
{
    const std::string path = WriteBundle("standard.bundle", StandardFiles());
    LogCapture log(LogCapture::kQuietConsole);
    AssetBundle* bundle = Load(path);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    AssetFileManager& files = GetAssetFileManager();
    EXPECT_EQ(bundle->GetInstanceID(), ID("CAB-main", 1));
    EXPECT_STREQ(bundle->GetName(), "standard");
    for (const char* name : {"CAB-main", "CAB-extra"})
    {
        EXPECT_TRUE(files.IsStreamLoaded(name)) << name;
        EXPECT_TRUE(files.IsExplicitlyLoadedStream(name)) << name;
    }
    ASSERT_NE(bundle->GetBundleFileList(), nullptr);
    ASSERT_EQ(bundle->GetBundleFileList()->size(), 2u);
    EXPECT_EQ((*bundle->GetBundleFileList())[0].offset, FileOffsetOfFirst(path));
    EXPECT_EQ(InstanceIDToAssetBundle(bundle->GetInstanceID()), bundle);
    EXPECT_EQ(InstanceIDToAssetBundle(ID("CAB-main", 2)), nullptr);
    EXPECT_EQ(InstanceIDToAssetBundle(0), nullptr);
}

// The same file twice: refused while loaded; after unloading it loads again. Another package with
// the same file names is refused too.
TEST_F(AssetBundles, DuplicateLoadsAreRefusedUntilUnloaded)
{
    const std::string path = WriteBundle("standard.bundle", StandardFiles());
    const std::string twin = WriteBundle("twin.bundle", StandardFiles());
    AssetBundle* first = Load(path);
    ASSERT_NE(first, nullptr);
    for (const std::string& again : {path, twin})
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(Load(again), nullptr);
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"The asset bundle '" + again + kAlreadyLoaded});
    }
    AssetBundle::Unload(*first, true);
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
    LogCapture log(LogCapture::kQuietConsole);
    AssetBundle* second = Load(twin);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    int32_t any = ClassID_Object;
    EXPECT_NE(second->LoadNamed("far", &MatchClass, &any), nullptr);
}

// Names: the first file needs one of the prefixes; no file may take a name of the game's.
TEST_F(AssetBundles, EveryRegisteredNameIsChecked)
{
    const std::string notValid = "The kavra3d file is not a valid asset bundle.";
    struct Case
    {
        std::string first;
        std::string second;
        std::string error; // empty: loads
    };
    const std::string replaces = "' would replace a file or level of the game.";
    const Case cases[] = {
        {"CAB-a", "CAB-b", ""},
        {"CustomAssetBundle-1", "anything.resS", ""},
        {"BuildPlayer-Bonus", "BuildPlayer-Bonus.sharedAssets", ""},
        {"level0", "CAB-b", notValid},
        {"xCAB-a", "CAB-b", notValid},
        {"cab-a", "CAB-b", notValid},
        {"CAB-a", "mainData", "its file 'mainData" + replaces},
        {"CAB-a", "LEVEL7", "its file 'LEVEL7" + replaces},
        {"CAB-a", "sharedassets12.assets", "its file 'sharedassets12.assets" + replaces},
        {"CAB-a", "Resources.assets", "its file 'Resources.assets" + replaces},
        {"CAB-a", "library/kavra default resources", "its file 'library/kavra default resources" + replaces},
        {"CAB-a", "extra.data", "its file 'extra.data" + replaces},
        {"CAB-a", "../CAB-b", "its file '../CAB-b" + replaces},
        {"CAB-a", "", "its file '" + replaces},
        {"BuildPlayer-LevelA", "CAB-b", "its file 'BuildPlayer-LevelA" + replaces},
        {"CAB-a", "BuildPlayer-levela.sharedAssets", "its file 'BuildPlayer-levela.sharedAssets" + replaces},
        {"CAB-a", "cab-A", "it names the file 'cab-A' twice."},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first + " " + c.second);
        FixtureFile first;
        first.name = c.first;
        first.write = [](SerializedFileWriter& writer) {
            return AddBundle(writer, 1, [](AssetBundle& bundle, SerializedFileWriter&) { bundle.SetName("n"); });
        };
        FixtureFile second;
        second.name = c.second;
        second.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 1, "x"); };
        const std::string path = WriteBundle("names" + std::to_string(index++) + ".bundle", {first, second});
        LogCapture log(LogCapture::kQuietConsole);
        AssetBundle* bundle = Load(path);
        if (c.error.empty())
        {
            EXPECT_NE(bundle, nullptr);
            EXPECT_TRUE(log.Texts(LogType::Error).empty());
            if (bundle != nullptr)
                AssetBundle::Unload(*bundle, true);
            continue;
        }
        EXPECT_EQ(bundle, nullptr);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        if (c.error == notValid)
            EXPECT_EQ(errors[0], notValid);
        else
            EXPECT_EQ(errors[0], "The asset bundle '" + path + "' can't be loaded because " + c.error);
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(c.first));
        EXPECT_FALSE(GetAssetFileManager().IsExplicitlyLoadedStream(c.first));
    }
}

// A package whose later file cannot be opened: the error, and the files opened before it go again.
TEST_F(AssetBundles, AFailedPackageLeavesNothingRegistered)
{
    std::vector<FixtureFile> files = StandardFiles();
    FixtureFile broken;
    broken.name = "CAB-broken";
    broken.rawBytes = std::vector<uint8_t>(64, 0xee);
    files.push_back(broken);
    const std::string path = WriteBundle("broken.bundle", files);
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Load(path), nullptr);
    const std::vector<std::string> errors = log.Texts(LogType::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "The asset bundle '" + path +
                                 "' can't be loaded because it was not built with the right version or build target.");
    for (const char* name : {"CAB-main", "CAB-extra", "CAB-broken"})
    {
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(name)) << name;
        EXPECT_FALSE(GetAssetFileManager().IsExplicitlyLoadedStream(name)) << name;
    }
    // And the healthy package with those names loads afterwards.
    EXPECT_NE(Load(WriteBundle("standard.bundle", StandardFiles())), nullptr);
}

// Without a bundle object the package fails the check and its files go; with stored class hashes
// that differ from the build's, every mismatch is logged before the package is refused.
TEST_F(AssetBundles, CompatibilityCheckRefusesAndUnloads)
{
    FixtureFile plain;
    plain.name = "CAB-plain";
    plain.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 1, "x") && AddAsset(writer, 2, "y"); };
    const std::string plainPath = WriteBundle("plain.bundle", {plain});
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(Load(plainPath), nullptr);
        EXPECT_EQ(log.Texts(LogType::Error),
                  std::vector<std::string>{"The asset bundle '" + plainPath +
                                           "' could not be loaded because it is not compatible with this newer version "
                                           "of the Kavra runtime. Rebuild the AssetBundle to fix this error."});
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-plain"));
    }
    // Without the check, a new empty bundle describes the package.
    {
        AssetFileManager& files = GetAssetFileManager();
        ASSERT_TRUE(files.LoadExternalStreamAt("CAB-plain", plainPath, SerializedFileOptions::kSerializedFileRead,
                                               FileOffsetOfFirst(plainPath)));
        AssetBundle* bundle = InitializeAssetBundleObject("CAB-plain", "plain", nullptr, nullptr, false);
        ASSERT_NE(bundle, nullptr);
        EXPECT_FALSE(bundle->IsPersistent());
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
        EXPECT_EQ(bundle->AllEntries().first, bundle->AllEntries().second);
        EXPECT_EQ(bundle->GetHideFlags(), kDontSave);
        // Nothing says which files it has: unloading reports it and keeps the bundle.
        LogCapture log(LogCapture::kQuietConsole);
        const int32_t id = bundle->GetInstanceID();
        AssetBundle::Unload(*bundle, true);
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"Resource file has already been unloaded."});
        ASSERT_EQ(Object::IDToPointerNoLoad(id), bundle);
        DeleteObjectInternal(bundle);
        files.UnloadStream("CAB-plain");
    }

    // Class hashes: the build knows classes 1 and 4 (and 150 with the stored hash).
    m_Build->runtimeClassHashes = {{1, 0x11111111u}, {4, 0x44444444u}, {150, 0x15015015u}};
    FixtureFile hashed;
    hashed.name = "CAB-hashed";
    hashed.write = [](SerializedFileWriter& writer) {
        return AddBundle(writer, 1, [](AssetBundle& bundle, SerializedFileWriter&) {
            // 1 and 4 differ, 150 matches, 28 is unknown to the build (not compared).
            bundle.m_ClassCompatibility = {{1, 0xaaaaaaaau}, {150, 0x15015015u}, {28, 5u}, {4, 0xbu}};
        }) && AddAsset(writer, 2, "x");
    };
    const std::string hashedPath = WriteBundle("hashed.bundle", {hashed});
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Load(hashedPath), nullptr);
    EXPECT_EQ(log.Texts(LogType::Warning),
              (std::vector<std::string>{"AssetBundle loading failed because the GameObject class serialization hash does "
                                        "not match. Supported: 11111111, loading: aaaaaaaa\n",
                                        "AssetBundle loading failed because the Transform class serialization hash does "
                                        "not match. Supported: 44444444, loading: 0000000b\n"}));
    EXPECT_EQ(log.Texts(LogType::Error),
              std::vector<std::string>{"The asset bundle '" + hashedPath +
                                       "' could not be loaded because it contains run-time classes of incompatible "
                                       "version. Rebuild the AssetBundle to fix this error."});
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-hashed"));
    // Matching hashes (and unknown classes) pass.
    m_Build->runtimeClassHashes = {{1, 0xaaaaaaaau}, {4, 0xbu}};
    LogCapture quiet(LogCapture::kQuietConsole);
    EXPECT_NE(Load(hashedPath), nullptr);
}

// Unload(false) keeps what was loaded, as objects without a file; Unload(true) destroys it.
TEST_F(AssetBundles, UnloadKeepsOrDestroysTheLoadedAssets)
{
    for (bool all : {false, true})
    {
        SCOPED_TRACE(all);
        AssetBundle* bundle = Load(WriteBundle("standard.bundle", StandardFiles()));
        ASSERT_NE(bundle, nullptr);
        int32_t any = ClassID_Object;
        int32_t transform = ClassID_Transform;
        Object* wood = bundle->LoadNamed("textures/wood", &MatchClass, &any);
        Object* far = bundle->LoadNamed("far", &MatchClass, &any);
        Object* hero = bundle->LoadNamed("hero", &MatchClass, &transform);
        ASSERT_TRUE(wood != nullptr && far != nullptr && hero != nullptr);
        const std::vector<int32_t> ids = {wood->GetInstanceID(), far->GetInstanceID(), hero->GetInstanceID(),
                                          ID("CAB-main", 10), ID("CAB-main", 5)};
        const int32_t bundleID = bundle->GetInstanceID();
        AssetBundle::Unload(*bundle, all);
        EXPECT_EQ(Object::IDToPointerNoLoad(bundleID), nullptr);
        for (const char* name : {"CAB-main", "CAB-extra"})
        {
            EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(name));
            EXPECT_FALSE(GetAssetFileManager().IsExplicitlyLoadedStream(name));
        }
        for (int32_t id : ids)
        {
            Object* object = Object::IDToPointerNoLoad(id);
            EXPECT_EQ(object != nullptr, !all) << id;
            if (object != nullptr)
            {
                EXPECT_FALSE(object->IsPersistent()) << id;
            }
        }
        // The kept ones are the caller's now.
        if (!all)
        {
            DestroyObjectHighLevel(static_cast<GameObject*>(Object::IDToPointerNoLoad(ids[3])), true);
            for (int32_t id : {ids[0], ids[1], ids[4]})
                DeleteObjectInternal(Object::IDToPointerNoLoad(id));
        }
    }
}

// Unloading while an asset of the bundle loads on the loading thread: the unload waits for the
// thread's step, the operation completes, nothing of the files is left.
TEST_F(AssetBundles, UnloadWhileAnAsynchronousLoadRuns)
{
    for (bool all : {true, false})
    {
        SCOPED_TRACE(all);
        AssetBundle* bundle = Load(WriteBundle("standard.bundle", StandardFiles()));
        ASSERT_NE(bundle, nullptr);
        LevelLoadOperation* hero = LoadAssetBundleAssetAsync(*bundle, "hero");
        LevelLoadOperation* other = LoadAssetBundleAssetAsync(*bundle, "other");
        GetPreloadManager().RunSingleStep(false);
        AssetBundle::Unload(*bundle, all);
        GetPreloadManager().FinishAllOperations();
        EXPECT_TRUE(hero->IsDone());
        EXPECT_TRUE(other->IsDone());
        hero->Release();
        other->Release();
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
        // Whatever the thread read before the unload stays as objects without a file.
        std::set<int32_t> left;
        GetAssetFileManager().CollectObjectsOfStream("CAB-main", left);
        EXPECT_TRUE(left.empty());
        dynamic_array<Object*> data(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_PreloadData, &data, false);
        for (Object* object : data)
        {
            EXPECT_FALSE(object->IsPersistent());
            DeleteObjectInternal(object);
        }
        data.clear();
        Object::FindObjectsOfType(ClassID_GameObject, &data, false);
        for (Object* object : data)
            DestroyObjectHighLevel(static_cast<GameObject*>(object), true);
    }
}
} // namespace

namespace
{
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t GetWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) | (uint32_t(bytes[offset + 2]) << 8) |
           uint32_t(bytes[offset + 3]);
}

// Every header field and the directory out of range, and files cut short: no bundle, nothing
// registered, and the reason in the log except where a field runs out of the header's own bounds
// (no NUL in the fixed part, texts or words past it, level table past the declared header size),
// which is refused without a word.
TEST_F(AssetBundles, DamagedBundleFilesAreRefusedCleanly)
{
    std::vector<uint8_t> good;
    ASSERT_TRUE(Pack(StandardFiles(), RawBundleOptions(), true, good));
    // "KavraRaw", version, "3.x.x", "4.3.4f1", then the words.
    const size_t wordAt = 9 + 4 + 6 + 8;
    const size_t headerSizeAt = wordAt + 4;
    const size_t levelCountAt = wordAt + 12;
    const size_t tableAt = wordAt + 16;
    const uint32_t levels = GetWord(good, levelCountAt);
    const size_t completeAt = tableAt + 8 * size_t(levels);
    const size_t directorySizeAt = completeAt + 4;
    const uint32_t headerSize = GetWord(good, headerSizeAt);
    ASSERT_EQ(headerSize, directorySizeAt + 4);
    const size_t firstEntryName = headerSize + 4;
    const size_t firstEntryOffset = firstEntryName + std::string("CAB-main").size() + 1;
    const std::string header = "Error while reading asset bundle header!";
    const std::string directory = "Failed to parsed asset bundle header";
    const std::string silent;

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string error;
    };
    auto word = [](size_t at, uint32_t value) { return [=](std::vector<uint8_t>& b) { PutWord(b, at, value); }; };
    auto cut = [](size_t size) { return [=](std::vector<uint8_t>& b) { b.resize(std::min(size, b.size())); }; };
    const Case cases[] = {
        {"empty", cut(0), header},
        {"42 bytes", cut(42), header},
        {"no NUL in 43 bytes", [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.begin() + 43, 'A'); }, silent},
        {"second text past 43 bytes",
         [](std::vector<uint8_t>& b) { std::fill(b.begin() + 19, b.begin() + 43, 'A'); }, silent},
        {"first text past 43 bytes", [](std::vector<uint8_t>& b) { std::fill(b.begin() + 13, b.begin() + 43, 'A'); },
         silent},
        {"words past 43 bytes",
         [](std::vector<uint8_t>& b) {
             std::fill(b.begin() + 19, b.begin() + 30, 'A');
             b[30] = 0;
         },
         silent},
        {"level count word past 43 bytes",
         [](std::vector<uint8_t>& b) {
             std::fill(b.begin() + 19, b.begin() + 27, 'A');
             b[27] = 0;
         },
         silent},
        {"signature", [](std::vector<uint8_t>& b) { b[5] = 'W'; },
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'KavraRaw', got 'KavraWaw'"},
        {"header size 0", word(headerSizeAt, 0), silent},
        {"header size inside the level table", word(headerSizeAt, uint32_t(completeAt)), silent},
        {"header size ends inside the directory size word", word(headerSizeAt, uint32_t(directorySizeAt + 3)), silent},
        {"header size past the file", word(headerSizeAt, uint32_t(good.size() + 1)), header},
        {"header size huge", word(headerSizeAt, 0xffffffffu), header},
        {"level count past the header", word(levelCountAt, 1000), silent},
        {"level count wraps", word(levelCountAt, 0x20000000u), silent},
        {"level count all ones", word(levelCountAt, 0xffffffffu), silent},
        {"level table past a header past the file",
         [=](std::vector<uint8_t>& b) {
             PutWord(b, headerSizeAt, uint32_t(b.size() + 100));
             PutWord(b, levelCountAt, 0x10000000u);
         },
         silent},
        {"directory size 0", word(directorySizeAt, 0), directory},
        {"directory size 3", word(directorySizeAt, 3), directory},
        {"directory size past the file", word(directorySizeAt, uint32_t(good.size())), directory},
        {"directory size huge", word(directorySizeAt, 0xfffffff0u), directory},
        {"file count huge", word(headerSize, 0xffffffffu), directory},
        {"entry name without NUL", word(directorySizeAt, 8), directory},
        {"entry offset past the file", word(firstEntryOffset, uint32_t(good.size())), directory},
        {"entry offset wraps", word(firstEntryOffset, 0xffffffffu), directory},
        {"entry size past the file", word(firstEntryOffset + 4, uint32_t(good.size())), directory},
        {"cut in the header", cut(headerSize - 2), header},
        {"cut in the directory", cut(headerSize + 10), directory},
        {"cut in the last file", cut(good.size() - 10), directory},
        {"first file damaged", [=](std::vector<uint8_t>& b) { std::fill(b.begin() + GetWord(b, firstEntryOffset) + headerSize, b.begin() + GetWord(b, firstEntryOffset) + headerSize + 16, 0xee); },
         "' can't be loaded because it was not built with the right version or build target."},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        const std::string path = WriteBytes("damaged" + std::to_string(index++) + ".bundle", bytes);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(Load(path), nullptr);
        if (c.error.empty())
        {
            EXPECT_EQ(log.Count(), 0) << log.Text();
            EXPECT_TRUE(log.ConsoleLines().empty());
        }
        else
        {
            const std::vector<std::string> errors = log.Texts(LogType::Error);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error[0] == '\'' ? "The asset bundle '" + path + c.error : c.error);
        }
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-extra"));
    }
    // A file that cannot be opened: null and nothing said.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Load(m_Packages.Path("missing.bundle")), nullptr);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // The undamaged bytes load.
    EXPECT_NE(Load(WriteBytes("good.bundle", good)), nullptr);
}
} // namespace
