// CompressedMesh::Decompress of a 60,000-vertex level-1 mesh (position, normal, uv0, tangent; a grid
// of 2-triangle quads) against memcpy of the bytes it produces (vertex block and 16-bit indices), in
// turns within one benchmark (goal: within 10x):
//   build/Benchmarks/BenchMeshes --benchmark_filter=CompressedMesh --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"

namespace
{
// Times Decompress on a synthetic wave-shaped grid and sets a plain copy of equal size beside it.
// The grid is built and compressed once, in the first GetFixture call, which the benchmarks make
// before their timed loops, and they then share it as const. Two benchmarks give the throughput of
// one side alone; the third alternates both sides under its own clock and publishes the ratio.
// kSide squared must not exceed 65,536, since the index loop narrows vertex numbers to 16 bits.
constexpr int kSide = 245; // 245 x 245 = 60,025 vertices
constexpr uint32_t kChannels = (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal) |
                               (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTangent);

struct Fixture
{
    VertexData vertices;
    std::vector<uint16_t> indices;
    CompressedMesh compressed;

    Fixture()
    {
        const uint32_t n = kSide * kSide;
        vertices.Resize(n, kChannels, kVertexStreamsSingle, kVertexChannelsFloat);
        for (uint32_t v = 0; v < n; ++v)
        {
            // Vertices run row by row: v = 246 gives x = 1, z = 1.
            const float x = (float)(v % kSide), z = (float)(v / kSide);
            const float h = std::sin(0.1f * x) * std::cos(0.07f * z);
            const float position[3] = {x, h * 4.0f, z};
            // 0.4 and 0.28 are the height's slope amplitudes, 4 x 0.1 and 4 x 0.07. The y of 1
            // keeps the length at 1 or more, so the division below never meets zero.
            float normal[3] = {-0.4f * std::cos(0.1f * x), 1.0f, 0.28f * std::sin(0.07f * z)};
            const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            for (float& c : normal)
                c /= length;
            const float uv[2] = {x / kSide, z / kSide};
            // Perpendicular to the normal: the dot product is n.x * n.y - n.y * n.x = 0.
            const float tangent[4] = {normal[1], -normal[0], 0.0f, 1.0f};
            // The numbers given to GetChannelStride must mean the same channels as the names given
            // to GetChannelPointer, so a change to the channel order has to be followed here.
            memcpy(vertices.GetChannelPointer(kVertexChannelVertex) + v * vertices.GetChannelStride(0), position, 12);
            memcpy(vertices.GetChannelPointer(kVertexChannelNormal) + v * vertices.GetChannelStride(1), normal, 12);
            memcpy(vertices.GetChannelPointer(kVertexChannelTexCoord0) + v * vertices.GetChannelStride(3), uv, 8);
            memcpy(vertices.GetChannelPointer(kVertexChannelTangent) + v * vertices.GetChannelStride(5), tangent, 16);
        }
        // Quads of the first 255 rows and columns stay within 16-bit indices.
        for (int z = 0; z + 1 < kSide; ++z)
            for (int x = 0; x + 1 < kSide; ++x)
            {
                // For z = 1, x = 2 the corners are a = 247, b = 248, c = 492, d = 493; the two
                // triangles share the edge b-c. The highest index is 60,024.
                const uint16_t a = (uint16_t)(z * kSide + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + kSide),
                               d = (uint16_t)(c + 1);
                for (uint16_t i : {a, c, b, b, c, d})
                    indices.push_back(i);
            }
        CompressedMeshSource source;
        source.vertices = &vertices;
        source.indices = indices.data();
        source.indexCount = indices.size();
        compressed.Compress(source, 1);
    }

    // Sized from the uncompressed input: 244 x 244 quads x 6 indices x 2 bytes = 714,432 index
    // bytes, plus the vertex block.
    size_t OutputBytes() const { return vertices.GetDataSize() + indices.size() * 2; }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

struct Output
{
    VertexData vertices;
    // Decompress hands indices back as raw bytes, unlike the fixture's uint16_t list.
    dynamic_array<uint8_t> indices = dynamic_array<uint8_t>(kMemVertexData);
    dynamic_array<Matrix4x4f> bindPoses = dynamic_array<Matrix4x4f>(kMemGeometry);
    dynamic_array<BoneInfluence> skin = dynamic_array<BoneInfluence>(kMemGeometry);
};

void Decompress(const Fixture& fixture, Output& out)
{
    // Aborting keeps a failed call, which may return early, from being reported as a fast one.
    if (!fixture.compressed.Decompress(out.vertices, out.indices, out.bindPoses, out.skin, kVertexStreamsSingle))
        abort();
}

// The same bytes copied: the decompressed vertex block and the index buffer.
struct CopyTarget
{
    std::vector<uint8_t> source, destination;
    // The fills write both buffers in full, so first-touch page faults fall outside the timed
    // copies.
    explicit CopyTarget(size_t bytes) : source(bytes, 0x5A), destination(bytes, 0xA5) {}
    void Copy() { std::memcpy(destination.data(), source.data(), source.size()); }
};
} // namespace

static void BM_CompressedMeshDecompressLevel1(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    Output out;
    for (auto _ : state)
    {
        Decompress(fixture, out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)fixture.OutputBytes());
    state.counters["vertices"] = (double)fixture.compressed.GetVertexCount();
}
BENCHMARK(BM_CompressedMeshDecompressLevel1)->Unit(benchmark::kMicrosecond);

static void BM_CompressedMeshMemcpyOfItsBytes(benchmark::State& state)
{
    CopyTarget copy(GetFixture().OutputBytes());
    for (auto _ : state)
    {
        copy.Copy();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)copy.source.size());
}
BENCHMARK(BM_CompressedMeshMemcpyOfItsBytes)->Unit(benchmark::kMicrosecond);

// Both in turns, so load on the machine falls on both alike; the ratio is the goal's figure.
static void BM_CompressedMeshDecompressOverMemcpy(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    Output out;
    CopyTarget copy(fixture.OutputBytes());
    double decompressSeconds = 0, copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        Decompress(fixture, out);
        benchmark::ClobberMemory();
        // t1 ends one interval and starts the next. The clobber before it keeps the compiler from
        // moving the output's stores past the clock read.
        const Clock::time_point t1 = Clock::now();
        copy.Copy();
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        decompressSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = (double)state.iterations();
    state.counters["decompress_us"] = decompressSeconds / n * 1e6;
    state.counters["memcpy_us"] = copySeconds / n * 1e6;
    // 0.9 s of decompression against 0.1 s of copying gives 9, within the goal; 0 means that no
    // copy time was measured.
    state.counters["time_ratio"] = copySeconds > 0 ? decompressSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_CompressedMeshDecompressOverMemcpy)->Unit(benchmark::kMicrosecond);
