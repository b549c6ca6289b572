// libFuzzer entry: serialized files opened from memory and their objects read.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "SerializedFileFuzzBody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return SerializedFileTest::FuzzSerializedFileInput(data, size);
}
