// libFuzzer entry: arbitrary bytes read as a blend tree, checked, and evaluated when the check passes.
#include "BlendTreeFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return BlendTreeFuzz::RunInput(data, size);
}
