// libFuzzer entry: the parts of a compressed rotation curve handed to the decoder.
#include "Animation/Fuzz/AnimationClipFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimationClipFuzz::RunCompressedCurveInput(data, size);
}
