/*
 * Puts ThreadedCommandBuffer through its ring, in-memory, growable and read-only modes. A writer
 * reserves aligned space, fills it and publishes with SubmitWrites; a reader takes the same values
 * in the same order and gives the space back with SubmitReads. The ring stores no sizes for plain
 * values, so both sides must ask for identical sizes and alignments to wrap at the same place.
 * Where a second thread takes part, its results are kept in locals and checked after the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/ThreadedCommandBuffer.h"

namespace
{
// Byte arrays have alignment 1, so these blocks pack without padding and their sizes alone decide
// the ring offsets.
struct Block24
{
    uint8_t bytes[24];
};
struct Block32
{
    uint8_t bytes[32];
};
struct Block40
{
    uint8_t bytes[40];
};
struct Block48
{
    uint8_t bytes[48];
};

template<typename T> T Filled(uint8_t v)
{
    T t;
    memset(t.bytes, v, sizeof(t.bytes));
    return t;
}

bool WaitUntil(const std::atomic<bool>& flag, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}
}

TEST(ThreadedCommandBuffer, BothSidesWrapAtTheSameOffset)
{
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 64));
    buffer.WriteValueType(Filled<Block48>(1));
    buffer.SubmitWrites();
    EXPECT_EQ(buffer.ReadValueType<Block48>().bytes[47], 1);
    // Publishes the reader at 48. Without it the next write, which reuses offsets 0 to 24, would
    // wait for good, as both sides run on this one thread.
    buffer.SubmitReads();

    // 24 bytes at offset 48 do not fit before the end: the value goes to 0, the last 16 are skipped.
    buffer.WriteValueType(Filled<Block24>(2));
    EXPECT_EQ(buffer.GetWritePosition(), 24u);
    EXPECT_EQ(buffer.GetWriteLap(), 1u);
    buffer.SubmitWrites();

    // The reader stands at 48 and the writer at 24, so the positions alone would mislead; the lap
    // tells that data is waiting.
    EXPECT_TRUE(buffer.HasDataToRead());
    Block24 got = buffer.ReadValueType<Block24>();
    EXPECT_EQ(got.bytes[0], 2);
    EXPECT_EQ(got.bytes[23], 2);
    EXPECT_EQ(buffer.GetReadPosition(), 24u);
    EXPECT_EQ(buffer.GetReadLap(), 1u);
    buffer.SubmitReads();
    EXPECT_FALSE(buffer.HasDataToRead());
}

TEST(ThreadedCommandBuffer, WriterALapAheadWaitsUntilTheReaderPassesIt)
{
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 64));
    buffer.WriteValueType(Filled<Block32>(1));
    buffer.WriteValueType(Filled<Block32>(2));
    buffer.SubmitWrites();
    EXPECT_EQ(buffer.ReadValueType<Block32>().bytes[0], 1);
    buffer.SubmitReads(); // reader published at 32

    // Two 32-byte blocks have filled the ring, so the next block starts a new lap at 0. Its 40
    // bytes reach past the reader at 32, over 8 bytes not yet read.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        buffer.WriteValueType(Filled<Block40>(3)); // needs offset 40 of the next lap
        written = true;
        buffer.SubmitWrites();
    });
    // Gives a writer that wrongly goes on time to show itself. A slow start of the thread can't
    // make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(written.load());

    EXPECT_EQ(buffer.ReadValueType<Block32>().bytes[0], 2);
    buffer.SubmitReads(); // reader beyond 40: the writer wakes
    EXPECT_TRUE(WaitUntil(written, 10000));
    writer.join();
    EXPECT_EQ(buffer.ReadValueType<Block40>().bytes[39], 3);
    buffer.SubmitReads();
}

TEST(ThreadedCommandBuffer, TwentyThousandBytesStreamThroughASixteenKilobyteRing)
{
    std::vector<uint8_t> source(20000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (uint8_t)(i * 31 + 7);

    ThreadedCommandBuffer ring;
    ASSERT_TRUE(ring.Create(ThreadedCommandBuffer::kModeThreaded, 16384));
    std::vector<uint8_t> received(source.size(), 0);
    std::thread reader([&] {
        // 20000 bytes can't fit in 16384, so the reader has to drain while the writer writes. It
        // passes the same length, alignment and chunk size as the writer.
        ring.ReadStreamingData(received.data(), (uint32_t)received.size(), 16, 4096);
        ring.SubmitReads();
    });
    ring.WriteStreamingData(source.data(), (uint32_t)source.size(), 16, 4096);
    reader.join();
    EXPECT_EQ(received, source);
}

TEST(ThreadedCommandBuffer, StreamedBlockIsChunksEachFollowedByTheSentinel)
{
    std::vector<uint8_t> source(20000, 0x5a);
    ThreadedCommandBuffer recording;
    ASSERT_TRUE(recording.Create(ThreadedCommandBuffer::kModeGrowable, 0));
    recording.WriteStreamingData(source.data(), (uint32_t)source.size(), 16, 4096);

    ThreadedCommandBuffer replay;
    ASSERT_TRUE(replay.CreateReadOnly(recording.GetBuffer(), recording.GetUsedSize()));
    EXPECT_EQ(replay.ReadValueType<uint32_t>(), 20000u);
    int chunks = 0;
    for (uint32_t offset = 0; offset < 20000; offset += 4096, ++chunks)
    {
        // 20000 = 4 * 4096 + 3616, hence five chunks. Chunk space is rounded up to a multiple of
        // 16; 3616 is 226 * 16 and needs no filler.
        uint32_t n = std::min<uint32_t>(4096, 20000 - offset);
        const uint8_t* data = (const uint8_t*)replay.GetReadDataPointer((n + 15) & ~15u, 16);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[0], 0x5a);
        EXPECT_EQ(data[n - 1], 0x5a);
        EXPECT_EQ(replay.ReadValueType<uint32_t>(), ThreadedCommandBuffer::kStreamSentinel);
    }
    EXPECT_EQ(chunks, 5);
    EXPECT_FALSE(replay.HasDataToRead());
}

TEST(ThreadedCommandBuffer, GrowableBufferGrowsByTheValueOrTheGrowthStep)
{
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeGrowable, 0));
    // 10000 exceeds the 8192 growth step, so the buffer grows by exactly the request. The 100
    // bytes after it don't fit and grow it by the step, to 18192.
    ASSERT_NE(buffer.GetWriteDataPointer(10000, 1), nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 10000u);
    EXPECT_EQ(buffer.GetUsedSize(), 10000u);
    ASSERT_NE(buffer.GetWriteDataPointer(100, 1), nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 10000u + 8192u);
    EXPECT_EQ(buffer.GetUsedSize(), 10100u);
}

TEST(ThreadedCommandBuffer, ReadOnlyBufferReadsEverythingAndRefusesToReadPastIt)
{
    std::vector<uint8_t> memory(500);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = (uint8_t)i;
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.CreateReadOnly(memory.data(), 500));
    uint32_t total = 0;
    while (total < 500)
    {
        EXPECT_TRUE(buffer.HasDataToRead());
        const uint8_t* p = (const uint8_t*)buffer.GetReadDataPointer(100, 1);
        ASSERT_NE(p, nullptr);
        // The memory holds the low byte of its index, so at offset 300 the expected value is 300 -
        // 256 = 44.
        EXPECT_EQ(p[0], (uint8_t)total);
        total += 100;
    }
    EXPECT_FALSE(buffer.HasDataToRead());
    // Returns null and doesn't wait, since no writer could ever add more.
    EXPECT_EQ(buffer.GetReadDataPointer(1, 1), nullptr);
    EXPECT_EQ(buffer.GetWriteDataPointer(1, 1), nullptr);
}

TEST(ThreadedCommandBuffer, RefusesValuesThatCanNeverFitAndBadAlignments)
{
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 64));
    EXPECT_EQ(buffer.GetWriteDataPointer(65, 4), nullptr);
    EXPECT_EQ(buffer.GetWriteDataPointer(4, 3), nullptr);
    // The refused calls above must not move the writer: 64 bytes fit without waiting for a reader
    // only from offset 0.
    EXPECT_NE(buffer.GetWriteDataPointer(64, 4), nullptr);
    EXPECT_FALSE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 0));
    uint8_t small[40];
    // An in-memory ring keeps 40 bytes of the memory for itself, so a block of 40 leaves no room
    // for data.
    EXPECT_FALSE(buffer.CreateInMemory(ThreadedCommandBuffer::kModeInMemory, sizeof(small), small));
}

namespace
{
struct StressPlan
{
    uint32_t size;
    uint32_t alignment;
    bool submit;
};

// Built once from the seed and followed by both threads, which keeps their sizes and alignments in
// step. Sizes run from 1 to 300, and about one value in four is followed by a submit.
std::vector<StressPlan> MakePlan(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    const uint32_t alignments[] = {1, 2, 4, 8, 16};
    std::vector<StressPlan> plan(count);
    for (auto& p : plan)
    {
        p.size = 1 + rng() % 300;
        p.alignment = alignments[rng() % 5];
        p.submit = (rng() % 4) == 0;
    }
    return plan;
}

uint64_t Mix(uint64_t h, uint8_t b)
{
    // The multiplication between bytes makes the result depend on their order, which a plain sum
    // or xor would not.
    return (h ^ b) * 1099511628211ull;
}

// Hashes the bytes on both sides as they pass and compares the two results. The buffer must start
// empty and be able to hold the largest value, 300 bytes.
void RunTwoThreadChecksum(ThreadedCommandBuffer& buffer, unsigned seed)
{
    const int kValues = 20000;
    std::vector<StressPlan> plan = MakePlan(seed, kValues);
    uint64_t written = 14695981039346656037ull, read = written;
    // Failures are recorded, never asserted, off the test's thread: both sides stop at the first
    // refused value (the same value for both, as they follow the same plan) and the test checks
    // after the join.
    int readFailedAt = -1, writeFailedAt = -1;
    std::thread reader([&] {
        for (size_t v = 0; v < plan.size(); ++v)
        {
            const StressPlan& p = plan[v];
            const uint8_t* src = (const uint8_t*)buffer.GetReadDataPointer(p.size, p.alignment);
            if (src == nullptr)
            {
                readFailedAt = (int)v;
                break;
            }
            for (uint32_t i = 0; i < p.size; ++i)
                read = Mix(read, src[i]);
            if (p.submit)
                buffer.SubmitReads();
        }
        buffer.SubmitReads();
    });
    std::mt19937 bytes(seed ^ 0x9e3779b9u);
    for (size_t v = 0; v < plan.size(); ++v)
    {
        const StressPlan& p = plan[v];
        uint8_t* dest = (uint8_t*)buffer.GetWriteDataPointer(p.size, p.alignment);
        if (dest == nullptr)
        {
            writeFailedAt = (int)v;
            break;
        }
        for (uint32_t i = 0; i < p.size; ++i)
        {
            dest[i] = (uint8_t)bytes();
            written = Mix(written, dest[i]);
        }
        if (p.submit)
            buffer.SubmitWrites();
    }
    // Publishes the tail. Without it the reader could wait for values never submitted and the join
    // would hang.
    buffer.SubmitWrites();
    reader.join();
    EXPECT_EQ(readFailedAt, -1) << "the reader was refused value " << readFailedAt;
    EXPECT_EQ(writeFailedAt, -1) << "the writer was refused value " << writeFailedAt;
    EXPECT_EQ(read, written);
}
}

// Random sizes and alignments, publishing at random moments, through a ring far smaller than the
// data; a side that waits with unpublished progress must not deadlock the other.
TEST(ThreadedCommandBuffer, TwoThreadChecksumStress)
{
    ThreadedCommandBuffer buffer;
    // About 20000 * 150 bytes, some 3 MB, go through 1 KB, so the ring wraps thousands of times.
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 1024));
    RunTwoThreadChecksum(buffer, 42);
}

TEST(ThreadedCommandBuffer, InMemoryRingIsSynchronisedToo)
{
    std::vector<uint64_t> memory(2048 / 8);
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.CreateInMemory(ThreadedCommandBuffer::kModeInMemory, 2048, memory.data()));
    EXPECT_EQ(buffer.GetBufferSize(), 2048u - 40u);
    RunTwoThreadChecksum(buffer, 7);
}

namespace
{
struct ProducerState
{
    std::vector<uint8_t> data;
    size_t offset = 0;
};

uint32_t Produce(void* dest, uint32_t maxBytes, bool* more, void* userData)
{
    ProducerState* s = (ProducerState*)userData;
    // Hands out less than asked: for 3000 it gives 1501, so 50000 bytes take 33 such calls and a
    // last one of 467. The reader thus can't rely on full chunks. For a maxBytes of at least 1 the
    // count stays within the limit.
    uint32_t n = (uint32_t)std::min<size_t>(maxBytes / 2 + 1, s->data.size() - s->offset);
    memcpy(dest, s->data.data() + s->offset, n);
    s->offset += n;
    *more = s->offset < s->data.size();
    return n;
}

void Consume(const void* data, uint32_t size, void* userData)
{
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)userData;
    out->insert(out->end(), (const uint8_t*)data, (const uint8_t*)data + size);
}
}

TEST(ThreadedCommandBuffer, CallbackStreamingDeliversEveryByte)
{
    ProducerState producer;
    producer.data.resize(50000);
    for (size_t i = 0; i < producer.data.size(); ++i)
        producer.data[i] = (uint8_t)(i ^ (i >> 8));
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 8192));
    std::vector<uint8_t> consumed;
    uint32_t readTotal = 0;
    // The reader isn't told the total; it has to find the end from the stream itself, and returns
    // the number of bytes delivered.
    std::thread reader([&] { readTotal = buffer.ReadStreamingDataToCallback(&Consume, &consumed, 8, 3000); });
    uint32_t writeTotal = buffer.WriteStreamingDataFromCallback(&Produce, &producer, 8, 3000);
    reader.join();
    EXPECT_EQ(writeTotal, 50000u);
    EXPECT_EQ(readTotal, 50000u);
    EXPECT_EQ(consumed, producer.data);
}

// A long run of values reaches the reader without a submit: the writer publishes by itself once it
// has moved a publication interval (the writer here waits for the reader before it submits).
TEST(ThreadedCommandBuffer, WriterPublishesLongRunsWithoutASubmit)
{
    ThreadedCommandBuffer buffer;
    // 64,000 bytes never come near the end of 1 MB, so a full ring can't be what forces the
    // publication.
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 1024 * 1024));
    const int kValues = 2000; // 64,000 bytes: several publication intervals
    std::atomic<bool> firstRead{false};
    int readFailedAt = -1;
    std::thread reader([&] {
        for (int v = 0; v < kValues; ++v)
        {
            const Block32* value = (const Block32*)buffer.GetReadDataPointer(sizeof(Block32), 4);
            if (value == nullptr || value->bytes[31] != (uint8_t)v)
            {
                readFailedAt = v;
                break;
            }
            firstRead = true;
        }
        buffer.SubmitReads();
    });
    for (int v = 0; v < kValues; ++v)
        buffer.WriteValueType(Filled<Block32>((uint8_t)v));
    // Checked before any submit, so a value the reader has seen must have been published by the
    // writer itself.
    EXPECT_TRUE(WaitUntil(firstRead, 10000));
    // Hands over the values after the last automatic publication; the reader would otherwise wait
    // for them forever.
    buffer.SubmitWrites();
    reader.join();
    EXPECT_EQ(readFailedAt, -1);
}

// The mirror image: a reader that has read most of the ring and waits for something else, without
// a submit, has handed back the space it passed, so the writer's next lap goes on.
TEST(ThreadedCommandBuffer, ReaderReleasesLongRunsWithoutASubmit)
{
    ThreadedCommandBuffer buffer;
    ASSERT_TRUE(buffer.Create(ThreadedCommandBuffer::kModeThreaded, 64 * 1024));
    const int kValues = 1500; // 48,000 bytes a lap: the second lap needs the space the first used
    for (int v = 0; v < kValues; ++v)
        buffer.WriteValueType(Filled<Block32>((uint8_t)v));
    buffer.SubmitWrites();
    std::atomic<bool> secondLapWritten{false};
    bool writerWentOn = false;
    int readFailedAt = -1;
    std::thread reader([&] {
        for (int v = 0; v < 2 * kValues; ++v)
        {
            // The second lap finds 65536 - 48000 = 17536 bytes free at the end, room for 548
            // blocks; the other 952 need 30464 bytes from the start. They fit only if the space
            // the reader passed was released without a submit.
            if (v == kValues)
                writerWentOn = WaitUntil(secondLapWritten, 10000);
            const Block32* value = (const Block32*)buffer.GetReadDataPointer(sizeof(Block32), 4);
            if (value == nullptr || value->bytes[31] != (uint8_t)v)
            {
                readFailedAt = v;
                break;
            }
        }
        buffer.SubmitReads();
    });
    for (int v = kValues; v < 2 * kValues; ++v)
        buffer.WriteValueType(Filled<Block32>((uint8_t)v));
    // Set once the last block is in place and before SubmitWrites, because the reader is waiting
    // for this flag and not for data.
    secondLapWritten = true;
    buffer.SubmitWrites();
    reader.join();
    EXPECT_TRUE(writerWentOn);
    EXPECT_EQ(readFailedAt, -1);
}
