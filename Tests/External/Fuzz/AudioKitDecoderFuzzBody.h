#pragma once
// Compressed sound data opened by the audio kit with a suggested type (MPEG audio or a tracker
// module), then played and mixed; shared by the fuzz targets and the seed replay. Every target
// plays on one non-real-time kit system of its own process.
#include <cstddef>
#include <cstdint>

#include "AudioKit/AudioKit.h"

namespace audiokitfuzz
{
inline FMOD::System* DecoderSystem()
{
    static FMOD::System* s_System = [] {
        FMOD::System* system = nullptr;
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->init(8, 0, nullptr);
        return system;
    }();
    return s_System;
}

inline void OpenAndMix(const uint8_t* data, size_t size, FMOD_SOUND_TYPE type)
{
    if (size == 0 || size > 0xFFFFFFu)
        return;
    FMOD::System* system = DecoderSystem();
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)size;
    info.suggestedsoundtype = type;
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data), FMOD_OPENMEMORY, &info, &sound) != FMOD_OK)
        return;
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    system->mixFrames(300);
    sound->release();
}
} // namespace audiokitfuzz
