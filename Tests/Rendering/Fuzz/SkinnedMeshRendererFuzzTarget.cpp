// libFuzzer entry: serialized files of SkinnedMeshRenderer objects read, loaded and their bones,
// weights, bounds and skinning preparation worked.
#include "Rendering/Fuzz/SkinnedMeshRendererFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    SkinnedMeshRendererFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return SkinnedMeshRendererFuzz::RunInput(data, size);
}
