// libFuzzer entry: serialized files of damaged legacy particle objects read and run.
#include "LegacyParticlesFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LegacyParticlesFuzz::RunInput(data, size);
}
