// libFuzzer entry: serialized files of Mesh objects read through the direct and converting readers,
// checked and uploaded on the null device.
#include "MeshFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MeshFuzz::RunInput(data, size);
}
