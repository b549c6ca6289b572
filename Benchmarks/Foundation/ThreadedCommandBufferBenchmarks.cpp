// Throughput of the command buffer between two threads in 64 KiB blocks, next to memcpy of the
// same blocks in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/ThreadedCommandBuffer.h"

namespace
{
constexpr uint32_t kBlock = 64 * 1024;
constexpr int kBlocksPerIteration = 256; // 16 MiB

void BM_CommandBuffer_TwoThreads64KiB(benchmark::State& state)
{
    ThreadedCommandBuffer buffer;
    buffer.Create(ThreadedCommandBuffer::kModeThreaded, 8 * 1024 * 1024);
    std::vector<uint8_t> source(kBlock, 0x5a), dest(kBlock);
    for (auto _ : state)
    {
        std::thread reader([&] {
            for (int i = 0; i < kBlocksPerIteration; ++i)
            {
                const void* src = buffer.GetReadDataPointer(kBlock, 16);
                memcpy(dest.data(), src, kBlock);
                buffer.SubmitReads();
            }
        });
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            void* out = buffer.GetWriteDataPointer(kBlock, 16);
            memcpy(out, source.data(), kBlock);
            buffer.SubmitWrites();
        }
        reader.join();
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBlock * kBlocksPerIteration);
}
BENCHMARK(BM_CommandBuffer_TwoThreads64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The streaming form: size word, chunk and sentinel per block.
void BM_CommandBuffer_Streaming64KiB(benchmark::State& state)
{
    ThreadedCommandBuffer buffer;
    buffer.Create(ThreadedCommandBuffer::kModeThreaded, 8 * 1024 * 1024);
    std::vector<uint8_t> source(kBlock, 0x5a), dest(kBlock);
    for (auto _ : state)
    {
        std::thread reader([&] {
            for (int i = 0; i < kBlocksPerIteration; ++i)
                buffer.ReadStreamingData(dest.data(), kBlock, 16, kBlock);
            buffer.SubmitReads();
        });
        for (int i = 0; i < kBlocksPerIteration; ++i)
            buffer.WriteStreamingData(source.data(), kBlock, 16, kBlock);
        reader.join();
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBlock * kBlocksPerIteration);
}
BENCHMARK(BM_CommandBuffer_Streaming64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One copy per block through a ring of the same size: the reference bandwidth.
void BM_Memcpy64KiB(benchmark::State& state)
{
    std::vector<uint8_t> ring(8 * 1024 * 1024), source(kBlock, 0x5a);
    size_t offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            memcpy(ring.data() + offset, source.data(), kBlock);
            offset = (offset + kBlock) % ring.size();
        }
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBlock * kBlocksPerIteration);
}
BENCHMARK(BM_Memcpy64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
}
