// Writes the Texture3D fuzz target's seed corpus into the folder given: volumes in every plain
// format, with mip chains and without, sides that are not powers of two, with and without type trees
// and in both byte orders (volume texels are stored unswapped in either).
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Textures/Texture3D.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int width, height, depth, format;
    bool mipMap, bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    Texture3D volume;
    volume.SetName(seed.name);
    if (!volume.InitVolume(seed.width, seed.height, seed.depth, seed.format, seed.mipMap))
        return false;
    uint8_t* texels = volume.GetVolumeData();
    for (uint32_t i = 0; i < volume.GetDataSize(); ++i)
        texels[i] = (uint8_t)(i * 23 + 9);
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    return writer.AddObject(1, ClassID_Texture3D, volume) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"rgba32-4x4x4-mips", 4, 4, 4, kTexFormatRGBA32, true, false, true},
        {"alpha8-8x2x4-big", 8, 2, 4, kTexFormatAlpha8, false, true, false},
        {"argbfloat-2x2x2-big-trees", 2, 2, 2, kTexFormatARGBFloat, false, true, true},
        {"rgb565-4x4x2-mips-notrees", 4, 4, 2, kTexFormatRGB565, true, false, false},
        {"rgb24-1x1x1", 1, 1, 1, kTexFormatRGB24, false, false, true},
        {"argb32-16x16x1-mips", 16, 16, 1, kTexFormatARGB32, true, false, true},
        {"alpha16-2x4x8-mips-big-trees", 2, 4, 8, kTexFormatAlpha16, true, true, true},
        {"argb4444-1x1x16-mips", 1, 1, 16, kTexFormatARGB4444, true, false, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
