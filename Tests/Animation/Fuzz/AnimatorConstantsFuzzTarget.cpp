// libFuzzer entry: serialized files of avatars, animator controllers and override controllers read by
// every reader and walked through their counts, indices and lists.
#include "Animation/Fuzz/AnimatorConstantsFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    AnimatorConstantsFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimatorConstantsFuzz::RunFileInput(data, size);
}
