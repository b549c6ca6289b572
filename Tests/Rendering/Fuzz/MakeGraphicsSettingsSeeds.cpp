// Writes the GraphicsSettings fuzz target's seed corpus into the folder given.
#include <cstdio>

#include "Rendering/Fuzz/GraphicsSettingsSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    if (!WriteEverySeed(GraphicsSettingsSeeds::AllSeeds(), [&](const GraphicsSettingsSeeds::Seed& seed) {
            return GraphicsSettingsSeeds::WriteSeed(folder + "/" + seed.name, seed);
        }))
        return 1;
    return 0;
}
