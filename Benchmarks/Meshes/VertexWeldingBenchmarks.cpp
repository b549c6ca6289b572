// Vertex welding of grid meshes stored with four vertices per quad (as imported meshes with hard
// edges come), at several sizes: the time per vertex should stay flat as the mesh grows.
// Recorded (release, shared 8-core machine at load 17-20): 72M vertices/s at 1,024 vertices, 65M/s
// at 16K, 49M/s at 262K, 29M/s at 1M; the larger meshes leave the caches (working block and chains).
#include <benchmark/benchmark.h>

#include "Runtime/Meshes/VertexWelding.h"

namespace
{
// side x side quads, each with its own four corners: about 4 / (1 + 2/side)^2 copies per position.
void MakeQuadGrid(int side, dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const uint32_t base = (uint32_t)vertices.size();
            vertices.push_back(Vector3f((float)x, 0.0f, (float)y));
            vertices.push_back(Vector3f((float)x + 1, 0.0f, (float)y));
            vertices.push_back(Vector3f((float)x + 1, 0.0f, (float)y + 1));
            vertices.push_back(Vector3f((float)x, 0.0f, (float)y + 1));
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(base + i);
        }
    }
}

void BM_WeldQuadGrid(benchmark::State& state)
{
    const int side = (int)state.range(0);
    dynamic_array<Vector3f> source;
    dynamic_array<uint32_t> sourceIndices;
    MakeQuadGrid(side, source, sourceIndices);
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint32_t> indices;
    dynamic_array<uint32_t> remap;
    for (auto _ : state)
    {
        state.PauseTiming();
        vertices = source;
        indices = sourceIndices;
        state.ResumeTiming();
        benchmark::DoNotOptimize(WeldVertices(vertices, indices, remap));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)source.size());
    state.counters["unique"] = (double)vertices.size();
}
BENCHMARK(BM_WeldQuadGrid)->Arg(16)->Arg(64)->Arg(256)->Arg(512);
}
