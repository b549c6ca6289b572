// libFuzzer entry: the direct readers over random bytes.
#include "DirectReaderFuzzBody.h"

#include "Runtime/Foundation/LogAssert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return SerializationTest::FuzzDirectReaderInput(data, size);
}
