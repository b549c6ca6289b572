// The threaded device against the direct one: a frame of 10,000 vertex-buffer draws (with a
// transform and a colour each) on the OpenGL device (surfaceless llvmpipe), measured as the main
// thread's CPU time per frame (the worker's time is its own; the wall time per frame is reported
// as a counter). And the command stream's throughput (a writer and a reader thread, and the
// client's own commands replayed on the null device) against plain memcpy of the same bytes and
// a bare two-counter ring carrying the same items.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/ThreadedCommandBuffer.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"

namespace
{
constexpr int kDraws = 10000;

double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double WallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct TinyVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

void DrawFrames(benchmark::State& state, uint32_t flags)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SetGfxDevice(device);
    VBO* vbo = device->CreateVBO();
    const TinyVertex vertices[3] = {{0, 0, 0, 255, 255, 255, 255}, {0.01f, 0, 0, 255, 255, 255, 255},
                                    {0, 0.01f, 0, 255, 255, 255, 255}};
    VertexUploadData data;
    data.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kVertexChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 1};
    data.streams[0].channelMask = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor);
    data.streams[0].stride = 16;
    data.buffer = reinterpret_cast<const uint8_t*>(vertices);
    data.bufferSize = sizeof(vertices);
    data.vertexCount = 3;
    vbo->UpdateVertexData(data);
    const uint16_t indices[3] = {0, 1, 2};
    IndexUploadData indexData;
    indexData.indices = indices;
    indexData.indexCount = 3;
    indexData.primitiveKindMask = 1;
    vbo->UpdateIndexData(indexData);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    Matrix4x4f world;
    world.SetIdentity();
    const float clear[4] = {0, 0, 0, 1};
    double wall = 0;
    for (auto _ : state)
    {
        const double cpuStart = ThreadCpuSeconds();
        const double wallStart = WallSeconds();
        device->BeginFrame();
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        for (int i = 0; i < kDraws; ++i)
        {
            world.Get(0, 3) = -0.95f + 1.9f * (float)(i % 100) / 100.0f;
            world.Get(1, 3) = -0.95f + 1.9f * (float)(i / 100) / 100.0f;
            device->SetWorldMatrix(world);
            const float color[4] = {(float)(i & 1), 0.5f, 0.25f, 1.0f};
            device->SetColor(color);
            vbo->DrawVBO(bindings, 0, 3, kPrimitiveKindTriangles, 0, 3);
        }
        device->EndFrame();
        device->PresentFrame();
        state.SetIterationTime(ThreadCpuSeconds() - cpuStart);
        wall += WallSeconds() - wallStart;
    }
    device->FinishRendering();
    state.counters["wall_ms_per_frame"] = benchmark::Counter(wall * 1000.0 / (double)state.iterations());
    device->DeleteVBO(vbo);
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
}

void BM_TenThousandDraws_Direct(benchmark::State& state)
{
    DrawFrames(state, kGfxCreateDirect);
}
BENCHMARK(BM_TenThousandDraws_Direct)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TenThousandDraws_ThreadedClient(benchmark::State& state)
{
    DrawFrames(state, kGfxCreateThreaded);
}
BENCHMARK(BM_TenThousandDraws_ThreadedClient)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr uint32_t kItemSize = 64;
constexpr uint32_t kItemsPerIteration = 1u << 18; // 16 MiB per iteration
constexpr uint32_t kRingSize = 8u << 20;

// The baseline: the same bytes copied in the same pieces into a buffer of the ring's size.
void BM_StreamBaseline_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> ring(kRingSize);
    uint8_t item[kItemSize];
    memset(item, 7, sizeof(item));
    uint32_t position = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kItemsPerIteration; ++i)
        {
            item[0] = (uint8_t)i;
            memcpy(ring.data() + position, item, kItemSize);
            position = (position + kItemSize) % kRingSize;
        }
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kItemsPerIteration * kItemSize);
}
BENCHMARK(BM_StreamBaseline_Memcpy)->Unit(benchmark::kMillisecond);

// A writer and a reader thread through the ring: every byte written, published, read and released.
void BM_CommandStream_WriterAndReader(benchmark::State& state)
{
    ThreadedCommandBuffer ring;
    ring.Create(ThreadedCommandBuffer::kModeThreaded, kRingSize);
    std::atomic<bool> quit{false};
    std::atomic<uint64_t> consumed{0};
    std::thread reader([&] {
        uint64_t sum = 0;
        for (;;)
        {
            const uint8_t* item = (const uint8_t*)ring.GetReadDataPointer(kItemSize, 4);
            if (item == nullptr)
                break;
            sum += item[0];
            if (item[1] == 0xFF)
            {
                if (quit.load())
                    break;
                consumed.fetch_add(1);
            }
            // Released in batches, as the worker does after commands that carry data.
            if ((ring.GetReadPosition() & 0xFFFF) == 0)
                ring.SubmitReads();
        }
        benchmark::DoNotOptimize(sum);
    });
    uint64_t rounds = 0;
    uint8_t item[kItemSize];
    memset(item, 7, sizeof(item));
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kItemsPerIteration; ++i)
        {
            item[0] = (uint8_t)i;
            item[1] = i + 1 == kItemsPerIteration ? 0xFF : 0;
            memcpy(ring.GetWriteDataPointer(kItemSize, 4), item, kItemSize);
            // Published every 16 KiB, as a run of state changes is published by the next draw.
            if ((i & 255) == 255)
                ring.SubmitWrites();
        }
        ring.SubmitWrites();
        ++rounds;
        while (consumed.load() < rounds)
            std::this_thread::yield();
    }
    quit.store(true);
    uint8_t* last = (uint8_t*)ring.GetWriteDataPointer(kItemSize, 4);
    memset(last, 0xFF, kItemSize);
    ring.SubmitWrites();
    reader.join();
    state.SetBytesProcessed((int64_t)state.iterations() * kItemsPerIteration * kItemSize);
}
BENCHMARK(BM_CommandStream_WriterAndReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit of the two-thread hand-over itself: the same items between the same two threads
// through a bare ring of two counters, published and released at the same intervals, no wrap
// handling (the ring holds a whole number of items) and no waiting but a spin.
void BM_BareRing_WriterAndReader(benchmark::State& state)
{
    std::vector<uint8_t> ring(kRingSize);
    alignas(64) std::atomic<uint64_t> written{0};
    alignas(64) std::atomic<uint64_t> released{0};
    std::atomic<bool> quit{false};
    alignas(64) std::atomic<uint64_t> consumed{0};
    std::thread reader([&] {
        uint64_t sum = 0;
        uint64_t position = 0;
        uint64_t available = 0;
        for (;;)
        {
            while (position + kItemSize > available)
            {
                available = written.load(std::memory_order_acquire);
                if (position + kItemSize > available)
                    std::this_thread::yield();
            }
            const uint8_t* item = ring.data() + position % kRingSize;
            sum += item[0];
            const bool last = item[1] == 0xFF;
            position += kItemSize;
            if ((position & 0xFFFF) == 0)
                released.store(position, std::memory_order_release);
            if (last)
            {
                if (quit.load())
                    break;
                released.store(position, std::memory_order_release);
                consumed.fetch_add(1);
            }
        }
        benchmark::DoNotOptimize(sum);
    });
    uint64_t rounds = 0;
    uint64_t position = 0;
    uint64_t room = kRingSize;
    uint8_t item[kItemSize];
    memset(item, 7, sizeof(item));
    auto put = [&](uint8_t first, uint8_t second) {
        while (position + kItemSize > room)
        {
            room = released.load(std::memory_order_acquire) + kRingSize;
            if (position + kItemSize > room)
                std::this_thread::yield();
        }
        item[0] = first;
        item[1] = second;
        memcpy(ring.data() + position % kRingSize, item, kItemSize);
        position += kItemSize;
    };
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kItemsPerIteration; ++i)
        {
            put((uint8_t)i, i + 1 == kItemsPerIteration ? 0xFF : 0);
            if ((i & 255) == 255)
                written.store(position, std::memory_order_release);
        }
        written.store(position, std::memory_order_release);
        ++rounds;
        while (consumed.load() < rounds)
            std::this_thread::yield();
    }
    quit.store(true);
    put(0xFF, 0xFF);
    written.store(position, std::memory_order_release);
    reader.join();
    state.SetBytesProcessed((int64_t)state.iterations() * kItemsPerIteration * kItemSize);
}
BENCHMARK(BM_BareRing_WriterAndReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client's own commands (a 64-byte matrix each) replayed by the worker on the null device.
void BM_CommandStream_ClientToWorker(benchmark::State& state)
{
    GfxDeviceClient* client = KAVRA_NEW(GfxDeviceClient, kMemGfxDevice)(true, (int32_t)kRingSize);
    client->AttachRealDevice(KAVRA_NEW(GfxNullDevice, kMemGfxDevice)());
    Matrix4x4f m;
    m.SetIdentity();
    const uint32_t commands = kItemsPerIteration;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < commands; ++i)
        {
            m.Get(0, 3) = (float)i;
            client->SetWorldMatrix(m);
        }
        client->FinishRendering();
    }
    // Code word plus the matrix.
    state.SetBytesProcessed((int64_t)state.iterations() * commands * (4 + sizeof(Matrix4x4f)));
    KAVRA_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_CommandStream_ClientToWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
