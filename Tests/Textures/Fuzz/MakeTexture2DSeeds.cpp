// Writes the Texture2D fuzz target's seed corpus into the folder given: files of textures in the
// formats with byte swaps and without, with mip chains, several images, sizes that pad, with and
// without type trees and in both byte orders (big-endian files hold their texels swapped, as their
// producer stored them).
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int width, height, format, flags, images;
    bool bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    Texture2D texture;
    texture.SetName(seed.name);
    if (!texture.CreateImage(seed.width, seed.height, seed.format, seed.flags, seed.images))
        return false;
    uint8_t* texels = texture.GetRawImageData();
    const size_t size = texture.GetRawImageDataSize();
    for (size_t i = 0; i < size; ++i)
        texels[i] = (uint8_t)(i * 29 + 3);
    if (seed.bigEndian)
        SwapTextureDataByteOrder(seed.format, texels, size);
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    return writer.AddObject(1, ClassID_Texture2D, texture) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"rgba32-8x8-mips", 8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, false, true},
        {"rgb565-6x5-big", 6, 5, kTexFormatRGB565, 0, 1, true, false},
        {"argb4444-4x4-mips-big-trees", 4, 4, kTexFormatARGB4444, Texture2D::kMipmapMask, 1, true, true},
        {"rgba4444-3x7-notrees", 3, 7, kTexFormatRGBA4444, 0, 1, false, false},
        {"argbfloat-3x3-big-trees", 3, 3, kTexFormatARGBFloat, 0, 1, true, true},
        {"alpha8-20x12-mips", 20, 12, kTexFormatAlpha8, Texture2D::kMipmapMask, 1, false, true},
        {"dxt1-30x30", 30, 30, kTexFormatDXT1, 0, 1, false, true},
        {"dxt5-8x8-mips", 8, 8, kTexFormatDXT5, Texture2D::kMipmapMask, 1, false, false},
        {"rgb24-2x2-six-images", 2, 2, kTexFormatRGB24, Texture2D::kMipmapMask, 6, false, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
