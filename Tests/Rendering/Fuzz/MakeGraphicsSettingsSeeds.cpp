// Writes the GraphicsSettings fuzz target's seed corpus into the folder given.
#include <cstdio>

#include "Rendering/Fuzz/GraphicsSettingsSeeds.h"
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
    for (const GraphicsSettingsSeeds::Seed& seed : GraphicsSettingsSeeds::AllSeeds())
    {
        if (!GraphicsSettingsSeeds::WriteSeed(std::string(argv[1]) + "/" + seed.name, seed))
        {
            fprintf(stderr, "could not write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
