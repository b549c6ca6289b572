// libFuzzer entry: serialized files of ComputeShader objects read, their run-time data built, values
// and resources bound and kernels dispatched on the null device.
#include "ComputeShaderFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ComputeShaderFuzz::RunInput(data, size);
}
