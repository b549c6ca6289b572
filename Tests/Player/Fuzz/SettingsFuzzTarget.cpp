// libFuzzer entry: arbitrary bytes loaded as "mainData" into the settings managers and the time
// manager, which are then read and run.
#include "SettingsFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    SettingsFuzz::Initialize(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return SettingsFuzz::RunInput(data, size);
}
