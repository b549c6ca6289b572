// Writes the cooking-stream fuzz target's seed corpus into the folder given.
#include <string>

#include "Physics/Fuzz/PhysicsStreamSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    return WriteEverySeed(PhysicsStreamSeeds::AllSeeds(), [&](const PhysicsStreamSeeds::Seed& seed) {
        return PhysicsStreamSeeds::WriteSeed(folder + "/" + seed.name, seed);
    }) ? 0 : 1;
}
