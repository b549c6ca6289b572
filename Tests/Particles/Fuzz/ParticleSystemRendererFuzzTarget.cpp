// libFuzzer entry: serialized files of damaged ParticleSystemRenderer objects read and checked.
#include "ParticleSystemRendererFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ParticleSystemRendererFuzz::RunInput(data, size);
}
