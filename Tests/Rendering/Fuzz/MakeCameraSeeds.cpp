// Writes the Camera fuzz target's seed corpus into the folder given: cameras with distinct stored
// values and target references, with and without type trees and in both byte orders.
#include <cstdio>
#include <string>

#include "Rendering/Fuzz/CameraFuzzBody.h"
#include "Rendering/Fuzz/CameraSeeds.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 1;
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    CameraFuzz::Initialize();
    for (const CameraSeeds::Seed& seed : CameraSeeds::AllSeeds())
    {
        if (!CameraSeeds::WriteSeed(std::string(argv[1]) + "/" + seed.name, seed))
        {
            fprintf(stderr, "could not write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
