#pragma once
// A kit sound made from float samples in memory (raw PCM of the given channels and rate), for the
// tests of the kit and of what plays through it.
#include <vector>

#include "AudioKit/AudioKit.h"

inline FMOD_RESULT MakeFloatSound(FMOD::System& system, const std::vector<float>& samples, int channels, int rate,
                                  FMOD_MODE extraMode, FMOD::Sound** sound)
{
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)(samples.size() * sizeof(float));
    info.numchannels = channels;
    info.defaultfrequency = rate;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return system.createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | extraMode,
                              &info, sound);
}
