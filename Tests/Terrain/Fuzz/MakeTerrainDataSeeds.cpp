// Writes the terrain data fuzz target's seed corpus into the folder given.
#include <string>

#include "Terrain/Fuzz/TerrainDataFuzzBody.h"
#include "Terrain/Fuzz/TerrainDataSeeds.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    TerrainDataFuzz::Initialize();
    const std::string folder = argv[1];
    return WriteEverySeed(TerrainDataSeeds::AllSeeds(), [&](const TerrainDataSeeds::Seed& seed) {
        return TerrainDataSeeds::WriteSeed(folder + "/" + seed.name, seed);
    }) ? 0 : 1;
}
