// libFuzzer entry: carved tile data from polygon sets and boxes of the input, added to a mesh.
#include "Navigation/Fuzz/CarvedTileFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CarvedTileFuzz::RunInput(data, size);
}
