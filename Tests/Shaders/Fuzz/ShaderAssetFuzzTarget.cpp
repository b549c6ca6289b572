// libFuzzer entry: serialized files of Shader and ScriptMapper objects read, post-loaded (shader
// texts parsed on the null device) and queried.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "ShaderAssetFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ShaderAssetFuzz::RunInput(data, size);
}
