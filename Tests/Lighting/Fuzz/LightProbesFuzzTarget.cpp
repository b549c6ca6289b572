// libFuzzer entry: serialized files of LightProbes sets read, checked and interpolated over their
// cells.
#include "Lighting/Fuzz/LightProbesFuzzBody.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    LightProbesFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LightProbesFuzz::RunInput(data, size);
}
