// libFuzzer entry: downloads still arriving played as audio clips through the kit's user-file
// callbacks, on the kit's no-sound non-real-time output.
#include "Audio/Fuzz/DownloadAudioFuzzBody.h"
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
    return DownloadAudioFuzz::RunInput(data, size);
}
