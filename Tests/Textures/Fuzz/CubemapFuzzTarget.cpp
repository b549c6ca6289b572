// libFuzzer entry: serialized files of Cubemap objects read, uploaded on the null device and their
// texels read.
#include "CubemapFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CubemapFuzz::RunInput(data, size);
}
