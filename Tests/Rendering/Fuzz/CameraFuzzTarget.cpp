// libFuzzer entry: serialized files of Camera objects read, checked, loaded and their matrices,
// conversions and culling parameters worked.
#include "Rendering/Fuzz/CameraFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    CameraFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CameraFuzz::RunInput(data, size);
}
