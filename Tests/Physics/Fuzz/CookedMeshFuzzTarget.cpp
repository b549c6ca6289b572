// libFuzzer entry: bytes read as cooked convex and triangle meshes; the meshes that pass are
// simulated against, queried and released.
#include <cstdio>
#include <cstdlib>

#include "Physics/Fuzz/CookedMeshFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    CookedMeshFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CookedMeshFuzz::Outcome outcome;
    CookedMeshFuzz::RunInput(data, size, &outcome);
    if (!outcome.finite || !outcome.released)
    {
        fprintf(stderr, "cooked mesh: %s\n", !outcome.finite ? "a step left a non-finite pose" : "a mesh was not released");
        abort();
    }
    return 0;
}
