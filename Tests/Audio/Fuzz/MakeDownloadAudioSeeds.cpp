// Writes the DownloadAudio fuzz target's seeds into the folder given: an Ogg Vorbis stream and WAV
// images of computed tones as download bodies, each whole and over, and partly arrived.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/VorbisFixture.h"

namespace
{
struct Seed
{
    const char* name;
    bool vorbis;
    int channels;
    uint8_t control; // sixteenths arrived minus one, 0x10: the transfer is over
};
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"vorbis-stereo-whole", true, 2, 0x1F},
        {"vorbis-mono-half", true, 1, 0x07},
        {"wav-stereo-whole", false, 2, 0x1F},
        {"wav-mono-quarter", false, 1, 0x03},
    };
    const bool written = WriteEverySeed(seeds, [&](const Seed& seed) {
        std::vector<float> signal((size_t)4000 * seed.channels);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.3f * (float)std::sin(0.02 * (double)i);
        std::vector<uint8_t> body;
        if (seed.vorbis)
            body = EncodeVorbis(signal, seed.channels, 22050);
        else
        {
            std::vector<int16_t> pcm(signal.size());
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = (int16_t)std::lround(signal[i] * 32767.0f);
            dynamic_array<uint8_t> wav(kMemTempAlloc);
            AudioClip::WrapRawPCMAsWAV(22050, (uint32_t)(pcm.size() * 2), seed.channels, 16,
                                       reinterpret_cast<const uint8_t*>(pcm.data()), wav);
            body.assign(wav.begin(), wav.end());
        }
        std::ofstream file(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        file.put((char)seed.control);
        file.write(reinterpret_cast<const char*>(body.data()), (std::streamsize)body.size());
        return (bool)file;
    });
    return written ? 0 : 1;
}
