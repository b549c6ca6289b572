// Writes the cloth-mesh fuzz target's seed corpus into the folder given.
#include <string>

#include "Physics/Fuzz/ClothMeshSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    return WriteEverySeed(ClothMeshSeeds::AllSeeds(), [&](const ClothMeshSeeds::Seed& seed) {
        return ClothMeshSeeds::WriteSeed(folder + "/" + seed.name, seed);
    }) ? 0 : 1;
}
