// Carving: 20 box obstacles moving across a 4 x 4-tile mesh (40 x 40 m), one carving pass a frame
// (every tile an obstacle overlaps restored from the baked set and cut again), against restoring the
// same tiles without cutting and against loading the whole tile set once. The three run in one
// iteration so that the machine's load falls on all alike; time_ratio is carving over restoring.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

namespace
{
using namespace NavMeshTestTiles;

const int kObstacles = 20;
// One benchmark iteration plays all 60 frames, so the per-frame counters divide by this as well as
// by the iteration count.
const int kFrames = 60;

// An axis-aligned obstacle. The matrix carries only a translation, which is why bounds can be
// simply centre minus and plus extents; a rotated box would need its bounds computed differently.
struct Box
{
    Matrix4x4f matrix;
    Vector3f extents;
    CarvingBounds bounds;
};

// Depends on the frame number alone, so every run replays the same motion. Box i circles the point
// (20, 20) at radius 4 + 0.7 * i; the outermost, i = 19, has radius 17.3, so its centre stays
// between 2.7 and 37.3 on the 40 m mesh.
std::vector<Box> BoxesAt(int frame)
{
    std::vector<Box> boxes;
    for (int i = 0; i < kObstacles; ++i)
    {
        // Higher boxes turn faster: box 0 advances 0.05 rad a frame, box 19 advances 0.05 * 2.9 =
        // 0.145. The 0.9 * i term spreads their starting angles.
        const float angle = 0.05f * frame * (1.0f + 0.1f * i) + 0.9f * i;
        const float radius = 4.0f + 0.7f * i;
        const Vector3f c(20.0f + radius * std::cos(angle), 0.0f, 20.0f + radius * std::sin(angle));
        Box b;
        b.matrix.SetIdentity();
        b.matrix.Get(0, 3) = c.x;
        b.matrix.Get(1, 3) = c.y;
        b.matrix.Get(2, 3) = c.z;
        b.extents = Vector3f(0.5f, 1.0f, 0.5f);
        b.bounds = {c - b.extents, c + b.extents};
        boxes.push_back(b);
    }
    return boxes;
}

// The slots whose box (grown by the agent radius) an obstacle overlaps, with those obstacles.
void Overlapping(const TiledNavMesh& mesh, int slot, const std::vector<Box>& boxes, std::vector<Matrix4x4f>& matrices,
    std::vector<Vector3f>& extents, std::vector<CarvingBounds>& bounds)
{
    // The three vectors are parallel: entry k of each belongs to the same obstacle. Clearing keeps
    // their capacity, so reuse across slots avoids repeated allocation.
    matrices.clear();
    extents.clear();
    bounds.clear();
    const NavMeshTileHeader* h = mesh.GetTile(slot)->header;
    // An empty slot leaves the vectors empty, which callers treat the same as a tile without
    // obstacles.
    if (h == nullptr)
        return;
    const float R = h->agentRadius;
    for (const Box& b : boxes)
    {
        // Only x and z are tested; height is ignored. Touching does not count: with a tile edge at
        // 10 and R = 0.5, a box ending at 9.5 is skipped and one ending at 9.6 is kept. A box near
        // a border can be listed for several tiles.
        if (b.bounds.max.x <= h->boundsMin[0] - R || b.bounds.min.x >= h->boundsMax[0] + R ||
            b.bounds.max.z <= h->boundsMin[2] - R || b.bounds.min.z >= h->boundsMax[2] + R)
            continue;
        matrices.push_back(b.matrix);
        extents.push_back(b.extents);
        bounds.push_back(b.bounds);
    }
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CarvingMovingObstacles(benchmark::State& state)
{
    const std::vector<uint8_t> set = GridTileSet(4, 4);
    // Two meshes, so the restoring phase works on tiles that were never cut.
    TiledNavMesh carved, restored;
    carved.LoadTileSet(set.data(), set.size());
    restored.LoadTileSet(set.data(), set.size());
    // All box positions are computed up front, which keeps the trigonometry out of the timed
    // phases.
    std::vector<std::vector<Box>> frames;
    for (int f = 0; f < kFrames; ++f)
        frames.push_back(BoxesAt(f));
    std::vector<Matrix4x4f> matrices;
    std::vector<Vector3f> extents;
    std::vector<CarvingBounds> bounds;
    double carveTime = 0, reloadTime = 0, loadTime = 0;
    int tiles = 0;
    bool reported = false;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const std::vector<Box>& boxes : frames)
            for (int slot = 0; slot < carved.GetMaxTiles(); ++slot)
            {
                // This overlap test is inside the timing here and in the restoring phase, so its
                // cost sits on both sides of time_ratio.
                Overlapping(carved, slot, boxes, matrices, extents, bounds);
                if (matrices.empty())
                    continue;
                // Restoring must come before cutting, or the holes of earlier frames would pile up
                // in the tile.
                carved.ReloadTile(set.data(), set.size(), slot);
                CarveNavMeshTile(carved, slot, (int)matrices.size(), matrices.data(), extents.data(), bounds.data(),
                    set.data(), set.size(), &reported);
                ++tiles;
            }
        carveTime += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (const std::vector<Box>& boxes : frames)
            for (int slot = 0; slot < restored.GetMaxTiles(); ++slot)
            {
                Overlapping(restored, slot, boxes, matrices, extents, bounds);
                if (!matrices.empty())
                    restored.ReloadTile(set.data(), set.size(), slot);
            }
        reloadTime += Seconds(start);
        start = std::chrono::steady_clock::now();
        // Construction is timed, but the destructor runs at the end of the loop body, after
        // loadTime has been read.
        TiledNavMesh whole;
        whole.LoadTileSet(set.data(), set.size());
        benchmark::DoNotOptimize(whole.GetLoadedTileCount());
        loadTime += Seconds(start);
    }
    const double iterations = (double)state.iterations();
    // Total seconds become microseconds per frame: 0.6 s over 10 iterations is 1e6 * 0.6 / 10 / 60
    // = 1,000.
    state.counters["carve_frame_us"] = 1e6 * carveTime / iterations / kFrames;
    state.counters["reload_frame_us"] = 1e6 * reloadTime / iterations / kFrames;
    state.counters["full_load_us"] = 1e6 * loadTime / iterations;
    state.counters["time_ratio"] = reloadTime > 0 ? carveTime / reloadTime : 0.0;
    state.counters["tiles_per_frame"] = tiles / iterations / kFrames;
}
BENCHMARK(BM_CarvingMovingObstacles)->Unit(benchmark::kMillisecond);
} // namespace
