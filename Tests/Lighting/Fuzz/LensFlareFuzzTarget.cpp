// libFuzzer entry: serialized files of LensFlare objects read, loaded and worked.
#include "Lighting/Fuzz/LensFlareFuzzBody.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    LensFlareFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LensFlareFuzz::RunInput<LensFlare>(data, size);
}
