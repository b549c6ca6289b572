#pragma once
// Graphics settings files as the data writer stores them, for the seed corpus and the file tests:
// a list of shader references (local path IDs, 0 for a null entry) in either byte order, with and
// without type trees.
#include <string>
#include <vector>

#include "Runtime/Rendering/GraphicsSettings.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace GraphicsSettingsSeeds
{
struct Seed
{
    const char* name;
    bool bigEndian, typeTrees;
    std::vector<int32_t> pathIDs;
};

inline std::vector<Seed> AllSeeds()
{
    return {
        {"three-trees", false, true, {5, 9, 0}},
        {"three-big", true, false, {5, 9, 0}},
        {"three-big-trees", true, true, {5, 9, 0}},
        {"one-plain", false, false, {7}},
        {"empty-trees", false, true, {}},
        {"many-trees", false, true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
}

// References are written from made-up instance IDs (1000 + i) mapped to the seed's path IDs.
inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    GraphicsSettings settings(kMemBaseObject, kCreateObjectDefault);
    dynamic_array<ShaderReference> shaders;
    for (size_t i = 0; i < seed.pathIDs.size(); ++i)
    {
        const int32_t id = seed.pathIDs[i] == 0 ? 0 : 1000 + (int32_t)i;
        if (id != 0)
            writer.MapReference(id, 0, seed.pathIDs[i]);
        shaders.push_back(ShaderReference(id));
    }
    settings.SetAlwaysIncludedShaders(shaders);
    return writer.AddObject(1, ClassID_GraphicsSettings, settings) && writer.WriteToFile(path);
}
} // namespace GraphicsSettingsSeeds
