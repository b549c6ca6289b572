// libFuzzer entry: bytes read as a height-field description and samples, made into a height field
// and a static shape that bodies fall onto and queries are cast at.
#include <cstdio>
#include <cstdlib>

#include "Physics/Fuzz/HeightFieldFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    HeightFieldFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HeightFieldFuzz::Outcome outcome;
    HeightFieldFuzz::RunInput(data, size, &outcome);
    if (!outcome.finite || !outcome.released)
    {
        fprintf(stderr, "height field: %s\n", !outcome.finite ? "a step left a non-finite pose" : "a field was not released");
        abort();
    }
    return 0;
}
