// libFuzzer entry: serialized files of AnimationClip objects read by every reader and used.
#include "Animation/Fuzz/AnimationClipFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    AnimationClip::InitializeClass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimationClipFuzz::RunFileInput(data, size);
}
