#pragma once
// The start of a program that writes a fuzz target's seeds with the data writer: the seed folder
// from its one argument, the object model started with the settings classes, and the file layouts
// seeds come in.
#include <cstdio>
#include <string>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/SettingsModule.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

struct SeedLayouts
{
    SerializedFileWriterOptions typeTrees;
    SerializedFileWriterOptions noTypeTrees;
    SerializedFileWriterOptions bigEndian;

    SeedLayouts()
    {
        noTypeTrees.typeTrees = false;
        bigEndian.bigEndian = true;
    }
};

// False (after the usage line) without exactly one argument.
inline bool StartSeedProgram(int argc, char** argv, std::string& folder)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return false;
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    RegisterModule_Settings();
    InitializeObjectModel();
    folder = argv[1];
    return true;
}
