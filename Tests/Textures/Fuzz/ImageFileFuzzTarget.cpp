// libFuzzer entry: arbitrary PNG and JPEG bytes loaded into textures.
#include "ImageFileFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImageFileFuzz::RunInput(data, size);
}
