// Web streams decoded as their bytes arrive: streams written by the data writer (raw and LZMA,
// several files and levels) give back every file however the bytes are cut into pieces; level
// progress and ready-to-start follow the decoded data; damaged streams fail with their error
// text, list nothing and never hang or crash; streams can be stopped and released mid-way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "Player/WebStream/WebStreamTestData.h"
#include "Runtime/Foundation/CRC32.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Player/WebStream.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

using namespace WebStreamTestData;

namespace
{
std::vector<uint8_t> Bytes(size_t size, uint32_t seed, bool compressible)
{
    std::vector<uint8_t> data(size);
    std::mt19937 random{seed};
    for (size_t i = 0; i < size; ++i)
        data[i] = compressible ? uint8_t("kavra web stream "[i % 17] + (i / 4096 % 5)) : uint8_t(random());
    return data;
}

// Several files across several memory blocks and queue blocks, one empty.
std::vector<File> LevelFiles()
{
    return {
        {"CAB-level0", Bytes(150000, 1, true)},
        {"CAB-level0.resS", Bytes(90000, 2, false)},
        {"CAB-level1", Bytes(210000, 3, true)},
        {"empty", {}},
        {"CAB-level2", Bytes(5000, 4, false)},
    };
}

std::vector<uint8_t> Write(const std::vector<File>& files, bool compressed, std::vector<size_t> levels = {},
                           uint32_t levelsBeforeStart = 1, uint32_t dictionarySize = 1u << 20)
{
    WebStreamWriterOptions options;
    options.compressed = compressed;
    options.levelFileCounts = std::move(levels);
    options.levelsBeforeStart = levelsBeforeStart;
    options.lzmaDictionarySize = dictionarySize;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteWebStream(files, options, bytes, &error)) << error;
    return bytes;
}

std::vector<uint8_t> ReadEntry(const WebStreamDirectoryEntry& entry)
{
    std::vector<uint8_t> out;
    for (uint64_t position = entry.start; position < entry.end;)
    {
        const size_t block = size_t(position / kWebStreamMemoryBlockSize);
        const size_t offset = size_t(position % kWebStreamMemoryBlockSize);
        const size_t chunk = size_t(std::min<uint64_t>(kWebStreamMemoryBlockSize - offset, entry.end - position));
        out.insert(out.end(), entry.blocks[block] + offset, entry.blocks[block] + offset + chunk);
        position += chunk;
    }
    return out;
}

uint32_t CrcOfFiles(const std::vector<File>& files)
{
    uint32_t crc = CRC32Begin();
    for (const File& file : files)
        crc = CRC32Update(crc, file.bytes.data(), file.bytes.size());
    return CRC32Finish(crc);
}

struct Outcome
{
    bool error = false;
    std::string errorText;
    std::map<std::string, std::vector<uint8_t>> files;
    size_t listed = 0;
    int32_t levelsComplete = 0;
    bool ready = false;
    bool done = false;
    bool finished = false;
    bool inGlobalList = false;
    size_t fed = 0;
};

// Feeds the bytes in pieces of the given size (the last one completes the download), waits for
// the decoder and collects what the stream lists.
Outcome Decode(const std::vector<uint8_t>& bytes, size_t piece, uint32_t crc = 0)
{
    Outcome outcome;
    WebStream* stream = WebStream::Create("", 0, crc);
    if (bytes.empty())
        stream->Feed(nullptr, 0, true);
    while (outcome.fed < bytes.size())
    {
        const size_t size = std::min(piece, bytes.size() - outcome.fed);
        const bool last = outcome.fed + size == bytes.size();
        const size_t copied = stream->Feed(bytes.data() + outcome.fed, size, last);
        outcome.fed += copied;
        if (copied != size)
        {
            // The stream failed: end the download so the decoder ends too.
            stream->Feed(nullptr, 0, true);
            break;
        }
    }
    stream->WaitForDecoding();
    outcome.error = stream->HasError();
    if (outcome.error)
        outcome.errorText = stream->GetError();
    if (WebStreamDecompressor* decompressor = stream->GetDecompressor())
    {
        outcome.listed = decompressor->GetDirectory().size();
        for (const WebStreamDirectoryEntry& entry : decompressor->GetDirectory())
            outcome.files[entry.name] = ReadEntry(entry);
    }
    outcome.levelsComplete = stream->GetLevelsComplete();
    outcome.ready = stream->IsReadyToStart();
    outcome.done = stream->IsDone();
    outcome.finished = stream->IsFinished();
    outcome.inGlobalList = IsWebStreamInGlobalList(stream);
    stream->Release();
    return outcome;
}

// Waits (bounded) until the decoder has decoded at least size bytes.
bool WaitForProcessed(WebStream& stream, uint32_t size)
{
    for (int i = 0; i < 2000; ++i)
    {
        WebStreamDecompressor* decompressor = stream.GetDecompressor();
        if (stream.HasError() || (decompressor != nullptr && decompressor->GetProcessedSize() >= size))
            return !stream.HasError();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Field offsets of a writer header (texts "kavra-web-1" and "4.3.4f1").
struct WriterLayout
{
    static constexpr size_t kVersion = 9;
    static constexpr size_t kHeaderSize = 9 + 4 + 12 + 8 + 4;
    static constexpr size_t kLevelsBeforeStart = kHeaderSize + 4;
    static constexpr size_t kLevelCount = kHeaderSize + 8;
    static constexpr size_t kLevels = kHeaderSize + 12;
    static size_t CompleteSize(size_t levels) { return kLevels + 8 * levels; }
};
} // namespace

TEST(WebStreamDecoding, RoundTripsInAnyPieceSizes)
{
    const std::vector<File> files = LevelFiles();
    for (bool compressed : {false, true})
    {
        const std::vector<uint8_t> bytes = Write(files, compressed, {2, 2, 1}, 2);
        for (size_t piece : {bytes.size(), size_t(1), size_t(7), size_t(4096), size_t(131071), size_t(131072)})
        {
            SCOPED_TRACE(testing::Message() << (compressed ? "LZMA" : "raw") << ", pieces of " << piece);
            const Outcome outcome = Decode(bytes, piece, CrcOfFiles(files));
            ASSERT_FALSE(outcome.error) << outcome.errorText;
            EXPECT_EQ(bytes.size(), outcome.fed);
            ASSERT_EQ(files.size(), outcome.listed);
            for (const File& file : files)
                EXPECT_TRUE(outcome.files.at(file.name) == file.bytes) << file.name;
            EXPECT_EQ(3, outcome.levelsComplete);
            EXPECT_TRUE(outcome.ready);
            EXPECT_TRUE(outcome.done);
            EXPECT_TRUE(outcome.finished);
            EXPECT_FALSE(outcome.inGlobalList);
        }
    }
    // Blocks handed back go to the pool, which keeps a few.
    EXPECT_LE(GetWebStreamBlockPoolCount(), int32_t(kWebStreamMaxPooledBlocks));
}

TEST(WebStreamDecoding, LevelsCompleteAsTheirDataArrives)
{
    const std::vector<File> files = {{"CAB-first", Bytes(300000, 5, false)}, {"CAB-second", Bytes(400000, 6, false)}};
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "LZMA" : "raw");
        const std::vector<uint8_t> bytes = Write(files, compressed, {1, 1}, 1);
        WebStreamHeader header;
        ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
        const uint32_t firstLevelEnd = header.levels[0].dataEnd;

        WebStream* stream = WebStream::Create("", 0, 0);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(0.0f, stream->GetStartProgress());
        // Whole blocks reaching past the first level's stored end (the decoder takes only full
        // blocks before the download is complete).
        const size_t firstPart = (header.headerSize + header.levels[0].payloadEnd + kWebStreamBlockSize) /
                                 kWebStreamBlockSize * kWebStreamBlockSize;
        ASSERT_LT(firstPart, bytes.size());
        ASSERT_EQ(firstPart, stream->Feed(bytes.data(), firstPart, false));
        ASSERT_TRUE(WaitForProcessed(*stream, firstLevelEnd));
        EXPECT_TRUE(IsWebStreamInGlobalList(stream));

        UpdateAllWebStreams();
        EXPECT_EQ(1, stream->GetLevelsComplete());
        EXPECT_TRUE(stream->IsReadyToStart());
        EXPECT_TRUE(stream->IsDone());
        EXPECT_EQ(1.0f, stream->GetStartProgress());
        const float second = stream->GetProgressForLevel(1);
        EXPECT_GT(second, 0.0f);
        EXPECT_LT(second, 1.0f);
        // Only the first file is all there; the directory lists it alone.
        const std::vector<WebStreamDirectoryEntry> listed = stream->GetDecompressor()->CopyDirectory();
        ASSERT_EQ(1u, listed.size());
        EXPECT_EQ("CAB-first", listed[0].name);
        EXPECT_TRUE(ReadEntry(listed[0]) == files[0].bytes);

        ASSERT_EQ(bytes.size() - firstPart, stream->Feed(bytes.data() + firstPart, bytes.size() - firstPart, true));
        stream->WaitForDecoding();
        EXPECT_EQ(2, stream->GetLevelsComplete());
        EXPECT_EQ(1.0f, stream->GetProgressForLevel(1));
        EXPECT_EQ(2u, stream->GetDecompressor()->GetDirectory().size());
        // All levels complete: no more per-frame steps.
        EXPECT_FALSE(IsWebStreamInGlobalList(stream));
        UpdateAllWebStreams();
        EXPECT_EQ(0, log.Count());
        // A level outside the table is reported.
        EXPECT_EQ(0.0f, stream->GetProgressForLevel(2));
        EXPECT_EQ(1, log.Count("GetProgressForLevel level index is out of range"));
        stream->Release();
    }
}

TEST(WebStreamDecoding, ProgressBeforeTheHeaderAndWithNothingToWaitFor)
{
    const std::vector<File> files = LevelFiles();
    const std::vector<uint8_t> bytes = Write(files, false, {2, 3}, 0);
    LogCapture log(LogCapture::kQuietConsole);
    WebStream* stream = WebStream::Create("", 0, 0);
    EXPECT_EQ(0.0f, stream->GetStartProgress());
    EXPECT_FALSE(stream->IsDone());
    // One full block: the header is parsed, the first level not yet complete.
    ASSERT_EQ(size_t(kWebStreamBlockSize), stream->Feed(bytes.data(), kWebStreamBlockSize, false));
    ASSERT_TRUE(WaitForProcessed(*stream, 1));
    UpdateAllWebStreams();
    // No level before start: ready at once, and its progress is whole without an error.
    EXPECT_TRUE(stream->IsReadyToStart());
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(1.0f, stream->GetStartProgress());
    EXPECT_EQ(0, stream->GetLevelsComplete());
    EXPECT_EQ(0, log.Count());
    stream->Feed(bytes.data() + kWebStreamBlockSize, bytes.size() - kWebStreamBlockSize, true);
    stream->WaitForDecoding();
    EXPECT_EQ(2, stream->GetLevelsComplete());
    stream->Release();
}

TEST(WebStreamDecoding, ExpectedCrcHoldsDoneUntilDecodingFinished)
{
    const std::vector<File> files = {{"CAB-first", Bytes(300000, 7, false)}, {"CAB-second", Bytes(400000, 8, false)}};
    const std::vector<uint8_t> bytes = Write(files, false, {1, 1}, 1);
    WebStream* stream = WebStream::Create("", 0, CrcOfFiles(files));
    const size_t firstPart = 3 * kWebStreamBlockSize;
    stream->Feed(bytes.data(), firstPart, false);
    ASSERT_TRUE(WaitForProcessed(*stream, 300000 + 100));
    UpdateAllWebStreams();
    EXPECT_TRUE(stream->IsReadyToStart());
    EXPECT_FALSE(stream->IsDone());
    stream->Feed(bytes.data() + firstPart, bytes.size() - firstPart, true);
    stream->WaitForDecoding();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_FALSE(stream->HasError());
    stream->Release();
}

TEST(WebStreamDecoding, DamagedStreamsFailClearlyAndListNothing)
{
    const std::vector<File> files = LevelFiles();
    const std::vector<uint8_t> raw = Write(files, false);
    const std::vector<uint8_t> lzma = Write(files, true);
    WebStreamHeader rawHeader;
    WebStreamHeader lzmaHeader;
    ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(rawHeader, raw.data(), raw.data() + raw.size()));
    ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(lzmaHeader, lzma.data(), lzma.data() + lzma.size()));
    const size_t rawComplete = WriterLayout::CompleteSize(1);
    const size_t lzmaPayload = lzmaHeader.headerSize;
    // The second directory entry's offset in the raw payload.
    const size_t secondOffset = rawHeader.headerSize + 4 + files[0].name.size() + 1 + 8 + files[1].name.size() + 1;
    const std::string cannotParse = "Invalid Kavra Web File (Can't parse header).";

    struct Case
    {
        const char* what;
        const std::vector<uint8_t>& base;
        size_t offset; // of the word (big-endian) or byte to change
        uint32_t value;
        int edit; // 0 a word is set, 1 a byte is set, 2 a byte is flipped with the value
        size_t keep;      // bytes fed (0: all)
        std::string error; // exact, or a prefix when it ends in '*'
        uint32_t crc;
    } cases[] = {
        {"signature", raw, 0, 0x4b617873, 0, 0, cannotParse, 0},
        {"levels before start above the level count", raw, WriterLayout::kLevelsBeforeStart, 2, 0, 0, cannotParse, 0},
        {"level count 0", raw, WriterLayout::kLevelCount, 0, 0, 0, cannotParse, 0},
        {"level count beyond the header", lzma, WriterLayout::kLevelCount, 0x10000000, 0, 0, cannotParse, 0},
        {"header size beyond the stream", lzma, WriterLayout::kHeaderSize, 0x7fffffff, 0, 0, cannotParse, 0},
        {"header size below its fields", raw, WriterLayout::kHeaderSize, 20, 0, 0, cannotParse, 0},
        {"raw version 1 (no complete size)", raw, WriterLayout::kVersion, 1, 0, 0, cannotParse, 0},
        {"raw complete size below the header size", raw, rawComplete, 10, 0, 0, cannotParse, 0},
        {"raw complete size beyond the bytes", raw, rawComplete, uint32_t(raw.size() + 1000), 0, 0,
         "Bad file length.", 0},
        {"raw complete size of 4 GB", raw, rawComplete, 0xffffff00u, 0, 0, "Bad file length.", 0},
        {"raw level beyond the payload", raw, WriterLayout::kLevels + 4, uint32_t(raw.size()), 0, 0, cannotParse, 0},
        {"truncated raw body", raw, 0, 0, 0, raw.size() - 1000, "Bad file length.", 0},
        {"truncated LZMA body", lzma, 0, 0, 0, lzma.size() - 1000, "Bad file length.", 0},
        {"LZMA header cut short", lzma, 0, 0, 0, lzmaPayload + 5,
         "Invalid Kavra Web File (LZMA header to short, got 5, needed 13).", 0},
        {"bad LZMA properties", lzma, lzmaPayload, 225, 1, 0,
         "Invalid Kavra Web File (Couldn't Decode LZMA Header, Error 4, props: e1*", 0},
        {"LZMA size not the level table's", lzma, lzmaPayload + 5, 1, 2, 0, "Invalid Kavra Web File (LZMA size *", 0},
        {"damaged LZMA data", lzma, lzmaPayload + 2000, 0x55, 2, 0, "*", CrcOfFiles(files)},
        {"directory entry wrapping in 32 bits", raw, secondOffset, 0xfffffff0u, 0, 0,
         "Invalid Kavra Web File (Can't read Directory).", 0},
        {"CRC mismatch", raw, 0, 0, 0, 0, "CRC Mismatch. Expected 1234, got *", 0x1234},
        {"nothing at all", raw, 0, 0, 0, size_t(-1), cannotParse, 0},
    };
    for (const Case& c : cases)
    {
        for (size_t piece : {size_t(1) << 30, size_t(4096)})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << piece);
            std::vector<uint8_t> bytes = c.base;
            if (c.edit == 1)
                bytes[c.offset] = uint8_t(c.value);
            else if (c.edit == 2)
                bytes[c.offset] ^= uint8_t(c.value);
            else if (c.value != 0 || c.offset != 0)
                SetWord(bytes, c.offset, c.value);
            if (c.keep == size_t(-1))
                bytes.clear();
            else if (c.keep != 0)
                bytes.resize(c.keep);
            LogCapture log(LogCapture::kQuietConsole);
            const Outcome outcome = Decode(bytes, piece, c.crc);
            ASSERT_TRUE(outcome.error);
            if (!c.error.empty() && c.error.back() == '*')
                EXPECT_EQ(0u, outcome.errorText.find(c.error.substr(0, c.error.size() - 1))) << outcome.errorText;
            else
                EXPECT_EQ(c.error, outcome.errorText);
            EXPECT_EQ(0u, outcome.listed);
            EXPECT_TRUE(outcome.done);
            EXPECT_FALSE(outcome.ready);
        }
    }
}

TEST(WebStreamDecoding, StoredPayloadLongerThanDeclaredIsReportedThenFailsItsLength)
{
    const std::vector<File> files = LevelFiles();
    std::vector<uint8_t> bytes = Write(files, false);
    // A complete size one byte short: the piece crossing it is dropped with a report.
    SetWord(bytes, WriterLayout::CompleteSize(1), uint32_t(bytes.size() - 1));
    // Keep the level table within the shorter payload.
    WebStreamHeader header;
    ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
    SetWord(bytes, WriterLayout::kLevels, header.levels[0].payloadEnd - 1);
    SetWord(bytes, WriterLayout::kLevels + 4, header.levels[0].dataEnd - 1);
    LogCapture log(LogCapture::kQuietConsole);
    const Outcome outcome = Decode(bytes, bytes.size());
    EXPECT_EQ("Bad file length.", outcome.errorText);
    EXPECT_EQ(1, log.Count("Processing more than expected, "));
    EXPECT_EQ(0u, outcome.listed);
}

TEST(WebStreamDecoding, DeclaredGigabytesCostOnlyTheBytesThatArrive)
{
    // Small streams whose level table (and LZMA header) declare almost 4 GB of decoded data.
    const std::vector<File> files = {{"CAB-small", Bytes(1000, 9, false)}};
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "LZMA" : "raw");
        std::vector<uint8_t> bytes = Write(files, compressed, {}, 1, 1u << 16);
        const uint32_t declared = 0xffffff00u;
        SetWord(bytes, WriterLayout::kLevels + 4, declared);
        if (compressed)
        {
            SetWord(bytes, WriterLayout::kLevels, declared); // the payload end grows with it
            WebStreamHeader header;
            ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
            for (int i = 0; i < 8; ++i)
                bytes[header.headerSize + 5 + i] = uint8_t(uint64_t(declared) >> (8 * i));
        }
        else
        {
            SetWord(bytes, WriterLayout::kLevels, declared);
            SetWord(bytes, WriterLayout::CompleteSize(1), declared + 200);
        }
        WebStream* stream = WebStream::Create("", 0, 0);
        stream->Feed(bytes.data(), bytes.size(), true);
        stream->WaitForDecoding();
        EXPECT_EQ("Bad file length.", stream->GetError());
        WebStreamDecompressor* decompressor = stream->GetDecompressor();
        ASSERT_NE(nullptr, decompressor);
        EXPECT_LE(declared, decompressor->GetTotalSize());
        EXPECT_EQ(size_t(decompressor->GetTotalSize() / kWebStreamMemoryBlockSize + 1), decompressor->GetBlockCount());
        size_t allocated = 0;
        if (auto* l = dynamic_cast<LzmaMemoryDecompressor*>(decompressor))
            allocated = l->GetAllocatedBlockCount();
        if (auto* r = dynamic_cast<RawMemoryDecompressor*>(decompressor))
            allocated = r->GetAllocatedBlockCount();
        EXPECT_EQ(1u, allocated);
        EXPECT_TRUE(decompressor->GetDirectory().empty());
        stream->Release();
    }
}

TEST(WebStreamDecoding, StopAndReleaseWhileDecoding)
{
    const std::vector<File> files = {{"CAB-big", Bytes(3000000, 10, true)}, {"CAB-noise", Bytes(1500000, 11, false)}};
    const std::vector<uint8_t> lzma = Write(files, true);
    const std::vector<uint8_t> raw = Write(files, false);

    // Released at once, with the decoder busy on a whole download.
    for (const std::vector<uint8_t>* bytes : {&lzma, &raw})
    {
        WebStream* stream = WebStream::Create("", 0, 0);
        std::thread feeder([stream, bytes] { stream->Feed(bytes->data(), bytes->size(), true); });
        feeder.join();
        stream->Release();
    }

    // Stopped mid-way: the decoder ends, and a feeder waiting for blocks gives up instead of hanging.
    for (const std::vector<uint8_t>* bytes : {&lzma, &raw})
    {
        WebStream* stream = WebStream::Create("", 0, 0);
        std::atomic<size_t> copied{0};
        stream->Feed(bytes->data(), 2 * kWebStreamBlockSize, false);
        std::thread feeder([stream, bytes, &copied] {
            copied = stream->Feed(bytes->data() + 2 * kWebStreamBlockSize, bytes->size() - 2 * kWebStreamBlockSize, false);
        });
        stream->Stop();
        feeder.join();
        EXPECT_LE(copied.load(), bytes->size() - 2 * kWebStreamBlockSize);
        EXPECT_FALSE(stream->IsFinished());
        // Feeding a stopped stream returns at once.
        EXPECT_LE(stream->Feed(bytes->data(), bytes->size(), true), size_t(kWebStreamMaxBlocksInFlight) * kWebStreamBlockSize);
        stream->WaitForDecoding();
        stream->Release();
    }

    // Released by another thread while the feeder still feeds in pieces: the feeder holds its own
    // reference, so the stream lives until both let go.
    {
        WebStream* stream = WebStream::Create("", 0, 0);
        stream->Retain();
        std::thread feeder([stream, &lzma] {
            for (size_t fed = 0; fed < lzma.size(); fed += 50000)
                stream->Feed(lzma.data() + fed, std::min<size_t>(50000, lzma.size() - fed), fed + 50000 >= lzma.size());
            stream->Release();
        });
        stream->Release();
        feeder.join();
    }
    EXPECT_LE(GetWebStreamBlockPoolCount(), int32_t(kWebStreamMaxPooledBlocks));
}

TEST(WebStreamDecoding, AFeederFasterThanTheDecoderHoldsAtMostNineBlocks)
{
    const std::vector<File> files = {{"CAB-big", Bytes(4000000, 12, true)}};
    const std::vector<uint8_t> bytes = Write(files, true);
    WebStream* stream = WebStream::Create("", 0, 0);
    std::atomic<bool> feeding{true};
    std::atomic<int32_t> most{0};
    std::thread watcher([&] {
        while (feeding.load())
        {
            most = std::max(most.load(), stream->GetBlocksInFlight());
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(bytes.size(), stream->Feed(bytes.data(), bytes.size(), true));
    feeding = false;
    watcher.join();
    stream->WaitForDecoding();
    EXPECT_FALSE(stream->HasError()) << stream->GetError();
    EXPECT_LE(most.load(), int32_t(kWebStreamMaxBlocksInFlight));
    EXPECT_EQ(0, stream->GetBlocksInFlight());
    stream->Release();
}

TEST(WebStreamDecoding, ACacheNameWithoutAUsableCacheDecodesIntoMemory)
{
    // A file where the caches folder would be: the cache writer cannot start, the stream decodes
    // into memory (writing into a usable cache is the download cache's tests' part).
    TempFolder folder;
    ASSERT_TRUE(WriteBytesToFile("x", 1, folder.Path("blocked")));
    EnvironmentOverride environment("XDG_CACHE_HOME", folder.Path("blocked").c_str());
    const std::vector<File> files = LevelFiles();
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "LZMA" : "raw");
        const std::vector<uint8_t> bytes = Write(files, compressed);
        WebStream* stream = WebStream::Create("http://example.invalid/bundle.kavra", 3, 0);
        EXPECT_EQ("http://example.invalid/bundle.kavra", stream->GetCacheName());
        EXPECT_EQ(3, stream->GetCacheVersion());
        stream->SetDecoderThreadPriority(kBelowNormalPriority);
        stream->Feed(bytes.data(), bytes.size(), true);
        stream->WaitForDecoding();
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        // Its consumer sees the cache name cleared: the files are in memory.
        EXPECT_EQ("", stream->GetCacheName());
        ASSERT_NE(nullptr, stream->GetDecompressor());
        EXPECT_EQ(compressed ? kWebStreamLzmaMemory : kWebStreamRawMemory, stream->GetDecompressor()->GetKind());
        EXPECT_EQ(files.size(), stream->GetDecompressor()->GetDirectory().size());
        EXPECT_EQ(0, stream->GetAssetBundleInstanceID());
        stream->SetAssetBundleInstanceID(-1234);
        EXPECT_EQ(-1234, stream->GetAssetBundleInstanceID());
        stream->Release();
    }
}

TEST(WebStreamDecoding, ProgressStepsRunWhileBytesArrive)
{
    const std::vector<File> files = LevelFiles();
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "LZMA" : "raw");
        const std::vector<uint8_t> bytes = Write(files, compressed, {1, 1, 1, 2}, 2);
        WebStream* stream = WebStream::Create("", 0, 0);
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            for (size_t at = 0; at < bytes.size(); at += 4096)
                stream->Feed(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at), at + 4096 >= bytes.size());
            fed = true;
        });
        // The main thread's per-frame steps while the feeder and the decoder run.
        float lastProgress = 0.0f;
        int32_t lastLevels = 0;
        bool wasReady = false;
        while (!fed.load() || IsWebStreamInGlobalList(stream))
        {
            UpdateAllWebStreams();
            const float progress = stream->GetStartProgress();
            EXPECT_GE(progress, lastProgress);
            EXPECT_GE(stream->GetLevelsComplete(), lastLevels);
            EXPECT_TRUE(!wasReady || stream->IsReadyToStart());
            lastProgress = progress;
            lastLevels = stream->GetLevelsComplete();
            wasReady = stream->IsReadyToStart();
            EXPECT_EQ(wasReady, lastLevels >= 2);
            if (stream->HasError())
            {
                ADD_FAILURE() << stream->GetError();
                break;
            }
            std::this_thread::yield();
        }
        feeder.join();
        stream->WaitForDecoding();
        EXPECT_EQ(4, stream->GetLevelsComplete());
        EXPECT_EQ(1.0f, stream->GetStartProgress());
        EXPECT_EQ(files.size(), stream->GetDecompressor()->GetDirectory().size());
        stream->Release();
    }
}
