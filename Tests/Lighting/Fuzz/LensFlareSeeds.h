/*
 * Each seed becomes one file: a configure function sets up a local object from the seed's variant,
 * Options turns the seed's byte order and type tree flags into writer options, and a fresh writer
 * stores the object at path 1. WriteSeeds runs one such write function over the shared list of
 * lighting seeds.
 */
#pragma once
// Flare and LensFlare objects written by the data writer: one object with distinct stored values
// per seed (every byte order, with and without type trees), shared by the file tests and the seed
// writers of the two fuzz targets.
#include <string>
#include <vector>

#include "Lighting/Fuzz/LightingSeeds.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace LensFlareSeeds
{
using LightingSeeds::Seed;

inline void ConfigureFlare(Flare& flare, const Seed& seed, size_t elements = 2)
{
    flare.Reset();
    std::vector<FlareElement> list(elements);
    for (size_t i = 0; i < list.size(); ++i)
    {
        // With variant 2, element 1 gets image 3, position 0.5 and size 1.25, is rotated and
        // ignores the light colour.
        list[i].m_ImageIndex = (uint32_t)(i + seed.variant);
        list[i].m_Position = 0.5f * (float)i;
        list[i].m_Size = 0.25f + (float)i;
        list[i].m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        list[i].m_Rotate = i % 2 == 1;
        list[i].m_UseLightColor = i == 0;
    }
    flare.SetElements(list);
    flare.SetTextureLayout(1 + seed.variant);
    // Only variant 1 stores fog as off, so both values of the flag can occur.
    flare.SetUseFog(seed.variant != 1);
}

inline void ConfigureLensFlare(LensFlare& flare, const Seed& seed)
{
    flare.Reset();
    flare.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
    // Variant 2 gives brightness 3.5 and is the only directional one.
    flare.SetBrightness(1.5f + seed.variant);
    flare.SetFadeSpeed(4.0f);
    flare.SetIgnoreLayers(0x10);
    flare.SetDirectional(seed.variant == 2);
}

inline SerializedFileWriterOptions Options(const Seed& seed)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    return options;
}

inline bool WriteFlareSeedWithElements(const std::string& path, const Seed& seed, size_t elements)
{
    SerializedFileWriter writer(Options(seed));
    Flare flare(kMemBaseObject, kCreateObjectDefault);
    ConfigureFlare(flare, seed, elements);
    // If the object can't be added, the && skips WriteToFile.
    return writer.AddObject(1, ClassID_Flare, flare) && writer.WriteToFile(path);
}

// Fixes the count at two elements, which leaves the two-parameter signature WriteSeeds takes.
inline bool WriteFlareSeed(const std::string& path, const Seed& seed)
{
    return WriteFlareSeedWithElements(path, seed, 2);
}

inline bool WriteLensFlareSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriter writer(Options(seed));
    LensFlare flare(kMemBaseObject, kCreateObjectDefault);
    ConfigureLensFlare(flare, seed);
    return writer.AddObject(1, ClassID_LensFlare, flare) && writer.WriteToFile(path);
}

inline int WriteSeeds(const std::string& folder, bool (*write)(const std::string&, const Seed&))
{
    int written = 0;
    // A failed seed isn't counted and doesn't stop the rest, so a result below the number of seeds
    // means some failed.
    for (const Seed& seed : LightingSeeds::AllSeeds())
        written += write(folder + "/" + seed.name, seed) ? 1 : 0;
    return written;
}
} // namespace LensFlareSeeds
