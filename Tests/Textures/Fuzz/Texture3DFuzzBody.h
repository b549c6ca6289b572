#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every Texture3D it lists through
// whichever reader the file asks for, reads every level's texels, rebuilds the chain, uploads it on
// the null device (volume support on) and reads the texels again. Nothing may crash, hang or read
// outside a block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/Texture3D.h"
#include "Support/FuzzSerializedObjects.h"

namespace Texture3DFuzz
{
struct Outcome
{
    int volumes = 0; // Texture3D objects read
    int withTexels = 0; // ... that kept a block
    uint32_t texelSum = 0;
};

inline void ReadTexels(Texture3D& volume, Outcome& outcome)
{
    const uint8_t* block = volume.GetVolumeData();
    if (block == nullptr)
        return;
    ++outcome.withTexels;
    // Every byte of the block, and the levels the fields describe as colours.
    for (uint32_t i = 0; i < volume.GetDataSize(); ++i)
        outcome.texelSum += block[i];
    for (int level = 0; level < volume.GetGLMipCount(); ++level)
    {
        std::vector<ColorRGBAf> colors((size_t)volume.GetLevelWidth(level) * (size_t)volume.GetLevelHeight(level) *
                                       (size_t)volume.GetLevelDepth(level));
        if (volume.GetPixels(colors.data(), level))
            outcome.texelSum += (uint32_t)(colors.back().r * 255.0f);
    }
    Image slice(3, 3, kTexFormatRGBA32);
    volume.ExtractImageInto(slice, 0);
    outcome.texelSum += slice.GetData()[0];
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedVolumes = caps.supports3DTextures;
    caps.supports3DTextures = true;
    file.ReadEach<Texture3D>(ClassID_Texture3D, "Texture3D", [&](Texture3D& volume) {
        ++outcome.volumes;
        ReadTexels(volume, outcome);
        volume.RegenerateMipmaps();
        volume.PostLoad(kPostLoadReadOnMainThread);
        ReadTexels(volume, outcome);
    }, kMemTexture);
    caps.supports3DTextures = savedVolumes;
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace Texture3DFuzz
