// libFuzzer entry: arbitrary bytes fed in pieces into a memory web stream (header, level table,
// LZMA or stored payload, directory), decoded on the stream's own thread as a download would be.
#include "Tests/Support/FuzzProcess.h"
#include "WebStreamProgressiveFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamProgressiveFuzz::RunInput(data, size);
    return 0;
}
