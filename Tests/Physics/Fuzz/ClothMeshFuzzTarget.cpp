// libFuzzer entry: bytes read as a mesh, cooked as cloth by the kit and made into an interactive
// cloth that is stepped, torn and copied into its render buffers.
#include <cstdio>
#include <cstdlib>

#include "Physics/Fuzz/ClothMeshFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    ClothMeshFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClothMeshFuzz::Outcome outcome;
    ClothMeshFuzz::RunInput(data, size, &outcome);
    if (!outcome.finite || !outcome.released)
    {
        fprintf(stderr, "cloth mesh: %s\n", !outcome.finite ? "a step left a non-finite vertex" : "a cloth mesh was not released");
        abort();
    }
    return 0;
}
