// libFuzzer entry: compressed meshes decompressed and stored vertex data read from arbitrary bytes.
#include "CompressedMeshFuzzBody.h"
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
    return CompressedMeshFuzz::RunInput(data, size);
}
