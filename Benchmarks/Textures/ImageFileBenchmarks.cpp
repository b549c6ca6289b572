// PNG decoding of a 2048 x 2048 RGBA file through LoadMemoryBufferIntoTexture (into a texture of
// that size, uploaded to the null device) against libpng's own simplified reader decoding the same
// bytes into a plain buffer. Run side by side:
//   build/Benchmarks/BenchTextures --benchmark_filter=PNG --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kImageFileSize = 2048;

// A picture with smooth gradients and some noise (what photos and painted textures hold), written
// by libpng at its default compression.
const std::vector<uint8_t>& PNGFile()
{
    static std::vector<uint8_t> file;
    if (!file.empty())
        return file;
    std::vector<uint8_t> texels((size_t)kImageFileSize * kImageFileSize * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kImageFileSize; ++y)
    {
        for (int x = 0; x < kImageFileSize; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* t = &texels[((size_t)y * kImageFileSize + x) * 4];
            t[0] = (uint8_t)(x / 8 + (noise >> 29));
            t[1] = (uint8_t)(y / 8 + (noise >> 27 & 3));
            t[2] = (uint8_t)((x + y) / 16);
            t[3] = (uint8_t)(255 - ((x ^ y) & 31));
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = kImageFileSize;
    image.height = kImageFileSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, texels.data(), 0, nullptr))
        return file;
    file.resize(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, texels.data(), 0, nullptr))
        file.clear();
    file.resize(size);
    return file;
}
} // namespace

static void BM_PNGDecodeLoadMemoryBufferIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PNGFile();
    Texture2D texture;
    // The steady state of a reused texture: already the file's size and layout, decoded in place.
    texture.CreateImage(kImageFileSize, kImageFileSize, kTexFormatARGB32);
    for (auto _ : state)
    {
        LoadMemoryBufferIntoTexture(texture, file.data(), file.size(), kTextureLoadUncompressed, false);
        benchmark::ClobberMemory();
    }
    if (texture.GetImageWidth() != kImageFileSize || texture.GetTextureFormat() != kTexFormatARGB32)
        state.SkipWithError("the file did not decode");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
    state.counters["file_bytes"] = (double)file.size();
}
BENCHMARK(BM_PNGDecodeLoadMemoryBufferIntoTexture)->Unit(benchmark::kMillisecond);

static void BM_PNGDecodeLibpngFinishRead(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PNGFile();
    std::vector<uint8_t> texels((size_t)kImageFileSize * kImageFileSize * 4, 0xCD);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        {
            state.SkipWithError("libpng could not read the file");
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}
BENCHMARK(BM_PNGDecodeLibpngFinishRead)->Unit(benchmark::kMillisecond);
