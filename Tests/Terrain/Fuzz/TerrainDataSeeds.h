#pragma once
// The terrain data fuzz target's seeds: a 33 x 33 hill with splat, detail and tree records in each
// byte order, with and without type trees, and one whose error array falls short of its patches.
#include <string>
#include <vector>

#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"

namespace TerrainDataSeeds
{
struct Seed
{
    const char* name;
    bool bigEndian;
    bool typeTrees;
    bool damaged;
};

inline std::vector<Seed> AllSeeds()
{
    return {{"little-trees", false, true, false},
            {"little-direct", false, false, false},
            {"big-trees", true, true, false},
            {"big-direct", true, false, false},
            {"damaged-trees", false, true, true}};
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    StoredTerrain terrain = MakeStoredTerrain(33, Vector3f(64.0f, 20.0f, 64.0f), [](int x, int z) {
        const float u = (float)x / 32.0f - 0.5f, v = (float)z / 32.0f - 0.5f;
        return 0.9f - 2.0f * (u * u + v * v);
    });
    terrain.splats.m_Splats.resize_initialized(5);
    terrain.splats.m_AlphaTextures.resize_initialized(2);
    terrain.splats.m_AlphamapResolution = 16;
    terrain.splats.m_BaseMapResolution = 16;
    DetailPatch patch;
    // Three layers of counts, one naming no prototype, and a patch count the patches do not fill.
    patch.layerIndices = {0, 1, 5};
    for (int i = 0; i < 3 * 16 * 16; ++i)
        patch.numberOfObjects.push_back((uint8_t)(i % 7));
    terrain.details.m_Patches.push_back(patch);
    terrain.details.m_DetailPrototypes.resize(2);
    terrain.details.m_DetailPrototypes[1].renderMode = 0;
    terrain.details.m_PatchCount = 2;
    terrain.details.m_PatchSamples = 16;
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0.0f, 0.5f);
    terrain.details.m_TreeInstances.push_back(tree);
    terrain.details.m_TreePrototypes.resize_initialized(1);
    if (seed.damaged)
        terrain.heightmap.errors.resize(3);
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    return writer.AddObject(1, ClassID_TerrainData, terrain) && writer.WriteToFile(path);
}
} // namespace TerrainDataSeeds
