#pragma once
// The machine's audio devices as the kit sees them, for one test: by default one device on the
// kit's memory output at 48 kHz (the tests render offline), put back to none afterwards.
#include "AudioKit/AudioKit.h"

inline FMOD_DEVICESETUP OneAudioDevice(FMOD_SPEAKERMODE controlPanel = FMOD_SPEAKERMODE_STEREO, unsigned refused = 0)
{
    FMOD_DEVICESETUP setup;
    setup.driverCount = 1;
    setup.controlPanelSpeakerMode = controlPanel;
    setup.refusedSpeakerModes = refused;
    setup.deviceOutput = FMOD_OUTPUTTYPE_MEMORY_NRT;
    setup.sampleRate = 48000;
    return setup;
}

class ScopedAudioDevices
{
public:
    explicit ScopedAudioDevices(const FMOD_DEVICESETUP& setup = OneAudioDevice()) : m_Saved(FMOD_GetDeviceSetup())
    {
        FMOD_SetDeviceSetup(setup);
    }
    ~ScopedAudioDevices() { FMOD_SetDeviceSetup(m_Saved); }
    ScopedAudioDevices(const ScopedAudioDevices&) = delete;
    ScopedAudioDevices& operator=(const ScopedAudioDevices&) = delete;

private:
    FMOD_DEVICESETUP m_Saved;
};
