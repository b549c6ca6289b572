// libFuzzer entry: serialized files of MeshFilter objects read, loaded and their mesh handed to a
// mesh renderer that bounds and draws it.
#include "Rendering/Fuzz/MeshFilterFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    MeshFilterFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MeshFilterFuzz::RunInput(data, size);
}
