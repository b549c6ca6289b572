// Web streams with a cache name: streams made by the data writer's web-stream writer, fed to a
// WebStream, decoded by the cache writers into a temporary folder and moved into the download
// cache as a version folder with its "__info".
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DownloadCacheTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Player/WebStream.h"
#include "Runtime/Player/WebStreamCacheWriters.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

namespace
{
// Builds web streams in memory from seeded random files, runs each through a WebStream that has a
// URL and version to cache under, and compares the outcome with the folders and records of the
// download cache. Run copies everything of interest into an Outcome before the stream is released,
// and ExpectCached then reads the version folder back from disk. Where caching must not happen,
// the tests look for an empty cache name and, mostly, a memory decompressor, while decoding itself
// goes on. The fixture waits for the current cache to be ready before a test starts, because the
// size accounting and eviction depend on it.
std::vector<uint8_t> Bytes(size_t size, uint32_t seed)
{
    // A fixed seed repeats the same bytes on every run. Random bytes hardly compress, so a
    // compressed payload stays about as long as its files and still spans several blocks.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random() >> 7);
    return bytes;
}

// Each file takes the next seed, so two files of equal size still differ and contents swapped
// between them would be noticed. A size of 0 gives an empty file.
std::vector<WebStreamWriterFile> Files(const std::vector<std::pair<std::string, size_t>>& sizes)
{
    std::vector<WebStreamWriterFile> files;
    uint32_t seed = 1;
    for (const auto& entry : sizes)
        files.push_back({entry.first, Bytes(entry.second, seed++)});
    return files;
}

std::vector<uint8_t> Stream(const std::vector<WebStreamWriterFile>& files, bool compressed)
{
    WebStreamWriterOptions options;
    options.compressed = compressed;
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed expectation does not end the helper, since the fatal ASSERT macros cannot be used
    // in a function that returns a value. The caller gets whatever bytes were written.
    EXPECT_TRUE(WriteWebStream(files, options, bytes, &error)) << error;
    return bytes;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::string text;
    ReadStringFromFile(text, path);
    // The iterators cover the string's full size, so zero bytes inside binary files are kept.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Holds copies only, so it stays valid after the stream it describes has been released.
struct Outcome
{
    bool error;
    std::string errorText;
    std::string cacheName;
    // The decompressor's kind as an int, or -1 when the stream has no decompressor.
    int kind;
};

class CacheWriters : public DownloadCacheTest
{
protected:
    void SetUp() override
    {
        DownloadCacheTest::SetUp();
        WaitUntilReady(GetCachingManager().GetCurrentCache());
    }

    // Feeds the whole stream at once and waits for its decoder.
    static Outcome Run(const std::vector<uint8_t>& bytes, const std::string& url, int32_t version)
    {
        WebStream* stream = WebStream::Create(url, version, 0);
        // The return value is the number of bytes taken; anything less than the whole stream would
        // mean that part of the input was left over.
        EXPECT_EQ(stream->Feed(bytes.data(), bytes.size(), true), bytes.size());
        // A stream may start with a cache writer and fall back to memory while decoding, so error,
        // cache name and kind are read only after the decoder is done.
        stream->WaitForDecoding();
        Outcome outcome;
        outcome.error = stream->HasError();
        outcome.errorText = outcome.error ? stream->GetError() : std::string();
        outcome.cacheName = stream->GetCacheName();
        outcome.kind = stream->GetDecompressor() != nullptr ? (int)stream->GetDecompressor()->GetKind() : -1;
        // Nothing may be read from the stream after this reference is given up, which is why the
        // texts were copied above.
        stream->Release();
        return outcome;
    }

    std::string VersionFolder(const std::string& url, int32_t version) const
    {
        return Caches("com.kavra.cachetest/" + DownloadCache::GetFolderName(url, version));
    }

    // The version folder holds exactly the files, in order in its "__info".
    void ExpectCached(const std::string& url, int32_t version, const std::vector<WebStreamWriterFile>& files)
    {
        const std::string folder = VersionFolder(url, version);
        std::vector<std::string> names;
        int64_t time = 0;
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(ReadVersionInfo(folder, &time, &names)) << folder;
        // The stored time must be at most a minute old, which shows that this run wrote the
        // record.
        EXPECT_GE(time, GetCacheTimeNow() - 60);
        ASSERT_EQ(names.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_EQ(names[i], files[i].name);
            // Comparing inside EXPECT_TRUE prints only the file name on failure, not hundreds of
            // thousands of bytes.
            EXPECT_TRUE(FileBytes(folder + "/" + files[i].name) == files[i].bytes) << files[i].name;
        }
        // A finished version must have neither a lock file nor anything left behind in the
        // temporary folder.
        EXPECT_FALSE(IsFileCreated(folder + "/__lock"));
        EXPECT_TRUE(TempIsEmpty());
    }

    // Anything still listed here is work that a cache writer neither moved into the cache nor
    // removed.
    bool TempIsEmpty() const
    {
        std::set<std::string> left;
        GetFolderContentsAtPath(Caches("Temp"), left);
        return left.empty();
    }
};

// The 300000-byte file is longer than two 128 KB blocks (262144 bytes), so it has to be written in
// pieces. The empty file has no bytes to trigger a write, yet must still appear in the version's
// record.
TEST_F(CacheWriters, BothKindsWriteAVersionFolderAndAccountForIt)
{
    // Files spanning several decoding steps and stream blocks, a tiny one between them, an empty one.
    const std::vector<WebStreamWriterFile> files =
        Files({{"CAB-big", 300000}, {"CAB-tiny", 10}, {"CAB-empty", 0}, {"CAB-large", 700001}});
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        // Separate URLs keep both versions in the cache, so the accounting below has two entries
        // to add up.
        const std::string url = compressed ? "http://h/a/pack.lzma.bundle?x=1" : "http://h/a/pack.raw.bundle";
        LogCapture log(LogCapture::kQuietConsole);
        const Outcome outcome = Run(Stream(files, compressed), url, 7);
        EXPECT_FALSE(outcome.error) << outcome.errorText;
        EXPECT_EQ(outcome.cacheName, url);
        EXPECT_EQ(outcome.kind, compressed ? kWebStreamLzmaCache : kWebStreamRawCache);
        ExpectCached(url, 7, files);
        // The first form fits the URL without a query. For the other, the log shows the query as
        // "***", so only the text from the question mark on is compared.
        EXPECT_TRUE(log.Contains(url + " cached to " + VersionFolder(url, 7)) ||
                    log.Contains("?*** cached to " + VersionFolder(url, 7)));
    }
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    const std::vector<DownloadCacheEntry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The size kept in each entry must match its folder on disk, and the cache's total must be
    // exactly the sum of the two.
    for (const DownloadCacheEntry& entry : entries)
        EXPECT_EQ(entry.size, GetFolderSize(entry.path));
    EXPECT_EQ(cache.GetBytesUsed(), entries[0].size + entries[1].size);
    // The cache folder made for the first version carries the cache description.
    int64_t expiration = 0, oldest = 0;
    EXPECT_TRUE(ReadCacheInfo(Caches("com.kavra.cachetest"), expiration, oldest));
}

TEST_F(CacheWriters, MessagesHideTheURLsSecrets)
{
    const std::vector<WebStreamWriterFile> files = Files({{"CAB-a", 100}});
    LogCapture log(LogCapture::kQuietConsole);
    const std::string url = "https://user:hunter2@h/p/secret.bundle?token=abc";
    EXPECT_FALSE(Run(Stream(files, false), url, 1).error);
    // Without this flag the test would also pass if no message had been logged at all.
    bool found = false;
    for (const ConsoleLine& line : log.ConsoleLines())
    {
        EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("token"), std::string::npos) << line.text;
        // Comparing with 0 demands that the line starts with the masked URL: user and password
        // become one "***", the query another.
        found = found || line.text.find("https://***@h/p/secret.bundle?*** cached to ") == 0;
    }
    EXPECT_TRUE(found);
}

TEST_F(CacheWriters, ASecondDownloadReplacesTheVersion)
{
    const std::string url = "http://h/again.bundle";
    const std::vector<WebStreamWriterFile> first = Files({{"CAB-one", 5000}, {"CAB-two", 7000}});
    std::vector<WebStreamWriterFile> second = {{"CAB-three", Bytes(9000, 99)}};
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_FALSE(Run(Stream(first, true), url, 3).error);
    ASSERT_FALSE(Run(Stream(second, true), url, 3).error);
    ExpectCached(url, 3, second);
    // ExpectCached follows the names in "__info" and would not see a leftover file of the first
    // download, so that is checked here.
    EXPECT_FALSE(IsFileCreated(VersionFolder(url, 3) + "/CAB-one"));
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    // The replaced version must leave the books too: one entry, with the used bytes equal to the
    // new folder alone.
    ASSERT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_EQ(cache.GetBytesUsed(), GetFolderSize(VersionFolder(url, 3)));
}

TEST_F(CacheWriters, AFullCacheFallsBackToMemoryAtTheFirstBlock)
{
    const std::vector<WebStreamWriterFile> files = Files({{"CAB-a", 200000}, {"CAB-b", 100}});
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    // With 1000 bytes allowed, the 200100 bytes of files can never fit, even in an empty cache, so
    // evicting cannot help.
    cache.SetMaximumBytes(1000);
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        const Outcome outcome = Run(Stream(files, compressed), "http://h/full.bundle", 1);
        EXPECT_FALSE(outcome.error) << outcome.errorText;
        // The cleared name tells callers that nothing was cached, although the stream was created
        // with a URL and decoded without error.
        EXPECT_EQ(outcome.cacheName, "");
        EXPECT_EQ(outcome.kind, compressed ? kWebStreamLzmaMemory : kWebStreamRawMemory);
        EXPECT_FALSE(IsDirectoryCreated(VersionFolder("http://h/full.bundle", 1)));
        EXPECT_TRUE(TempIsEmpty());
    }
}

TEST_F(CacheWriters, MakingRoomEvictsOlderVersions)
{
    const std::string cacheFolder = Caches("com.kavra.cachetest");
    // The old version is put on disk while no manager exists, so the one made by the next
    // GetCachingManager call has to find it by itself.
    CleanupCachingManager();
    const std::string old = MakeVersion(cacheFolder, "http://h/old.bundle", 0, {{"CAB-old", std::string(5000, 'o')}},
                                        GetCacheTimeNow() - 1000);
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    WaitUntilReady(cache);
    // Only 3000 bytes stay free, too few for the 4000-byte file. Removing the old version frees at
    // least 5000 more, which is enough.
    cache.SetMaximumBytes(cache.GetBytesUsed() + 3000);
    const std::vector<WebStreamWriterFile> files = Files({{"CAB-new", 4000}});
    LogCapture log(LogCapture::kQuietConsole);
    const Outcome outcome = Run(Stream(files, false), "http://h/new.bundle", 0);
    EXPECT_FALSE(outcome.error) << outcome.errorText;
    EXPECT_FALSE(IsDirectoryCreated(old));
    ExpectCached("http://h/new.bundle", 0, files);
}

TEST_F(CacheWriters, AnUnusableCachesFolderFallsBackToMemory)
{
    // A file where the caches folder would be: no temporary folder can be made.
    WriteText(m_Root.Path("blocked"), "x");
    // Set after SetUp has made the cache ready, so the failure arises during the download and not
    // while the cache starts.
    m_Environment.Set("XDG_CACHE_HOME", m_Root.Path("blocked").c_str());
    const Outcome outcome = Run(Stream(Files({{"CAB-a", 100}}), false), "http://h/blocked.bundle", 1);
    EXPECT_FALSE(outcome.error) << outcome.errorText;
    EXPECT_EQ(outcome.cacheName, "");
    EXPECT_EQ(outcome.kind, kWebStreamRawMemory);
}

TEST_F(CacheWriters, EntryNamesThatWouldLeaveTheFolderAreRefused)
{
    struct Case
    {
        // The refused name comes last, which lets the trace use back(). "CAB-ok" in front shows
        // that one good entry does not let the stream through; "__info" would clash with the
        // version's own record, and a repeated name would put two entries into one file.
        std::vector<std::string> names;
    } cases[] = {
        {{"../escaped"}},
        {{"CAB-ok", "../../escaped"}},
        {{"/tmp/escaped-absolute"}},
        {{"sub/escaped"}},
        {{"__info"}},
        {{"CAB-twice", "CAB-twice"}},
    };
    for (const Case& c : cases)
    {
        for (bool compressed : {true, false})
        {
            SCOPED_TRACE(c.names.back() + (compressed ? " compressed" : " stored"));
            std::vector<WebStreamWriterFile> files;
            uint32_t seed = 5;
            for (const std::string& name : c.names)
                files.push_back({name, Bytes(300, seed++)});
            LogCapture log(LogCapture::kQuietConsole);
            const Outcome outcome = Run(Stream(files, compressed), "http://h/evil.bundle", 1);
            // The cache refuses the stream; decoding goes on in memory, where names are only keys.
            EXPECT_EQ(outcome.cacheName, "");
            EXPECT_TRUE(log.Contains("cannot be stored in the download cache"));
            EXPECT_FALSE(IsDirectoryCreated(VersionFolder("http://h/evil.bundle", 1)));
            // These are places outside the version folder: the caches folder, the test's root and
            // the absolute path itself.
            EXPECT_FALSE(IsFileCreated(Caches("escaped")));
            EXPECT_FALSE(IsFileCreated(m_Root.Path("escaped")));
            EXPECT_FALSE(IsFileCreated("/tmp/escaped-absolute"));
            EXPECT_TRUE(TempIsEmpty());
        }
    }
}

// A stored stream whose directory lists a file that starts inside another before that other one:
// a writer that waits for the open file to end before opening the next would never finish the
// piece. Each entry's part of a piece is written on its own.
TEST_F(CacheWriters, OverlappingEntriesOutOfPayloadOrderFinish)
{
    // Written in order first: "B" (50000 bytes) then "A" (500000 bytes) after a 24-byte directory.
    std::vector<WebStreamWriterFile> files = Files({{"B", 50000}, {"A", 500000}});
    // Must be stored, not compressed, because the directory is patched in place below.
    std::vector<uint8_t> bytes = Stream(files, false);
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()), kWebStreamParsed);
    uint8_t* payload = bytes.data() + header.headerSize;
    // Writes big-endian, the byte order of the directory: 250024 becomes 00 03 D0 A8.
    auto put = [](uint8_t* at, uint32_t value) {
        at[0] = uint8_t(value >> 24);
        at[1] = uint8_t(value >> 16);
        at[2] = uint8_t(value >> 8);
        at[3] = uint8_t(value);
    };
    // The directory: count, then "B\0" offset size, "A\0" offset size.
    ASSERT_EQ(memcmp(payload + 4, "B", 2), 0);
    ASSERT_EQ(memcmp(payload + 14, "A", 2), 0);
    // B now lies across the first 256 KB boundary, inside A, which starts at the payload's files.
    put(payload + 6, 24 + 250000);
    put(payload + 10, 50000);
    put(payload + 16, 24);
    put(payload + 20, 500000);
    const std::vector<uint8_t> whole(payload, bytes.data() + bytes.size());
    // The expected contents are cut from the patched payload, since the entries no longer match
    // the files first generated. B stays first, as in the directory.
    std::vector<WebStreamWriterFile> expected = {
        {"B", std::vector<uint8_t>(whole.begin() + 24 + 250000, whole.begin() + 24 + 300000)},
        {"A", std::vector<uint8_t>(whole.begin() + 24, whole.begin() + 24 + 500000)}};

    LogCapture log(LogCapture::kQuietConsole);
    const Outcome outcome = Run(bytes, "http://h/overlap.bundle", 2);
    EXPECT_FALSE(outcome.error) << outcome.errorText;
    EXPECT_EQ(outcome.kind, kWebStreamRawCache);
    ExpectCached("http://h/overlap.bundle", 2, expected);
}

TEST_F(CacheWriters, PayloadsEndingOnABlockBoundary)
{
    // Directory (4 + 10 + 10 bytes) and two files exactly filling 128 KB blocks of the stored payload.
    for (size_t total : {size_t(131072), size_t(262144)})
    {
        SCOPED_TRACE(total);
        const std::vector<WebStreamWriterFile> files = Files({{"CAB-x", 1000}, {"CAB-y", total - 24 - 1000}});
        // A URL for each size keeps the second round from replacing the version of the first.
        const std::string url = "http://h/edge" + std::to_string(total) + ".bundle";
        LogCapture log(LogCapture::kQuietConsole);
        const Outcome outcome = Run(Stream(files, false), url, 1);
        EXPECT_FALSE(outcome.error) << outcome.errorText;
        ExpectCached(url, 1, files);
    }
}
} // namespace
