// The KavraEngine.Caching script calls, driven from real C# against a download cache laid out in a
// caches folder of the test's own (XDG_CACHE_HOME in a temporary folder).
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <fstream>
#include <string>
#include <vector>

#include "Mono/InternalCallTestSupport.h"
#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/DownloadCache.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// Each test gets a temporary caches folder and a cache under it, fills that cache on disk with
// AddVersion or Write, then calls static methods of the C# class CachingProbe and compares the
// text or bool they return. Files go in before the first WaitForScan, so that the scan has them to
// find.
class CachingBindingsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The caching manager goes first, before the folder and identifier it depends on change,
        // so that nothing from an earlier test carries over.
        CleanupCachingManager();
        m_Environment.Set("XDG_CACHE_HOME", m_Folder.Path().c_str());
        SetMainBundleIdentifier("com.kavra.scriptcache");
        // This must spell the same path the engine forms from XDG_CACHE_HOME and the bundle
        // identifier, or the tests would fill a folder that the engine never looks at.
        m_Cache = m_Folder.Path("kavra/com.kavra.scriptcache");
        ASSERT_TRUE(CreateDirectoryRecursive(m_Cache));
    }
    void TearDown() override
    {
        CleanupCachingManager();
        SetMainBundleIdentifier("");
    }

    static MonoObject* Call(const char* method, void** args = nullptr)
    {
        return InvokeStatic(GetScriptTestImage(), "KavraTests", "CachingProbe", method, args);
    }
    static std::string CallText(const char* method, void** args = nullptr)
    {
        return ToUTF8(reinterpret_cast<MonoString*>(Call(method, args)));
    }
    static bool CallBool(const char* method, const char* text)
    {
        // A reference argument goes into the array as the object pointer itself; value types, such
        // as the limit and delay below, go in as the address of the native variable.
        void* args[] = {mono_string_new(mono_domain_get(), text)};
        MonoObject* result = Call(method, args);
        // The bool comes back boxed and has to be unboxed. A null result reads as false.
        return result != nullptr && *static_cast<mono_bool*>(mono_object_unbox(result)) != 0;
    }
    // Binary mode keeps the byte count exact, and the stream closes on return, so the file is
    // complete for the next call. The parent folder must already exist.
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // A cached version of (url, 3) holding one file of the given size.
    std::string AddVersion(const std::string& url, size_t bytes)
    {
        const std::string folder = m_Cache + "/" + DownloadCache::GetFolderName(url, 3);
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        Write(folder + "/CAB-data", std::string(bytes, 'd'));
        // EXPECT is used because ASSERT needs a void function, and this one returns the folder.
        EXPECT_GT(WriteVersionInfo(folder, {"CAB-data"}, GetCacheTimeNow() - 10), 0u);
        return folder;
    }
    static void WaitForScan()
    {
        while (!GetCachingManager().GetCurrentCache().IsReady())
            Thread::Sleep(0.001);
    }

    // Members are destroyed in reverse order, so the environment override ends before the folder
    // it points into goes away.
    TempFolder m_Folder;
    EnvironmentOverride m_Environment;
    std::string m_Cache;
};

TEST_F(CachingBindingsFixture, SpaceAndVersionsAsScriptsSeeThem)
{
    const std::string folder = AddVersion("http://h/pack.bundle", 1000);
    WaitForScan();
    const uint64_t used = GetCachingManager().GetCurrentCache().GetBytesUsed();
    const std::string max = std::to_string(kCacheMaximumBytesDefault);
    const std::string free = std::to_string(kCacheMaximumBytesDefault - used);
    EXPECT_EQ(CallText("Space"), std::to_string(used) + " " + std::to_string(used) + " " + free + " " + free + " " + max);

    int64_t limit = 100;
    void* args[] = {&limit};
    // The limit is now below what is in use, so the free figures go negative: with 1050 bytes used
    // they would be -950. Without the signed cast the subtraction would wrap to a huge unsigned
    // number.
    EXPECT_EQ(CallText("SetMaximum", args), std::to_string(used) + " " + std::to_string(used) + " " +
                                                std::to_string(100 - (int64_t)used) + " " +
                                                std::to_string(100 - (int64_t)used) + " 100");

    // Only the last part, pack.bundle, matches the cached address; scheme, host, folder and query
    // all differ.
    void* urlArgs[] = {mono_string_new(mono_domain_get(), "https://other/x/pack.bundle?token=1")};
    EXPECT_EQ(CallText("Versions", urlArgs), "True False True False False -1");
}

TEST_F(CachingBindingsFixture, FlagsDelayAndIndex)
{
    WaitForScan();
    EXPECT_EQ(CallText("Flags"), "True False True True");
    {
        LogCapture log(LogCapture::kQuietConsole);
        // One above the maximum: the call has to leave the default in place and log a single
        // message.
        int32_t tooLong = kCacheExpirationDelayDefault + 1;
        void* args[] = {&tooLong};
        EXPECT_EQ(CallText("Delay", args), std::to_string(kCacheExpirationDelayDefault));
        EXPECT_EQ(log.Count("Cache expiration may not be higher then 12960000"), 1);
    }
    int32_t day = 86400;
    void* args[] = {&day};
    EXPECT_EQ(CallText("Delay", args), "86400");
    // The delay renewed the cache's "__info", so the game's cache is listed, and so is another
    // game's; a folder of other data is not.
    const std::string other = m_Folder.Path("kavra/com.kavra.othergame");
    ASSERT_TRUE(CreateDirectoryRecursive(other));
    Write(other + "/__info", std::to_string(GetCacheTimeNow() + 1000) + "\n1\n0\n");
    // This folder gets no "__info", which is what keeps it out of the expected index.
    ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.Path("kavra/Acme/Game")));
    EXPECT_EQ(CallText("Index"), "com.kavra.othergame:0:True;com.kavra.scriptcache:0:True;");
}

TEST_F(CachingBindingsFixture, CleaningTakesOnlyCacheNames)
{
    const std::string folder = AddVersion("http://h/pack.bundle", 10);
    WaitForScan();
    ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.Path("kavra/Acme/Game")));
    Write(m_Folder.Path("kavra/Acme/Game/save.dat"), "precious");
    {
        LogCapture log(LogCapture::kQuietConsole);
        // The last name starts with a real cache but resolves to the parent folder that holds
        // every game's data. "Acme" and "Acme/Game" exist on disk, so they are refused although
        // there is something to delete.
        for (const char* name : {"", "..", "../..", "/", "Acme", "Acme/Game", "com.kavra.scriptcache/.."})
            EXPECT_FALSE(CallBool("CleanNamed", name)) << name;
    }
    // A false result alone does not prove that nothing was deleted, so the disk is checked as
    // well.
    EXPECT_TRUE(IsDirectoryCreated(m_Folder.Path("kavra")));
    EXPECT_TRUE(IsFileCreated(m_Folder.Path("kavra/Acme/Game/save.dat")));
    EXPECT_TRUE(IsDirectoryCreated(folder));

    MonoObject* cleaned = Call("Clean");
    ASSERT_NE(cleaned, nullptr);
    EXPECT_TRUE(*static_cast<mono_bool*>(mono_object_unbox(cleaned)));
    EXPECT_FALSE(IsDirectoryCreated(folder));
    EXPECT_EQ(GetCachingManager().GetCurrentCache().GetBytesUsed(), 0u);
}
} // namespace
