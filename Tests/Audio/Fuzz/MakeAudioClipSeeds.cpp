// Writes the AudioClip fuzz target's seed corpus into the folder given: clips holding WAV images of
// computed tones (mono and stereo, 8 and 16 bits), AIFF and AIFC ("sowt") images (8, 16 and 24
// bits) and an Ogg Vorbis stream, decoded, compressed and streamed from memory, with and without type
// trees and in both byte orders.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Support/AiffImages.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/VorbisFixture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int channels, bits, frames, stream, type;
    bool vorbis, bigEndian, typeTrees;
    // For AIFF (type 2): AIFC's compression, empty for AIFF.
    const char* compression = "";
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    std::vector<uint8_t> bytes;
    if (seed.vorbis)
    {
        std::vector<float> signal((size_t)seed.frames * seed.channels);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.3f * (float)std::sin(0.02 * (double)i);
        bytes = EncodeVorbis(signal, seed.channels, 22050);
    }
    else if (seed.type == 2)
    {
        std::vector<int32_t> samples((size_t)seed.frames * seed.channels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (int32_t)std::lround(0.6 * std::ldexp(std::sin(0.03 * (double)i), seed.bits - 1));
        aiffimage::Layout layout;
        layout.channels = seed.channels;
        layout.bits = seed.bits;
        layout.rate = 22050;
        layout.compression = seed.compression;
        bytes = aiffimage::Make(samples, layout);
    }
    else
    {
        std::vector<uint8_t> pcm((size_t)seed.frames * seed.channels * (seed.bits / 8));
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = (uint8_t)(i * 37 + 11);
        dynamic_array<uint8_t> wav(kMemTempAlloc);
        AudioClip::WrapRawPCMAsWAV(22050, (uint32_t)pcm.size(), seed.channels, seed.bits, pcm.data(), wav);
        bytes.assign(wav.begin(), wav.end());
    }
    AudioClip clip(kMemBaseObject, kCreateObjectDefault);
    clip.SetName(seed.name);
    // No audio manager here: the clip keeps the bytes it is given and makes no sound.
    clip.InitFromData(bytes.data(), (uint32_t)bytes.size(), seed.channels == 1, false, seed.stream, false, seed.type, 2);
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    return writer.AddObject(1, ClassID_AudioClip, clip) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"wav16-mono-decoded", 1, 16, 300, 0, 20, false, false, true},
        {"wav16-stereo-compressed-big", 2, 16, 200, 1, 20, false, true, true},
        {"wav8-mono-notrees", 1, 8, 100, 0, 20, false, false, false},
        {"vorbis-stereo-streamed", 2, 16, 2000, 1, 14, true, false, true},
        {"vorbis-mono-decoded-big-notrees", 1, 16, 1500, 0, 14, true, true, false},
        {"aiff16-stereo-decoded", 2, 16, 300, 0, 2, false, false, true},
        {"aiff8-mono-compressed-big", 1, 8, 200, 1, 2, false, true, true},
        {"aiff24-stereo-notrees", 2, 24, 150, 0, 2, false, false, false},
        {"aifc-sowt-mono-decoded", 1, 16, 250, 0, 2, false, false, true, "sowt"},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
