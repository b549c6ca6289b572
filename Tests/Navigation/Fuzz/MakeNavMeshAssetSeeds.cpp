// Writes the NavMesh asset fuzz target's seed corpus into the folder given.
#include <string>

#include "Navigation/Fuzz/NavMeshAssetFuzzBody.h"
#include "Navigation/Fuzz/NavMeshAssetSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    NavMeshAssetFuzz::Initialize();
    const std::string folder = argv[1];
    return WriteEverySeed(NavMeshAssetSeeds::AllSeeds(),
                          [&](const NavMeshAssetSeeds::Seed& seed) { return NavMeshAssetSeeds::WriteSeed(folder + "/" + seed.name, seed); })
               ? 0
               : 1;
}
