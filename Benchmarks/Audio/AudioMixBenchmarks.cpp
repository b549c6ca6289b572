// The audio kit's mix against a plain loop of the same arithmetic: 64 voices of a 44.1 kHz clip
// resampled to 48 kHz stereo, in 3D with the rolloff callback, 10 s of output into the non-real-time
// output. And a 60 s Ogg Vorbis clip decoded through the kit against libvorbisfile alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Tests/Support/VorbisFixture.h"

namespace
{
constexpr int kVoices = 64;
constexpr int kOutputRate = 48000;
constexpr int kClipRate = 44100;
constexpr unsigned kFrames = kOutputRate * 10;

std::vector<float> ClipSamples(size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = 0.5f * (float)std::sin(0.05 * (double)i);
    return samples;
}

float Rolloff(FMOD_CHANNEL*, float distance)
{
    return 1.0f / std::max(1.0f, distance);
}

void KitMix64Voices(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kOutputRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->init(kVoices, 0, nullptr);
    system->set3DRolloffCallback(&Rolloff);
    const std::vector<float> samples = ClipSamples(kClipRate * 2);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)(samples.size() * 4);
    info.numchannels = 1;
    info.defaultfrequency = kClipRate;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_3D,
                        &info, &sound);
    for (int v = 0; v < kVoices; ++v)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        const FMOD_VECTOR position{(float)(v % 8) - 4.0f, 0.0f, (float)(v / 8) + 1.0f};
        channel->set3DAttributes(&position, nullptr);
    }
    for (auto _ : state)
        system->mixFrames(kFrames);
    state.counters["voices"] = kVoices;
    system->release();
}
BENCHMARK(KitMix64Voices)->Unit(benchmark::kMillisecond);

// The same work by hand: per voice gain from the distance and the balance pan, linear resampling,
// accumulated into a stereo block of the kit's block length.
void PlainLoop64Voices(benchmark::State& state)
{
    const std::vector<float> samples = ClipSamples(kClipRate * 2);
    const size_t length = samples.size();
    struct Voice
    {
        double position;
        float left, right;
    };
    std::vector<Voice> voices(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        const float x = (float)(v % 8) - 4.0f, z = (float)(v / 8) + 1.0f;
        const float distance = std::sqrt(x * x + z * z);
        const float gain = 1.0f / std::max(1.0f, distance);
        const float pan = std::clamp(x / distance, -1.0f, 1.0f);
        voices[v] = {0.0, gain * std::min(1.0f, 1.0f - pan), gain * std::min(1.0f, 1.0f + pan)};
    }
    std::vector<float> block(1024 * 2);
    const double step = (double)kClipRate / kOutputRate;
    for (auto _ : state)
    {
        for (unsigned done = 0; done < kFrames; done += 1024)
        {
            const unsigned frames = std::min(1024u, kFrames - done);
            std::fill(block.begin(), block.end(), 0.0f);
            for (Voice& voice : voices)
                for (unsigned f = 0; f < frames; ++f)
                {
                    const size_t i = (size_t)voice.position;
                    const float frac = (float)(voice.position - (double)i);
                    const float a = samples[i], b = samples[i + 1 < length ? i + 1 : 0];
                    const float s = a + (b - a) * frac;
                    block[f * 2] += s * voice.left;
                    block[f * 2 + 1] += s * voice.right;
                    voice.position += step;
                    if (voice.position >= (double)length)
                        voice.position = std::fmod(voice.position, (double)length);
                }
            benchmark::DoNotOptimize(block.data());
        }
    }
}
BENCHMARK(PlainLoop64Voices)->Unit(benchmark::kMillisecond);

// The kit calls an audio source makes for its channel every frame (paused? mode? cone, 3D
// attributes, pan level, spread), for 32 2D channels, on the kit's real-time "no sound" output as
// the player's batch mode runs it: the time is one frame's calls, and with them the blocks that
// fell due meanwhile, which the calls mix.
void KitPerFrameChannelCalls32Sources(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareFormat(kOutputRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->init(100, 0, nullptr);
    const std::vector<float> samples = ClipSamples(kOutputRate);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)(samples.size() * 4);
    info.numchannels = 1;
    info.defaultfrequency = kOutputRate;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(samples.data()),
                        FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
    std::vector<FMOD::Channel*> channels(32, nullptr);
    for (FMOD::Channel*& channel : channels)
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    const FMOD_VECTOR zero{0.0f, 0.0f, 0.0f};
    for (auto _ : state)
        for (FMOD::Channel* channel : channels)
        {
            bool paused = false;
            FMOD_MODE mode = 0;
            channel->getPaused(&paused);
            channel->getMode(&mode);
            channel->set3DConeOrientation(&zero);
            channel->set3DAttributes(&zero, &zero);
            channel->set3DPanLevel(1.0f);
            channel->set3DSpread(0.0f);
            benchmark::DoNotOptimize(mode);
        }
    state.counters["calls_per_frame"] = 32 * 6;
    system->release();
}
BENCHMARK(KitPerFrameChannelCalls32Sources)->Unit(benchmark::kMicrosecond);

const std::vector<uint8_t>& SixtySecondsOfVorbis()
{
    static const std::vector<uint8_t> s_Ogg = [] {
        std::vector<float> signal((size_t)kClipRate * 60 * 2);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.4f * (float)std::sin(0.011 * (double)i);
        return EncodeVorbis(signal, 2, kClipRate);
    }();
    return s_Ogg;
}

// A non-real-time kit system at the clip's rate, and the creation info of the minute of Vorbis.
FMOD::System* ClipSystem(FMOD_CREATESOUNDEXINFO& info)
{
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kClipRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->init(4, 0, nullptr);
    info = FMOD_CREATESOUNDEXINFO{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)SixtySecondsOfVorbis().size();
    return system;
}

void KitDecodeVorbis60Seconds(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = SixtySecondsOfVorbis();
    FMOD_CREATESOUNDEXINFO info;
    FMOD::System* system = ClipSystem(info);
    for (auto _ : state)
    {
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY, &info, &sound);
        benchmark::DoNotOptimize(sound);
        sound->release();
    }
    system->release();
}
BENCHMARK(KitDecodeVorbis60Seconds)->Unit(benchmark::kMillisecond);

// The same minute played as a stream: decoded a ring ahead of its channel while the kit mixes it
// into the non-real-time output (decode and mix together).
void KitStreamVorbis60Seconds(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = SixtySecondsOfVorbis();
    FMOD_CREATESOUNDEXINFO info;
    FMOD::System* system = ClipSystem(info);
    for (auto _ : state)
    {
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_2D,
                            &info, &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        system->mixFrames((unsigned)kClipRate * 60);
        sound->release();
    }
    system->release();
}
BENCHMARK(KitStreamVorbis60Seconds)->Unit(benchmark::kMillisecond);

void LibvorbisfileDecode60Seconds(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = SixtySecondsOfVorbis();
    for (auto _ : state)
    {
        std::vector<float> decoded = DecodeVorbisReference(ogg);
        benchmark::DoNotOptimize(decoded.data());
    }
}
BENCHMARK(LibvorbisfileDecode60Seconds)->Unit(benchmark::kMillisecond);
} // namespace
