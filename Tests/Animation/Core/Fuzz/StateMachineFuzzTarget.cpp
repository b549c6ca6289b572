// libFuzzer entry: arbitrary bytes read as a state machine, checked, and run when the check passes.
#include "StateMachineFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return StateMachineFuzz::RunInput(data, size);
}
