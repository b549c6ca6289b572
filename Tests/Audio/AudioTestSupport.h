#pragma once
// The machine's audio devices as the kit sees them, for one test: by default one device on the
// kit's memory output at 48 kHz (the tests render offline), put back to none afterwards; or SDL2's
// disk driver as the machine's sound device, for the kit's real-time threads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "AudioKit/AudioKit.h"
#include "Platform/Linux/SDLAudioOutput.h"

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

// SDL2's disk driver as the one sound device of the machine, through the driver the player installs:
// the kit mixes in real time on the device's thread (paced as a sound card would be) and its stream
// thread reads streams ahead, while the driver writes what it plays (interleaved 32-bit floats)
// into a file of this process. Everything goes back as it was afterwards.
class ScopedDiskAudioDevice
{
public:
    explicit ScopedDiskAudioDevice(const char* name)
        : m_Path(::testing::TempDir() + name + "-" + std::to_string(getpid()) + ".raw"), m_Saved(FMOD_GetDeviceSetup())
    {
        std::remove(m_Path.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_Path.c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");
        FMOD_DEVICESETUP machine;
        machine.driverCount = FMOD_DEVICES_OF_OUTPUT_DRIVER;
        FMOD_SetDeviceSetup(machine);
        FMOD_SetOutputDriver(GetSDLAudioOutputDriver());
    }
    ~ScopedDiskAudioDevice()
    {
        FMOD_SetOutputDriver(nullptr);
        ShutdownSDLAudioOutput();
        FMOD_SetDeviceSetup(m_Saved);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::remove(m_Path.c_str());
    }
    ScopedDiskAudioDevice(const ScopedDiskAudioDevice&) = delete;
    ScopedDiskAudioDevice& operator=(const ScopedDiskAudioDevice&) = delete;

    // What the device played so far (read once the kit is closed).
    std::vector<float> Written() const
    {
        std::vector<float> samples;
        FILE* file = std::fopen(m_Path.c_str(), "rb");
        if (file == nullptr)
            return samples;
        float block[4096];
        size_t count = 0;
        while ((count = std::fread(block, sizeof(float), 4096, file)) > 0)
            samples.insert(samples.end(), block, block + count);
        std::fclose(file);
        return samples;
    }

    // Waits (at most ten seconds of real time) until the kit's mixer has played frames more frames
    // than when called, calling step between looks; whether it did.
    template<class Step>
    static bool WaitForFrames(FMOD::System* kit, unsigned frames, Step step)
    {
        unsigned hi = 0, started = 0, now = 0;
        kit->getDSPClock(&hi, &started);
        for (int i = 0; i < 2000; ++i)
        {
            step();
            kit->getDSPClock(&hi, &now);
            if (now - started >= frames)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    std::string m_Path;
    FMOD_DEVICESETUP m_Saved;
};
