// CPU skinning: the 4-bone position-normal-tangent vector kernel against a plain scalar loop of the
// same arithmetic over 100,000 vertices (goal: at least twice as fast), and a skinning pass of 200
// renderers of 2,000 vertices through the device's skinning operations on the job scheduler's
// workers against the same jobs on one thread (goal: a speed-up of 0.6 x the worker count).
// Recorded (RelWithDebInfo, shared 15-core AMD EPYC at load 6-15): kernel 8.8 ms against 4.7 ms for the
// scalar loop (0.54x): the byte-masked non-temporal stores (MASKMOVDQU) cost most of it on this
// processor; with plain 8 + 4-byte stores in their place the kernel took 1.7 ms (3.3x), with MOVNTI
// 4.2 ms. The pass: 5.7 ms on 14 workers against 23.1 ms on one thread (4.0x). With the plain
// stores in the kernel (load 18-30): 1.6-1.75 ms against 6.0-6.3 ms (3.5-3.9x); the pass 5.1-7.4 ms
// on 14 workers against 7.2-11.7 ms on one thread, bound by memory now (45 MB a pass).
// The same bytes in four renderers of 100,000 vertices, which the pass cuts into ranges, and the
// memory bus's limit: a plain copy of each renderer's vertices plus a read of its influences, on the
// workers and on one thread. Figures: Benchmarks/Meshes/NOTES.md.
#include <benchmark/benchmark.h>

#include <emmintrin.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Meshes/BoneInfluence.h"
#include "Runtime/Meshes/Skinning.h"
#include "Tests/Support/SkinningReference.h"

namespace
{
constexpr int kKernelVertices = 100000;
constexpr int kPaletteBones = 64;

struct KernelData
{
    std::vector<uint8_t> source, destination;
    std::vector<BoneInfluence> influences;
    std::vector<Matrix4x4f> paletteStorage;
    Matrix4x4f* palette = nullptr;

    KernelData()
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int32_t> bone(0, kPaletteBones - 1);
        source.resize((size_t)kKernelVertices * 40);
        destination.resize(source.size());
        float* f = reinterpret_cast<float*>(source.data());
        for (size_t i = 0; i < source.size() / 4; ++i)
            f[i] = value(rng);
        influences.resize(kKernelVertices);
        for (BoneInfluence& b : influences)
        {
            for (int k = 0; k < 4; ++k)
            {
                b.weight[k] = 0.25f;
                b.boneIndex[k] = bone(rng);
            }
        }
        paletteStorage.resize(kPaletteBones + 1);
        palette = reinterpret_cast<Matrix4x4f*>((reinterpret_cast<uintptr_t>(paletteStorage.data()) + 63) & ~(uintptr_t)63);
        for (int i = 0; i < kPaletteBones; ++i)
            for (int e = 0; e < 16; ++e)
                palette[i][e] = value(rng);
    }

    SkinningJob Job()
    {
        SkinningJob job;
        job.bonesPerVertex = 4;
        job.influences = influences.data();
        job.boneCount = kPaletteBones;
        job.source = source.data();
        job.destination = destination.data();
        job.sourceStride = job.destinationStride = 40;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = kKernelVertices;
        job.palette = palette;
        return job;
    }
};

KernelData& GetKernelData()
{
    static KernelData data;
    return data;
}

void BM_SkinKernel4BonesPositionNormalTangent(benchmark::State& state)
{
    KernelData& data = GetKernelData();
    for (auto _ : state)
    {
        SkinningJob job = data.Job();
        SkinGenericSSE(job);
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kKernelVertices);
}
BENCHMARK(BM_SkinKernel4BonesPositionNormalTangent)->Unit(benchmark::kMicrosecond);

void BM_SkinScalar4BonesPositionNormalTangent(benchmark::State& state)
{
    KernelData& data = GetKernelData();
    for (auto _ : state)
    {
        SkinningReference::Skin(4, true, true, data.source.data(), data.destination.data(), kKernelVertices,
                                data.palette, data.influences.data(), 40, 40);
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kKernelVertices);
}
BENCHMARK(BM_SkinScalar4BonesPositionNormalTangent)->Unit(benchmark::kMicrosecond);
constexpr int kPassRenderers = 200;
constexpr int kPassVertices = 2000;
constexpr int kPassBones = 32;

struct PassData
{
    std::vector<std::vector<uint8_t>> sources, destinations;
    std::vector<std::vector<BoneInfluence>> influences;
    std::vector<Matrix4x4f> palette;
    int renderers, vertices;

    PassData(int renderers, int vertices) : renderers(renderers), vertices(vertices)
    {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int32_t> bone(0, kPassBones - 1);
        palette.resize(kPassBones);
        for (Matrix4x4f& m : palette)
            for (int e = 0; e < 16; ++e)
                m[e] = value(rng);
        for (int r = 0; r < renderers; ++r)
        {
            sources.emplace_back((size_t)vertices * 40);
            destinations.emplace_back((size_t)vertices * 40);
            float* f = reinterpret_cast<float*>(sources.back().data());
            for (size_t i = 0; i < sources.back().size() / 4; ++i)
                f[i] = value(rng);
            influences.emplace_back(vertices);
            for (BoneInfluence& b : influences.back())
                for (int k = 0; k < 4; ++k)
                {
                    b.weight[k] = 0.25f;
                    b.boneIndex[k] = bone(rng);
                }
        }
    }

    // A job as the pass prepares it: its own palette block, filled.
    SkinningJob Job(int r)
    {
        SkinningJob job;
        job.bonesPerVertex = 4;
        job.influences = influences[r].data();
        job.boneCount = kPassBones;
        job.source = sources[r].data();
        job.destination = destinations[r].data();
        job.sourceStride = job.destinationStride = 40;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = vertices;
        job.Allocate();
        memcpy(job.palette, palette.data(), sizeof(Matrix4x4f) * kPassBones);
        return job;
    }
};

PassData& GetPassData()
{
    static PassData data(kPassRenderers, kPassVertices);
    return data;
}

// The same bytes in four renderers of 100,000 vertices: each is cut into ranges for the workers.
constexpr int kLargeRenderers = 4;
constexpr int kLargeVertices = 100000;

PassData& GetLargePassData()
{
    static PassData data(kLargeRenderers, kLargeVertices);
    return data;
}

void RunPassOnWorkers(benchmark::State& state, PassData& data)
{
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
    {
        device.BeginSkinning(data.renderers);
        for (int r = 0; r < data.renderers; ++r)
            device.SkinMesh(data.Job(r), nullptr);
        device.EndSkinning();
    }
    state.counters["workers"] = (double)GetJobScheduler()->GetWorkerCount();
    state.SetItemsProcessed(state.iterations() * data.renderers * data.vertices);
    if (ownScheduler)
        DestroyJobScheduler();
}

void RunPassOnOneThread(benchmark::State& state, PassData& data)
{
    for (auto _ : state)
    {
        for (int r = 0; r < data.renderers; ++r)
        {
            SkinningJob job = data.Job(r);
            DeformSkinnedMesh(job);
            job.Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * data.renderers * data.vertices);
}

void BM_SkinningPass200RenderersOnWorkers(benchmark::State& state)
{
    RunPassOnWorkers(state, GetPassData());
}
BENCHMARK(BM_SkinningPass200RenderersOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinningPass200RenderersOneThread(benchmark::State& state)
{
    RunPassOnOneThread(state, GetPassData());
}
BENCHMARK(BM_SkinningPass200RenderersOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinningPass4LargeRenderersOnWorkers(benchmark::State& state)
{
    RunPassOnWorkers(state, GetLargePassData());
}
BENCHMARK(BM_SkinningPass4LargeRenderersOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinningPass4LargeRenderersOneThread(benchmark::State& state)
{
    RunPassOnOneThread(state, GetLargePassData());
}
BENCHMARK(BM_SkinningPass4LargeRenderersOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
// The memory bus's limit for the pass: the same bytes moved by plain copies, on the workers and on
// one thread. A job copies its renderer's source vertices to its destination and reads its bone
// influences, as the skinning job reads and writes them.
struct CopyRecord
{
    const uint8_t* source;
    uint8_t* destination;
    size_t bytes;
    const uint8_t* influences;
    size_t influenceBytes;
    // What the influence read adds up to, so the read is not dropped.
    int64_t sum;
};

int32_t CopyLikeSkinningJob(void* userData)
{
    CopyRecord& r = *static_cast<CopyRecord*>(userData);
    memcpy(r.destination, r.source, r.bytes);
    __m128i sum = _mm_setzero_si128();
    for (size_t i = 0; i + 16 <= r.influenceBytes; i += 16)
        sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.influences + i)));
    r.sum = _mm_cvtsi128_si32(sum);
    return 0;
}

std::vector<CopyRecord> CopyRecords(PassData& data)
{
    std::vector<CopyRecord> records((size_t)kPassRenderers);
    for (int r = 0; r < kPassRenderers; ++r)
        records[(size_t)r] = CopyRecord{data.sources[(size_t)r].data(), data.destinations[(size_t)r].data(),
                                        data.sources[(size_t)r].size(),
                                        reinterpret_cast<const uint8_t*>(data.influences[(size_t)r].data()),
                                        data.influences[(size_t)r].size() * sizeof(BoneInfluence), 0};
    return records;
}

void BM_SkinningPassBytesCopiedOnWorkers(benchmark::State& state)
{
    PassData& data = GetPassData();
    std::vector<CopyRecord> records = CopyRecords(data);
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    JobScheduler& scheduler = *GetJobScheduler();
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(kPassRenderers);
        for (CopyRecord& record : records)
            scheduler.SubmitJob(group, &CopyLikeSkinningJob, &record, nullptr);
        scheduler.WaitForGroup(group);
        benchmark::ClobberMemory();
    }
    state.counters["workers"] = (double)scheduler.GetWorkerCount();
    state.SetBytesProcessed(state.iterations() * kPassRenderers * kPassVertices * (40 + 40 + (int64_t)sizeof(BoneInfluence)));
    if (ownScheduler)
        DestroyJobScheduler();
}
BENCHMARK(BM_SkinningPassBytesCopiedOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinningPassBytesCopiedOneThread(benchmark::State& state)
{
    PassData& data = GetPassData();
    std::vector<CopyRecord> records = CopyRecords(data);
    for (auto _ : state)
    {
        for (CopyRecord& record : records)
            CopyLikeSkinningJob(&record);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPassRenderers * kPassVertices * (40 + 40 + (int64_t)sizeof(BoneInfluence)));
}
BENCHMARK(BM_SkinningPassBytesCopiedOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
