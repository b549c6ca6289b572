#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every Texture2D it lists through
// whichever reader the file asks for, uploads it on the null device (device size, scaled and padded
// copies made on the CPU) and reads its texels, also through the pixel operations. Nothing may
// crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/FuzzSerializedObjects.h"

namespace Texture2DFuzz
{
struct Outcome
{
    int textures = 0; // Texture2D objects read
    int withPixels = 0; // ... that kept a block
    uint32_t texelSum = 0;
};

inline void ReadTexels(Texture2D& texture, Outcome& outcome)
{
    const uint8_t* block = texture.GetRawImageData(0);
    if (block == nullptr)
        return;
    ++outcome.withPixels;
    // Every byte the fields say the images hold.
    const size_t bytes = texture.GetRawImageDataSize();
    for (size_t i = 0; i < bytes; ++i)
        outcome.texelSum += block[i];
    for (int image = 0; image < texture.GetImageCount() && image < 8; ++image)
    {
        Image scaled(5, 3, kTexFormatRGBA32);
        texture.ExtractImage(scaled, true, image);
        Image copied(texture.GetDataWidth() < 64 ? texture.GetDataWidth() + 3 : 64,
                     texture.GetDataHeight() < 64 ? texture.GetDataHeight() + 1 : 64, kTexFormatARGB32);
        texture.ExtractImage(copied, false, image);
        outcome.texelSum += scaled.GetData()[0] + copied.GetData()[0];
        // Single texels through the pixel operations: corners, wrapped, between texels.
        const int w = texture.GetDataWidth(), h = texture.GetDataHeight();
        const int points[4][2] = {{0, 0}, {w - 1, h - 1}, {-1, h}, {w + 5, -7}};
        // Float formats read back any value: summed by their bits, never cast.
        const auto bits = [](float value) {
            uint32_t word;
            memcpy(&word, &value, sizeof(word));
            return word;
        };
        for (const auto& p : points)
            outcome.texelSum += bits(texture.GetPixel(image, p[0], p[1]).r);
        outcome.texelSum += bits(texture.GetPixelBilinear(image, 0.37f, 1.2f).g);
        ColorRGBAf rectangle[4];
        if (texture.GetPixels(0, 0, w < 2 ? w : 2, h < 2 ? h : 2, 0, rectangle, image))
            outcome.texelSum += bits(rectangle[0].b);
    }
    // Every level as 32-bit colours (block formats decoded), levels of bounded size.
    for (int level = 0; level < texture.CountDataMipmaps(); ++level)
    {
        const int w = texture.GetDataWidth() >> level > 0 ? texture.GetDataWidth() >> level : 1;
        const int h = texture.GetDataHeight() >> level > 0 ? texture.GetDataHeight() >> level : 1;
        if ((int64_t)w * h > (1 << 16))
            continue;
        std::vector<ColorRGBA32> colors((size_t)w * h, ColorRGBA32(0, 0, 0, 0));
        if (texture.GetPixels32(level, colors.data()))
            outcome.texelSum += colors.back().a;
    }
    if ((int64_t)texture.GetDataWidth() * texture.GetDataHeight() <= 4096)
    {
        dynamic_array<uint8_t> png;
        if (texture.EncodeToPNG(png))
            outcome.texelSum += (uint32_t)png.size();
    }
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    // The device's non-power-of-two level decides whether uploads pad.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int savedNPOT = caps.npotSupport;
    caps.npotSupport = (int)(size % 3);
    file.ReadEach<Texture2D>(ClassID_Texture2D, "Texture2D", [&](Texture2D& texture) {
        ++outcome.textures;
        ReadTexels(texture, outcome);
        texture.PostLoad(kPostLoadReadOnMainThread);
        ReadTexels(texture, outcome);
    }, kMemTexture);
    caps.npotSupport = savedNPOT;
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace Texture2DFuzz
