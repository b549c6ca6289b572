// libFuzzer entry: serialized files of damaged ParticleSystem objects read and played a few frames.
#include "ParticleSystemFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ParticleSystemFuzz::RunInput(data, size);
}
