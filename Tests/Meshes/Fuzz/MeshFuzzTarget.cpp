// libFuzzer entry: serialized files of Mesh objects read through the direct and converting readers,
// checked and uploaded on the null device.
#include "MeshFuzzBody.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MeshFuzz::RunInput(data, size);
}
