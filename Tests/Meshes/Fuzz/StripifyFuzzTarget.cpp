// libFuzzer entry: arbitrary index lists through Stripify and the strip expanders.
#include "StripifyFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return StripifyFuzz::RunInput(data, size);
}
