// libFuzzer entry: serialized files of physics objects read, loaded into the kit and stepped.
#include "Physics/Fuzz/PhysicsFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    PhysicsFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return PhysicsFuzz::RunInput(data, size);
}
