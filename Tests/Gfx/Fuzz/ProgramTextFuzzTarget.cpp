// libFuzzer entry: arbitrary program texts through the fog patches and the driver-message parser.
#include "ProgramTextFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ProgramTextFuzz::RunInput(data, size);
}
