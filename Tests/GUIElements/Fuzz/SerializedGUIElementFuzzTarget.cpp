// libFuzzer entry: serialized files of GUI texts and GUI textures read, measured and hit-tested.
#include "GUIElements/Fuzz/GUIElementFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return GUIElementFuzz::RunSerializedGUIElement(data, size);
}
