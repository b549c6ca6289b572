// libFuzzer entry: bytes as a rich-text string, parsed, laid out, queried and drawn.
#include "RichTextFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RichTextFuzz::Run(data, size);
}
