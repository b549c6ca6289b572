/*
 * Times three costs of the collision voxel cache: looking up points in a filled cache, filling a
 * new one with 1000 entries, and computing a key without any cache. The lookup and key loops build
 * their query points with the same formula and direction, so their times can be set side by side.
 * The lookup cache is filled before timing starts, while the insert benchmark builds and destroys
 * its cache inside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Foundation/CollisionVoxelCache.h"

namespace
{
// A particle system's worth of cached hits, then lookups that mostly hit.
void BM_CollisionVoxelCacheLookup(benchmark::State& state)
{
    CollisionVoxelCache cache;
    const float d[3] = {0.0f, -1.0f, 0.2f};
    const float plane[4] = {0, 1, 0, 0};
    const int cells = int(state.range(0));
    for (int i = 0; i < cells; ++i)
    {
        const float p[3] = {float(i % 64), float(i / 64 % 16) * 4.0f, float(i / 1024)};
        cache.Insert(p, d, plane, 5, i, 1.0f);
    }
    int i = 0;
    float out[4];
    int value;
    int integer;
    for (auto _ : state)
    {
        // Walks the inserted grid in the same order but off the stored points: index 70 went in at
        // (6, 4, 0) and is looked up at (6.5, 5, 0.5).
        const float p[3] = {float(i % 64) + 0.5f, float(i / 64 % 16) * 4.0f + 1.0f, float(i / 1024 % 16) + 0.5f};
        benchmark::DoNotOptimize(cache.Lookup(p, d, out, value, integer, 1.0f));
        i = (i + 1) % cells;
    }
}
BENCHMARK(BM_CollisionVoxelCacheLookup)->Arg(1000)->Arg(16384);

void BM_CollisionVoxelCacheInsertFresh(benchmark::State& state)
{
    const float d[3] = {1.0f, 0.0f, 0.0f};
    const float plane[4] = {1, 0, 0, 0};
    for (auto _ : state)
    {
        CollisionVoxelCache cache;
        for (int i = 0; i < 1000; ++i)
        {
            const float p[3] = {float(i), 0.0f, 0.0f};
            cache.Insert(p, d, plane, 0, i, 1.0f);
        }
        benchmark::DoNotOptimize(cache.GetEntryCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_CollisionVoxelCacheInsertFresh);
} // namespace

namespace
{
void BM_CollisionVoxelKey(benchmark::State& state)
{
    const float d[3] = {0.0f, -1.0f, 0.2f};
    int i = 0;
    for (auto _ : state)
    {
        const float p[3] = {float(i % 64) + 0.5f, float(i / 64 % 16) * 4.0f + 1.0f, float(i / 1024 % 16) + 0.5f};
        benchmark::DoNotOptimize(ComputeCollisionVoxelKey(p, d, 1.0f));
        i = (i + 1) % 1000;
    }
}
BENCHMARK(BM_CollisionVoxelKey);
} // namespace
