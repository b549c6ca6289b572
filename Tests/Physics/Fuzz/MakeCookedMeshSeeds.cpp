// Writes the cooked-mesh fuzz target's seed corpus into the folder given.
#include <string>

#include "Physics/Fuzz/CookedMeshFuzzBody.h"
#include "Physics/Fuzz/CookedMeshSeeds.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    CookedMeshFuzz::Initialize();
    const std::string folder = argv[1];
    return WriteEverySeed(CookedMeshSeeds::AllSeeds(), [&](const CookedMeshSeeds::Seed& seed) {
        return CookedMeshSeeds::WriteSeed(folder + "/" + seed.name, seed);
    }) ? 0 : 1;
}
