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
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Textures/Texture3D.h"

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
    // Files are read here without an asset file manager, whose construction fills the tables.
    InitializeConvertingReaderTables();
    const uint32_t blockSize = BlockMemoryCacheReader::kSerializedFileBlockSize;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        blocks.push_back(bytes.data() + at);
    Outcome outcome;
    SerializedFile file;
    if (file.InitializeRead("fuzz", blocks.data(), blocks.size(), (uint32_t)bytes.size(), 0, 0))
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        const bool savedVolumes = caps.supports3DTextures;
        caps.supports3DTextures = true;
        for (const ObjectInfo& info : file.GetObjects())
        {
            if (info.classID != ClassID_Texture3D)
                continue;
            Texture3D volume;
            file.ReadObjectData(info, volume, info.classID, "Texture3D", sizeof(volume), false);
            ++outcome.volumes;
            ReadTexels(volume, outcome);
            volume.RegenerateMipmaps();
            volume.PostLoad(kPostLoadReadOnMainThread);
            ReadTexels(volume, outcome);
        }
        caps.supports3DTextures = savedVolumes;
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace Texture3DFuzz
