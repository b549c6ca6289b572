// libFuzzer entry: serialized files of legacy clips and Animation components read, played on a
// small hierarchy and bound by text.
#include "Animation/Fuzz/AnimationFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    AnimationFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimationFuzz::RunInput(data, size);
}
