// Stripify of grids (long strips) and of unconnected triangles (one strip per face, the most start
// faces a build can have), at several sizes: the time per face should stay flat as the list grows.
// Recorded (RelWithDebInfo, shared 8-core machine at load 23-31): grids 8.4M faces/s at 2K faces,
// 8.1-8.8M/s at 32K, 0.6-1.25M/s at 512K; unconnected 9.6M/s at 2K, 6.1-9.5M/s at 32K,
// 0.5-0.8M/s at 512K. The large builds take about 80 MB of fresh blocks each (16K page faults per
// build, a third of the time in the kernel) and leave the caches.
#include <benchmark/benchmark.h>

#include "Runtime/Meshes/TriStripper.h"

namespace
{
dynamic_array<uint32_t> Grid(uint32_t side)
{
    dynamic_array<uint32_t> list;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            for (uint32_t i : {a, c, d, a, d, b})
                list.push_back(i);
        }
    return list;
}

dynamic_array<uint32_t> Unconnected(uint32_t faces)
{
    dynamic_array<uint32_t> list;
    for (uint32_t i = 0; i < faces * 3; ++i)
        list.push_back(i);
    return list;
}

void RunStripify(benchmark::State& state, const dynamic_array<uint32_t>& list)
{
    dynamic_array<uint32_t> strip;
    for (auto _ : state)
    {
        if (!Stripify(list.data(), (int)list.size(), strip))
            state.SkipWithError("Stripify failed");
        benchmark::DoNotOptimize(strip.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)(list.size() / 3));
}

void BM_StripifyGrid(benchmark::State& state)
{
    RunStripify(state, Grid((uint32_t)state.range(0)));
}
BENCHMARK(BM_StripifyGrid)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_StripifyUnconnected(benchmark::State& state)
{
    RunStripify(state, Unconnected((uint32_t)state.range(0)));
}
BENCHMARK(BM_StripifyUnconnected)->Arg(2048)->Arg(32768)->Arg(524288)->Unit(benchmark::kMillisecond);
} // namespace
