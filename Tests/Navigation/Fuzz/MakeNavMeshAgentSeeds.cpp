// Writes the NavMeshAgent fuzz target's seed corpus into the folder given.
#include <string>

#include "Navigation/Fuzz/NavMeshAgentFuzzBody.h"
#include "Navigation/Fuzz/NavMeshAgentSeeds.h"
#include "Support/FuzzSeedProgram.h"

// Hands the list from AllSeeds to WriteEverySeed with a callback that names each file after its
// seed; refused arguments and a reported write failure both exit with 1.
int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    NavMeshAgentFuzz::Initialize();
    // Stays below the argument check: with no argument argv[1] is null, and a string cannot be
    // built from that.
    const std::string folder = argv[1];
    return WriteEverySeed(NavMeshAgentSeeds::AllSeeds(),
                          [&](const NavMeshAgentSeeds::Seed& seed) { return NavMeshAgentSeeds::WriteSeed(folder + "/" + seed.name, seed); })
               ? 0
               : 1;
}
