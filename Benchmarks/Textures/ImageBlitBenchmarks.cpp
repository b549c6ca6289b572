// ImageView::BlitImage on a 2048 x 2048 image against what it should cost: a plain memcpy of the
// same bytes for an identical layout, and a plain C++ loop for RGB24 -> ARGB32. Run side by side:
//   build/Benchmarks/BenchTextures --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/Gfx/Image.h"

namespace
{
constexpr int kSize = 2048;

// Writes every byte, so no benchmark pays for first-touch page faults another one does not.
void Scribble(Image& image)
{
    const size_t bytes = (size_t)image.GetHeight() * (size_t)image.GetRowBytes();
    for (size_t i = 0; i < bytes; ++i)
        image.GetData()[i] = (uint8_t)(i * 131 + 7);
}

void CountBytes(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytesPerIteration);
}
} // namespace

static void BM_BlitRGBA32Copy(benchmark::State& state)
{
    Image source(kSize, kSize, kTexFormatRGBA32), dest(kSize, kSize, kTexFormatRGBA32);
    Scribble(source);
    Scribble(dest);
    for (auto _ : state)
    {
        dest.BlitImage(source, kImageBlitCopy);
        benchmark::ClobberMemory();
    }
    CountBytes(state, (size_t)kSize * kSize * 4);
}
BENCHMARK(BM_BlitRGBA32Copy)->Unit(benchmark::kMicrosecond);

static void BM_MemcpyRGBA32(benchmark::State& state)
{
    Image source(kSize, kSize, kTexFormatRGBA32), dest(kSize, kSize, kTexFormatRGBA32);
    Scribble(source);
    Scribble(dest);
    const size_t bytes = (size_t)kSize * kSize * 4;
    for (auto _ : state)
    {
        std::memcpy(dest.GetData(), source.GetData(), bytes);
        benchmark::ClobberMemory();
    }
    CountBytes(state, bytes);
}
BENCHMARK(BM_MemcpyRGBA32)->Unit(benchmark::kMicrosecond);

static void BM_BlitRGB24ToARGB32(benchmark::State& state)
{
    Image source(kSize, kSize, kTexFormatRGB24), dest(kSize, kSize, kTexFormatARGB32);
    Scribble(source);
    Scribble(dest);
    for (auto _ : state)
    {
        dest.BlitImage(source, kImageBlitCopy);
        benchmark::ClobberMemory();
    }
    CountBytes(state, (size_t)kSize * kSize * 3);
}
BENCHMARK(BM_BlitRGB24ToARGB32)->Unit(benchmark::kMicrosecond);

static void BM_PlainLoopRGB24ToARGB32(benchmark::State& state)
{
    Image source(kSize, kSize, kTexFormatRGB24), dest(kSize, kSize, kTexFormatARGB32);
    Scribble(source);
    Scribble(dest);
    const size_t texels = (size_t)kSize * kSize;
    for (auto _ : state)
    {
        const uint8_t* s = source.GetData();
        uint8_t* d = dest.GetData();
        for (size_t i = 0; i < texels; ++i)
        {
            d[i * 4 + 0] = 255;
            d[i * 4 + 1] = s[i * 3 + 0];
            d[i * 4 + 2] = s[i * 3 + 1];
            d[i * 4 + 3] = s[i * 3 + 2];
        }
        benchmark::ClobberMemory();
    }
    CountBytes(state, texels * 3);
}
BENCHMARK(BM_PlainLoopRGB24ToARGB32)->Unit(benchmark::kMicrosecond);

// The software mip chain of a 1024 x 1024 RGBA32 image (bilinear halving level by level).
static void BM_BuildMipChainRGBA32(benchmark::State& state)
{
    const int size = 1024;
    Image chain(1, GetMipChainSize(size, size, kTexFormatRGBA32), kTexFormatAlpha8);
    Scribble(chain);
    for (auto _ : state)
    {
        BuildMipChain(chain.GetData(), size, size, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
    CountBytes(state, (size_t)size * size * 4);
}
BENCHMARK(BM_BuildMipChainRGBA32)->Unit(benchmark::kMicrosecond);
