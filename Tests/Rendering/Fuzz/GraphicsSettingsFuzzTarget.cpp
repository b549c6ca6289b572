// libFuzzer entry: serialized files of GraphicsSettings objects read through the direct, swapped and
// converting readers.
#include "GraphicsSettingsFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return GraphicsSettingsFuzz::RunInput(data, size);
}
