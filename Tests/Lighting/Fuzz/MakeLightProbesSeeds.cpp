// Writes the LightProbes fuzz target's seed corpus into the folder given: a tetrahedron with its
// outer cells and variants of one outer cell's equation, with and without type trees and in both
// byte orders.
#include <cstdio>
#include <string>

#include "Lighting/Fuzz/LightProbesFuzzBody.h"
#include "Lighting/Fuzz/LightProbesSeeds.h"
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
    LightProbesFuzz::Initialize();
    for (const LightProbesSeeds::Seed& seed : LightProbesSeeds::AllSeeds())
    {
        if (!LightProbesSeeds::WriteSeed(std::string(argv[1]) + "/" + seed.name, seed))
        {
            fprintf(stderr, "could not write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
