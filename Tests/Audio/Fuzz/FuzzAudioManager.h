#pragma once
// The audio fuzz targets' audio manager: one device on the kit's no-sound non-real-time output,
// made once and kept in the manager slot for the whole process.
#include "AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerContext.h"

inline void StartFuzzAudioManager()
{
    FMOD_DEVICESETUP setup;
    setup.driverCount = 1;
    setup.deviceOutput = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    FMOD_SetDeviceSetup(setup);
    AudioManager* manager = new AudioManager(kMemBaseObject, kCreateObjectDefault);
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->PostLoad(kPostLoadDefault);
}
