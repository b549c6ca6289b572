#pragma once
// Block images from texture files through the software decoder, on arbitrary bytes. Byte 0 picks the
// format, bytes 1 and 2 are the level's width and height, bytes 3 and 4 size the destination; the
// rest is the level's data, however short. A DXT level with all its bytes is also read back texel by
// texel and as one rectangle, which must agree. Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/TexelAccess.h"
#include "Runtime/Textures/TextureBlockCodec.h"

namespace BlockImageFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

// The decodable codes and a few neighbours that must be refused.
const int kFormats[] = {10, 11, 12, 45, 46, 47, 34, 41, 4, 0};

inline int RunInput(const uint8_t* data, size_t size)
{
    const size_t kHeader = 5;
    if (size < kHeader)
        return 0;
    const int format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int width = data[1], height = data[2];
    const int shape = data[4] % 4;
    // 0: whole blocks of the level, 1: the level's own size, 2 and 3: smaller or larger by byte 3.
    const int whole = 4 * ((width + 3) / 4), wholeHeight = 4 * ((height + 3) / 4);
    int dw = shape == 0 ? whole : width, dh = shape == 0 ? wholeHeight : height;
    if (shape == 2)
        dw = dw > (data[3] & 7) ? dw - (data[3] & 7) : 0, dh = dh > (data[3] >> 5) ? dh - (data[3] >> 5) : 0;
    else if (shape == 3)
        dw += data[3] & 7, dh += data[3] >> 5;
    const size_t sourceBytes = size - kHeader;
    // The source is copied to a block of exactly its size, so the sanitizers see any read past it.
    std::vector<uint8_t> source(data + kHeader, data + size);
    std::vector<uint8_t> destination((size_t)dw * dh * 4 + 1, 0xEE);
    const bool decoded = DecodeBlockImage(format, width, height, sourceBytes, source.empty() ? nullptr : source.data(),
                                          dw, dh, destination.data());
    Check(decoded == (GetDecodableBlockBytes(format) != 0));
    Check(destination.back() == 0xEE);
    if (!decoded)
    {
        for (uint8_t b : destination)
            Check(b == 0xEE);
        return 0;
    }
    // The first block decodes to the same texels alone, or to transparent black when it is not there.
    const size_t blockBytes = (size_t)GetDecodableBlockBytes(format);
    if (dw >= 4 && dh >= 4 && width >= 1 && height >= 1)
    {
        uint8_t alone[16 * 4];
        DecodeBlockImage(format, 4, 4, sourceBytes < blockBytes ? sourceBytes : blockBytes, source.data(), 4, 4, alone);
        for (int y = 0; y < 4; ++y)
            Check(std::memcmp(&destination[(size_t)y * dw * 4], &alone[y * 16], 16) == 0);
    }
    if (format <= 12 && width >= 1 && height >= 1 && sourceBytes >= (size_t)CalculateImageSize(width, height, format))
    {
        // The rectangle from (x, y) to the far corner, widened to blocks and decoded band by band.
        const int x = data[3] % width, y = data[4] % height;
        const int w = width - x, h = height - y;
        std::vector<ColorRGBAf> rectangle((size_t)w * h);
        Check(ReadTexelBlock(source.data(), width, height, format, x, y, w, h, rectangle.data()));
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
            {
                const ColorRGBA32 t = ReadTexel(source.data(), width, height, format, kTexelWrapClamp, x + j, y + i);
                const ColorRGBAf& c = rectangle[(size_t)i * w + j];
                Check(c == ColorRGBAf(t.r / 255.0f, t.g / 255.0f, t.b / 255.0f, t.a / 255.0f));
            }
        SampleBilinear(source.data(), width, height, format, data[3] & 1, data[3] / 64.0f - 1.0f, data[4] / 64.0f - 1.0f);
    }
    return 0;
}
} // namespace BlockImageFuzz
