// libFuzzer entry: compressed meshes decompressed and stored vertex data read from arbitrary bytes.
#include "CompressedMeshFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CompressedMeshFuzz::RunInput(data, size);
}
