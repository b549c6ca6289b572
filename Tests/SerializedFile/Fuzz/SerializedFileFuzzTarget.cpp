// libFuzzer entry: serialized files opened from memory and their objects read.
#include "SerializedFileFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return SerializedFileTest::FuzzSerializedFileInput(data, size);
}
