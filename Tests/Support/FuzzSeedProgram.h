#pragma once
// What the programs that write a fuzz target's seeds at build time share: their start, a seed's
// file layout and the loop over the seeds.
#include <cstdio>

#include "Support/FuzzProcess.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// False (after the usage line) without exactly one argument, the seed folder; else the engine's
// memory and initialisers are started.
inline bool StartFuzzSeedProgram(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return false;
    }
    StartFuzzProcess();
    return true;
}

// A seed's byte order and whether its file carries type trees.
inline SerializedFileWriterOptions SeedWriterOptions(bool bigEndian, bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = typeTrees;
    return options;
}

// Writes every seed with write(seed); false, after naming it, at the first that fails.
template<class Seeds, class Write>
bool WriteEverySeed(const Seeds& seeds, Write write)
{
    for (const auto& seed : seeds)
    {
        if (!write(seed))
        {
            fprintf(stderr, "could not write seed %s\n", seed.name);
            return false;
        }
    }
    return true;
}
