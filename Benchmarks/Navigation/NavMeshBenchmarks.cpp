// Path queries (locate both ends, search, straighten) and nearest-polygon searches on one mesh of
// 64 x 64 cells as 8,192 triangles in 4 x 4 tiles, through NavMeshQuery and, on the same polygons,
// through Detour's dtNavMeshQuery. The same seeded points for both; compare the two rows of each pair.
#include <benchmark/benchmark.h>

#include <random>

#include "Support/NavMeshDetourTwins.h"

namespace
{
using namespace NavMeshDetourTwins;

// The lambda runs on the first call only, and the meshes are kept on the heap without being
// deleted, so all four benchmarks query one shared pair. Each benchmark calls this before its
// timed loop, which keeps the build out of the measurements.
const Meshes& BenchMeshes()
{
    static const Meshes* meshes = [] {
        TwinShape shape;
        // The side length is 4 tiles x 16 quads x 1.0 = 64, and SeededPoints draws its coordinates
        // for that span, so change both together.
        shape.tiles = 4;
        shape.quads = 16;
        shape.quad = 1.0f;
        shape.triangles = true;
        return new Meshes(shape);
    }();
    return *meshes;
}

// Returns three floats per point (x, 1.0, z). A given count and seed yield the same points on each
// call, which is how both rows of a pair get equal input. Elements of a braced list are evaluated
// left to right, so x is drawn before z.
std::vector<float> SeededPoints(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(0.1f, 63.9f);
    std::vector<float> points;
    for (int i = 0; i < count; ++i)
        points.insert(points.end(), {across(random), 1.0f, across(random)});
    return points;
}

// Detour takes these as half extents: a point at height 1 searches from -3 to 5 vertically and 2
// to each side.
const float kExtents[] = {2, 4, 2};

void BM_NavMeshQueryPaths(benchmark::State& state)
{
    const Meshes& m = BenchMeshes();
    const std::vector<float> points = SeededPoints(2000, 5);
    const NavMeshLayerFilter filter;
    PolygonRef path[256];
    float corners[3 * 64];
    for (auto _ : state)
    {
        int total = 0;
        for (int i = 0; i < 1000; ++i)
        {
            PolygonRef a, b;
            float pa[3], pb[3];
            // Points are used in pairs: i = 999 starts at float 5994 and ends at 5997, the last
            // point of the 6,000 floats.
            m.query->LocateNearestPolygon(&points[6 * i], kExtents, &filter, &a, pa);
            m.query->LocateNearestPolygon(&points[6 * i + 3], kExtents, &filter, &b, pb);
            // Nothing is passed between Init, Continue and Finish, so the search state sits in the
            // shared query object. The order is fixed, and one pair must be finished before the
            // next begins.
            m.query->InitPathSearch(a, b, pa, pb, &filter);
            m.query->ContinuePathSearch(65536, nullptr);
            int count = 0, n = 0;
            m.query->FinishPathSearch(path, &count, 256);
            // The limit of 64 corners matches the 3 * 64 floats of the buffer, as 256 matches the
            // path array.
            m.query->StraightenPath(pa, pb, path, count, corners, nullptr, nullptr, &n, 64);
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    // One item is one whole path query, so items per second reads as paths per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NavMeshQueryPaths)->Unit(benchmark::kMillisecond);

void BM_DetourPaths(benchmark::State& state)
{
    const Meshes& m = BenchMeshes();
    // Count and seed must equal those in BM_NavMeshQueryPaths, or the two rows measure different
    // work.
    const std::vector<float> points = SeededPoints(2000, 5);
    dtQueryFilter filter;
    dtPolyRef path[256];
    float corners[3 * 64];
    for (auto _ : state)
    {
        int total = 0;
        for (int i = 0; i < 1000; ++i)
        {
            dtPolyRef a, b;
            float pa[3], pb[3];
            m.detourQuery->findNearestPoly(&points[6 * i], kExtents, &filter, &a, pa);
            m.detourQuery->findNearestPoly(&points[6 * i + 3], kExtents, &filter, &b, pb);
            int count = 0, n = 0;
            // Detour runs the entire search in this one call, the counterpart of the Init,
            // Continue and Finish sequence.
            m.detourQuery->findPath(a, b, pa, pb, &filter, path, &count, 256);
            m.detourQuery->findStraightPath(pa, pb, path, count, corners, nullptr, nullptr, &n, 64);
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DetourPaths)->Unit(benchmark::kMillisecond);

void BM_NavMeshQueryNearest(benchmark::State& state)
{
    const Meshes& m = BenchMeshes();
    const std::vector<float> points = SeededPoints(10000, 9);
    const NavMeshLayerFilter filter;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < 10000; ++i)
        {
            PolygonRef ref;
            float p[3];
            m.query->LocateNearestPolygon(&points[3 * i], kExtents, &filter, &ref, p);
            // Adding up the references gives the results a use, so the searches cannot be
            // optimized away. Unsigned overflow just wraps.
            sum += ref;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NavMeshQueryNearest)->Unit(benchmark::kMillisecond);

void BM_DetourNearest(benchmark::State& state)
{
    const Meshes& m = BenchMeshes();
    const std::vector<float> points = SeededPoints(10000, 9);
    dtQueryFilter filter;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < 10000; ++i)
        {
            dtPolyRef ref;
            float p[3];
            m.detourQuery->findNearestPoly(&points[3 * i], kExtents, &filter, &ref, p);
            sum += ref;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DetourNearest)->Unit(benchmark::kMillisecond);
}
