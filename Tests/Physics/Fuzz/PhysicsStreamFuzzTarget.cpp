// libFuzzer entry: bytes played as stores and reads on the cooking stream, checked against a plain
// byte array.
#include <cstdio>
#include <cstdlib>

#include "Physics/Fuzz/PhysicsStreamFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PhysicsStreamFuzz::Outcome outcome = PhysicsStreamFuzz::RunInput(data, size);
    if (!outcome.ok)
    {
        fprintf(stderr, "cooking stream: %s\n", outcome.failure.c_str());
        abort();
    }
    return 0;
}
