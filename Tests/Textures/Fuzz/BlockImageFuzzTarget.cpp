// libFuzzer entry: arbitrary block images through the software block decoder.
#include "BlockImageFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return BlockImageFuzz::RunInput(data, size);
}
