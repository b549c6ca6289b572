// Writes the Cubemap fuzz target's seed corpus into the folder given: cube maps in formats with byte
// swaps and without, with mip chains and without, block formats, with and without type trees, in
// both byte orders, and one whose six source references point at textures of the same file.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Textures/Cubemap.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int size, format, flags;
    bool bigEndian, typeTrees, sources;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    Cubemap cube;
    cube.SetName(seed.name);
    if (!cube.CreateCubeImage(seed.size, seed.size, seed.format, seed.flags))
        return false;
    uint8_t* texels = cube.GetRawImageData();
    const size_t size = cube.GetRawImageDataSize();
    for (size_t i = 0; i < size; ++i)
        texels[i] = (uint8_t)(i * 31 + 5);
    if (seed.bigEndian)
        SwapTextureDataByteOrder(seed.format, texels, size);
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    if (seed.sources)
    {
        // Stand-in instance IDs the writer maps to the faces' path IDs.
        for (int f = 0; f < 6; ++f)
        {
            Texture2D face;
            if (!face.CreateImage(1, 1, kTexFormatAlpha8) || !writer.AddObject(2 + f, ClassID_Texture2D, face))
                return false;
            writer.MapReference(1000 + f, 0, 2 + f);
            cube.GetSourceTextures()[f] = PPtr<Texture2D>(1000 + f);
        }
    }
    return writer.AddObject(1, ClassID_Cubemap, cube) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"rgba32-8-mips", 8, kTexFormatRGBA32, Texture2D::kMipmapMask, false, true, false},
        {"rgb565-4-big", 4, kTexFormatRGB565, 0, true, false, false},
        {"argbfloat-2-big-trees", 2, kTexFormatARGBFloat, 0, true, true, false},
        {"alpha8-16-mips-notrees", 16, kTexFormatAlpha8, Texture2D::kMipmapMask, false, false, false},
        {"rgb24-1-mips", 1, kTexFormatRGB24, Texture2D::kMipmapMask, false, true, false},
        {"argb32-4-mips-big-sources", 4, kTexFormatARGB32, Texture2D::kMipmapMask, true, true, true},
        {"dxt1-8-mips", 8, kTexFormatDXT1, Texture2D::kMipmapMask, false, true, false},
        {"dxt5-4-notrees-sources", 4, kTexFormatDXT5, 0, false, false, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
