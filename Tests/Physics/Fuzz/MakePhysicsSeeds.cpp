// Writes the physics fuzz target's seed corpus into the folder given.
#include <string>

#include "Physics/Fuzz/PhysicsFuzzBody.h"
#include "Physics/Fuzz/PhysicsSeeds.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    PhysicsFuzz::Initialize();
    const std::string folder = argv[1];
    return WriteEverySeed(PhysicsSeeds::AllSeeds(), [&](const PhysicsSeeds::Seed& seed) {
        return PhysicsSeeds::WriteSeed(folder + "/" + seed.name, seed);
    }) ? 0 : 1;
}
