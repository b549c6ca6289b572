// libFuzzer entry: serialized files of Shader and ScriptMapper objects read, post-loaded (shader
// texts parsed on the null device) and queried.
#include "ShaderAssetFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ShaderAssetFuzz::RunInput(data, size);
}
