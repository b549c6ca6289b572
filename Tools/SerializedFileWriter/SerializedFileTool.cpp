// Command-line front of the serialized file writer library: prints any serialized file as text.
//   kavra-serialized-file dump <file> [--offset N] [--no-trees] [--no-objects] [--elements N]
//   kavra-serialized-file --help
#include <cstdio>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Tools/SerializedFileWriter/SerializedFileDump.h"

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    const int result = RunSerializedFileTool(argc, argv, stdout);
    ExecuteCleanup();
    return result;
}
