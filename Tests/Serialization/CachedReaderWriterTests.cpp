#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/FileCacheReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "SerializationTestSupport.h"

using namespace SerializationTest;

namespace
{
constexpr uint32_t kBlock = FileCacheReader::kSerializedFileBlockSize;

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)((i * 131u + (i >> 8)) & 0xFF);
    return bytes;
}
} // namespace

TEST(CachedReader, CrossBlockReadsAtFileBlockBoundaries)
{
    std::vector<uint8_t> data = Pattern(4 * kBlock + 100);
    TempFile file(data.data(), data.size());
    FileCacheReader fileReader(file.Path(), kBlock, 2);
    EXPECT_EQ(fileReader.GetFileLength(), data.size());
    CountingSource source(fileReader);

    CachedReader reader;
    reader.InitRead(source, 0, data.size());
    // A read that ends exactly at the block end stays in the block.
    std::vector<uint8_t> out(kBlock);
    reader.Read(out.data(), kBlock);
    EXPECT_EQ(memcmp(out.data(), data.data(), kBlock), 0);
    EXPECT_EQ(source.locks.size(), 1u);
    EXPECT_EQ(reader.GetAbsolutePosition(), kBlock);
    // The next read of any size switches blocks.
    uint8_t one;
    reader.Read(&one, 1);
    EXPECT_EQ(one, data[kBlock]);
    EXPECT_EQ(source.locks.size(), 2u);
    EXPECT_EQ(source.locks.back(), 1u);

    // A 4-byte read starting 2 bytes before a block end takes 2 bytes from each block.
    reader.SetAbsolutePosition(2 * kBlock - 2);
    uint8_t four[4];
    reader.Read(four, 4);
    EXPECT_EQ(memcmp(four, data.data() + 2 * kBlock - 2, 4), 0);
    EXPECT_EQ(reader.GetAbsolutePosition(), 2 * kBlock + 2);
    EXPECT_EQ(source.locks.back(), 2u);

    // ReadDirect of 20000 bytes from 100: 7068 through the cache, one whole block read directly,
    // the remaining 5764 through the cache.
    reader.SetAbsolutePosition(100);
    source.directReads.clear();
    std::vector<uint8_t> bulk(20000);
    reader.ReadDirect(bulk.data(), bulk.size());
    EXPECT_EQ(memcmp(bulk.data(), data.data() + 100, bulk.size()), 0);
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0].first, (size_t)kBlock);
    EXPECT_EQ(source.directReads[0].second, (size_t)kBlock);
    EXPECT_EQ(reader.GetAbsolutePosition(), 20100u);
    uint8_t next;
    reader.Read(&next, 1);
    EXPECT_EQ(next, data[20100]);
    EXPECT_EQ(reader.End(), 20101u);
    EXPECT_LE(fileReader.GetResidentBlockCount(), 2u);
}

TEST(CachedReader, RandomReadsMatchTheSourceForEverySourceKind)
{
    std::vector<uint8_t> data = Pattern(3 * kBlock + 777);
    TempFile file(data.data(), data.size());
    FileCacheReader fileReader(file.Path(), kBlock, 2);
    const uint32_t smallBlock = 100;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < data.size(); at += smallBlock)
        blocks.push_back(data.data() + at);
    BlockMemoryCacheReader blockReader(blocks.data(), data.size(), smallBlock);
    // The same blocks, each in a buffer of its own: no window may reach from one into the next.
    std::vector<std::vector<uint8_t>> separate;
    std::vector<uint8_t*> separateBlocks;
    for (size_t at = 0; at < data.size(); at += smallBlock)
        separate.emplace_back(data.begin() + at, data.begin() + std::min<size_t>(at + smallBlock, data.size()));
    for (std::vector<uint8_t>& block : separate)
        separateBlocks.push_back(block.data());
    BlockMemoryCacheReader separateReader(separateBlocks.data(), data.size(), smallBlock);
    EXPECT_NE(blockReader.GetContiguousBytes(), nullptr);
    EXPECT_EQ(separateReader.GetContiguousBytes(), nullptr);
    dynamic_array<uint8_t> array(kMemSerialization);
    array.assign(data.data(), data.data() + data.size());
    MemoryCacheReader memoryReader(array);

    CacheReaderBase* sources[] = {&fileReader, &blockReader, &separateReader, &memoryReader};
    for (CacheReaderBase* source : sources)
    {
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (int round = 0; round < 200; ++round)
        {
            const size_t start = next() % data.size();
            const size_t size = next() % (data.size() - start + 1);
            CachedReader reader;
            reader.InitRead(*source, start, size);
            size_t at = start;
            std::vector<uint8_t> out;
            while (at < start + size)
            {
                const size_t piece = std::min<size_t>(start + size - at, next() % 3 == 0 ? 1 + next() % 9000 : 1 + next() % 8);
                out.resize(piece);
                if (piece > source->GetCacheSize())
                    reader.ReadDirect(out.data(), piece);
                else
                    reader.Read(out.data(), piece);
                ASSERT_EQ(memcmp(out.data(), data.data() + at, piece), 0) << source->GetPathName() << " at " << at;
                at += piece;
                if (next() % 5 == 0)
                {
                    const size_t skip = std::min<size_t>(start + size - at, next() % 300);
                    reader.Skip(skip);
                    at += skip;
                }
            }
            EXPECT_FALSE(reader.IsOutOfBounds());
            EXPECT_EQ(reader.End(), start + size);
        }
    }
}

TEST(CachedReader, OutOfBoundsInTheFirstBlock)
{
    std::vector<uint8_t> data = Pattern(1000);
    TempFile file(data.data(), data.size());
    FileCacheReader fileReader(file.Path(), kBlock, 2);
    const size_t rangeStart = 100, rangeEnd = 300;
    CachedReader reader;
    reader.InitRead(fileReader, rangeStart, rangeEnd - rangeStart);
    reader.SetAbsolutePosition(rangeEnd - 2);
    LogCapture log(LogCapture::kQuietConsole);
    uint8_t four[4] = {1, 1, 1, 1};
    reader.Read(four, 4);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(four[0] | four[1] | four[2] | four[3], 0);
    EXPECT_EQ(reader.GetAbsolutePosition(), rangeEnd - 2);
    // Fits before the clamped block end: the file's bytes through the fast path.
    uint8_t two[2];
    reader.Read(two, 2);
    EXPECT_EQ(two[0], data[rangeEnd - 2]);
    EXPECT_EQ(two[1], data[rangeEnd - 1]);
    four[0] = 7;
    reader.Read(four, 4);
    EXPECT_EQ(four[0], 0);
    EXPECT_EQ(reader.End(), rangeEnd);
    const std::string expected = "The file '" + file.Path() + "' is corrupted! Remove it and launch kavra again!\n[Position out of bounds! 302 > 300]";
    EXPECT_EQ(log.Count(expected), 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, 0x11);
}

TEST(CachedReader, OneRunMemorySourceStopsAtTheRangeEnd)
{
    // Reads cross the 256-byte blocks of a byte array without a block switch each time, but the
    // window never reaches past the range: the read that would is refused.
    std::vector<uint8_t> data = Pattern(1024);
    dynamic_array<uint8_t> array(kMemSerialization);
    array.assign(data.data(), data.data() + data.size());
    MemoryCacheReader source(array);
    for (size_t rangeEnd : {700u, 1024u})
    {
        LogCapture log;
        CachedReader reader;
        reader.InitRead(source, 100, rangeEnd - 100);
        for (size_t at = 100; at + 4 <= rangeEnd; at += 4)
        {
            uint32_t value;
            reader.Read(value);
            ASSERT_EQ(memcmp(&value, data.data() + at, 4), 0) << at;
        }
        EXPECT_EQ(reader.GetAbsolutePosition(), rangeEnd);
        EXPECT_FALSE(reader.IsOutOfBounds());
        uint32_t past = 7;
        reader.Read(past);
        EXPECT_EQ(past, 0u);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.End(), rangeEnd);
        EXPECT_EQ(log.Count("[Position out of bounds! " + std::to_string(rangeEnd + 4) + " > " + std::to_string(rangeEnd) + "]"),
                  rangeEnd == 1024 ? 2u : 1u); // at the source's end it is past both limits
    }
}

TEST(CachedReader, BoundsMessagesAndEmptyRanges)
{
    std::vector<uint8_t> data = Pattern(512);
    std::vector<uint8_t*> blocks = {data.data(), data.data() + 256};
    BlockMemoryCacheReader source(blocks.data(), data.size(), 256);
    {
        // An empty range reads nothing and logs nothing, also at the very end of the data
        // (a block past the end of the list).
        LogCapture log(LogCapture::kQuietConsole);
        CachedReader a;
        a.InitRead(source, 100, 0);
        EXPECT_EQ(a.End(), 100u);
        CachedReader b;
        b.InitRead(source, 512, 0);
        EXPECT_EQ(b.End(), 512u);
        EXPECT_EQ(log.Text(), "");
    }
    {
        // Past the source, and before the range start.
        LogCapture log(LogCapture::kQuietConsole);
        CachedReader reader;
        reader.InitRead(source, 500, 100);
        uint8_t out[20];
        reader.Read(out, 20);
        EXPECT_EQ(log.Count("[Position out of bounds! 520 > 512]"), 1);
        EXPECT_EQ(out[19], 0);
        reader.End();
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        CachedReader reader;
        reader.InitRead(source, 300, 10);
        reader.SetAbsolutePosition(10); // before the range: refused
        EXPECT_EQ(log.Count("[Position out of bounds! 10 < 300]"), 1);
        EXPECT_EQ(reader.End(), 300u);
    }
    {
        // A range starting past the data: every read is zeros.
        LogCapture log(LogCapture::kQuietConsole);
        CachedReader reader;
        reader.InitRead(source, 4096, 16);
        uint32_t value = 1;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        reader.End();
        EXPECT_GE(log.Count("is corrupted!"), 1);
    }
    {
        // Block-memory direct reads past the list give zeros, never bytes beyond the buffers.
        uint8_t out[64];
        memset(out, 0xCC, sizeof(out));
        source.DirectRead(out, 480, sizeof(out));
        EXPECT_EQ(memcmp(out, data.data() + 480, 32), 0);
        for (int i = 32; i < 64; ++i)
            EXPECT_EQ(out[i], 0);
    }
    {
        dynamic_array<uint8_t> empty(kMemSerialization);
        MemoryCacheReader memory(empty);
        LogCapture log(LogCapture::kQuietConsole);
        CachedReader reader;
        reader.InitRead(memory, 0, 0);
        uint8_t b = 5;
        reader.Read(b);
        EXPECT_EQ(b, 0);
        EXPECT_TRUE(reader.IsOutOfBounds());
        reader.End();
        EXPECT_EQ(log.Count("[Position out of bounds! 1 > 0]"), 2); // past the source and past the range
    }
}

TEST(FileCacheReader, ResidentBlockLimit)
{
    std::vector<uint8_t> data = Pattern(5 * kBlock);
    TempFile file(data.data(), data.size());
    FileCacheReader reader(file.Path(), kBlock, 2);
    uint8_t* start;
    uint8_t* end;
    for (uint32_t b = 0; b < 3; ++b)
    {
        reader.LockCacheBlock(b, &start, &end);
        EXPECT_EQ(end - start, (ptrdiff_t)kBlock);
        EXPECT_EQ(memcmp(start, data.data() + b * kBlock, kBlock), 0);
        reader.UnlockCacheBlock(b);
    }
    EXPECT_EQ(reader.GetResidentBlockCount(), 2u);
    EXPECT_FALSE(reader.IsBlockResident(0));
    EXPECT_TRUE(reader.IsBlockResident(1));
    EXPECT_TRUE(reader.IsBlockResident(2));

    // Locked blocks are never evicted: the cache grows past its maximum, then shrinks back.
    FileCacheReader locked(file.Path(), kBlock, 2);
    for (uint32_t b = 0; b < 3; ++b)
        locked.LockCacheBlock(b, &start, &end);
    EXPECT_EQ(locked.GetResidentBlockCount(), 3u);
    locked.UnlockCacheBlock(0);
    EXPECT_EQ(locked.GetResidentBlockCount(), 2u);
    EXPECT_FALSE(locked.IsBlockResident(0));
    locked.UnlockCacheBlock(1);
    locked.UnlockCacheBlock(2);
    EXPECT_EQ(locked.GetResidentBlockCount(), 2u);

    // A block at the file length is empty.
    reader.LockCacheBlock(5, &start, &end);
    EXPECT_EQ(start, end);
    reader.UnlockCacheBlock(5);
}

// Blocks read one after another come from one read of several blocks; every block still holds
// exactly its own bytes, whatever order the blocks are asked for in, up to a short last block.
TEST(FileCacheReader, SequentialBlocksReadAheadKeepTheirBytes)
{
    const uint32_t blocks = 2 * FileCacheReader::kReadAheadBlocks + 3;
    std::vector<uint8_t> data = Pattern(blocks * kBlock + 100);
    TempFile file(data.data(), data.size());
    const std::vector<std::vector<uint32_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
        {3, 4, 5, 1, 2, 3, 4, 17, 18, 19, 20, 9, 10, 0},
        {19, 18, 17, 16, 2, 1, 0, 1, 2, 3},
    };
    for (const std::vector<uint32_t>& order : orders)
    {
        FileCacheReader reader(file.Path(), kBlock, 2);
        for (uint32_t b : order)
        {
            uint8_t* start;
            uint8_t* end;
            reader.LockCacheBlock(b, &start, &end);
            const size_t base = (size_t)b * kBlock;
            const size_t length = base >= data.size() ? 0 : std::min<size_t>(kBlock, data.size() - base);
            ASSERT_EQ((size_t)(end - start), length) << b;
            EXPECT_EQ(memcmp(start, data.data() + base, length), 0) << b;
            reader.UnlockCacheBlock(b);
        }
        EXPECT_LE(reader.GetResidentBlockCount(), 2u);
    }

    // The file shrinks after it was opened, before the blocks are read ahead: the bytes it still has
    // are read, the rest read as zeros and say so.
    FileCacheReader shrunk(file.Path(), kBlock, 2);
    ASSERT_EQ(truncate(file.Path().c_str(), kBlock + kBlock / 2), 0);
    LogCapture log(LogCapture::kQuietConsole);
    for (uint32_t b = 0; b < 4; ++b)
    {
        uint8_t* start;
        uint8_t* end;
        shrunk.LockCacheBlock(b, &start, &end);
        ASSERT_EQ(end - start, (ptrdiff_t)kBlock);
        const size_t kept = b == 0 ? kBlock : b == 1 ? kBlock / 2 : 0;
        EXPECT_EQ(memcmp(start, data.data() + (size_t)b * kBlock, kept), 0) << b;
        for (size_t i = kept; i < kBlock; ++i)
            ASSERT_EQ(start[i], 0) << b << " " << i;
        shrunk.UnlockCacheBlock(b);
    }
    EXPECT_EQ(log.Count("m_FileSize - position < size"), 3);
}

// Direct reads of bytes the read-ahead already holds copy them (in part, or across its end) and
// match the file; whole blocks read directly keep the run going for the block after them.
// Blocks in a run read ahead use its bytes in place: blocks held locked while the reader reads
// on through two more runs keep their bytes, and the file ends well too.
TEST(FileCacheReader, BlocksHeldAcrossReadAheadRunsKeepTheirBytes)
{
    const uint32_t blocks = 3 * FileCacheReader::kReadAheadBlocks + 5;
    std::vector<uint8_t> data = Pattern(blocks * kBlock + 321);
    TempFile file(data.data(), data.size());
    FileCacheReader reader(file.Path(), kBlock, 2);
    auto expectBlock = [&](uint32_t b, const uint8_t* start, const uint8_t* end) {
        const size_t base = (size_t)b * kBlock;
        const size_t length = std::min<size_t>(kBlock, data.size() - base);
        ASSERT_EQ((size_t)(end - start), length) << b;
        EXPECT_EQ(memcmp(start, data.data() + base, length), 0) << b;
    };
    uint8_t* heldStart[2];
    uint8_t* heldEnd[2];
    const uint32_t held[2] = {2, FileCacheReader::kReadAheadBlocks + 3};
    int holding = 0;
    for (uint32_t b = 0; b <= blocks; ++b)
    {
        uint8_t* start;
        uint8_t* end;
        reader.LockCacheBlock(b, &start, &end);
        expectBlock(b, start, end);
        if (holding < 2 && b == held[holding])
        {
            heldStart[holding] = start;
            heldEnd[holding] = end;
            ++holding;
            continue;
        }
        reader.UnlockCacheBlock(b);
    }
    ASSERT_EQ(holding, 2);
    for (int i = 0; i < 2; ++i)
    {
        expectBlock(held[i], heldStart[i], heldEnd[i]);
        reader.UnlockCacheBlock(held[i]);
    }
    EXPECT_LE(reader.GetResidentBlockCount(), 2u);
    // Read in order once more after all were let go: the runs are used again.
    for (uint32_t b = 0; b <= blocks; ++b)
    {
        uint8_t* start;
        uint8_t* end;
        reader.LockCacheBlock(b, &start, &end);
        expectBlock(b, start, end);
        reader.UnlockCacheBlock(b);
    }
}

TEST(FileCacheReader, DirectReadsAroundTheReadAheadMatchTheFile)
{
    const uint32_t blocks = 3 * FileCacheReader::kReadAheadBlocks;
    std::vector<uint8_t> data = Pattern(blocks * kBlock + 77);
    TempFile file(data.data(), data.size());
    const size_t aheadEnd = (size_t)(1 + FileCacheReader::kReadAheadBlocks) * kBlock; // after blocks 1..
    struct Range
    {
        size_t position, size;
    };
    const Range ranges[] = {
        {kBlock, 2 * kBlock},                   // inside the run read ahead
        {2 * kBlock + 5, 100},                  // inside, unaligned
        {aheadEnd - kBlock, 3 * kBlock},        // across its end
        {aheadEnd + 4 * kBlock, 2 * kBlock},    // past it
        {0, kBlock},                            // before it
        {data.size() - 500, 500},               // the file's end
    };
    for (const Range& range : ranges)
    {
        FileCacheReader reader(file.Path(), kBlock, 2);
        uint8_t* start;
        uint8_t* end;
        // Blocks 0 and 1 in order: the second reads ahead.
        for (uint32_t b : {0u, 1u})
        {
            reader.LockCacheBlock(b, &start, &end);
            reader.UnlockCacheBlock(b);
        }
        std::vector<uint8_t> out(range.size, 0xCD);
        reader.DirectRead(out.data(), range.position, range.size);
        EXPECT_EQ(memcmp(out.data(), data.data() + range.position, range.size), 0) << range.position;
        // The block after a whole-block read, and one far away, still hold their own bytes.
        const uint32_t next = (uint32_t)((range.position + range.size + kBlock - 1) / kBlock);
        for (uint32_t b : {next, blocks - 2})
        {
            reader.LockCacheBlock(b, &start, &end);
            const size_t base = (size_t)b * kBlock;
            const size_t length = base >= data.size() ? 0 : std::min<size_t>(kBlock, data.size() - base);
            ASSERT_EQ((size_t)(end - start), length) << b;
            EXPECT_EQ(memcmp(start, data.data() + base, length), 0) << b;
            reader.UnlockCacheBlock(b);
        }
    }
}

TEST(FileCacheReader, MissingFileAndShortFile)
{
    {
        LogCapture log(LogCapture::kQuietConsole);
        FileCacheReader missing("/nonexistent/kavra/file.assets", kBlock, 2);
        EXPECT_EQ(missing.GetFileLength(), 0u);
        EXPECT_EQ(log.Count("Could not open file /nonexistent/kavra/file.assets for read"), 1);
        CachedReader reader;
        reader.InitRead(missing, 0, 4);
        uint32_t value = 3;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        reader.End();
    }
    {
        // Direct reads past the end are reported, and what the file lacks reads as zeros.
        std::vector<uint8_t> data = Pattern(100);
        TempFile file(data.data(), data.size());
        FileCacheReader reader(file.Path(), kBlock, 2);
        LogCapture log(LogCapture::kQuietConsole);
        uint8_t out[150];
        memset(out, 0xCC, sizeof(out));
        reader.DirectRead(out, 0, sizeof(out));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Count("m_FileSize - position < size"), 1);
        EXPECT_EQ(log.Entries()[0].mode, 0x8011);
        EXPECT_EQ(memcmp(out, data.data(), 100), 0);
        EXPECT_EQ(out[120], 0);
    }
    {
        // The file shrinks after it was opened: blocks and direct reads give zeros and say so.
        std::vector<uint8_t> data = Pattern(3 * kBlock);
        TempFile file(data.data(), data.size());
        FileCacheReader reader(file.Path(), kBlock, 2);
        ASSERT_EQ(truncate(file.Path().c_str(), kBlock + 10), 0);
        LogCapture log(LogCapture::kQuietConsole);
        CachedReader cached;
        cached.InitRead(reader, 0, data.size());
        std::vector<uint8_t> out(data.size(), 0xCC);
        cached.ReadDirect(out.data(), out.size());
        EXPECT_EQ(cached.End(), data.size());
        EXPECT_EQ(memcmp(out.data(), data.data(), kBlock + 10), 0);
        for (size_t i = kBlock + 10; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0) << i;
        EXPECT_GE(log.Count("m_FileSize - position < size"), 1);
    }
    // Relative paths are taken against the engine's current directory.
    SetCurrentDirectory("/tmp/kavra-data");
    {
        LogCapture log(LogCapture::kQuietConsole);
        FileCacheReader relative("kavra-relative-missing", kBlock, 2);
        EXPECT_EQ(relative.GetPathName(), "/tmp/kavra-data/kavra-relative-missing");
    }
    ClearCurrentDirectory();
}

TEST(CachedWriter, CrossBlockWritesAndCompletion)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    CachedWriter writer;
    writer.InitWrite(sink);
    std::vector<uint8_t> data = Pattern(1000);
    // A write that ends exactly at the block end moves the writer to the next block.
    writer.Write(data.data(), 256);
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_EQ(bytes.size(), 512u);
    writer.Write(data.data() + 256, 254);
    writer.Write(data.data() + 510, 4); // straddles 512
    writer.Write(data.data() + 514, 486);
    EXPECT_EQ(writer.GetPosition(), 1000u);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(bytes.capacity(), 1000u);
    EXPECT_EQ(memcmp(bytes.data(), data.data(), 1000), 0);

    // Alignment pads with zeros from the start of the stream; SetPosition moves anywhere.
    dynamic_array<uint8_t> aligned(kMemSerialization);
    MemoryCacheWriter alignedSink(aligned);
    writer.InitWrite(alignedSink);
    for (int i = 0; i < 255; ++i)
        writer.Write((uint8_t)0xFF);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 256u);
    writer.Write((uint8_t)1);
    writer.SetPosition(600);
    writer.Write((uint32_t)0xABCDEF01);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(aligned.size(), 604u);
    EXPECT_EQ(aligned[255], 0);
    EXPECT_EQ(aligned[256], 1);

    // Writing into an array that borrows storage copies it out first.
    uint8_t foreign[4] = {9, 9, 9, 9};
    dynamic_array<uint8_t> borrowed(kMemSerialization);
    borrowed.borrow(foreign, 4);
    MemoryCacheWriter borrowedSink(borrowed);
    writer.InitWrite(borrowedSink);
    writer.Write((uint8_t)7);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_TRUE(borrowed.owns_data());
    EXPECT_EQ(borrowed.size(), 1u);
    EXPECT_EQ(borrowed[0], 7);
    EXPECT_EQ(foreign[0], 9);
}
