#pragma once
// The machine's audio devices as the kit sees them, for one test: by default one device on the
// kit's memory output at 48 kHz (the tests render offline), put back to none afterwards.
#include <vector>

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

// Mixes frames offline on a kit with the memory output and returns one channel of a stereo output.
inline std::vector<float> RenderOutputChannel(FMOD::System* kit, unsigned frames, int outChannel)
{
    kit->clearOutputBuffer();
    kit->mixFrames(frames);
    const float* out = nullptr;
    unsigned count = 0;
    kit->getOutputBuffer(&out, &count);
    std::vector<float> channel(count);
    for (unsigned i = 0; i < count; ++i)
        channel[i] = out[i * 2 + outChannel];
    return channel;
}
