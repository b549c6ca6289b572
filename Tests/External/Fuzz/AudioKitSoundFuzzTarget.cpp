// libFuzzer entry: arbitrary bytes opened by the audio kit as a WAV or AIFF image or as raw PCM (first byte:
// bit 0 raw, bits 1-3 the format, bits 4-7 the channel count), then played and mixed.
#include <cstddef>
#include <cstdint>

#include "AudioKit/AudioKit.h"
#include "External/Fuzz/AudioKitDecoderFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFFFFu)
        return 0;
    FMOD::System* system = audiokitfuzz::DecoderSystem();
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)(size - 1);
    info.numchannels = (data[0] >> 4) & 0xF;
    info.defaultfrequency = 44100;
    info.format = (FMOD_SOUND_FORMAT)((data[0] >> 1) & 0x7);
    const FMOD_MODE mode = FMOD_OPENMEMORY | ((data[0] & 1) != 0 ? FMOD_OPENRAW : 0);
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data + 1), mode, &info, &sound) != FMOD_OK)
        return 0;
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    system->mixFrames(300);
    sound->release();
    return 0;
}
