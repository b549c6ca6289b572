#pragma once
// The start of a program that writes a fuzz target's seeds with the data writer: the seed folder
// from its one argument, the object model started with the settings classes, and the file layouts
// seeds come in.
#include <string>

#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/SettingsModule.h"
#include "Support/FuzzSeedProgram.h"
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
    if (!StartFuzzSeedProgram(argc, argv))
        return false;
    RegisterModule_Settings();
    InitializeObjectModel();
    folder = argv[1];
    return true;
}
