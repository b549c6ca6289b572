// libFuzzer entry: serialized files of Material objects read, post-loaded and their passes applied
// on the null device.
#include "Materials/Fuzz/MaterialFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    MaterialFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MaterialFuzz::RunInput(data, size);
}
