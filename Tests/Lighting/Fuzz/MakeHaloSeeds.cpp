// Writes the Halo fuzz target's seed corpus into the folder given: one object with distinct
// stored values, with and without type trees and in both byte orders.
#include <cstdio>

#include "Lighting/Fuzz/CullingComponentSeeds.h"
#include "Lighting/Fuzz/CullingComponentsFuzzBody.h"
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
    CullingComponentsFuzz::Initialize();
    const int written = CullingComponentSeeds::WriteSeeds(argv[1], &CullingComponentSeeds::WriteHaloSeed);
    if (written != (int)LightingSeeds::AllSeeds().size())
    {
        fprintf(stderr, "could not write the Halo seeds\n");
        return 1;
    }
    return 0;
}
