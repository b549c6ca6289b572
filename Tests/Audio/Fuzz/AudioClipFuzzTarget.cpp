// libFuzzer entry: serialized files of AudioClip objects read, their sounds made by the audio kit
// on its memory output and played for a block.
#include "Audio/Fuzz/AudioClipFuzzBody.h"
#include "AudioKit/AudioKit.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    FMOD_DEVICESETUP setup;
    setup.driverCount = 1;
    setup.deviceOutput = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    FMOD_SetDeviceSetup(setup);
    // Lives for the whole process.
    AudioManager* manager = new AudioManager(kMemBaseObject, kCreateObjectDefault);
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->PostLoad(kPostLoadDefault);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AudioClipFuzz::RunInput(data, size);
}
