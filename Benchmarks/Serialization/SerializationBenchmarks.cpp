// Read and write of a 64 MiB stream of mixed fields through each reader kind and the writer, next
// to memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/FileCacheReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
constexpr size_t kStreamBytes = 64u << 20;

// Serves only as the type argument of PPtr<Target>, giving it a class name. No Target object is
// ever created; the references carry bare instance IDs.
struct Target
{
    static const char* GetClassStringStatic() { return "Object"; }
};

struct Point
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// One record: basic values of every width, a flag byte with its alignment, a reference and a
// small vector record. 48 bytes in the stream.
struct Mixed
{
    // The stream is packed differently from this struct. Offsets there are count 0, enabled 4,
    // order 8, mask 10, precise 12, id 20, reference 28 (8 bytes) and position 36, ending at 48.
    // As precise sits at 12, not on a multiple of 8, a record cannot simply be copied over the
    // struct.
    int32_t count;
    uint8_t enabled;
    int16_t order;
    uint16_t mask;
    double precise;
    uint64_t id;
    PPtr<Target> reference;
    Point position;
    static const char* GetTypeString() { return "Mixed"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(enabled, "enabled");
        // Pads the stream from 5 bytes to 8 after the single flag byte. Without it the record
        // would shrink to 45 bytes and the size check in Stream would abort.
        transfer.Align();
        transfer.Transfer(order, "order");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(id, "id");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(position, "position");
    }
};

constexpr size_t kRecordBytes = 48;
// Rounds down to whole records: 67,108,864 / 48 gives 1,398,101, so the stream is 67,108,848
// bytes, 16 short of 64 MiB.
constexpr size_t kRecordCount = kStreamBytes / kRecordBytes;

// Values depend only on the index, so each run gets the same stream. The narrow fields wrap: i =
// 40000 gives order -25536 and mask 120000 - 65536 = 54464.
Mixed MakeRecord(size_t i)
{
    Mixed m;
    m.count = (int32_t)i;
    m.enabled = (uint8_t)(i & 1);
    m.order = (int16_t)i;
    m.mask = (uint16_t)(i * 3);
    m.precise = (double)i / 3.0;
    m.id = i * 0x9E3779B97F4A7C15ull;
    m.reference.SetInstanceID((int32_t)(i * 2));
    m.position = {1.0f, (float)i, 3.0f};
    return m;
}

struct Stream
{
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemSerialization);
    // Points into bytes, one entry per block. The array must not grow or be reallocated once these
    // are filled.
    std::vector<uint8_t*> blocks;
    std::string path;

    Stream()
    {
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            Mixed m = MakeRecord(i);
            m.Transfer(writer);
        }
        // Has to come before the size check, since the array gets its exact size here.
        writer.GetCachedWriter().CompleteWriting();
        // kRecordBytes is written by hand and the throughput figures rest on it. A changed field
        // list stops the program here instead of giving wrong rates.
        if (bytes.size() != kRecordCount * kRecordBytes)
        {
            fprintf(stderr, "stream record size changed: %u bytes\n", bytes.size());
            abort();
        }
        // Cuts the array into the block size the reader is given. The last block may be shorter,
        // which is why the reader also receives the total size.
        for (size_t at = 0; at < bytes.size(); at += BlockMemoryCacheReader::kSerializedFileBlockSize)
            blocks.push_back(bytes.data() + at);
        char name[] = "/tmp/kavra-serialization-bench-XXXXXX";
        int fd = mkstemp(name);
        // Taken after mkstemp, which puts the real name into the array.
        path = name;
        size_t done = 0;
        while (fd >= 0 && done < bytes.size())
        {
            // write may accept fewer bytes than asked, so the loop goes on from the count already
            // done.
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        if (fd >= 0)
            close(fd);
    }
    ~Stream() { remove(path.c_str()); }
};

// The first caller pays for building the stream; all benchmarks share it and fetch it before their
// timed loop.
Stream& GetStream()
{
    static Stream stream;
    return stream;
}

// Shared loop of the reader benchmarks. The cache source is made once by the caller, while the
// reader is set up and ended in each iteration, so that small cost is timed. One record is
// overwritten again and again, and the sum keeps the loads from being optimised away.
template<class Reader>
void ReadAll(benchmark::State& state, CacheReaderBase& source)
{
    Stream& stream = GetStream();
    for (auto _ : state)
    {
        Reader reader(0);
        reader.GetCachedReader().InitRead(source, 0, stream.bytes.size());
        int64_t sum = 0;
        Mixed m;
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            m.Transfer(reader);
            sum += m.count + m.reference.GetInstanceID();
        }
        benchmark::DoNotOptimize(sum);
        reader.GetCachedReader().End();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)stream.bytes.size());
}

void BM_Memcpy(benchmark::State& state)
{
    Stream& stream = GetStream();
    // The vector is zero-filled on construction, so its pages are already touched and the loop
    // times the copy without first-use page faults.
    std::vector<uint8_t> target(stream.bytes.size());
    for (auto _ : state)
    {
        memcpy(target.data(), stream.bytes.data(), stream.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)stream.bytes.size());
}

void BM_DirectReader_BlockMemory(benchmark::State& state)
{
    Stream& stream = GetStream();
    BlockMemoryCacheReader source(stream.blocks.data(), stream.bytes.size(), BlockMemoryCacheReader::kSerializedFileBlockSize);
    ReadAll<DirectReader>(state, source);
}

// The source is created outside the loop, so opening the file is not part of the measured time.
void BM_DirectReader_File(benchmark::State& state)
{
    Stream& stream = GetStream();
    FileCacheReader source(stream.path, FileCacheReader::kSerializedFileBlockSize, FileCacheReader::kSerializedFileMaxResidentBlocks);
    ReadAll<DirectReader>(state, source);
}

void BM_DirectReader_Memory(benchmark::State& state)
{
    MemoryCacheReader source(GetStream().bytes);
    ReadAll<DirectReader>(state, source);
}

// Reads the very stream that DirectReader takes unswapped, so values arrive byte-reversed: a count
// of 1 becomes 16777216. Only the cost matters, and since the record holds no lengths, reversed
// values do not change how many bytes are consumed.
void BM_DirectReaderSwapped_BlockMemory(benchmark::State& state)
{
    Stream& stream = GetStream();
    BlockMemoryCacheReader source(stream.blocks.data(), stream.bytes.size(), BlockMemoryCacheReader::kSerializedFileBlockSize);
    ReadAll<DirectReaderSwapped>(state, source);
}

// Writes the stream into touched memory; withCompletion also times CompleteWriting, which trims
// the array to its exact size (a copy with the interim allocator).
void WriteAll(benchmark::State& state, bool withCompletion)
{
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemSerialization);
    Mixed m = MakeRecord(7);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Repeated in each iteration because CompleteWriting trims the array. Writing zeros over
        // the full capacity touches the pages while the timer is paused.
        bytes.reserve(kStreamBytes + 4096);
        memset(bytes.data(), 0, bytes.capacity());
        state.ResumeTiming();
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            // Only count changes; the other fields stay as record 7 has them, which keeps the cost
            // of MakeRecord out of the timing.
            m.count = (int32_t)i;
            m.Transfer(writer);
        }
        benchmark::DoNotOptimize(writer.GetCachedWriter().GetPosition());
        // CompleteWriting runs in both variants and is only hidden from the timer here. The resume
        // after it leaves the timer running for the end of the iteration.
        if (!withCompletion)
            state.PauseTiming();
        writer.GetCachedWriter().CompleteWriting();
        if (!withCompletion)
            state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(kRecordCount * kRecordBytes));
}

void BM_DirectWriter_Memory(benchmark::State& state)
{
    WriteAll(state, false);
}

void BM_DirectWriter_MemoryWithCompletion(benchmark::State& state)
{
    WriteAll(state, true);
}
} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectReader_BlockMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectReader_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectReader_Memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectReaderSwapped_BlockMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectWriter_Memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectWriter_MemoryWithCompletion)->Unit(benchmark::kMillisecond);
