// libFuzzer entry: serialized files of MovieTexture objects read, their stored movies opened and
// played into their frame buffers.
#include "Audio/Fuzz/MovieTextureFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MovieTextureFuzz::RunInput(data, size);
}
