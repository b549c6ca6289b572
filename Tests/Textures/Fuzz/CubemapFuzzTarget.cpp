// libFuzzer entry: serialized files of Cubemap objects read, uploaded on the null device and their
// texels read.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "CubemapFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CubemapFuzz::RunInput(data, size);
}
