// libFuzzer entry: serialized files of NavMeshAgent components read, loaded and checked.
#include "Navigation/Fuzz/NavMeshAgentFuzzBody.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    NavMeshAgentFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return NavMeshAgentFuzz::RunInput(data, size);
}
