// Writes the height-field fuzz target's seed corpus into the folder given.
#include <string>

#include "Physics/Fuzz/HeightFieldSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    return WriteEverySeed(HeightFieldSeeds::AllSeeds(), [&](const HeightFieldSeeds::Seed& seed) {
        return HeightFieldSeeds::WriteSeed(folder + "/" + seed.name, seed);
    }) ? 0 : 1;
}
