// libFuzzer entry: arbitrary bytes as shader text through the parse driver.
#include "ShaderTextFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ShaderTextFuzz::RunInput(data, size);
}
