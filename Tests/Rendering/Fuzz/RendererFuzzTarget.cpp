// libFuzzer entry: serialized files of MeshRenderer objects read, checked, loaded and their material
// slots and subsets worked.
#include "Rendering/Fuzz/RendererFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    RendererFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RendererFuzz::RunInput(data, size);
}
