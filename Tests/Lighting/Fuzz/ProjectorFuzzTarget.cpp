// libFuzzer entry: serialized files of Projector objects read, checked, loaded and worked.
#include "Lighting/Fuzz/CullingComponentsFuzzBody.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    CullingComponentsFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CullingComponentsFuzz::RunInput<Projector>(data, size);
}
