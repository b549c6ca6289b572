// libFuzzer entry: arbitrary bytes opened by the audio kit as suggested type MOD
// (the decoder is still chosen by what the bytes look like), played and mixed.
#include <cstddef>
#include <cstdint>

#include "External/Fuzz/AudioKitDecoderFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audiokitfuzz::OpenAndMix(data, size, FMOD_SOUND_TYPE_MOD);
    return 0;
}
