// libFuzzer entry: the stored form of one clip, muscle clip blob included, read by the native reader.
#include "Animation/Fuzz/AnimationClipFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimationClipFuzz::RunObjectInput(data, size);
}
