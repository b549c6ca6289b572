// libFuzzer entry: arbitrary bytes as a web stream (header, level table, LZMA header, payload
// directory) and as the directory of an uncompressed bundle file.
#include "Tests/Support/FuzzProcess.h"
#include "WebStreamFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamFuzz::RunInput(data, size);
    return 0;
}
