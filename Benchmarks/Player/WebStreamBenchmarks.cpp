// Decoding web streams of 16 MB of decoded data, written by the data writer, through the player's
// stream (block queue, decoder thread, decompressor into 100 KB blocks, directory, CRC off):
// - LZMA: the stream against the LZMA SDK's decoder alone on the same LZMA bytes into one flat
//   buffer ("ratio" = stream time / SDK time; goal: at most 1.1).
// - Raw: the stream against memcpy of its bytes into a buffer already touched ("share_pct" =
//   memcpy time / stream time in per cent; goal: at least 50).
// Each iteration times both with the wall clock; the iteration time reported is the stream's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include "LzmaDec.h"
}

#include "Runtime/Player/WebStream.h"
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

namespace
{
constexpr size_t kDecodedBytes = 16u << 20;

void* SdkAlloc(void*, size_t size) { return size == 0 ? nullptr : ::operator new(size); }
void SdkFree(void*, void* address) { ::operator delete(address); }
ISzAlloc s_SdkAllocator = {SdkAlloc, SdkFree};

// Content like a bundle's: serialized objects (repetitive records with varying numbers) and
// resource bytes that hardly compress.
std::vector<WebStreamWriterFile> Files()
{
    std::mt19937 random(23);
    std::vector<WebStreamWriterFile> files;
    const size_t perFile = kDecodedBytes / 4 - 64;
    for (int i = 0; i < 4; ++i)
    {
        WebStreamWriterFile file;
        file.name = "CAB-benchmark-" + std::to_string(i);
        file.bytes.resize(perFile);
        for (size_t j = 0; j < perFile; ++j)
        {
            if (i == 3)
                file.bytes[j] = uint8_t(random());
            else
                file.bytes[j] = (j % 64 < 48) ? uint8_t("m_GameObject m_Enabled m_LocalPosition m_Name \0\0\0"[j % 48])
                                             : uint8_t(random() & 0x0f);
        }
        files.push_back(std::move(file));
    }
    return files;
}

struct Streams
{
    std::vector<uint8_t> lzma;
    std::vector<uint8_t> raw;
    WebStreamHeader lzmaHeader;
};

const Streams& GetStreams()
{
    static Streams* streams = [] {
        auto* s = new Streams();
        const std::vector<WebStreamWriterFile> files = Files();
        WebStreamWriterOptions options;
        options.compressed = true;
        options.levelFileCounts = {2, 2};
        WriteWebStream(files, options, s->lzma);
        options.compressed = false;
        WriteWebStream(files, options, s->raw);
        ParseWebStreamHeader(s->lzmaHeader, s->lzma.data(), s->lzma.data() + s->lzma.size());
        return s;
    }();
    return *streams;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Feeds the whole stream, waits for the decoder; false on error.
bool DecodeStream(const std::vector<uint8_t>& bytes)
{
    WebStream* stream = WebStream::Create("", 0, 0);
    stream->Feed(bytes.data(), bytes.size(), true);
    stream->WaitForDecoding();
    const bool ok = !stream->HasError() && stream->IsDone();
    stream->Release();
    return ok;
}

void BM_LzmaWebStreamVsSdk(benchmark::State& state)
{
    const Streams& streams = GetStreams();
    const uint8_t* payload = streams.lzma.data() + streams.lzmaHeader.headerSize;
    const size_t payloadSize = streams.lzma.size() - streams.lzmaHeader.headerSize;
    std::vector<uint8_t> flat(streams.lzmaHeader.GetDeclaredDataSize());
    double sdkSeconds = 0;
    double streamSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        SizeT destLen = flat.size();
        SizeT srcLen = payloadSize - 13;
        ELzmaStatus status;
        const SRes res = LzmaDecode(flat.data(), &destLen, payload + 13, &srcLen, payload, LZMA_PROPS_SIZE,
                                    LZMA_FINISH_END, &status, &s_SdkAllocator);
        const double sdk = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        const bool ok = DecodeStream(streams.lzma);
        const double decoded = SecondsSince(start);
        if (res != SZ_OK || !ok)
        {
            state.SkipWithError("decoding failed");
            break;
        }
        sdkSeconds += sdk;
        streamSeconds += decoded;
        state.SetIterationTime(decoded);
    }
    state.counters["sdk_ms"] = benchmark::Counter(sdkSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["stream_ms"] = benchmark::Counter(streamSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = sdkSeconds > 0 ? streamSeconds / sdkSeconds : 0;
    state.counters["compressed_mb"] = double(streams.lzma.size()) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(flat.size()));
}

void BM_RawWebStreamVsMemcpy(benchmark::State& state)
{
    const Streams& streams = GetStreams();
    std::vector<uint8_t> copy(streams.raw.size(), 1);
    double copySeconds = 0;
    double streamSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), streams.raw.data(), streams.raw.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const double copied = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        const bool ok = DecodeStream(streams.raw);
        const double decoded = SecondsSince(start);
        if (!ok)
        {
            state.SkipWithError("decoding failed");
            break;
        }
        copySeconds += copied;
        streamSeconds += decoded;
        state.SetIterationTime(decoded);
    }
    state.counters["memcpy_ms"] = benchmark::Counter(copySeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["stream_ms"] = benchmark::Counter(streamSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["share_pct"] = streamSeconds > 0 ? 100.0 * copySeconds / streamSeconds : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(streams.raw.size()));
}
} // namespace

BENCHMARK(BM_LzmaWebStreamVsSdk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RawWebStreamVsMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
