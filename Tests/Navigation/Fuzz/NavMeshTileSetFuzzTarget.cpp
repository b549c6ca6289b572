// libFuzzer entry: arbitrary bytes through the tile set's byte-order conversion and the loader.
#include "Navigation/Fuzz/NavMeshTileSetFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return NavMeshTileSetFuzz::RunInput(data, size);
}
