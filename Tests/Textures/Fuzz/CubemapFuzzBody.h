#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every Cubemap it lists through
// whichever reader the file asks for, reads its faces' texels, rebuilds their chains, smooths their
// edges, uploads it on the null device and reads the texels again. Nothing may crash, hang or read
// outside a block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/Cubemap.h"
#include "Support/FuzzSerializedObjects.h"

namespace CubemapFuzz
{
struct Outcome
{
    int cubemaps = 0; // Cubemap objects read
    int withPixels = 0; // ... that kept their faces
    int sourceReferences = 0; // non-null source texture references read
    uint32_t texelSum = 0;
};

inline void ReadTexels(Cubemap& cube, Outcome& outcome)
{
    const uint8_t* block = cube.GetRawImageData(0);
    if (block == nullptr)
        return;
    ++outcome.withPixels;
    // Every byte the fields say the six faces hold.
    const size_t bytes = cube.GetRawImageDataSize();
    for (size_t i = 0; i < bytes; ++i)
        outcome.texelSum += block[i];
    for (int face = 0; face < cube.GetImageCount(); ++face)
    {
        Image scaled(3, 3, kTexFormatRGBA32);
        cube.ExtractImage(scaled, true, face);
        outcome.texelSum += scaled.GetData()[0];
    }
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<Cubemap>(ClassID_Cubemap, "Cubemap", [&](Cubemap& cube) {
        ++outcome.cubemaps;
        for (const PPtr<Texture2D>& source : cube.GetSourceTextures())
            outcome.sourceReferences += !source.IsNull();
        ReadTexels(cube, outcome);
        cube.RegenerateMipmaps();
        cube.SmoothEdges((int)(size % 4));
        cube.PostLoad(kPostLoadReadOnMainThread);
        ReadTexels(cube, outcome);
    }, kMemTexture);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace CubemapFuzz
