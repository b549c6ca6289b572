// libFuzzer entry: serialized files of MeshFilter objects read, loaded and their mesh handed to a
// mesh renderer that bounds and draws it.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Rendering/Fuzz/MeshFilterFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    MeshFilterFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MeshFilterFuzz::RunInput(data, size);
}
