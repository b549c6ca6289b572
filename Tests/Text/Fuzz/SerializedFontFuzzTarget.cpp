// libFuzzer entry: serialized files of Font objects read, post-loaded, queried and rendered.
#include "FontFuzzBodies.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FontFuzz::RunSerializedFont(data, size);
}
