// Throughput of the command buffer between two threads in 64 KiB blocks, next to memcpy of the
// same blocks in the same run, and next to the bare limit of this machine: a plain single-producer
// single-consumer ring of the same size with two atomic counters, the blocks copied in and out the
// same way (`BM_BareRing_TwoThreads64KiB`).
#include <benchmark/benchmark.h>

#include <atomic>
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

// The same two threads and copies through a bare ring: the writer waits while the ring is full, the
// reader while it is empty, both spinning on the other's counter.
void BM_BareRing_TwoThreads64KiB(benchmark::State& state)
{
    constexpr size_t kRing = 8 * 1024 * 1024;
    std::vector<uint8_t> ring(kRing), source(kBlock, 0x5a), dest(kBlock);
    alignas(64) std::atomic<size_t> written{0};
    alignas(64) std::atomic<size_t> read{0};
    for (auto _ : state)
    {
        std::thread reader([&] {
            size_t position = read.load(std::memory_order_relaxed);
            for (int i = 0; i < kBlocksPerIteration; ++i)
            {
                while (written.load(std::memory_order_acquire) - position < kBlock)
                    std::this_thread::yield();
                memcpy(dest.data(), ring.data() + position % kRing, kBlock);
                position += kBlock;
                read.store(position, std::memory_order_release);
            }
        });
        size_t position = written.load(std::memory_order_relaxed);
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            while (position + kBlock - read.load(std::memory_order_acquire) > kRing)
                std::this_thread::yield();
            memcpy(ring.data() + position % kRing, source.data(), kBlock);
            position += kBlock;
            written.store(position, std::memory_order_release);
        }
        reader.join();
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBlock * kBlocksPerIteration);
}
BENCHMARK(BM_BareRing_TwoThreads64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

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
