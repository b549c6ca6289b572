// libFuzzer entry: a valid tile with its counts, indices and neighbour codes changed, added to a
// mesh and queried.
#include "Navigation/Fuzz/NavMeshTileFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return NavMeshTileFuzz::RunInput(data, size);
}
