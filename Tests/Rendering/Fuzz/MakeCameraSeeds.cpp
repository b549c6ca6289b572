// Writes the Camera fuzz target's seed corpus into the folder given: cameras with distinct stored
// values and target references, with and without type trees and in both byte orders.
#include <cstdio>
#include <string>

#include "Rendering/Fuzz/CameraFuzzBody.h"
#include "Rendering/Fuzz/CameraSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    CameraFuzz::Initialize();
    const std::string folder = argv[1];
    if (!WriteEverySeed(CameraSeeds::AllSeeds(), [&](const CameraSeeds::Seed& seed) {
            return CameraSeeds::WriteSeed(folder + "/" + seed.name, seed);
        }))
        return 1;
    return 0;
}
