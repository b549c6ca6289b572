// Cached downloads: a bundle version asked for by URL, version and CRC comes from the download cache
// when it is there (no request reaches the server), else from a download against the loopback server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DownloadCacheTestSupport.h"
#include "Player/AssetBundle/AssetBundleTestSupport.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/WWWAssetBundle.h"
#include "Runtime/Player/WWWCached.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/LoopbackHttpServer.h"

using namespace AssetBundleTestData;

namespace
{
// Base for the tests that run a whole cached download. Store puts a version straight into the
// cache folder, Serve decides what the loopback server answers, and Start begins a download. Start
// records the download and the other two record file names, which lets TearDown release every
// recorded download and check that no bundle file stays registered.
class CachedDownloads : public DownloadCacheTest
{
protected:
    void SetUp() override
    {
        DownloadCacheTest::SetUp();
        // A proxy set in the environment could take the requests away from the loopback server and
        // spoil the request counts.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "KAVRA_PROXYSERVER"})
            m_Environment.Unset(name);
        ASSERT_TRUE(m_Server.Start([this](const LoopbackHttpServer::Request& request) {
            // Until Serve has filled m_Served, and for any other path, the answer is 404. Tests
            // use that for misses that end in an error.
            if (request.target.rfind("/served.bundle", 0) == 0 && m_Served != nullptr)
            {
                LoopbackHttpServer::Response response;
                response.body = m_Served;
                response.writeSize = 4096;
                return response;
            }
            return LoopbackHttpServer::Response::Text(404, "missing");
        }));
        // Tests start with a finished scan. Versions that Store adds later are still found, so a
        // lookup does not depend on what the scan listed.
        WaitUntilReady(GetCachingManager().GetCurrentCache());
    }
    void TearDown() override
    {
        // The order matters: downloads are released first, then pending preload operations finish,
        // and only then can a file that is still registered count as left behind.
        for (WWW* www : m_Downloads)
            www->Release();
        GetPreloadManager().FinishAllOperations();
        for (const std::string& name : m_Files)
        {
            AssetFileManager& files = GetAssetFileManager();
            if (files.IsStreamLoaded(name))
                ADD_FAILURE() << name << " is still registered";
        }
        m_Server.Stop();
        DownloadCacheTest::TearDown();
    }

    // The version's files written by the data writer into its folder, as a cache writer leaves them.
    void Store(const std::string& url, int32_t version, const std::vector<FixtureFile>& files)
    {
        // The folder name leaves out host and query, so a test may ask for the version with a
        // longer URL than the one it stored.
        const std::string folder = Caches("com.kavra.cachetest/" + DownloadCache::GetFolderName(url, version));
        ASSERT_TRUE(CreateDirectoryRecursive(folder));
        std::vector<std::string> names;
        for (const FixtureFile& file : files)
        {
            SerializedFileWriter writer;
            ASSERT_TRUE(file.write(writer));
            ASSERT_TRUE(writer.WriteToFile(folder + "/" + file.name));
            names.push_back(file.name);
            m_Files.push_back(file.name);
        }
        ASSERT_GT(WriteVersionInfo(folder, names, GetCacheTimeNow()), 0u);
    }

    WWWCached* Start(const std::string& url, int32_t version)
    {
        // The last argument is the CRC; the stored versions load with 0. The reference stays with
        // m_Downloads until TearDown, so tests must not release the result themselves.
        WWW* www = WWWCached::Create(url.c_str(), version, 0);
        m_Downloads.push_back(www);
        return static_cast<WWWCached*>(www);
    }

    // The web stream the server hands out at "/served.bundle".
    void Serve(const std::vector<FixtureFile>& files, bool compressed)
    {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(Pack(files, WebStreamOptions(compressed), false, packed));
        // Each call makes a new string and does not change the old one, so a response that still
        // shares the earlier body keeps it intact.
        m_Served = std::make_shared<std::string>(packed.begin(), packed.end());
        for (const FixtureFile& file : files)
            m_Files.push_back(file.name);
    }

    std::shared_ptr<const std::string> m_Served;
    LoopbackHttpServer m_Server;
    std::vector<WWW*> m_Downloads;
    std::vector<std::string> m_Files;
};

TEST_F(CachedDownloads, AStoredVersionComesFromTheCacheWithoutARequest)
{
    const std::string url = m_Server.Url("/bundles/standard.bundle");
    Store(url, 4, StandardFiles("CAB-hit", "CAB-hitx"));
    WWWCached* www = Start(url + "?session=1", 4);
    EXPECT_EQ(www->GetType(), kWWWTypeCached);
    EXPECT_EQ(www->GetInnerDownload(), nullptr);
    // Nothing has waited for the load yet. Asking for the bundle completes it, as the IsDone check
    // below shows.
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->GetName(), "standard");
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(www->GetTimeLeft(), 0.0);
    EXPECT_EQ(www->GetError(), "");
    EXPECT_EQ(m_Server.RequestCount(), 0);
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(www->GetData(), nullptr);
        EXPECT_EQ(www->GetSize(), 0u);
        // GetData and GetSize each log the message once, which makes two.
        EXPECT_EQ(log.Count("WWWCached data can only be accessed using the assetBundle property!"), 2);
    }
    EXPECT_EQ(GetAssetBundleFromDownload(*www), bundle);
    // The bundle outlives the download that loaded it, so it is unloaded here; otherwise TearDown
    // would find its files registered.
    AssetBundle::Unload(*bundle, true);
}

TEST_F(CachedDownloads, AnIncompatibleCachedBundleIsUnloadedWithItsFiles)
{
    const std::string url = m_Server.Url("/old.bundle");
    Store(url, 1, StandardFiles("CAB-old", "CAB-oldx", 0));
    WWWCached* www = Start(url, 1);
    LogCapture log(LogCapture::kQuietConsole);
    www->WaitUntilDone();
    EXPECT_NE(www->GetError(), "");
    EXPECT_EQ(www->GetAssetBundle(), nullptr);
    // Nothing of the refused bundle stays registered, so another bundle with these names can load.
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-old"));
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-oldx"));
    // An incompatible bundle is not asked for again from the server, unlike a version whose CRC is
    // wrong, which is downloaded a second time.
    EXPECT_EQ(m_Server.RequestCount(), 0);
    EXPECT_FALSE(www->CanReadData());
}

TEST_F(CachedDownloads, CachingSwitchedOffDownloadsAtOnceIntoMemory)
{
    GetCachingManager().SetEnabled(false);
    const std::string url = m_Server.Url("/off.bundle");
    Store(url, 1, StandardFiles("CAB-off", "CAB-offx"));
    LogCapture log(LogCapture::kQuietConsole);
    WWWCached* www = Start(url, 1);
    // With caching off there is no cache load to wait for, so the inner download exists as soon as
    // Create returns.
    ASSERT_NE(www->GetInnerDownload(), nullptr);
    EXPECT_FALSE(www->GetInnerDownload()->IsCached());
    www->WaitUntilDone();
    // The stored version is ignored and the server is asked. It has no "/off.bundle", so the 404
    // becomes the error checked next.
    EXPECT_EQ(m_Server.RequestCount(), 1);
    EXPECT_NE(www->GetError(), "");
    EXPECT_TRUE(log.Contains("starting www download: " + url));
    GetCachingManager().SetEnabled(true);
}

TEST_F(CachedDownloads, AMissDownloadsIntoTheReadyCacheAndReportsTheServersError)
{
    const std::string url = m_Server.Url("/absent.bundle");
    LogCapture log(LogCapture::kQuietConsole);
    WWWCached* www = Start(url, 2);
    // With caching on, the cache is tried first and the inner download appears only after some
    // frame steps. Testing IsDone as well ends the loop if the operation finishes early, and the
    // check below then fails instead of the test hanging.
    while (www->GetInnerDownload() == nullptr && !www->IsDone())
    {
        GetPreloadManager().RunFrameStep();
        Thread::Sleep(0.001);
    }
    ASSERT_NE(www->GetInnerDownload(), nullptr);
    EXPECT_TRUE(www->GetInnerDownload()->IsCached());
    // These details must be read before the wait, because the inner download is gone once the
    // whole operation is done.
    EXPECT_EQ(www->GetInnerDownload()->GetCacheVersion(), 2);
    www->WaitUntilDone();
    EXPECT_NE(www->GetError(), "");
    EXPECT_EQ(www->GetInnerDownload(), nullptr);
    EXPECT_EQ(m_Server.RequestCount(), 1);
    EXPECT_EQ(www->GetAssetBundle(), nullptr);
}

TEST_F(CachedDownloads, AMissIsDownloadedIntoTheCacheAndLoadedBackFromIt)
{
    // The two passes use one URL but versions 8 and 9 and different file names, so the second pass
    // is a real miss and not a hit on the first one's copy.
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        const std::string suffix = compressed ? "z" : "r";
        Serve(StandardFiles("CAB-served" + suffix, "CAB-servedx" + suffix), compressed);
        const std::string url = m_Server.Url("/served.bundle");
        // The server keeps counting across both passes, so each pass compares with the count at
        // its start.
        const int requests = m_Server.RequestCount();
        LogCapture log(LogCapture::kQuietConsole);
        WWWCached* first = Start(url, compressed ? 8 : 9);
        AssetBundle* bundle = first->GetAssetBundle();
        ASSERT_NE(bundle, nullptr) << first->GetError();
        EXPECT_STREQ(bundle->GetName(), "standard");
        // Even a fresh download counts as loaded from the cache: the data is written there first
        // and the bundle is then opened from that copy.
        EXPECT_TRUE(first->IsLoadedFromCache());
        EXPECT_EQ(m_Server.RequestCount(), requests + 1);
        EXPECT_TRUE(log.Contains("loading from cache: " + url));
        EXPECT_TRUE(GetCachingManager().IsVersionCached(url, compressed ? 8 : 9));
        ASSERT_NE(bundle->GetCacheFileList(), nullptr);
        // The next load registers the same file names, so this bundle has to give them up first.
        AssetBundle::Unload(*bundle, true);

        // Asked again: straight from the cache.
        WWWCached* second = Start(url, compressed ? 8 : 9);
        AssetBundle* again = second->GetAssetBundle();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(m_Server.RequestCount(), requests + 1);
        AssetBundle::Unload(*again, true);
    }
}

TEST_F(CachedDownloads, AVersionThatFailsToLoadFromTheCacheIsDownloadedAgainIntoMemory)
{
    Serve(StandardFiles("CAB-crc", "CAB-crcx"), true);
    const std::string url = m_Server.Url("/served.bundle");
    LogCapture log(LogCapture::kQuietConsole);
    // The CRC is checked when the cache is read, not when it is written: the cached copy is
    // refused (and deleted), the second download goes to memory, where the check fails again.
    WWW* www = WWWCached::Create(url.c_str(), 1, 0x1234);
    m_Downloads.push_back(www);
    www->WaitUntilDone();
    EXPECT_EQ(m_Server.RequestCount(), 2);
    EXPECT_NE(www->GetError().find("CRC Mismatch"), std::string::npos) << www->GetError();
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 1));
    // The flag tells that a load from the cache was tried; it stays set although the last attempt
    // went to memory.
    EXPECT_TRUE(static_cast<WWWCached*>(www)->IsLoadedFromCache());
    int starts = 0;
    // Adds 1 only for lines that begin with the text; a line that has it further in, or not at
    // all, adds 0.
    for (const ConsoleLine& line : log.ConsoleLines())
        starts += line.text.find("starting www download: " + url) == 0 ? 1 : 0;
    EXPECT_EQ(starts, 2);
}

TEST_F(CachedDownloads, CancelDuringTheCacheLoadLeavesNoBundleBehind)
{
    const std::string url = m_Server.Url("/cancel.bundle");
    Store(url, 1, StandardFiles("CAB-cancel", "CAB-cancelx"));
    WWWCached* www = Start(url, 1);
    // No frame step has run since Start. Cancelling ends the operation at once, and it does not
    // fall back to a download.
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-cancel"));
    EXPECT_EQ(m_Server.RequestCount(), 0);
}
} // namespace

namespace
{
// The module the static module list registers makes scripts' cached downloads go through the cache.
TEST(CachedDownloadModule, RegisteringTheModuleInstallsTheCreator)
{
    TempFolder caches;
    EnvironmentOverride environment("XDG_CACHE_HOME", caches.Path().c_str());
    // This test has no fixture, so it drops any earlier manager itself; the one created below then
    // works in the temporary folder.
    CleanupCachingManager();
    // Cleared first, so that the creator found afterwards can only come from the registration.
    SetWWWCachedCreator(nullptr);
    RegisterModule_DownloadCache();
    ASSERT_NE(GetWWWCachedCreator(), nullptr);
    CachingManager& caching = GetCachingManager();
    caching.SetEnabled(false);
    LogCapture log(LogCapture::kQuietConsole);
    // A file URL that does not exist: over at once, with an error.
    WWW* www = GetWWWCachedCreator()("file:///nonexistent/kavra/none.bundle", 1, 0);
    ASSERT_NE(www, nullptr);
    EXPECT_EQ(www->GetType(), kWWWTypeCached);
    www->WaitUntilDone();
    EXPECT_NE(www->GetError(), "");
    www->Release();
    caching.SetEnabled(true);
    // Done while the temporary folder and the environment override still exist; both end with this
    // scope.
    CleanupCachingManager();
}
} // namespace
