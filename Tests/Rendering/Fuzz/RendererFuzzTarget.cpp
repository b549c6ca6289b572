// libFuzzer entry: serialized files of MeshRenderer objects read, checked, loaded and their material
// slots and subsets worked.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Rendering/Fuzz/RendererFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    RendererFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RendererFuzz::RunInput(data, size);
}
