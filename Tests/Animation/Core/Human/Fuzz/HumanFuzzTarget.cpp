// libFuzzer entry: arbitrary bytes read as a human and a pose, checked, then retargeted and bent.
#include "HumanFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return HumanFuzz::RunInput(data, size);
}
