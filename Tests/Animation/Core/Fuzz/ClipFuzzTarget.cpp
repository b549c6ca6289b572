// libFuzzer entry: arbitrary bytes read as a clip, checked, and evaluated when the check passes.
#include "ClipFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ClipFuzz::RunInput(data, size);
}
