/*
 * Measures the throughput of the Murmur hash variants and the CRC over generated buffers, reported
 * as bytes per second. Each benchmark fills its input once before the timed loop, then hashes the
 * same bytes every iteration, and hands the result to DoNotOptimize so that the work is kept.
 * Small sizes show the fixed cost of a call, large ones the speed of the inner loop.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/HashFunctions.h"

namespace
{
// Repeatable filler: the multiplier is odd, so every 256 consecutive bytes hold each byte value
// once. It starts 7, 38, 69 and wraps from 255 at index 8 to 30 at index 9.
std::vector<uint8_t> MakeData(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t(i * 31 + 7);
    return data;
}

// The renderer hashes a property block of a few floats per draw.
void BM_MurmurHash2A(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2A(data.data(), int(data.size()), 0x9747b28cu));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash2A)->Arg(16)->Arg(64)->Arg(4096);

// The voxel cache hashes 12 bytes per lookup.
void BM_MurmurHash64A(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(data.data(), int(data.size()), 0xdeadbeef186726feull));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash64A)->Arg(12)->Arg(4096);

void BM_MurmurHash3_x64_128(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
    uint64_t out[2];
    for (auto _ : state)
    {
        MurmurHash3_x64_128(data.data(), int(data.size()), 0, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash3_x64_128)->Arg(4096);

void BM_MurmurHashAligned2Unaligned(benchmark::State& state)
{
    // The extra byte lets the hash start at offset 1, which misaligns it, and still read the full
    // length inside the buffer.
    const std::vector<uint8_t> data = MakeData(size_t(state.range(0)) + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHashAligned2(data.data() + 1, int(state.range(0)), 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHashAligned2Unaligned)->Arg(4096);

void BM_Crc32(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Finish(Crc32Update(Crc32Init(), data.data(), data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(65536);
} // namespace
