// libFuzzer entry: serialized files of terrain data read, woken and queried.
#include "Support/FuzzProcess.h"
#include "Terrain/Fuzz/TerrainDataFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    TerrainDataFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return TerrainDataFuzz::RunInput(data, size);
}
