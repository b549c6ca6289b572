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
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Textures/Cubemap.h"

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
        for (const ObjectInfo& info : file.GetObjects())
        {
            if (info.classID != ClassID_Cubemap)
                continue;
            Cubemap cube;
            file.ReadObjectData(info, cube, info.classID, "Cubemap", sizeof(cube), false);
            ++outcome.cubemaps;
            for (const PPtr<Texture2D>& source : cube.GetSourceTextures())
                outcome.sourceReferences += !source.IsNull();
            ReadTexels(cube, outcome);
            cube.RegenerateMipmaps();
            cube.SmoothEdges((int)(size % 4));
            cube.PostLoad(kPostLoadReadOnMainThread);
            ReadTexels(cube, outcome);
        }
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace CubemapFuzz
