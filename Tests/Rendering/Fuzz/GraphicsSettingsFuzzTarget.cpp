// libFuzzer entry: serialized files of GraphicsSettings objects read through the direct, swapped and
// converting readers.
#include "GraphicsSettingsFuzzBody.h"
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
    return GraphicsSettingsFuzz::RunInput(data, size);
}
