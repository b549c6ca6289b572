// Writes the LightmapSettings fuzz target's seed corpus into the folder given.
#include <string>

#include "Support/FuzzSeedProgram.h"
#include "Textures/Fuzz/LightmapSettingsFuzzBody.h"
#include "Textures/Fuzz/LightmapSettingsSeeds.h"

// Turns the LightmapSettings seeds into files, one per seed under the seed's own name, in the
// folder given as argv[1], which is read here only once StartFuzzSeedProgram has succeeded; a
// failed start or write exits with 1.
int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    LightmapSettingsFuzz::Initialize();
    const std::string folder = argv[1];
    return WriteEverySeed(LightmapSettingsSeeds::AllSeeds(),
                          [&](const LightmapSettingsSeeds::Seed& seed) {
                              return LightmapSettingsSeeds::WriteSeed(folder + "/" + seed.name, seed);
                          })
               ? 0
               : 1;
}
