// libFuzzer entry: serialized files of LightmapSettings managers read, their texture tables rebuilt
// and their lists appended.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Textures/Fuzz/LightmapSettingsFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    LightmapSettingsFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LightmapSettingsFuzz::RunInput(data, size);
}
