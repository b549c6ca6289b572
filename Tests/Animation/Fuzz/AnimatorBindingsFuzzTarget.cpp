// libFuzzer entry: a generic clip's curves and binding constant from the bytes, bound and played.
#include "Animation/Fuzz/AnimatorBindingsFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    AnimatorBindingsFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimatorBindingsFuzz::RunInput(data, size);
}
