// The five effect units (chorus, distortion, echo, high-pass, low-pass) on one source for 60 s of
// non-real-time output, against the same difference equations in a plain loop over the same
// stereo blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AudioKit/AudioKit.h"

namespace
{
// Both benchmarks build the same one-second mono tone and loop it to fill 60 s at this rate. One
// hands it to the kit's mixer with five effects on the master group; the other copies it to two
// channels and runs each block through chorus, distortion, echo, high-pass and low-pass in turn.
// Set-up stays outside the timed loops.
constexpr int kRate = 48000;
constexpr unsigned kSeconds = 60;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> Tone(size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = 0.5f * (float)std::sin(0.031 * (double)i);
    return samples;
}

void KitFiveEffects(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->init(8, 0, nullptr);
    const std::vector<float> samples = Tone(kRate);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    // The length is in bytes, four per float: 48,000 samples give 192,000.
    info.length = (unsigned)(samples.size() * 4);
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    // Raw data has no header, so the info must supply the channels, rate and format. Looping keeps
    // the one-second clip sounding for the whole minute.
    system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL,
                        &info, &sound);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    for (FMOD_DSP_TYPE type : {FMOD_DSP_TYPE_CHORUS, FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_TYPE_ECHO, FMOD_DSP_TYPE_HIGHPASS,
                               FMOD_DSP_TYPE_LOWPASS})
    {
        FMOD::DSP* dsp = nullptr;
        system->createDSPByType(type, &dsp);
        master->addDSP(dsp, nullptr);
    }
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    // The channel is started once, so each iteration continues the playback the last one left.
    for (auto _ : state)
        system->mixFrames(kRate * kSeconds);
    system->release();
}
BENCHMARK(KitFiveEffects)->Unit(benchmark::kMillisecond);

// The same equations at their default settings, per channel, block by block of 1024 frames.
void PlainFiveEffects(benchmark::State& state)
{
    const std::vector<float> samples = Tone(kRate);
    const int channels = 2;
    const unsigned block = 1024;
    // Chorus: 40 ms, 0.8 Hz, depth 0.03, mixes 0.5.
    const size_t ringSize = (size_t)std::ceil(0.2 * kRate) + 2;
    std::vector<float> ring(ringSize * channels, 0.0f);
    // Echo: 500 ms, decay 0.5, dry and wet 1.
    const size_t echoLength = (size_t)kRate / 2;
    std::vector<float> echo(echoLength * channels, 0.0f);
    // Biquads at 5000 Hz, Q 1.
    auto design = [](bool high, double& b0, double& b1, double& b2, double& a0, double& a1, double& a2) {
        const double w = 2.0 * kPi * 5000.0 / kRate, a = std::sin(w) / 2.0, c = std::cos(w);
        // At zero frequency the high-pass numerator sums to 0 and the low-pass one equals the
        // denominator, 2 - 2c, so one blocks a constant signal and the other passes it unchanged.
        b0 = b2 = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        b1 = high ? -(1.0 + c) : 1.0 - c;
        a0 = 1.0 + a, a1 = -2.0 * c, a2 = 1.0 - a;
    };
    double hp[6], lp[6];
    design(true, hp[0], hp[1], hp[2], hp[3], hp[4], hp[5]);
    design(false, lp[0], lp[1], lp[2], lp[3], lp[4], lp[5]);
    std::vector<float> buffer(block * channels);
    for (auto _ : state)
    {
        // Filter histories and positions restart with each iteration; the ring and echo buffers
        // carry over.
        double hpState[2][4] = {}, lpState[2][4] = {};
        size_t ringAt = 0, echoAt = 0, position = 0;
        uint64_t frame = 0;
        // Only whole blocks are run: 2,880,000 frames take 2,813 blocks, 512 frames more than the
        // minute.
        for (unsigned done = 0; done < kRate * kSeconds; done += block)
        {
            for (unsigned f = 0; f < block; ++f)
            {
                const float v = samples[position];
                position = position + 1 == samples.size() ? 0 : position + 1;
                buffer[f * 2] = buffer[f * 2 + 1] = v;
            }
            // Chorus.
            for (unsigned f = 0; f < block; ++f, ++frame)
            {
                for (int c = 0; c < channels; ++c)
                    ring[ringAt * channels + c] = buffer[f * channels + c];
                double taps[3];
                for (int k = 0; k < 3; ++k)
                    taps[k] = 40.0 * kRate / 1000.0 *
                              (1.0 + 0.03 * std::sin(2.0 * kPi * 0.8 * (double)frame / kRate + 2.0 * kPi * k / 3.0));
                for (int c = 0; c < channels; ++c)
                {
                    float y = 0.5f * buffer[f * channels + c];
                    for (int k = 0; k < 3; ++k)
                    {
                        const size_t i = (size_t)taps[k];
                        const float frac = (float)(taps[k] - (double)i);
                        // Adding the ring size before subtracting keeps the unsigned index from
                        // wrapping below zero. A delay of 1,969.88 blends the frames 1,969 and
                        // 1,970 back, weighted 0.12 and 0.88.
                        y += 0.5f * ((1.0f - frac) * ring[((ringAt + ringSize - i) % ringSize) * channels + c] +
                                     frac * ring[((ringAt + 2 * ringSize - i - 1) % ringSize) * channels + c]);
                    }
                    buffer[f * channels + c] = y;
                }
                ringAt = ringAt + 1 == ringSize ? 0 : ringAt + 1;
            }
            // Distortion, level 0.5.
            const float k = 2.0f * 0.5f / 0.5f;
            for (float& v : buffer)
                v = (1.0f + k) * v / (1.0f + k * std::fabs(v));
            // Echo.
            for (unsigned f = 0; f < block; ++f)
            {
                for (int c = 0; c < channels; ++c)
                {
                    // The slot is read before it is overwritten, so it holds the value from 24,000
                    // frames ago. A single 1 comes back as 1, then 0.5, then 0.25.
                    const float x = buffer[f * channels + c], delayed = echo[echoAt * channels + c];
                    buffer[f * channels + c] = x + delayed;
                    echo[echoAt * channels + c] = x + 0.5f * delayed;
                }
                echoAt = echoAt + 1 == echoLength ? 0 : echoAt + 1;
            }
            // High-pass, then low-pass.
            for (double* coefficients : {hp, lp})
            {
                // Each filter keeps its own history per channel: the last two inputs, then the
                // last two outputs.
                double(*history)[4] = coefficients == hp ? hpState : lpState;
                for (int c = 0; c < channels; ++c)
                {
                    double* h = history[c];
                    for (unsigned f = 0; f < block; ++f)
                    {
                        const double x = buffer[f * channels + c];
                        const double y = (coefficients[0] * x + coefficients[1] * h[0] + coefficients[2] * h[1] -
                                          coefficients[4] * h[2] - coefficients[5] * h[3]) /
                                         coefficients[3];
                        // Older values must move before the new ones are stored, or both slots
                        // would hold the same sample.
                        h[1] = h[0], h[0] = x, h[3] = h[2], h[2] = y;
                        buffer[f * channels + c] = (float)y;
                    }
                }
            }
            // Nothing else uses the final output, so this keeps the compiler from dropping the
            // work.
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(PlainFiveEffects)->Unit(benchmark::kMillisecond);
} // namespace
