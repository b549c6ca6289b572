// libFuzzer entry: bytes opened as an Ogg movie and decoded step by step into a frame buffer.
#include "Audio/Fuzz/MovieFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return MovieFuzz::RunInput(data, size);
}
