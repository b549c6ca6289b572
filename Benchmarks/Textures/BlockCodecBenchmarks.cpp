// The software block codecs: decoding 1024 x 1024 DXT and ETC2 levels to RGBA32 (what a device
// without the format pays per upload), DXT compression through stb_dxt, and reading a DXT area texel
// by texel against one rectangle read that decodes each block once. Run side by side:
//   build/Benchmarks/BenchTextures --benchmark_filter='Block|Compress|DXTArea' --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/TexelAccess.h"
#include "Runtime/Textures/TextureBlockCodec.h"

namespace
{
constexpr int kDecodeSize = 1024;
constexpr int kCompressSize = 512;
constexpr int kAreaSize = 256;

std::vector<uint8_t> NoiseBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t seed = 2463534242u;
    for (uint8_t& b : bytes)
    {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        b = (uint8_t)seed;
    }
    return bytes;
}

// A smooth picture with an alpha ramp: what textures mostly hold.
std::vector<uint8_t> Picture(int size)
{
    std::vector<uint8_t> rgba((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &rgba[((size_t)y * size + x) * 4];
            p[0] = (uint8_t)(x * 255 / (size - 1));
            p[1] = (uint8_t)(y * 255 / (size - 1));
            p[2] = (uint8_t)(128 + 100 * std::sin(0.05 * (x + y)));
            p[3] = (uint8_t)((x ^ y) & 0xFF);
        }
    return rgba;
}
} // namespace

static void BM_DecodeBlockImage(benchmark::State& state)
{
    const int format = (int)state.range(0);
    const std::vector<uint8_t> blocks = NoiseBytes((size_t)CalculateImageSize(kDecodeSize, kDecodeSize, format));
    std::vector<uint8_t> rgba((size_t)kDecodeSize * kDecodeSize * 4);
    for (auto _ : state)
    {
        DecodeBlockImage(format, kDecodeSize, kDecodeSize, blocks.size(), blocks.data(), kDecodeSize, kDecodeSize,
                         rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kDecodeSize * kDecodeSize);
}
BENCHMARK(BM_DecodeBlockImage)->Arg(10)->Arg(12)->Arg(45)->Arg(47)->Unit(benchmark::kMillisecond);

static void BM_CompressImageDXT(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    const std::vector<uint8_t> rgba = Picture(kCompressSize);
    std::vector<uint8_t> blocks((size_t)CalculateImageSize(kCompressSize, kCompressSize, alpha ? 12 : 10));
    for (auto _ : state)
    {
        CompressImageDXT(kCompressSize, kCompressSize, rgba.data(), blocks.data(), alpha, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kCompressSize * kCompressSize);
}
BENCHMARK(BM_CompressImageDXT)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 256 x 256 texels of a DXT5 level, each read alone (one block decoded per texel).
static void BM_DXTAreaTexelByTexel(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = NoiseBytes((size_t)CalculateImageSize(kDecodeSize, kDecodeSize, 12));
    std::vector<ColorRGBAf> colors((size_t)kAreaSize * kAreaSize);
    for (auto _ : state)
    {
        for (int y = 0; y < kAreaSize; ++y)
            for (int x = 0; x < kAreaSize; ++x)
            {
                const ColorRGBA32 c = ReadTexel(blocks.data(), kDecodeSize, kDecodeSize, 12, kTexelWrapClamp, x + 3, y + 5);
                colors[(size_t)y * kAreaSize + x] = ColorRGBAf(c);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kAreaSize * kAreaSize);
}
BENCHMARK(BM_DXTAreaTexelByTexel)->Unit(benchmark::kMillisecond);

// The same area as one rectangle read: each block decoded once, band by band.
static void BM_DXTAreaAsRectangle(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = NoiseBytes((size_t)CalculateImageSize(kDecodeSize, kDecodeSize, 12));
    std::vector<ColorRGBAf> colors((size_t)kAreaSize * kAreaSize);
    for (auto _ : state)
    {
        ReadTexelBlock(blocks.data(), kDecodeSize, kDecodeSize, 12, 3, 5, kAreaSize, kAreaSize, colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kAreaSize * kAreaSize);
}
BENCHMARK(BM_DXTAreaAsRectangle)->Unit(benchmark::kMillisecond);
