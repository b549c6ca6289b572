// libFuzzer entry: serialized files of NavMesh assets read, their run-time form built and queried.
#include "Navigation/Fuzz/NavMeshAssetFuzzBody.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    NavMeshAssetFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return NavMeshAssetFuzz::RunInput(data, size);
}
