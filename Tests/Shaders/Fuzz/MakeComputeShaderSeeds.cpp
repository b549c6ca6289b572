// Writes the compute-shader fuzz target's seed corpus into the folder given.
#include "Shaders/Fuzz/ComputeShaderSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    const auto write = [&](const ComputeShaderSeeds::Seed& seed) {
        return ComputeShaderSeeds::WriteSeed(folder + "/" + seed.name, seed);
    };
    return WriteEverySeed(ComputeShaderSeeds::AllSeeds(), write) ? 0 : 1;
}
