// Loading a bundle back from the download cache, through the path cached data takes: files written
// by the data writer into a version folder with its "__info", the cached load on the preload queue,
// the files registered with the asset-file manager, the bundle object found (or made) and handed
// out on the main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/AssetBundle/AssetBundleTestSupport.h"
#include "DownloadCacheTestSupport.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"

using namespace AssetBundleTestData;

namespace
{
// Puts versions into the download cache by hand, loads them through the caching manager and checks
// the bundle handed out, its list of cached files or the error text. The environment prepares the
// object model and the asset-file manager once for the whole test program. A version has to be
// written before it is loaded; LoadCached then drains the preload queue and leaves the test one
// reference to release. Loaded bundles keep their file names taken until they are unloaded, by the
// test itself or in TearDown.
class CachedLoadEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Settings();
        InitializeObjectModel();
        // Created only if none exists yet, as the whole test program shares one manager.
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }
};
// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// object and deletes it.
testing::Environment* const s_CachedLoadEnvironment = testing::AddGlobalTestEnvironment(new CachedLoadEnvironment);

class CachedLoads : public DownloadCacheTest
{
protected:
    void TearDown() override
    {
        // Pending loads finish first, so none can still be bringing in files while bundles are
        // unloaded.
        GetPreloadManager().FinishAllOperations();
        // IDs are kept instead of pointers because a test may already have unloaded its bundle; an
        // ID that yields null or another type is skipped by the cast.
        for (int32_t id : m_Bundles)
            if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointerNoLoad(id)))
                AssetBundle::Unload(*bundle, true);
        DownloadCacheTest::TearDown();
    }

    // The files as the cache writers leave them: each file alone, then "__info".
    std::string WriteCachedVersion(const std::string& url, int32_t version, const std::vector<FixtureFile>& files,
                                   uint32_t* crc = nullptr)
    {
        const std::string folder = Caches("com.kavra.cachetest/" + DownloadCache::GetFolderName(url, version));
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        std::vector<std::string> names;
        // One running checksum covers the bytes of all files in list order, as if they were
        // joined. "__info" is not part of it.
        uint32_t sum = Crc32Init();
        for (const FixtureFile& file : files)
        {
            SerializedFileWriter writer;
            EXPECT_TRUE(file.write(writer));
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            EXPECT_TRUE(writer.Write(bytes));
            EXPECT_TRUE(WriteBytesToFile(bytes.data(), (int64_t)bytes.size(), folder + "/" + file.name));
            sum = Crc32Update(sum, bytes.data(), bytes.size());
            names.push_back(file.name);
        }
        // Written after the files and listing them in the same order; the time lies 100 seconds in
        // the past.
        EXPECT_GT(WriteVersionInfo(folder, names, GetCacheTimeNow() - 100), 0u);
        if (crc != nullptr)
            *crc = Crc32Finish(sum);
        return folder;
    }

    // Runs the cached load to its end; the operation is the caller's (one reference).
    LoadCachedAssetBundleOperation* LoadCached(const std::string& url, int32_t version, uint32_t crc)
    {
        LoadCachedAssetBundleOperation* operation =
            GetCachingManager().LoadCachedAssetBundleAsync(url, version, crc);
        // The call above only starts the load, so the queue is drained here before the result is
        // read.
        GetPreloadManager().FinishAllOperations();
        EXPECT_TRUE(operation->IsDone());
        // An ID of 0 means that no bundle came out, so there is nothing for TearDown to unload.
        if (operation->GetAssetBundleInstanceID() != 0)
            m_Bundles.push_back(operation->GetAssetBundleInstanceID());
        return operation;
    }

    std::vector<int32_t> m_Bundles;
};

TEST_F(CachedLoads, StoredBundleLoadsWithItsFilesAndTheCacheRecord)
{
    uint32_t crc = 0;
    WriteCachedVersion("http://h/standard.bundle", 5, StandardFiles("CAB-cached", "CAB-cachedx"), &crc);
    // The first round passes 0, which the other tests use as well without knowing a checksum; the
    // second passes the one summed while writing.
    for (uint32_t expected : {0u, crc})
    {
        // The query is absent from the URL used for writing, yet the same version must be found.
        LoadCachedAssetBundleOperation* operation = LoadCached("http://h/standard.bundle?t=1", 5, expected);
        EXPECT_EQ(operation->GetError(), "");
        AssetBundle* bundle = InstanceIDToAssetBundle(operation->GetAssetBundleInstanceID());
        ASSERT_NE(bundle, nullptr);
        EXPECT_STREQ(bundle->GetName(), "standard");
        ASSERT_NE(bundle->GetCacheFileList(), nullptr);
        EXPECT_EQ(bundle->GetCacheFileList()->version, 5);
        EXPECT_EQ(bundle->GetCacheFileList()->fileNames, (std::vector<std::string>{"CAB-cached", "CAB-cachedx"}));
        Object* main = bundle->GetMainAsset();
        ASSERT_NE(main, nullptr);
        EXPECT_STREQ(main->GetName(), "wood");
        EXPECT_TRUE(GetAssetFileManager().IsStreamLoaded("CAB-cachedx"));
        operation->Release();
        // Without unloading, the second round would be refused because its file names are still
        // taken.
        AssetBundle::Unload(*bundle, true);
        // The bundle is already gone, so its ID is dropped before the next round.
        m_Bundles.clear();
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-cached"));
    }
}

TEST_F(CachedLoads, BundleBehindPreloadDataIsTakenFromTheSecondObject)
{
    FixtureFile file;
    file.name = "CAB-second";
    file.write = [](SerializedFileWriter& writer) {
        // The plain asset gets ID 1 and the bundle ID 2, so a loader that looked only at the first
        // object would miss the bundle. The name "second" proves which object was used.
        return AddAsset(writer, 1, "preload") &&
               AddBundle(writer, 2, [](AssetBundle& bundle, SerializedFileWriter&) { bundle.SetName("second"); });
    };
    WriteCachedVersion("http://h/second.bundle", 1, {file});
    LoadCachedAssetBundleOperation* operation = LoadCached("http://h/second.bundle", 1, 0);
    AssetBundle* bundle = InstanceIDToAssetBundle(operation->GetAssetBundleInstanceID());
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->GetName(), "second");
    operation->Release();
}

TEST_F(CachedLoads, FilesWithoutABundleObjectGetAnEmptyOne)
{
    FixtureFile file;
    file.name = "CAB-plain";
    file.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 3, "lonely"); };
    WriteCachedVersion("http://h/plain.bundle", 1, {file});
    LoadCachedAssetBundleOperation* operation = LoadCached("http://h/plain.bundle", 1, 0);
    EXPECT_EQ(operation->GetError(), "");
    AssetBundle* bundle = InstanceIDToAssetBundle(operation->GetAssetBundleInstanceID());
    ASSERT_NE(bundle, nullptr);
    // The bundle made for these files has no main asset but still carries the list of cached
    // files, and the load reports no error.
    EXPECT_EQ(bundle->GetMainAsset(), nullptr);
    ASSERT_NE(bundle->GetCacheFileList(), nullptr);
    EXPECT_EQ(bundle->GetCacheFileList()->fileNames, std::vector<std::string>{"CAB-plain"});
    operation->Release();
}

TEST_F(CachedLoads, FilesAlreadyLoadedOrOwnedByTheGameAreRefused)
{
    WriteCachedVersion("http://h/first.bundle", 1, StandardFiles("CAB-shared", "CAB-sharedx"));
    LoadCachedAssetBundleOperation* first = LoadCached("http://h/first.bundle", 1, 0);
    ASSERT_NE(first->GetAssetBundleInstanceID(), 0);
    // This releases only the operation. The bundle stays loaded until TearDown, which the clash
    // below needs.
    first->Release();

    // Another URL gives another folder, so the two versions collide only through their file names.
    WriteCachedVersion("http://h/again.bundle", 1, StandardFiles("CAB-shared", "CAB-sharedx"));
    LoadCachedAssetBundleOperation* again = LoadCached("http://h/again.bundle", 1, 0);
    EXPECT_EQ(again->GetError(), "Cannot load cached AssetBundle. A file of the same name is already loaded from "
                                 "another AssetBundle.");
    // Separates this refusal from other failures, such as the one below, where the flag stays
    // false.
    EXPECT_TRUE(again->GetSameFilesLoaded());
    EXPECT_EQ(again->GetAssetBundleInstanceID(), 0);
    again->Release();

    // An edited list naming one of the game's own files is not registered at all.
    const std::string folder = WriteCachedVersion("http://h/own.bundle", 1, StandardFiles("CAB-own", "CAB-ownx"));
    // Replaces the list just written, so the files in the folder are no longer named and
    // "mainData" is the only entry.
    ASSERT_GT(WriteVersionInfo(folder, {"mainData"}, GetCacheTimeNow()), 0u);
    LoadCachedAssetBundleOperation* own = LoadCached("http://h/own.bundle", 1, 0);
    EXPECT_EQ(own->GetError(), "Cannot load cached AssetBundle.");
    EXPECT_FALSE(own->GetSameFilesLoaded());
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("mainData"));
    own->Release();
}
} // namespace
