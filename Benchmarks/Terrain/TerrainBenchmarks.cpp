// Terrain heightmap edits. SetHeights of a 64 x 64 block on a 1025 x 1025 heightmap with the patch
// errors measured at once and with them delayed (interactive edits pass
// delayLOD: only the touched patches' min/max are updated and the errors wait for
// RecomputeInvalidatedPatches, measured as well). The goal: a delayed 64 x 64 edit well under a
// millisecond, so that painting stays interactive; the immediate edit shows what the delay saves.
// Yardstick: writing the same 4096 samples with a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"

namespace
{
constexpr int kSide = 1025;
constexpr int kBlock = 64;

Heightmap& HillHeightmap()
{
    static Heightmap* map = [] {
        Heightmap* m = new Heightmap(nullptr);
        m->SetResolution(kSide);
        m->SetSize(Vector3f(1000.0f, 200.0f, 1000.0f));
        std::vector<float> values((size_t)kSide * kSide);
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                values[(size_t)z * kSide + x] =
                    0.5f + 0.3f * std::sin((float)x * 0.01f) * std::cos((float)z * 0.013f);
        m->SetHeights(0, 0, kSide, kSide, values.data(), false);
        return m;
    }();
    return *map;
}

std::vector<float> Block(int frame)
{
    std::vector<float> block((size_t)kBlock * kBlock);
    for (int k = 0; k < kBlock * kBlock; ++k)
        block[k] = 0.4f + 0.001f * (float)((k + frame) % 97);
    return block;
}

// The block moves over the terrain so that different patches are touched.
int BlockOrigin(int64_t iteration)
{
    return (int)((iteration * 67) % (kSide - kBlock));
}

void BM_SetHeights64Immediate(benchmark::State& state)
{
    Heightmap& map = HillHeightmap();
    const std::vector<float> block = Block(1);
    int64_t i = 0;
    for (auto _ : state)
    {
        const int at = BlockOrigin(i++);
        map.SetHeights(at, kSide - kBlock - at, kBlock, kBlock, block.data(), false);
    }
}
BENCHMARK(BM_SetHeights64Immediate)->Unit(benchmark::kMicrosecond);

void BM_SetHeights64Delayed(benchmark::State& state)
{
    Heightmap& map = HillHeightmap();
    const std::vector<float> block = Block(2);
    dynamic_array<int32_t> patches;
    int64_t i = 0;
    for (auto _ : state)
    {
        const int at = BlockOrigin(i++);
        map.SetHeights(at, at, kBlock, kBlock, block.data(), true);
        state.PauseTiming();
        map.RecomputeInvalidatedPatches(patches);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetHeights64Delayed)->Unit(benchmark::kMicrosecond);

// The error pass a delayed edit leaves for later.
void BM_RecomputeAfterDelayed64(benchmark::State& state)
{
    Heightmap& map = HillHeightmap();
    const std::vector<float> block = Block(3);
    dynamic_array<int32_t> patches;
    int64_t i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const int at = BlockOrigin(i++);
        map.SetHeights(at, at, kBlock, kBlock, block.data(), true);
        state.ResumeTiming();
        map.RecomputeInvalidatedPatches(patches);
        benchmark::DoNotOptimize(patches.data());
    }
}
BENCHMARK(BM_RecomputeAfterDelayed64)->Unit(benchmark::kMicrosecond);

// Yardstick: the same number of quantised stores into a plain array.
void BM_PlainStores64(benchmark::State& state)
{
    std::vector<int16_t> heights((size_t)kSide * kSide);
    const std::vector<float> block = Block(4);
    int64_t n = 0;
    for (auto _ : state)
    {
        const int at = BlockOrigin(n++);
        for (int i = 0; i < kBlock; ++i)
            for (int j = 0; j < kBlock; ++j)
                heights[(size_t)(at + i) * kSide + (at + j)] = (int16_t)(block[(size_t)j * kBlock + i] * 32766.0f + 0.5f);
        benchmark::DoNotOptimize(heights.data());
    }
}
BENCHMARK(BM_PlainStores64)->Unit(benchmark::kMicrosecond);
} // namespace
