// libFuzzer entry: serialized files of Texture3D objects read, uploaded on the null device and their
// texels read.
#include "Support/FuzzProcess.h"
#include "Texture3DFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Texture3DFuzz::RunInput(data, size);
}
