// The download cache on disk: folder names, the "__info" formats, scanning and accounting,
// eviction, expiry, temporary folders and the guards that keep it inside its own folders. Every test
// points XDG_CACHE_HOME at a fresh folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Player/DownloadCache.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

#include "DownloadCacheTestSupport.h"

namespace
{
// Only the last path part of the URL goes into the folder name, so two hosts serving the same file
// name share a folder for the same version. Version 0 hashes the bare name; for version 7 the
// hashed text is "level.bundle@7".
TEST(DownloadCacheNames, FolderNameIgnoresHostPathAndQueryAndAddsTheVersion)
{
    const std::string plain = DownloadCache::GetFolderName("http://a.example/x/level.bundle", 0);
    EXPECT_EQ(plain, SHA1HexDigest("level.bundle", 12));
    EXPECT_TRUE(IsVersionFolderName(plain));
    EXPECT_EQ(DownloadCache::GetFolderName("https://b.example/other/level.bundle?token=1", 0), plain);
    const std::string versioned = DownloadCache::GetFolderName("http://a.example/x/level.bundle?q", 7);
    EXPECT_EQ(versioned, SHA1HexDigest("level.bundle@7", 14));
    EXPECT_NE(versioned, plain);
    // A bare file name works as a URL, and the sign of a negative version is part of the hashed
    // text: "level.bundle@-3" is 15 bytes.
    EXPECT_EQ(DownloadCache::GetFolderName("level.bundle", -3), SHA1HexDigest("level.bundle@-3", 15));
}

TEST(DownloadCacheNames, CachedFileNamesNeverLeaveTheFolder)
{
    // Dots are refused only where they make "." or "..". A name that merely starts with dots, such
    // as ".hidden" or "...x", stays inside the folder and is allowed.
    for (const char* good : {"CAB-1234", "level0", "BuildPlayer-Scene.sharedAssets", "a b", ".hidden", "...x"})
        EXPECT_TRUE(IsValidCachedFileName(good)) << good;
    // The explicit length 3 keeps the NUL inside the string; built from the bare literal it would
    // end after "a". The last two names belong to files the cache keeps for itself, so a bundle
    // file may not take them.
    for (const std::string& bad : {std::string(""), std::string("."), std::string(".."), std::string("../x"),
                                  std::string("../../x"), std::string("/etc/passwd"), std::string("a/b"),
                                  std::string("a\nb"), std::string("a\0b", 3), std::string("__info"),
                                  std::string("__lock")})
        EXPECT_FALSE(IsValidCachedFileName(bad)) << bad;
}

TEST_F(DownloadCacheTest, VersionInfoRoundTripsAndRefusesDamage)
{
    const std::string folder = Caches("v");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    const std::vector<std::string> names = {"CAB-a", "CAB-b"};
    const size_t written = WriteVersionInfo(folder, names, 1234567);
    // The return value is the number of bytes written, which is why 0 can stand for failure. The
    // text is the marker -1, the time, the number of names and then one name per line.
    EXPECT_EQ(written, std::string("-1\n1234567\n2\nCAB-a\nCAB-b\n").size());
    EXPECT_EQ(ReadText(folder + "/__info"), "-1\n1234567\n2\nCAB-a\nCAB-b\n");
    int64_t time = 0;
    std::vector<std::string> read;
    ASSERT_TRUE(ReadVersionInfo(folder, &time, &read));
    EXPECT_EQ(time, 1234567);
    EXPECT_EQ(read, names);

    // Each text is read twice. Without a name list only the three header lines are judged, so "3"
    // followed by two names passes; with a list the names must all be there and be valid, so the
    // same text fails.
    struct Case
    {
        const char* text;
        bool validWithoutNames;
        bool validWithNames;
    } cases[] = {
        {"-1\n5\n1\nCAB\n", true, true},
        {"-1\n5\n0\n", true, true},
        {"1\n5\n1\nCAB\n", false, false},      // not a version description
        {"-1\n5\n", false, false},             // no count
        {"-1\n5\n3\nA\nB\n", true, false},     // names missing
        {"-1\n5\n1000000000\n", true, false},  // a count far beyond the text
        {"-1\n5\n-2\n", false, false},
        {"-1\n5\n1\n../../x\n", true, false},  // a path out of the folder
        {"-1\n5\n1\n/etc/passwd\n", true, false},
        {"-1\n5\n2\nA\nsub/B\n", true, false},
        {"-1\n5\n1\n__info\n", true, false},
        {"", false, false},
    };
    for (const Case& c : cases)
    {
        WriteText(folder + "/__info", c.text);
        // The times and names are optional outputs. Passing null for the list is what selects the
        // header-only check.
        EXPECT_EQ(ReadVersionInfo(folder, nullptr, nullptr), c.validWithoutNames) << c.text;
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<std::string> list;
        EXPECT_EQ(ReadVersionInfo(folder, nullptr, &list), c.validWithNames) << c.text;
    }
    // Names that could not be read back are never written.
    EXPECT_EQ(WriteVersionInfo(folder, {"good", "../bad"}, 1), 0u);
}

TEST_F(DownloadCacheTest, CacheInfoNeedsThreeValuesAndAPositiveMarker)
{
    const std::string folder = Caches("c");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    // Read by position, the last text would give expiration -1, marker 5 and oldest use 1. It must
    // still be refused, because both kinds of description are stored under the name "__info" and
    // must not be taken for each other.
    struct Case
    {
        const char* text;
        bool valid;
        int64_t expiration;
        int64_t oldest;
    } cases[] = {
        {"1700000000\n1\n1600000000\n", true, 1700000000, 1600000000},
        {"18446744073709551615\n1\n0\n", true, -1, 0}, // a sign-extended negative time
        {"1700000000\n0\n0\n", false, 0, 0},
        {"1700000000\n-1\n5\n", false, 0, 0},
        {"1700000000\n1\n", false, 0, 0},
        {"-1\n5\n1\nCAB\n", false, 0, 0}, // a version description is no cache description
    };
    for (const Case& c : cases)
    {
        WriteText(folder + "/__info", c.text);
        int64_t expiration = 0, oldest = 0;
        ASSERT_EQ(ReadCacheInfo(folder, expiration, oldest), c.valid) << c.text;
        // A refused text has no values to compare; the zeros in those rows only fill the table.
        if (c.valid)
        {
            EXPECT_EQ(expiration, c.expiration) << c.text;
            EXPECT_EQ(oldest, c.oldest) << c.text;
        }
    }
}

TEST_F(DownloadCacheTest, DefaultNameLooksForTheCompanyFolderUnderTheCachesFolder)
{
    ProductInfo info;
    info.companyName = "Acme Co.";
    info.productName = "Game!";
    SetProductInfoPtr(&info);
    // "Acme Co." and "Game!" keep their last characters: only a character after another one is replaced.
    const std::string companyForm = "Kavra/Acme Co._Game!";

    // The working folder holds the company form, the caches folder does not: not taken.
    TempFolder work;
    // With the company form present here, a lookup that forgot to put the caches folder in front
    // of the relative name would find it through the working folder and fail the check below.
    ASSERT_TRUE(CreateDirectoryRecursive(work.Path(companyForm)));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    // This check must not end the test: the working folder belongs to the whole process, and the
    // next line has to put it back before the temporary folder goes away.
    EXPECT_EQ(GetDefaultCacheName(), "com.kavra.cachetest");
    ASSERT_EQ(chdir(previous), 0);

    ASSERT_TRUE(CreateDirectoryRecursive(Caches(companyForm)));
    // The same call gave the bundle identifier a moment ago, so the answer follows what is on disk
    // now and is not remembered from the first call.
    EXPECT_EQ(GetDefaultCacheName(), companyForm);
    SetProductInfoPtr(nullptr);
}

TEST_F(DownloadCacheTest, ScanAccountsVersionFoldersIn64BitsAndLeavesOtherFoldersAlone)
{
    const std::string cache = Caches("com.kavra.cachetest");
    MakeVersion(cache, "http://h/one.bundle", 1, {{"CAB-one", std::string(1000, 'x')}}, GetCacheTimeNow() - 100);
    // Larger than 32 bits, without using the disk: a sparse file.
    const std::string big = MakeVersion(cache, "http://h/big.bundle", 1, {{"CAB-big", "x"}}, GetCacheTimeNow() - 50);
    // 5 << 30 is 5,368,709,120 bytes, above the 4,294,967,295 that 32 bits hold. The ll suffix
    // keeps the shift itself in 64 bits. The file grows after its "__info" was written, which is
    // fine because that text holds names and no sizes.
    ASSERT_EQ(truncate((big + "/CAB-big").c_str(), 5ll << 30), 0);
    // A folder of the game's own data that shares the folder: not a version, not counted.
    ASSERT_TRUE(CreateDirectoryRecursive(cache + "/saves"));
    // The 300 bytes would show up in the exact sums below if the scan counted folders whose names
    // are not version folder names.
    WriteText(cache + "/saves/slot1", std::string(300, 's'));

    CachingManager& manager = GetCachingManager();
    DownloadCache& current = manager.GetCurrentCache();
    // Entries and byte counts are complete only once the scan has ended, so they are read after
    // this wait.
    WaitUntilReady(current);
    const std::vector<DownloadCacheEntry> entries = current.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Entries come sorted by time, oldest first: "one" was used 100 before now and "big" 50 before
    // now, so "big" is second.
    EXPECT_EQ(entries[1].path, big);
    // A version's size is the length of its files plus its own "__info", taken from the file
    // length and not from the disk blocks in use. That is why the sparse file counts in full.
    EXPECT_EQ(entries[1].size, (5ull << 30) + GetFileLength(big + "/__info"));
    EXPECT_EQ(current.GetBytesUsed(), entries[0].size + entries[1].size);
    EXPECT_GT(current.GetBytesUsed(), 0xFFFFFFFFull);
    EXPECT_EQ(current.GetFreeBytes(), (int64_t)(kCacheMaximumBytesDefault - current.GetBytesUsed()));
    EXPECT_TRUE(manager.GetEnabled());
    EXPECT_EQ(ReadText(cache + "/saves/slot1"), std::string(300, 's'));
    // The scan's end writes the cache description, with the oldest use.
    int64_t expiration = 0, oldest = 0;
    ASSERT_TRUE(ReadCacheInfo(cache, expiration, oldest));
    EXPECT_EQ(oldest, entries[0].time);
    // The expiration was worked out when the scan ended, a little before the clock is read here.
    // The 5 allows for that gap.
    EXPECT_GE(expiration, GetCacheTimeNow() + kCacheExpirationDelayDefault - 5);
}

TEST_F(DownloadCacheTest, ScanDeletesExpiredVersionsAndKeepsVersionsWithoutInfo)
{
    const std::string cache = Caches("com.kavra.cachetest");
    // Its last use lies 10 beyond the longest allowed age, so the scan has to delete it.
    const std::string old = MakeVersion(cache, "http://h/old.bundle", 0, {{"CAB-old", "o"}},
                                        GetCacheTimeNow() - kCacheExpirationDelayDefault - 10);
    const std::string fresh = MakeVersion(cache, "http://h/new.bundle", 0, {{"CAB-new", "n"}}, GetCacheTimeNow());
    // This folder has a valid version name but no description, as MakeVersion is not used for it.
    const std::string bare = cache + "/" + DownloadCache::GetFolderName("http://h/bare.bundle", 0);
    ASSERT_TRUE(CreateDirectoryRecursive(bare));
    WriteText(bare + "/CAB-bare", "bb");

    DownloadCache& current = GetCachingManager().GetCurrentCache();
    WaitUntilReady(current);
    EXPECT_FALSE(IsDirectoryCreated(old));
    const std::vector<DownloadCacheEntry> entries = current.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, bare); // no "__info": time 0, first to go
    // Time 0 would count as long expired if it were compared with the delay like any other, yet
    // the folder survives the scan. It only sorts before the versions with a known time, so
    // eviction reaches it first.
    EXPECT_EQ(entries[0].time, 0);
    // Just the two bytes of "bb": there is no "__info" to add.
    EXPECT_EQ(entries[0].size, 2u);
    EXPECT_EQ(entries[1].path, fresh);
}

TEST_F(DownloadCacheTest, MakeRoomEvictsLeastRecentlyUsedAndSkipsFoldersInUse)
{
    const std::string cache = Caches("com.kavra.cachetest");
    const int64_t now = GetCacheTimeNow();
    const std::string a = MakeVersion(cache, "http://h/a.bundle", 0, {{"CAB-a", std::string(100, 'a')}}, now - 300);
    const std::string b = MakeVersion(cache, "http://h/b.bundle", 0, {{"CAB-b", std::string(100, 'b')}}, now - 200);
    const std::string c = MakeVersion(cache, "http://h/c.bundle", 0, {{"CAB-c", std::string(100, 'c')}}, now - 100);
    DownloadCache& current = GetCachingManager().GetCurrentCache();
    WaitUntilReady(current);
    // The three versions have the same size: 100 bytes of data each, and descriptions whose times
    // and names have the same number of characters. Room can therefore be counted in whole
    // folders, and the next line stops the test if the division leaves a rest.
    const uint64_t each = current.GetBytesUsed() / 3;
    ASSERT_EQ(current.GetBytesUsed(), each * 3);

    // Another holder of "a" (a writer's lock): it stays, "b" goes instead.
    const int held = open((a + "/CAB-a").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file and not to the process, so a second open of the same
    // file from this process meets it as a stranger's lock. That lets one process play both the
    // writer and the cache.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    current.SetMaximumBytes(each * 3);
    // The limit and the bytes used are both three folders, so room for one more means that exactly
    // one must go. "a" is the oldest but held, so the choice moves on to "b" and "c" is not
    // touched.
    EXPECT_TRUE(current.MakeRoom(each));
    EXPECT_TRUE(IsDirectoryCreated(a));
    EXPECT_FALSE(IsDirectoryCreated(b));
    EXPECT_TRUE(IsDirectoryCreated(c));
    EXPECT_EQ(current.GetBytesUsed(), each * 2);

    // More than can be freed: everything not in use goes, and the answer is no.
    current.SetMaximumBytes(each);
    // Room for one folder under a limit of one folder needs an empty cache. "c" is deleted, "a" is
    // still locked and keeps its one share, so the call fails although it has freed something.
    EXPECT_FALSE(current.MakeRoom(each));
    EXPECT_TRUE(IsDirectoryCreated(a));
    EXPECT_FALSE(IsDirectoryCreated(c));
    EXPECT_EQ(current.GetBytesUsed(), each);
    // Closing the only descriptor drops the lock. The same request now succeeds, because "a" can
    // be deleted and the count reaches 0.
    close(held);
    EXPECT_TRUE(current.MakeRoom(each));
    EXPECT_FALSE(IsDirectoryCreated(a));
    EXPECT_EQ(current.GetBytesUsed(), 0u);
}

TEST_F(DownloadCacheTest, MarkAsUsedRewritesTheTimeAndMovesTheEntryToTheBack)
{
    const std::string cache = Caches("com.kavra.cachetest");
    const int64_t now = GetCacheTimeNow();
    const std::string a = MakeVersion(cache, "http://h/a.bundle", 2, {{"CAB-a", "a"}}, now - 300);
    const std::string b = MakeVersion(cache, "http://h/b.bundle", 2, {{"CAB-b", "b"}}, now - 200);
    CachingManager& manager = GetCachingManager();
    WaitUntilReady(manager.GetCurrentCache());
    // The lookup goes by folder name, so another host and a query still find version 2, while
    // version 3 of the same URL is a different folder.
    EXPECT_TRUE(manager.IsVersionCached("http://other/a.bundle?x", 2));
    EXPECT_FALSE(manager.IsVersionCached("http://h/a.bundle", 3));
    // Marking a version that is not cached reports false and does not create one.
    EXPECT_FALSE(manager.MarkAsUsed("http://h/a.bundle", 3));
    ASSERT_TRUE(manager.MarkAsUsed("http://h/a.bundle", 2));
    int64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadVersionInfo(a, &time, &names));
    // The clock was read before the versions were made, so any time written by MarkAsUsed is at
    // least that value, while the one stored at first was 300 less.
    EXPECT_GE(time, now);
    // Changing the time rewrites the whole description, so the names have to be carried over;
    // without them the version could not be loaded again.
    EXPECT_EQ(names, std::vector<std::string>{"CAB-a"});
    const std::vector<DownloadCacheEntry> entries = manager.GetCurrentCache().GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The stored order was a, then b. The new time puts "a" last without another scan, which makes
    // "b" the next one to be evicted.
    EXPECT_EQ(entries[0].path, b);
    EXPECT_EQ(entries[1].path, a);
}

TEST_F(DownloadCacheTest, ExpirationDelayIsCappedWithTheMessage)
{
    DownloadCache& current = GetCachingManager().GetCurrentCache();
    {
        // The inner scope ends this capture before the next one begins, so the count of 0 below
        // covers only the second call.
        LogCapture log(LogCapture::kQuietConsole);
        current.SetExpirationDelay(kCacheExpirationDelayDefault + 1);
        EXPECT_EQ(log.Count("Cache expiration may not be higher then 12960000"), 1);
    }
    // The default is also the upper limit: one more than it is cut back to it with a message,
    // while a shorter delay is taken silently.
    EXPECT_EQ(current.GetExpirationDelay(), kCacheExpirationDelayDefault);
    LogCapture log(LogCapture::kQuietConsole);
    current.SetExpirationDelay(3600);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(current.GetExpirationDelay(), 3600);
}

TEST_F(DownloadCacheTest, StartUpDeletesExpiredCachesButNoFolderWithoutTheCacheFormat)
{
    // An expired cache of another game, with a file that is not the cache's own.
    const std::string expired = Caches("com.kavra.othergame");
    // The version itself was used just now. Only the expiration in the cache's own "__info" makes
    // this cache expired, and that is enough to delete its fresh versions too.
    const std::string version = MakeVersion(expired, "http://h/x.bundle", 0, {{"CAB-x", "x"}}, GetCacheTimeNow());
    // Expiration 1000, marker 1, oldest use 0: a valid cache description whose expiration is long
    // past.
    WriteText(expired + "/__info", "1000\n1\n0\n");
    WriteText(expired + "/notes.txt", "mine");
    // Folders of per-product data beside the caches: no cache "__info", so never a cache.
    const std::string data = Caches("Acme/Game");
    // A subfolder with a proper version name is not enough to make its parent a cache; without a
    // valid cache description nothing in here may be deleted.
    ASSERT_TRUE(CreateDirectoryRecursive(data + "/" + DownloadCache::GetFolderName("http://h/y.bundle", 0)));
    WriteText(data + "/save.dat", "precious");
    WriteText(Caches("Acme") + "/__info", "garbage\n");
    // A live cache of another game.
    const std::string live = Caches("com.kavra.live");
    MakeVersion(live, "http://h/z.bundle", 0, {{"CAB-z", "z"}}, GetCacheTimeNow());
    WriteText(live + "/__info", std::to_string(GetCacheTimeNow() + 1000) + "\n1\n0\n");

    CachingManager& manager = GetCachingManager();
    // No wait is needed before these checks: expired caches are removed while the manager is being
    // created.
    EXPECT_FALSE(IsDirectoryCreated(version));
    EXPECT_FALSE(IsFileCreated(expired + "/__info"));
    // Just the versions and the description are removed, so a foreign file stays, and with it the
    // folder.
    EXPECT_EQ(ReadText(expired + "/notes.txt"), "mine");
    EXPECT_EQ(ReadText(data + "/save.dat"), "precious");
    EXPECT_EQ(ReadText(Caches("Acme") + "/__info"), "garbage\n");

    const std::vector<DownloadCache*>& index = manager.GetCacheIndex();
    // The expired cache has lost its description and the Acme folders never had a valid one, so
    // one record remains.
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]->GetName(), "com.kavra.live");
    WaitUntilReady(*index[0]);
    EXPECT_GT(index[0]->GetBytesUsed(), 0u);
    // Asked again: the same records, no second scan.
    const std::vector<DownloadCache*>& again = manager.GetCacheIndex();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], index[0]);
}

TEST_F(DownloadCacheTest, StartUpRemovesTemporaryFoldersNoWriterHolds)
{
    // Names of 32 hexadecimal digits are what the clean-up looks for. This folder has no "__lock"
    // at all, the next has one that nobody holds, and the third has one that is held. "notes" has
    // no lock either, but its name keeps it out of the clean-up.
    const std::string crashed = Caches("Temp/0123456789abcdef0123456789abcdef");
    const std::string unlocked = Caches("Temp/11111111111111111111111111111111");
    const std::string live = Caches("Temp/22222222222222222222222222222222");
    const std::string foreign = Caches("Temp/notes");
    for (const std::string& folder : {crashed, unlocked, live, foreign})
    {
        ASSERT_TRUE(CreateDirectoryRecursive(folder));
        WriteText(folder + "/CAB", "data");
    }
    WriteText(unlocked + "/__lock", "");
    File lock;
    ASSERT_TRUE(lock.Open(live + "/__lock", File::kWritePermission));
    // The lock has to be held before the manager is created, because the clean-up runs at that
    // point, and it stays held until the checks are done.
    ASSERT_TRUE(lock.Lock(File::kExclusiveLock, false));

    GetCachingManager();
    EXPECT_FALSE(IsDirectoryCreated(crashed));
    EXPECT_FALSE(IsDirectoryCreated(unlocked));
    EXPECT_TRUE(IsDirectoryCreated(live));
    EXPECT_TRUE(IsDirectoryCreated(foreign));
    lock.Close();
}

TEST_F(DownloadCacheTest, NamedCacheDeletionAcceptsOnlyCacheNames)
{
    const std::string other = Caches("com.kavra.other");
    const std::string version = MakeVersion(other, "http://h/x.bundle", 0, {{"CAB-x", "x"}}, GetCacheTimeNow());
    WriteText(other + "/__info", std::to_string(GetCacheTimeNow() + 1000) + "\n1\n0\n");
    ASSERT_TRUE(CreateDirectoryRecursive(Caches("Acme/Game")));
    WriteText(Caches("Acme/Game/save.dat"), "precious");
    CachingManager& manager = GetCachingManager();
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Some of these are no plain folder names, such as "com.kavra.other/..", which would
        // resolve to the caches folder itself. Others exist but are not caches, such as "Acme" and
        // "Temp", and the last does not exist.
        for (const char* refused : {"", "/", ".", "..", "../x", "com.kavra.other/..", "/tmp", "Acme", "Acme/Game",
                                    "Temp", "com.kavra.missing"})
            EXPECT_FALSE(manager.DeleteCacheFolder(refused)) << refused;
    }
    EXPECT_TRUE(IsDirectoryCreated(GetDownloadCachesFolder()));
    EXPECT_EQ(ReadText(Caches("Acme/Game/save.dat")), "precious");
    EXPECT_TRUE(IsDirectoryCreated(version));

    // The cache's expiration is still 1000 ahead, so a deletion by name does not depend on it.
    // Here the folder itself goes as well.
    EXPECT_TRUE(manager.DeleteCacheFolder("com.kavra.other"));
    EXPECT_FALSE(IsDirectoryCreated(other));
}

TEST_F(DownloadCacheTest, CleanDeletesTheVersionsAndResetsTheAccounting)
{
    const std::string cache = Caches("com.kavra.cachetest");
    const std::string a = MakeVersion(cache, "http://h/a.bundle", 0, {{"CAB-a", "aaaa"}}, GetCacheTimeNow());
    WriteText(cache + "/keep.txt", "kept");
    DownloadCache& current = GetCachingManager().GetCurrentCache();
    WaitUntilReady(current);
    ASSERT_GT(current.GetBytesUsed(), 0u);
    EXPECT_TRUE(current.Clean());
    EXPECT_FALSE(IsDirectoryCreated(a));
    EXPECT_EQ(current.GetBytesUsed(), 0u);
    EXPECT_TRUE(current.GetEntries().empty());
    // Clean leaves the cache ready at once, so callers need not wait for another scan.
    EXPECT_TRUE(current.IsReady());
    EXPECT_EQ(ReadText(cache + "/keep.txt"), "kept");
}

TEST_F(DownloadCacheTest, TempFoldersAndSubfoldersAreMadeUnderTheCachesFolder)
{
    const std::string temp = CreateTempCacheFolder();
    ASSERT_FALSE(temp.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(temp.rfind(Caches("Temp/"), 0), 0u);
    // The name under "Temp/" is 32 characters long, the length the start-up clean-up recognises,
    // so a folder left behind by a crash can be removed later.
    EXPECT_EQ(temp.size(), Caches("Temp/").size() + 32);
    EXPECT_TRUE(IsDirectoryCreated(temp));
    EXPECT_NE(CreateTempCacheFolder(), temp);
    EXPECT_EQ(GetCachesSubfolder("", false), GetDownloadCachesFolder());
    EXPECT_EQ(GetCachesSubfolder("x/y", true), Caches("x/y"));
    EXPECT_TRUE(IsDirectoryCreated(Caches("x/y")));

    // Without any caches folder there is nothing to make.
    EnvironmentOverride none("XDG_CACHE_HOME", nullptr);
    // HOME has to go as well, since the usual place for caches without XDG_CACHE_HOME is below it.
    // Both functions then report failure with an empty string.
    none.Set("HOME", nullptr);
    EXPECT_EQ(GetCachesSubfolder("x", true), "");
    EXPECT_EQ(CreateTempCacheFolder(), "");
}

TEST_F(DownloadCacheTest, CachedLoadReportsAMissingOrDamagedVersion)
{
    const std::string cache = Caches("com.kavra.cachetest");
    GetCachingManager();
    LoadCachedAssetBundleOperation* missing = new LoadCachedAssetBundleOperation("http://h/none.bundle", 1, 0);
    // The load step is called directly on the test's own thread, so the error is there as soon as
    // it returns.
    missing->RunOnPreloadThread();
    EXPECT_EQ(missing->GetError(), "Could not read __info file.");
    missing->Release();
    const std::string folder =
        MakeVersion(cache, "http://h/a.bundle", 1, {{"CAB-1", "hello "}, {"CAB-2", "world"}}, GetCacheTimeNow());
    // The CRC runs over the contents of all files joined in the order "__info" lists them: "hello
    // " and "world" give 11 bytes. Adding 1 to it makes a value that cannot match.
    const uint32_t right = Crc32Finish(Crc32Update(Crc32Init(), "hello world", 11));
    LoadCachedAssetBundleOperation* wrong = new LoadCachedAssetBundleOperation("http://h/a.bundle", 1, right + 1);
    wrong->RunOnPreloadThread();
    char expected[160];
    snprintf(expected, sizeof(expected), "CRC Mismatch. Expected %lx, got %lx. Will not load cached AssetBundle",
             (unsigned long)(right + 1), (unsigned long)right);
    EXPECT_EQ(wrong->GetError(), expected);
    // A version that fails its CRC is deleted, so it is not tried and refused again on the next
    // load.
    EXPECT_FALSE(IsDirectoryCreated(folder));
    wrong->Release();

    // An edited "__info" that points out of the version folder is refused before any file is read.
    const std::string edited = MakeVersion(cache, "http://h/b.bundle", 1, {{"CAB-1", "x"}}, GetCacheTimeNow());
    // The header is well formed, with time 5 and one name, so it is the name alone that makes the
    // description unreadable. The error is the same as for a version that is not there.
    WriteText(edited + "/__info", "-1\n5\n1\n../../../secret\n");
    LogCapture log(LogCapture::kQuietConsole);
    LoadCachedAssetBundleOperation* outside = new LoadCachedAssetBundleOperation("http://h/b.bundle", 1, 0);
    outside->RunOnPreloadThread();
    EXPECT_EQ(outside->GetError(), "Could not read __info file.");
    EXPECT_FALSE(GetCachingManager().IsVersionCached("http://h/b.bundle", 1));
    outside->Release();
}
} // namespace
