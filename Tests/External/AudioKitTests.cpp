#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "AudioKit/AudioKit.h"
#include "Platform/Linux/SDLAudioOutput.h"
#include "Platform/Linux/SDLEventPump.h"
#include "External/Fuzz/AudioKitDecoderFuzzBody.h"
#include "Support/AudioKitSounds.h"
#include "Support/CompressedAudioFixtures.h"
#include "Support/VorbisFixture.h"

namespace
{
constexpr int kRate = 48000;
// The frames a stream's ring holds (AudioKit.h).
constexpr unsigned kStreamRingFramesForTests = 32768;

// One voice of the mixed-buffer cases: its clip, how it starts and what is changed at which
// output frame (always between two renders, so mid-way through the kit's blocks).
struct MixCase
{
    const char* name;
    int channels;
    size_t frames;
    int clipRate;
    bool loop;
    float volume;
    float pan;
    // Frequency changes: from the output frame on (where a render piece starts), the voice plays at
    // the frequency.
    std::vector<std::pair<unsigned, float>> frequencyChanges;
};

// A system on the memory output at 48 kHz stereo.
class AudioKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FMOD_System_Create(&m_System), FMOD_OK);
        ASSERT_EQ(m_System->setOutput(FMOD_OUTPUTTYPE_MEMORY_NRT), FMOD_OK);
        ASSERT_EQ(m_System->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0), FMOD_OK);
        ASSERT_EQ(m_System->setDSPBufferSize(256, 4), FMOD_OK);
        ASSERT_EQ(m_System->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    }
    void TearDown() override { m_System->release(); }

    FMOD::Sound* MakeSound(const std::vector<float>& samples, int channels, int frequency, FMOD_MODE extra = 0)
    {
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(MakeFloatSound(*m_System, samples, channels, frequency, FMOD_SOFTWARE | FMOD_2D | extra, &sound), FMOD_OK);
        return sound;
    }
    std::vector<float> Render(unsigned frames)
    {
        m_System->clearOutputBuffer();
        EXPECT_EQ(m_System->mixFrames(frames), FMOD_OK);
        const float* data = nullptr;
        unsigned count = 0;
        m_System->getOutputBuffer(&data, &count);
        EXPECT_EQ(count, frames);
        return std::vector<float>(data, data + (size_t)count * 2);
    }
    // A mix case's voice over its clip, playing paused at the case's volume and pan; null when the
    // kit refused it. The sound goes to *sound when asked for.
    FMOD::Channel* PlayCasePaused(const MixCase& c, const std::vector<float>& clip, FMOD::Sound** sound = nullptr)
    {
        FMOD::Sound* made = MakeSound(clip, c.channels, c.clipRate, c.loop ? (FMOD_MODE)FMOD_LOOP_NORMAL : (FMOD_MODE)0);
        if (sound != nullptr)
            *sound = made;
        FMOD::Channel* channel = nullptr;
        if (made == nullptr || m_System->playSound(FMOD_CHANNEL_FREE, made, true, &channel) != FMOD_OK || channel == nullptr)
        {
            ADD_FAILURE() << c.name << ": the kit did not play the case";
            return nullptr;
        }
        EXPECT_EQ(channel->setVolume(c.volume), FMOD_OK) << c.name;
        EXPECT_EQ(channel->setPan(c.pan), FMOD_OK) << c.name;
        return channel;
    }
    // A source's groups as the engine lays them out: a dry group under a wet group under parent; the
    // dry group is returned.
    FMOD::ChannelGroup* AddSourceGroups(FMOD::ChannelGroup* parent)
    {
        FMOD::ChannelGroup *dry = nullptr, *wet = nullptr;
        EXPECT_EQ(m_System->createChannelGroup("Dry Group", &dry), FMOD_OK);
        EXPECT_EQ(m_System->createChannelGroup("Wet Group", &wet), FMOD_OK);
        if (dry == nullptr || wet == nullptr)
            return nullptr;
        EXPECT_EQ(wet->addGroup(dry), FMOD_OK);
        EXPECT_EQ(parent->addGroup(wet), FMOD_OK);
        return dry;
    }
    std::vector<float> RenderPieces(std::initializer_list<unsigned> pieces)
    {
        std::vector<float> out;
        for (unsigned piece : pieces)
        {
            const std::vector<float> rendered = Render(piece);
            out.insert(out.end(), rendered.begin(), rendered.end());
        }
        return out;
    }
    static std::vector<float> Ramp(size_t n)
    {
        std::vector<float> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = (float)std::sin(0.01 * (double)i);
        return v;
    }

    FMOD::System* m_System = nullptr;
};

TEST(AudioKitErrors, StringsOfTheResultCodes)
{
    EXPECT_STREQ(FMOD_ErrorString(FMOD_OK), "No errors.");
    EXPECT_STREQ(FMOD_ErrorString(FMOD_ERR_INVALID_HANDLE), "An invalid object handle was used.");
    EXPECT_EQ((int)FMOD_ERR_INVALID_HANDLE, 36);
    EXPECT_STREQ(FMOD_ErrorString((FMOD_RESULT)9999), "Unknown error.");
}

TEST_F(AudioKitTest, MonoSoundAtTheOutputRateIsCopiedToBothSpeakersWithVolume)
{
    const std::vector<float> samples = Ramp(1000);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    const std::vector<float> out = Render(1200);
    for (size_t i = 0; i < 1200; ++i)
    {
        const float expected = i < 1000 ? samples[i] * 0.5f : 0.0f;
        ASSERT_FLOAT_EQ(out[i * 2], expected) << i;
        ASSERT_FLOAT_EQ(out[i * 2 + 1], expected) << i;
    }
    // Played to its end: the handle is dead.
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);
}

TEST_F(AudioKitTest, ResamplingInterpolatesLinearlyAtFrequencyOverRate)
{
    const std::vector<float> samples = Ramp(400);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    // A pitch of 0.75: three source frames per four output frames.
    ASSERT_EQ(channel->setFrequency(kRate * 0.75f), FMOD_OK);
    const std::vector<float> out = Render(500);
    for (size_t f = 0; f < 500; ++f)
    {
        const double p = f * 0.75;
        const size_t i = (size_t)p;
        const float frac = (float)(p - (double)i);
        const float b = i + 1 < samples.size() ? samples[i + 1] : 0.0f;
        ASSERT_NEAR(out[f * 2], samples[i] + (b - samples[i]) * frac, 1e-6f) << f;
    }
}

TEST_F(AudioKitTest, PanLawIsABalanceWithFullGainAtTheCentre)
{
    const std::vector<float> samples(600, 0.8f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    const float pans[] = {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f};
    for (float pan : pans)
    {
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        ASSERT_EQ(channel->setPan(pan), FMOD_OK);
        const std::vector<float> out = Render(100);
        EXPECT_FLOAT_EQ(out[20], 0.8f * std::min(1.0f, 1.0f - pan)) << pan;
        EXPECT_FLOAT_EQ(out[21], 0.8f * std::min(1.0f, 1.0f + pan)) << pan;
        channel->stop();
    }
}

TEST_F(AudioKitTest, GroupTreeMultipliesVolumesAndRunsItsDSPChainUnlessBypassed)
{
    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* outer = nullptr;
    FMOD::ChannelGroup* inner = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(m_System->createChannelGroup("outer", &outer), FMOD_OK);
    ASSERT_EQ(m_System->createChannelGroup("inner", &inner), FMOD_OK);
    ASSERT_EQ(master->addGroup(outer), FMOD_OK);
    ASSERT_EQ(outer->addGroup(inner), FMOD_OK);
    // No cycles.
    EXPECT_EQ(inner->addGroup(outer), FMOD_ERR_DSP_CONNECTION);
    ASSERT_EQ(outer->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(inner->setVolume(0.5f), FMOD_OK);

    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "double");
    description.read = [](FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int outChannels) {
        EXPECT_EQ(inChannels, outChannels);
        for (unsigned i = 0; i < length * (unsigned)inChannels; ++i)
            out[i] = in[i] * 2.0f;
        return FMOD_OK;
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), FMOD_OK);
    ASSERT_EQ(outer->addDSP(dsp, nullptr), FMOD_OK);

    const std::vector<float> samples(2000, 0.4f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setChannelGroup(inner), FMOD_OK);
    struct Case
    {
        bool bypass;
        float expected;
    };
    for (const Case& c : {Case{false, 0.4f * 0.5f * 2.0f * 0.5f}, Case{true, 0.4f * 0.5f * 0.5f}})
    {
        ASSERT_EQ(dsp->setBypass(c.bypass), FMOD_OK);
        const std::vector<float> out = Render(300);
        EXPECT_FLOAT_EQ(out[100], c.expected) << c.bypass;
    }
    EXPECT_EQ(dsp->release(), FMOD_OK);
}

TEST_F(AudioKitTest, DSPClockDelaysStartAndEndToTheExactFrame)
{
    const std::vector<float> samples(5000, 0.25f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    Render(1000);
    unsigned hi = 1, lo = 0;
    ASSERT_EQ(m_System->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 1000u);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 1000 + 333), FMOD_OK);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 1000 + 700), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    const std::vector<float> out = Render(1000);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ(out[i * 2], i >= 333 && i < 700 ? 0.25f : 0.0f) << i;
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(AudioKitTest, LoopingWrapsAndPauseKeepsThePosition)
{
    const std::vector<float> samples = {0.1f, 0.2f, 0.3f, 0.4f};
    FMOD::Sound* sound = MakeSound(samples, 1, kRate, FMOD_LOOP_NORMAL);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    std::vector<float> out = Render(6);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[i * 2], expected[i]);
    ASSERT_EQ(channel->setPaused(true), FMOD_OK);
    out = Render(3);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    out = Render(1);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    // Loop off on the live channel: it ends after the last frame.
    ASSERT_EQ(channel->setMode(FMOD_LOOP_OFF), FMOD_OK);
    out = Render(3);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

namespace
{
// A case's clip of two tones; each case scales the first one's step by its own multiple.
std::vector<float> TwoToneClip(const MixCase& c, double step, double multiple, double drift)
{
    std::vector<float> clip(c.frames * c.channels);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = (float)(0.4 * std::sin(step * (double)i * multiple) + 0.3 * std::cos(drift * (double)i));
    return clip;
}

// The mix of one voice as the kit defines it, frame by frame: linear interpolation at the
// double-precision position (the fraction in single precision), times volume, times the balance
// pan's gain of each speaker, the position stepping by frequency over the output rate and wrapping
// by the clip's length when looping; a one-shot voice ends when its position passes the last frame.
void ReferenceVoice(const MixCase& c, const std::vector<float>& data, unsigned frames, std::vector<float>& out)
{
    const uint64_t length = c.frames;
    double position = 0.0;
    float frequency = (float)c.clipRate;
    size_t change = 0;
    const float left = std::min(1.0f, 1.0f - c.pan), right = std::min(1.0f, 1.0f + c.pan);
    for (unsigned f = 0; f < frames; ++f)
    {
        while (change < c.frequencyChanges.size() && c.frequencyChanges[change].first == f)
            frequency = c.frequencyChanges[change++].second;
        const double step = (double)frequency / kRate;
        const uint64_t i = (uint64_t)position;
        const float frac = (float)(position - (double)i);
        const uint64_t next = i + 1 < length ? i + 1 : (c.loop ? 0 : length);
        for (int ch = 0; ch < 2; ++ch)
        {
            const int from = c.channels == 1 ? 0 : ch;
            const float a = data[i * c.channels + from];
            const float b = next < length ? data[next * c.channels + from] : 0.0f;
            const float s = (a + (b - a) * frac) * c.volume;
            out[(size_t)f * 2 + ch] += s * (ch == 0 ? left : right);
        }
        position += step;
        if (position >= (double)length)
        {
            if (!c.loop)
                return;
            position = std::fmod(position, (double)length);
        }
    }
}
} // namespace

// Every voice kind the mixer has a path for, mixed together and rendered in pieces that end
// mid-way through the kit's 256-frame blocks: the output is the frame-by-frame arithmetic above,
// summed voice after voice, to the bit.
TEST_F(AudioKitTest, MixedVoicesMatchTheFrameByFrameArithmeticToTheBit)
{
    const std::vector<MixCase> cases = {
        {"at the clip's own rate", 1, 5000, kRate, false, 0.7f, 0.0f, {}},
        {"at the clip's own rate, looping across the blocks' ends", 1, 300, kRate, true, 0.5f, -0.3f, {}},
        {"at another rate", 1, 4000, 44100, true, 0.6f, 0.4f, {}},
        {"ending mid-block at its own rate", 1, 1000, kRate, false, 0.9f, 0.2f, {}},
        {"ending mid-block at another rate", 1, 700, 22050, false, 0.8f, 0.0f, {}},
        {"pitch changes mid-block", 1, 3000, kRate, true, 0.4f, -1.0f, {{257, 72000.0f}, {813, 48000.0f}, {1327, 30000.0f}}},
        {"stereo at its own rate, looping", 2, 450, kRate, true, 0.3f, 0.5f, {}},
        {"stereo at another rate", 2, 2000, 32000, false, 0.75f, -0.5f, {{513, 48000.0f}}},
    };
    constexpr unsigned kFrames = 2400;
    const unsigned pieces[] = {100, 157, 256, 300, 1, 513, 600, 473};
    std::vector<std::vector<float>> clips;
    std::vector<FMOD::Channel*> channels;
    std::vector<float> expected((size_t)kFrames * 2, 0.0f);
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const MixCase& c = cases[k];
        std::vector<float> data(c.frames * c.channels);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (float)(0.5 * std::sin(0.013 * (double)i * (double)(k + 1)) + 0.25 * std::cos(0.0071 * (double)i));
        clips.push_back(data);
        FMOD::Channel* channel = PlayCasePaused(c, clips.back());
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        channels.push_back(channel);
        ReferenceVoice(c, clips.back(), kFrames, expected);
    }
    std::vector<float> out;
    unsigned done = 0;
    for (unsigned piece : pieces)
    {
        for (size_t k = 0; k < cases.size(); ++k)
            for (const auto& change : cases[k].frequencyChanges)
            {
                if (change.first == done)
                {
                    ASSERT_EQ(channels[k]->setFrequency(change.second), FMOD_OK) << cases[k].name;
                }
            }
        const std::vector<float> rendered = Render(piece);
        out.insert(out.end(), rendered.begin(), rendered.end());
        done += piece;
    }
    ASSERT_EQ(done, kFrames);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << "frame " << i / 2 << " speaker " << i % 2;
    // The same cases one voice at a time, so a fault names its case.
    for (size_t k = 0; k < cases.size(); ++k)
        channels[k]->stop();
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const MixCase& c = cases[k];
        std::vector<float> alone((size_t)kFrames * 2, 0.0f);
        ReferenceVoice(c, clips[k], kFrames, alone);
        FMOD::Sound* sound = nullptr;
        FMOD::Channel* channel = PlayCasePaused(c, clips[k], &sound);
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        std::vector<float> single;
        done = 0;
        for (unsigned piece : pieces)
        {
            for (const auto& change : c.frequencyChanges)
            {
                if (change.first == done)
                {
                    ASSERT_EQ(channel->setFrequency(change.second), FMOD_OK);
                }
            }
            const std::vector<float> rendered = Render(piece);
            single.insert(single.end(), rendered.begin(), rendered.end());
            done += piece;
        }
        for (size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ(single[i], alone[i]) << c.name << ": frame " << i / 2 << " speaker " << i % 2;
        channel->stop();
        sound->release();
    }
}

// The engine's layout of groups: each source's voice in its own dry group under its own wet group,
// under a shared group that has a voice of its own and a volume. Groups at unit gain that pass one
// voice or one child on mix like that voice alone; the rest sums in the groups' order, to the bit.
TEST_F(AudioKitTest, GroupsOfOneVoiceMixLikeTheVoiceAndTheTreeSumsInItsOrder)
{
    const std::vector<MixCase> cases = {
        {"in the shared group", 1, 3000, kRate, true, 0.5f, 0.1f, {}},
        {"in a dry and a wet group", 1, 2000, kRate, true, 0.6f, -0.2f, {}},
        {"in a dry group at half volume", 1, 900, 44100, true, 0.7f, 0.3f, {}},
        {"in a dry and a wet group, resampled", 2, 1000, 32000, false, 0.8f, 0.0f, {}},
    };
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), FMOD_OK);
    FMOD::ChannelGroup* shared = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("Shared", &shared), FMOD_OK);
    ASSERT_EQ(master->addGroup(shared), FMOD_OK);
    ASSERT_EQ(shared->setVolume(0.8f), FMOD_OK);
    constexpr unsigned kFrames = 1500;
    std::vector<std::vector<float>> clips(cases.size());
    std::vector<std::vector<float>> alone(cases.size(), std::vector<float>((size_t)kFrames * 2, 0.0f));
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const MixCase& c = cases[k];
        clips[k] = TwoToneClip(c, 0.021, (double)(k + 2), 0.0037);
        FMOD::Channel* channel = PlayCasePaused(c, clips[k]);
        ASSERT_NE(channel, nullptr);
        FMOD::ChannelGroup* target = shared;
        if (k > 0)
        {
            FMOD::ChannelGroup* dry = AddSourceGroups(shared);
            ASSERT_NE(dry, nullptr);
            if (k == 2)
            {
                ASSERT_EQ(dry->setVolume(0.5f), FMOD_OK);
            }
            target = dry;
        }
        ASSERT_EQ(channel->setChannelGroup(target), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        ReferenceVoice(c, clips[k], kFrames, alone[k]);
    }
    // The shared group's buffer: its voice, then its children in order; the half-volume dry group
    // is a buffer of its own, scaled on the way up.
    std::vector<float> expected((size_t)kFrames * 2);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        float sum = 0.0f;
        sum += alone[0][i];
        sum += alone[1][i];
        sum += alone[2][i] * 0.5f;
        sum += alone[3][i];
        expected[i] = 0.0f + sum * 0.8f;
    }
    const std::vector<float> out = RenderPieces({700u, 33u, 767u});
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << "frame " << i / 2 << " speaker " << i % 2;
}

// The audio manager's tree at unit gains (master, listener-volume groups, each source's wet and dry
// group) over a voice of the shared group and three sources, and a half-volume branch after it:
// the groups mixed into an output that holds nothing yet add their voices straight into it, which
// is the sum in the groups' order, to the bit.
TEST_F(AudioKitTest, AUnitGainTreeSumsItsVoicesInTheGroupsOrder)
{
    const std::vector<MixCase> cases = {
        {"in the shared group", 1, 3000, kRate, true, 0.5f, 0.1f, {}},
        {"a source", 1, 2000, kRate, true, 0.6f, -0.2f, {}},
        {"a source, resampled", 2, 1000, 32000, false, 0.8f, 0.0f, {}},
        {"a source, stereo", 2, 700, kRate, true, 0.3f, 0.5f, {}},
        {"in the half-volume branch", 1, 900, 44100, true, 0.7f, 0.3f, {}},
    };
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), FMOD_OK);
    FMOD::ChannelGroup *outer = nullptr, *shared = nullptr, *half = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("Outer", &outer), FMOD_OK);
    ASSERT_EQ(m_System->createChannelGroup("Shared", &shared), FMOD_OK);
    ASSERT_EQ(m_System->createChannelGroup("Half", &half), FMOD_OK);
    ASSERT_EQ(master->addGroup(outer), FMOD_OK);
    ASSERT_EQ(outer->addGroup(shared), FMOD_OK);
    ASSERT_EQ(master->addGroup(half), FMOD_OK);
    ASSERT_EQ(half->setVolume(0.5f), FMOD_OK);
    constexpr unsigned kFrames = 1500;
    std::vector<std::vector<float>> clips(cases.size());
    std::vector<std::vector<float>> alone(cases.size(), std::vector<float>((size_t)kFrames * 2, 0.0f));
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const MixCase& c = cases[k];
        clips[k] = TwoToneClip(c, 0.017, (double)(k + 3), 0.0041);
        FMOD::Channel* channel = PlayCasePaused(c, clips[k]);
        ASSERT_NE(channel, nullptr);
        FMOD::ChannelGroup* target = k == 0 ? shared : half;
        if (k > 0 && k + 1 < cases.size())
        {
            FMOD::ChannelGroup* dry = AddSourceGroups(shared);
            ASSERT_NE(dry, nullptr);
            target = dry;
        }
        ASSERT_EQ(channel->setChannelGroup(target), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        ReferenceVoice(c, clips[k], kFrames, alone[k]);
    }
    std::vector<float> expected((size_t)kFrames * 2);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        float sum = 0.0f;
        for (size_t k = 0; k + 1 < cases.size(); ++k)
            sum += alone[k][i];
        sum += (0.0f + alone.back()[i]) * 0.5f;
        expected[i] = sum;
    }
    const std::vector<float> out = RenderPieces({700u, 33u, 767u});
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << "frame " << i / 2 << " speaker " << i % 2;
}

TEST_F(AudioKitTest, HostileSettingsAreClampedOrRefusedKeepingTheOldValue)
{
    const std::vector<float> samples(1000, 0.5f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
    EXPECT_EQ(channel->setVolume(std::nanf("")), FMOD_ERR_INVALID_FLOAT);
    EXPECT_EQ(channel->setFrequency(INFINITY), FMOD_ERR_INVALID_FLOAT);
    float volume = 0.0f;
    channel->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    EXPECT_EQ(channel->setVolume(7.0f), FMOD_OK);
    channel->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    const FMOD_VECTOR bad{NAN, 0, 0};
    EXPECT_EQ(m_System->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_FLOAT);
    EXPECT_EQ(m_System->set3DSettings(1.0f, 1.0f, NAN), FMOD_ERR_INVALID_FLOAT);
    const std::vector<float> out = Render(10);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(AudioKitTest, ThreeDChannelsTakeTheirGainFromTheRolloffCallback)
{
    static std::atomic<float> s_Distance{0.0f};
    ASSERT_EQ(m_System->set3DRolloffCallback([](FMOD_CHANNEL*, float distance) {
        s_Distance = distance;
        return 0.25f;
    }), FMOD_OK);
    const std::vector<float> samples(1000, 1.0f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    EXPECT_EQ(channel->set3DAttributes(nullptr, nullptr), FMOD_ERR_NEEDS3D);
    ASSERT_EQ(channel->setMode(FMOD_3D), FMOD_OK);
    // Straight ahead of the default listener (forward +z, up +y): centred.
    const FMOD_VECTOR ahead{0, 0, 4};
    ASSERT_EQ(channel->set3DAttributes(&ahead, nullptr), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    std::vector<float> out = Render(10);
    EXPECT_FLOAT_EQ(s_Distance.load(), 4.0f);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    // To the right (+x in a left-handed frame): left silent, right full.
    const FMOD_VECTOR right{3, 0, 0};
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), FMOD_OK);
    out = Render(10);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
}

// A source to the listener's right at distance 4 (no rolloff callback: min / max(min, d)).
TEST_F(AudioKitTest, SpreadAndPanLevelNarrowAndBlendTheThreeDPan)
{
    const std::vector<float> samples(4000, 1.0f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setMode(FMOD_3D), FMOD_OK);
    const FMOD_VECTOR right{4, 0, 0};
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), FMOD_OK);
    ASSERT_EQ(channel->set3DMinMaxDistance(2.0f, 100.0f), FMOD_OK);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    struct Case
    {
        float spread, level, left, right;
    };
    // p3 = 1 x (1 - s / 180); left = l min(1, 1 - p3) + (1 - l) x 1, right = l min(1, 1 + p3) + (1 - l) x 0.
    const Case cases[] = {{0, 1, 0, 1}, {90, 1, 0.5f, 1}, {180, 1, 1, 1}, {360, 1, 1, 0}, {0, 0, 1, 0}, {90, 0.5f, 0.75f, 0.5f}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(channel->set3DSpread(c.spread), FMOD_OK);
        ASSERT_EQ(channel->set3DPanLevel(c.level), FMOD_OK);
        const std::vector<float> out = Render(8);
        EXPECT_NEAR(out[0], 0.5f * c.left, 1e-6) << c.spread << " " << c.level;
        EXPECT_NEAR(out[1], 0.5f * c.right, 1e-6) << c.spread << " " << c.level;
    }
    float spread = 0.0f;
    EXPECT_EQ(channel->set3DSpread(NAN), FMOD_ERR_INVALID_FLOAT);
    EXPECT_EQ(channel->set3DSpread(999.0f), FMOD_OK);
    channel->get3DSpread(&spread);
    EXPECT_EQ(spread, 360.0f);
}

TEST_F(AudioKitTest, ConeGainFallsFromInsideToOutsideVolume)
{
    const std::vector<float> samples(4000, 1.0f);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setMode(FMOD_3D), FMOD_OK);
    // Ahead of the listener at distance 1, pointing along +x: the listener is 90 degrees off axis.
    const FMOD_VECTOR ahead{0, 0, 1};
    ASSERT_EQ(channel->set3DAttributes(&ahead, nullptr), FMOD_OK);
    const FMOD_VECTOR axis{1, 0, 0};
    ASSERT_EQ(channel->set3DConeOrientation(&axis), FMOD_OK);
    struct Case
    {
        float inside, outside, gain;
    };
    // Angle 90: inside half-angles >= 90 give 1; beyond the outside half-angle the outside volume 0.2.
    const Case cases[] = {{360, 360, 1.0f}, {180, 360, 1.0f}, {60, 120, 0.2f}, {100, 260, 1.0f - 0.8f * (90 - 50) / 80.0f}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(channel->set3DConeSettings(c.inside, c.outside, 0.2f), FMOD_OK);
        const std::vector<float> out = Render(8);
        EXPECT_NEAR(out[0], c.gain, 1e-5) << c.inside << " " << c.outside;
    }
}

// A 1000 Hz-per-frame ramp makes the step readable: output frame n = n x step.
TEST_F(AudioKitTest, DopplerScalesTheStepBySpeedsAlongTheLine)
{
    std::vector<float> samples(20000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float)i / 20000.0f;
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    struct Case
    {
        float sourceSpeed, listenerSpeed, level, scale;
    };
    // The source ahead at +z 10 moving along z; the listener at the origin moving along z.
    const Case cases[] = {{-34, 0, 1, 1}, {34, 0, 1, 1}, {0, 68, 1, 1}, {-34, 0, 2, 1}, {-34, 0, 1, 0}, {-1000, 0, 1, 1}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(m_System->set3DSettings(c.scale, 1.0f, 1.0f), FMOD_OK);
        const FMOD_VECTOR origin{0, 0, 0}, listenerVelocity{0, 0, c.listenerSpeed}, forward{0, 0, 1}, up{0, 1, 0};
        ASSERT_EQ(m_System->set3DListenerAttributes(0, &origin, &listenerVelocity, &forward, &up), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        ASSERT_EQ(channel->setMode(FMOD_3D), FMOD_OK);
        ASSERT_EQ(channel->set3DMinMaxDistance(100.0f, 1000.0f), FMOD_OK);
        const FMOD_VECTOR position{0, 0, 10}, velocity{0, 0, c.sourceSpeed};
        ASSERT_EQ(channel->set3DAttributes(&position, &velocity), FMOD_OK);
        ASSERT_EQ(channel->set3DDopplerLevel(c.level), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        const std::vector<float> out = Render(100);
        const float cSound = 340.0f, k = c.scale * c.level;
        // u = (0, 0, -1): vs = -k x source speed, vl = -k x listener speed, clamped to c / 2.
        const float vs = std::clamp(-k * c.sourceSpeed, -cSound / 2, cSound / 2);
        const float vl = std::clamp(-k * c.listenerSpeed, -cSound / 2, cSound / 2);
        const double step = (cSound - vl) / (double)(cSound - vs);
        for (int n : {1, 50, 99})
            EXPECT_NEAR(out[(size_t)n * 2], n * step / 20000.0, 1e-5) << c.sourceSpeed << " " << n;
        channel->stop();
    }
}

TEST_F(AudioKitTest, BusyChannelsGiveWayByPriority)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_MEMORY_NRT), FMOD_OK);
    ASSERT_EQ(system->init(2, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    const std::vector<float> samples(100, 0.5f);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(MakeFloatSound(*system, samples, 1, kRate, 0, &sound), FMOD_OK);
    FMOD::Channel *important = nullptr, *minor = nullptr, *next = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &important), FMOD_OK);
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &minor), FMOD_OK);
    important->setPriority(0);
    minor->setPriority(200);
    unsigned long long ended = 0, endedAfter = 0;
    ASSERT_EQ(system->lockDSP(&ended), FMOD_OK);
    ASSERT_EQ(system->unlockDSP(), FMOD_OK);
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &next), FMOD_OK);
    bool playing = false;
    EXPECT_EQ(minor->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(important->isPlaying(&playing), FMOD_OK);
    // The handle that gave way is counted as ended.
    ASSERT_EQ(system->lockDSP(&endedAfter), FMOD_OK);
    ASSERT_EQ(system->unlockDSP(), FMOD_OK);
    EXPECT_EQ(ended + 1, endedAfter);
    // Two channels more important than a new sound: nothing gives way.
    next->setPriority(100);
    FMOD::Channel* refused = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &refused), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(system->lockDSP(&ended), FMOD_OK);
    ASSERT_EQ(system->unlockDSP(), FMOD_OK);
    EXPECT_EQ(endedAfter, ended);
    system->release();
}

// lockDSP's count of stale channel handles moves by one for each handle that goes, whatever ends
// it, and not for what only changes a channel: a caller that holds handles and finds the count
// unchanged knows every one of them still names its voice.
TEST_F(AudioKitTest, LockDSPCountsEachChannelHandleThatGoesStale)
{
    auto ended = [this] {
        unsigned long long count = ~0ull;
        EXPECT_EQ(m_System->lockDSP(&count), FMOD_OK);
        EXPECT_EQ(m_System->unlockDSP(), FMOD_OK);
        return count;
    };
    const std::vector<float> samples(100, 0.5f);
    FMOD::Sound* once = MakeSound(samples, 1, kRate);
    FMOD::Sound* looping = MakeSound(samples, 1, kRate, FMOD_LOOP_NORMAL);
    FMOD::Sound* other = MakeSound(samples, 1, kRate, FMOD_LOOP_NORMAL);
    const unsigned long long start = ended();
    FMOD::Channel *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, looping, false, &a), FMOD_OK);
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, once, false, &b), FMOD_OK);
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, other, true, &c), FMOD_OK);
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, other, false, &d), FMOD_OK);
    // Changes, pauses and a mix that ends nothing leave it.
    a->setVolume(0.5f);
    c->setPaused(false);
    a->setPaused(true);
    a->setPaused(false);
    const FMOD_VECTOR where{1, 2, 3};
    a->set3DAttributes(&where, nullptr);
    Render(50);
    EXPECT_EQ(start, ended());
    bool playing = false;
    struct Step
    {
        const char* name;
        std::function<void()> end;
        std::vector<FMOD::Channel*> gone;
    } steps[] = {
        {"played to its end", [this] { Render(60); }, {b}},
        {"stopped", [a] { a->stop(); }, {a}},
        {"stopped again", [a] { a->stop(); }, {}},
        {"its sound released", [other] { other->release(); }, {c, d}},
    };
    unsigned long long expected = start;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.end();
        expected += step.gone.size();
        EXPECT_EQ(expected, ended());
        for (FMOD::Channel* channel : step.gone)
            EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    }
    // Without the count, lockDSP is the plain lock.
    EXPECT_EQ(m_System->lockDSP(), FMOD_OK);
    EXPECT_EQ(m_System->unlockDSP(), FMOD_OK);
}

TEST_F(AudioKitTest, WaveDataAndSpectrumOfAChannel)
{
    // A sine on bin 32 of a 1024-point transform (numValues 512), amplitude 0.5.
    std::vector<float> samples(4096);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * (float)std::sin(6.283185307179586 * 32.0 * (double)i / 1024.0);
    FMOD::Sound* sound = MakeSound(samples, 1, kRate);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setPan(1.0f), FMOD_OK);
    std::vector<float> wave(16), spectrum(512);
    // The first request starts the tap: nothing recorded yet.
    ASSERT_EQ(channel->getWaveData(wave.data(), 16, 0), FMOD_OK);
    EXPECT_EQ(wave[15], 0.0f);
    Render(2000);
    ASSERT_EQ(channel->getWaveData(wave.data(), 16, 1), FMOD_OK);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(wave[(size_t)i], samples[(size_t)(2000 - 16 + i)]);
    ASSERT_EQ(channel->getWaveData(wave.data(), 16, 0), FMOD_OK);
    EXPECT_EQ(wave[15], 0.0f); // pan 1: the left speaker gets nothing
    ASSERT_EQ(channel->getSpectrum(spectrum.data(), 512, 1, FMOD_DSP_FFT_WINDOW_RECT), FMOD_OK);
    EXPECT_NEAR(spectrum[32], 0.5f, 1e-4);
    EXPECT_NEAR(spectrum[10], 0.0f, 1e-4);
    ASSERT_EQ(channel->getSpectrum(spectrum.data(), 512, 1, FMOD_DSP_FFT_WINDOW_HANNING), FMOD_OK);
    // The Hann window's coherent gain is 0.5 (size 1023 denominators: within 0.1 %).
    EXPECT_NEAR(spectrum[32], 0.25f, 1e-3);
    EXPECT_EQ(channel->getSpectrum(spectrum.data(), 500, 1, FMOD_DSP_FFT_WINDOW_RECT), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getWaveData(wave.data(), 16, 2), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getWaveData(wave.data(), 16385, 0), FMOD_ERR_INVALID_PARAM);
}

TEST_F(AudioKitTest, AUnitPlayedAsAChannelIsItsSource)
{
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "generator");
    description.read = [](FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int outChannels) {
        for (unsigned i = 0; i < length * (unsigned)outChannels; ++i)
            out[i] = in[i] + (inChannels == outChannels ? 0.5f : 0.0f);
        return FMOD_OK;
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel), FMOD_OK);
    channel->setVolume(0.5f);
    std::vector<float> out = Render(4);
    EXPECT_EQ(out[0], 0.0f); // paused, and no longer in the master's chain
    channel->setPaused(false);
    out = Render(4);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[7], 0.25f);
    ASSERT_EQ(dsp->release(), FMOD_OK);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(AudioKitTest, WavImagesAreReadAndDamagedOnesRefused)
{
    // 16-bit stereo, 3 frames.
    std::vector<unsigned char> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                      1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 12, 0, 0, 0};
    const int16_t pcm[] = {16384, -16384, 8192, 0, -32768, 32767};
    wav.insert(wav.end(), reinterpret_cast<const unsigned char*>(pcm), reinterpret_cast<const unsigned char*>(pcm) + 12);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)wav.size();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
    unsigned frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(frames, 3u);
    int channels = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    sound->getFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_WAV);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    const std::vector<float> out = Render(3);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[i], pcm[i] / 32768.0f);

    struct Damage
    {
        size_t offset;
        unsigned char value;
        FMOD_RESULT expected;
    };
    const Damage damages[] = {{0, 'X', FMOD_ERR_FORMAT}, {40, 0xFF, FMOD_ERR_FILE_EOF}, {16, 2, FMOD_ERR_FORMAT},
                              {20, 7, FMOD_ERR_FORMAT}, {22, 0, FMOD_ERR_FORMAT}, {34, 12, FMOD_ERR_FORMAT}};
    for (const Damage& d : damages)
    {
        std::vector<unsigned char> bad = wav;
        bad[d.offset] = d.value;
        FMOD::Sound* refused = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(bad.data()), FMOD_OPENMEMORY, &info, &refused),
                  d.expected)
            << d.offset;
        EXPECT_EQ(refused, nullptr);
    }
    // Cut short anywhere: refused, never read past the end.
    for (size_t cut = 0; cut < 44; ++cut)
    {
        info.length = (unsigned)cut;
        FMOD::Sound* refused = nullptr;
        EXPECT_NE(m_System->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY, &info, &refused),
                  FMOD_OK);
    }
}

namespace
{
// A PCM reader that writes sample n of the sound as n / 2^20 (in the sound's format) and records
// the sizes it was asked for.
struct CountingReader
{
    FMOD_SOUND_FORMAT format;
    int channels;
    uint64_t next = 0;
    unsigned largest = 0;
    unsigned calls = 0;
    bool wholeFrames = true;

    static FMOD_RESULT Read(FMOD_SOUND* sound, void* data, unsigned length)
    {
        void* user = nullptr;
        sound->getUserData(&user);
        CountingReader& reader = *static_cast<CountingReader*>(user);
        const unsigned sampleBytes = reader.format == FMOD_SOUND_FORMAT_PCM16 ? 2 : 4;
        ++reader.calls;
        reader.largest = std::max(reader.largest, length);
        reader.wholeFrames = reader.wholeFrames && length % (sampleBytes * reader.channels) == 0;
        for (unsigned i = 0; i < length / sampleBytes; ++i, ++reader.next)
        {
            const float value = (float)(reader.next % 4096) / 8192.0f;
            if (sampleBytes == 2)
            {
                const int16_t v = (int16_t)(value * 32768.0f);
                std::memcpy(static_cast<char*>(data) + i * 2, &v, 2);
            }
            else
                std::memcpy(static_cast<char*>(data) + i * 4, &value, 4);
        }
        return FMOD_OK;
    }
};
} // namespace

// A script reader's array holds 4096 floats: user sounds, sampled whole or streamed, ask their PCM
// reader for whole frames and at most 16384 bytes a call, whatever their channels and format, and
// the samples run on across the calls.
TEST_F(AudioKitTest, PcmReadersAreAskedForAtMost16384BytesOfWholeFrames)
{
    for (FMOD_SOUND_FORMAT format : {FMOD_SOUND_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCM16})
        for (int channels : {1, 2, 3, 16})
            for (bool stream : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "format " << format << " channels " << channels << " stream "
                                                << stream);
                const unsigned sampleBytes = format == FMOD_SOUND_FORMAT_PCM16 ? 2 : 4;
                const unsigned frames = 40000;
                CountingReader reader{format, channels};
                FMOD_CREATESOUNDEXINFO info{};
                info.cbsize = sizeof(info);
                info.length = frames * channels * sampleBytes;
                info.numchannels = channels;
                info.defaultfrequency = kRate;
                info.format = format;
                info.pcmreadcallback = &CountingReader::Read;
                info.userdata = &reader;
                FMOD::Sound* sound = nullptr;
                ASSERT_EQ(FMOD_OK, m_System->createSound(nullptr,
                                                         FMOD_OPENUSER | FMOD_2D | FMOD_SOFTWARE |
                                                             (stream ? (FMOD_MODE)FMOD_CREATESTREAM : 0),
                                                         &info, &sound));
                FMOD::Channel* channel = nullptr;
                ASSERT_EQ(FMOD_OK, m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
                const std::vector<float> out = Render(3000);
                EXPECT_GT(reader.calls, 0u);
                // As many whole frames as 16384 bytes hold (a stream decodes at most 4096 frames a block).
                const unsigned frameBytes = channels * sampleBytes;
                EXPECT_EQ(std::min(16384u / frameBytes, stream ? 4096u : frames) * frameBytes, reader.largest);
                EXPECT_TRUE(reader.wholeFrames);
                if (!stream)
                {
                    EXPECT_EQ((uint64_t)frames * channels, reader.next);
                }
                // Mono plays on both speakers, stereo on its own; the samples go on across the calls.
                if (channels <= 2)
                    for (unsigned i = 0; i < out.size(); ++i)
                    {
                        const uint64_t n = channels == 1 ? i / 2 : i;
                        const float value = (float)(n % 4096) / 8192.0f;
                        const float expected =
                            sampleBytes == 2 ? (float)(int16_t)(value * 32768.0f) / 32768.0f : value;
                        ASSERT_EQ(expected, out[i]) << i;
                    }
                channel->stop();
                sound->release();
            }
}

TEST_F(AudioKitTest, OggVorbisDecodesSampleForSampleAsLibvorbisfileAlone)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        std::vector<float> signal(6000 * channels);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.5f * (float)std::sin(0.02 * (double)i);
        const std::vector<uint8_t> ogg = EncodeVorbis(signal, channels, kRate);
        ASSERT_FALSE(ogg.empty());
        int refChannels = 0, refRate = 0;
        const std::vector<float> reference = DecodeVorbisReference(ogg, &refChannels, &refRate);
        ASSERT_EQ(channels, refChannels);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned)ogg.size();
        info.suggestedsoundtype = FMOD_SOUND_TYPE_OGGVORBIS;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
        unsigned frames = 0;
        sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
        ASSERT_EQ(reference.size() / channels, frames);
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        int soundChannels = 0;
        sound->getFormat(&type, nullptr, &soundChannels, nullptr);
        EXPECT_EQ(FMOD_SOUND_TYPE_OGGVORBIS, type);
        EXPECT_EQ(channels, soundChannels);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        const std::vector<float> out = Render(frames);
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(reference[f * channels + (channels == 1 ? 0 : c)], out[f * 2 + c]) << f;
        sound->release();

        // Damaged streams are refused or decode what is left, never read outside the bytes.
        for (size_t cut : {size_t(4), size_t(30), ogg.size() / 2})
        {
            std::vector<uint8_t> part(ogg.begin(), ogg.begin() + (std::ptrdiff_t)cut);
            info.length = (unsigned)part.size();
            FMOD::Sound* damaged = nullptr;
            if (m_System->createSound(reinterpret_cast<const char*>(part.data()), FMOD_OPENMEMORY, &info, &damaged) == FMOD_OK)
                damaged->release();
        }
    }
}

namespace
{
// A file that arrives over time, read through the user-file callbacks: the open reports the whole
// size, reads hand out what has arrived (result 54 before any byte past the position, 22 when short)
// and seeking is refused, as for a download played while it arrives.
struct ArrivingFile
{
    std::vector<uint8_t> bytes;
    std::atomic<size_t> arrived{0};
    bool seekable = false;
    size_t at = 0;
    int opens = 0, closes = 0;

    static FMOD_RESULT Open(const char* name, int, unsigned* size, void** handle, void** userData)
    {
        ArrivingFile* file = reinterpret_cast<ArrivingFile*>(const_cast<char*>(name));
        if (file->arrived.load() == 0)
            return FMOD_ERR_NOTREADY;
        ++file->opens;
        file->at = 0;
        *size = (unsigned)file->bytes.size();
        *handle = file;
        *userData = file;
        return FMOD_OK;
    }
    static FMOD_RESULT Close(void* handle, void*)
    {
        ++static_cast<ArrivingFile*>(handle)->closes;
        return FMOD_OK;
    }
    static FMOD_RESULT Read(void* handle, void* buffer, unsigned size, unsigned* got, void*)
    {
        ArrivingFile& file = *static_cast<ArrivingFile*>(handle);
        const size_t arrived = file.arrived.load();
        *got = 0;
        if (file.at > arrived || (file.at == arrived && arrived < file.bytes.size()))
            return FMOD_ERR_NOTREADY;
        const size_t n = std::min<size_t>(size, arrived - file.at);
        std::memcpy(buffer, file.bytes.data() + file.at, n);
        file.at += n;
        *got = (unsigned)n;
        return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
    }
    static FMOD_RESULT Seek(void* handle, unsigned position, void*)
    {
        ArrivingFile& file = *static_cast<ArrivingFile*>(handle);
        if (!file.seekable || position > file.bytes.size())
            return FMOD_ERR_FILE_COULDNOTSEEK;
        file.at = position;
        return FMOD_OK;
    }
    FMOD_CREATESOUNDEXINFO Info()
    {
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.useropen = &Open;
        info.userclose = &Close;
        info.userread = &Read;
        info.userseek = &Seek;
        return info;
    }
};

std::vector<float> Tone(size_t frames, int channels)
{
    std::vector<float> signal(frames * channels);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * (float)std::sin(0.013 * (double)i + 0.002 * (double)(i % 7));
    return signal;
}
} // namespace

// Streams are decoded while they play, a ring ahead of the channel: longer than the ring, they
// play the same samples as libvorbisfile alone (Vorbis) and as the stored samples (WAV), pass after
// pass when looping, and from a seek's frame on.
TEST_F(AudioKitTest, StreamsPlayTheSameSamplesAsTheWholeDecodeLoopAndSeek)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        const std::vector<float> signal = Tone(90000, channels);
        const std::vector<uint8_t> ogg = EncodeVorbis(signal, channels, kRate);
        int refChannels = 0;
        const std::vector<float> vorbis = DecodeVorbisReference(ogg, &refChannels);
        ASSERT_EQ(channels, refChannels);
        std::vector<int16_t> pcm(signal.size());
        std::vector<float> wavSamples(signal.size());
        for (size_t i = 0; i < pcm.size(); ++i)
        {
            pcm[i] = (int16_t)std::lround(signal[i] * 32767.0f);
            wavSamples[i] = pcm[i] / 32768.0f;
        }
        std::vector<uint8_t> wav;
        auto put = [&wav](uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b)
                wav.push_back((uint8_t)(v >> (8 * b)));
        };
        const uint32_t dataBytes = (uint32_t)(pcm.size() * 2);
        wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
        put(36 + dataBytes, 4);
        wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4), put(1, 2), put((uint32_t)channels, 2), put(kRate, 4), put(kRate * channels * 2, 4);
        put((uint32_t)channels * 2, 2), put(16, 2);
        wav.insert(wav.end(), {'d', 'a', 't', 'a'});
        put(dataBytes, 4);
        wav.insert(wav.end(), reinterpret_cast<const uint8_t*>(pcm.data()), reinterpret_cast<const uint8_t*>(pcm.data()) + dataBytes);

        struct Case
        {
            const char* name;
            const std::vector<uint8_t>& bytes;
            const std::vector<float>& expected;
            FMOD_SOUND_TYPE type;
        };
        for (const Case& c : {Case{"vorbis", ogg, vorbis, FMOD_SOUND_TYPE_OGGVORBIS}, Case{"wav", wav, wavSamples, FMOD_SOUND_TYPE_WAV}})
        {
            SCOPED_TRACE(c.name);
            const size_t length = c.expected.size() / channels;
            auto expectFrom = [&](const std::vector<float>& out, size_t start) {
                for (size_t f = 0; f < out.size() / 2; ++f)
                    for (int o = 0; o < 2; ++o)
                        ASSERT_EQ(c.expected[((start + f) % length) * channels + (channels == 1 ? 0 : o)], out[f * 2 + o])
                            << "frame " << f;
            };
            FMOD_CREATESOUNDEXINFO info{};
            info.cbsize = sizeof(info);
            info.length = (unsigned)c.bytes.size();
            FMOD::Sound* sound = nullptr;
            ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                            FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_2D, &info, &sound),
                      FMOD_OK);
            FMOD_MODE mode = 0;
            sound->getMode(&mode);
            EXPECT_NE(0u, mode & FMOD_CREATESTREAM);
            FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
            sound->getFormat(&type, nullptr, nullptr, nullptr);
            EXPECT_EQ(c.type, type);
            unsigned frames = 0;
            sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
            ASSERT_EQ(length, frames);

            FMOD::Channel* channel = nullptr;
            ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
            expectFrom(Render((unsigned)length), 0);
            Render(10);
            bool playing = true;
            EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));

            // Played again: from the start, looping pass after pass.
            ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
            channel->setMode(FMOD_LOOP_NORMAL);
            expectFrom(Render((unsigned)(length * 5 / 2)), 0);
            unsigned position = 0;
            channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
            EXPECT_EQ(length / 2, position);

            // A seek: from that frame on.
            ASSERT_EQ(FMOD_OK, channel->setPosition(70001, FMOD_TIMEUNIT_PCM));
            expectFrom(Render(4000), 70001);
            sound->release();
        }
    }
}

// A stream read through user files while its bytes arrive: it opens once its first page is there,
// plays what has come, starves (silent, still playing, its position held) while the bytes lag, and
// goes on exactly where it stopped once they come. Such bytes cannot seek: the stream does not loop.
TEST_F(AudioKitTest, AStreamOfArrivingBytesPlaysWhatHasComeAndWaitsForTheRest)
{
    const std::vector<float> signal = Tone(60000, 2);
    ArrivingFile file;
    file.bytes = EncodeVorbis(signal, 2, kRate);
    const std::vector<float> reference = DecodeVorbisReference(file.bytes);
    const size_t length = reference.size() / 2;
    FMOD_CREATESOUNDEXINFO info = file.Info();
    const char* name = reinterpret_cast<const char*>(&file);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, m_System->createSound(name, FMOD_CREATESTREAM | FMOD_2D, &info, &sound));
    file.arrived = 40;
    EXPECT_EQ(FMOD_ERR_NOTREADY, m_System->createSound(name, FMOD_CREATESTREAM | FMOD_2D, &info, &sound));
    EXPECT_EQ(file.opens, file.closes);
    // It opens once the three header packets have come, well before the whole file.
    FMOD_RESULT opened = FMOD_ERR_NOTREADY;
    while (opened == FMOD_ERR_NOTREADY && file.arrived.load() < file.bytes.size())
    {
        file.arrived = std::min(file.arrived.load() + 256, file.bytes.size());
        opened = m_System->createSound(name, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
    }
    ASSERT_EQ(FMOD_OK, opened);
    ASSERT_LT(file.arrived.load(), file.bytes.size() * 3 / 4);
    const size_t first = file.arrived.load();
    unsigned frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(0xFFFFFFFFu, frames);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    std::vector<float> heard;
    int silentBlocks = 0;
    for (int block = 0; block < 200 && heard.size() / 2 < length; ++block)
    {
        if (block == 40)
            file.arrived = first + (file.bytes.size() - first) / 2;
        if (block == 80)
            file.arrived = file.bytes.size();
        const std::vector<float> out = Render(1024);
        // A block is heard whole or in part: its silent tail is the starving.
        size_t end = out.size();
        while (end > 0 && out[end - 1] == 0.0f)
            --end;
        if (end < out.size())
            ++silentBlocks;
        heard.insert(heard.end(), out.begin(), out.begin() + (std::ptrdiff_t)(end + end % 2));
        bool playing = false;
        if (heard.size() / 2 < length)
        {
            ASSERT_EQ(FMOD_OK, channel->isPlaying(&playing)) << block;
        }
    }
    EXPECT_GT(silentBlocks, 20);
    ASSERT_GE(heard.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(reference[i], heard[i]) << i;
    // At the end: no second pass from bytes that cannot seek.
    Render(2048);
    bool playing = true;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    sound->release();
    EXPECT_EQ(file.opens, file.closes);
}

// MPEG audio and tracker modules: the kit's decode is the libraries' own, sample for sample (the
// reference feeds libmpg123 the bytes, the kit reads them through its own reader; libopenmpt renders
// in blocks of another size).
TEST_F(AudioKitTest, MpegAndTrackerSoundsDecodeSampleForSampleAsTheLibrariesAlone)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        FMOD_SOUND_TYPE suggested, type;
        int channels;
    };
    Case cases[] = {
        {"layer I", audiofixture::MakeLayerOneStream(40), FMOD_SOUND_TYPE_MPEG, FMOD_SOUND_TYPE_MPEG, 1},
        {"layer I, no type given", audiofixture::MakeLayerOneStream(3), FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_TYPE_MPEG, 1},
        {"module", audiofixture::MakeModule(), FMOD_SOUND_TYPE_MOD, FMOD_SOUND_TYPE_MOD, 2},
        {"module, no type given", audiofixture::MakeModule(), FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_TYPE_MOD, 2},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> reference;
        if (c.type == FMOD_SOUND_TYPE_MPEG)
        {
            long rate = 0;
            int channels = 0;
            reference = audiofixture::DecodeMpegReference(c.bytes, &rate, &channels);
            ASSERT_EQ(48000, rate);
            ASSERT_EQ(1, channels);
        }
        else
            reference = audiofixture::RenderModuleReference(c.bytes, kRate);
        ASSERT_GT(reference.size(), 1000u);
        // Not silence: the fixtures' signals come through.
        float peak = 0.0f;
        for (float v : reference)
            peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 0.01f);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned)c.bytes.size();
        info.suggestedsoundtype = c.suggested;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(c.bytes.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        int channels = 0;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(c.type, type);
        ASSERT_EQ(c.channels, channels);
        unsigned frames = 0;
        sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
        ASSERT_EQ(reference.size() / (size_t)channels, frames);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        const std::vector<float> out = Render(frames);
        for (size_t f = 0; f < frames; ++f)
            for (int o = 0; o < 2; ++o)
                ASSERT_EQ(reference[f * (size_t)channels + (channels == 1 ? 0 : (size_t)o)], out[f * 2 + (size_t)o]) << f;
        sound->release();
        // Cut or flipped bytes are refused or decode what is left, never read outside the bytes.
        for (size_t cut : {size_t(2), size_t(5), c.bytes.size() / 2, c.bytes.size() - 1})
        {
            std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + (std::ptrdiff_t)cut);
            for (size_t i = 10; i < part.size(); i += 97)
                part[i] ^= 0x5A;
            info.length = (unsigned)part.size();
            FMOD::Sound* damaged = nullptr;
            if (m_System->createSound(reinterpret_cast<const char*>(part.data()), FMOD_OPENMEMORY, &info, &damaged) == FMOD_OK)
                damaged->release();
        }
    }
}

TEST(AudioKitOutputs, DevicesSpeakerModesAndTheDeviceCallback)
{
    FMOD_DEVICESETUP saved = FMOD_GetDeviceSetup();
    FMOD_DEVICESETUP setup;
    setup.driverCount = 1;
    setup.controlPanelSpeakerMode = FMOD_SPEAKERMODE_QUAD;
    setup.refusedSpeakerModes = 1u << FMOD_SPEAKERMODE_5POINT1;
    FMOD_SetDeviceSetup(setup);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    int drivers = 0;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 1);
    FMOD_SPEAKERMODE panel = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, nullptr, nullptr, &panel), FMOD_OK);
    EXPECT_EQ(panel, FMOD_SPEAKERMODE_QUAD);
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1), FMOD_ERR_INVALID_SPEAKER);
    ASSERT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_QUAD), FMOD_OK);
    static int s_Calls = 0;
    system->setCallback([](FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*) {
        if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
            ++s_Calls;
        return FMOD_OK;
    });
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), FMOD_ERR_INITIALIZED);
    int channels = 0;
    system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    EXPECT_EQ(channels, 4);
    system->notifyDeviceListChanged();
    EXPECT_EQ(s_Calls, 1);
    system->release();

    // No device: autodetect fails, the no-sound output works and its clock runs on its own.
    setup.driverCount = 0;
    FMOD_SetDeviceSetup(setup);
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    EXPECT_EQ(system->init(8, 0, nullptr), FMOD_ERR_OUTPUT_INIT);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
    EXPECT_EQ(system->mixFrames(10), FMOD_ERR_UNSUPPORTED);
    unsigned lo = 0;
    for (int i = 0; i < 2000 && lo == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system->getDSPClock(nullptr, &lo);
    }
    EXPECT_GT(lo, 0u);
    system->release();
    FMOD_SetDeviceSetup(saved);
}

TEST(AudioKitOutputs, WavWriterWritesTheMixedFrames)
{
    const std::string path = ::testing::TempDir() + "audiokit_out.wav";
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT);
    system->setOutputFileName(path.c_str());
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    ASSERT_EQ(system->init(4, 0, nullptr), FMOD_OK);
    const float samples[] = {0.5f, -0.25f, 0.125f};
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = sizeof(samples);
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples), FMOD_OPENMEMORY | FMOD_OPENRAW, &info, &sound),
              FMOD_OK);
    system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr);
    ASSERT_EQ(system->mixFrames(5), FMOD_OK);
    system->release();

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes(200);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    ASSERT_EQ(bytes.size(), 44u + 5 * 2 * 4);
    uint32_t dataBytes = 0;
    std::memcpy(&dataBytes, &bytes[40], 4);
    EXPECT_EQ(dataBytes, 40u);
    float first[2];
    std::memcpy(first, &bytes[44], 8);
    EXPECT_FLOAT_EQ(first[0], 0.5f);
    EXPECT_FLOAT_EQ(first[1], 0.5f);
    std::remove(path.c_str());
}

// Sounds and units made and released on other threads while the real-time mixer runs (the clip
// loading thread does this); the sanitizer builds see any unit run after its release.
TEST(AudioKitThreads, CreationAndReleaseFromOtherThreadsWhileMixing)
{
    static std::atomic<int> s_Reads{0};
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setDSPBufferSize(64, 2);
    ASSERT_EQ(system->init(64, 0, nullptr), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    std::vector<float> samples(4096, 0.1f);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i)
            {
                FMOD_CREATESOUNDEXINFO info{};
                info.cbsize = sizeof(info);
                info.length = (unsigned)(samples.size() * 4);
                info.numchannels = 1;
                info.defaultfrequency = 44100;
                info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
                FMOD::Sound* sound = nullptr;
                ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW,
                                              &info, &sound), FMOD_OK);
                FMOD::Channel* channel = nullptr;
                system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
                FMOD_DSP_DESCRIPTION description{};
                description.read = [](FMOD_DSP_STATE*, float* in, float* out, unsigned length, int channels, int) {
                    ++s_Reads;
                    std::memcpy(out, in, sizeof(float) * length * channels);
                    return FMOD_OK;
                };
                FMOD::DSP* dsp = nullptr;
                ASSERT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
                master->addDSP(dsp, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                dsp->release();
                sound->release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    int current = -1;
    system->release();
    FMOD_Memory_GetStats(&current, nullptr, true);
    EXPECT_EQ(current, 0);
}

// Streams on the real-time output: the stream thread refills their rings while the mixer thread
// plays them and other threads make and release more of them.
TEST(AudioKitThreads, TheStreamThreadFeedsStreamsWhileTheyAreMadeAndReleased)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->setDSPBufferSize(4096, 2);
    ASSERT_EQ(system->init(64, 0, nullptr), FMOD_OK);
    const std::vector<uint8_t> ogg = EncodeVorbis(Tone(20000, 1), 1, kRate);
    auto makeStream = [&] {
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned)ogg.size();
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &info,
                                      &sound),
                  FMOD_OK);
        return sound;
    };
    // Looping, it needs the stream thread to go past its first ring.
    FMOD::Sound* looping = makeStream();
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, looping, false, &channel), FMOD_OK);
    channel->setMode(FMOD_LOOP_NORMAL);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
            {
                FMOD::Sound* sound = makeStream();
                FMOD::Channel* played = nullptr;
                system->playSound(FMOD_CHANNEL_FREE, sound, false, &played);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                sound->release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    unsigned hi = 0, lo = 0;
    for (int i = 0; i < 3000; ++i)
    {
        system->getDSPClock(&hi, &lo);
        if (lo > 3 * kStreamRingFramesForTests)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(lo, 3 * kStreamRingFramesForTests);
    bool playing = false;
    EXPECT_EQ(FMOD_OK, channel->isPlaying(&playing));
    EXPECT_TRUE(playing);
    looping->release();
    system->release();
    int current = -1;
    FMOD_Memory_GetStats(&current, nullptr, true);
    EXPECT_EQ(current, 0);
}

// Times every thread of the process but the calling one was switched in (schedstat's third field).
static uint64_t OtherThreadsRuns()
{
    uint64_t runs = 0;
    const std::string self = std::to_string(gettid());
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.' || self == entry->d_name)
                continue;
            std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
            uint64_t running = 0, waiting = 0, slices = 0;
            if (stat >> running >> waiting >> slices)
                runs += slices;
        }
        closedir(tasks);
    }
    return runs;
}

static uint64_t DSPClockOf(FMOD::System* system)
{
    unsigned hi = 0, lo = 0;
    EXPECT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    return ((uint64_t)hi << 32) | lo;
}

// With nothing to hear, the "no sound" mixer and the stream thread sleep; the DSP clock still
// counts every block due, and a sound or stream started after the idle stretch plays from the next
// block on, as though every silent block had been mixed.
namespace
{
std::atomic<long> s_BlockingUnitThread{0};

// The blocked-signal mask of one thread of this process, from /proc ("SigBlk:", hexadecimal).
unsigned long long BlockedSignalsOf(long thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return ~0ull;
}
} // namespace

// A unit run by the mixer (as a script filter runs managed code) may leave the thread's signals
// blocked: under the thread checker the script runtime's suspend handshake did. The mixing thread
// takes its own mask back before the next block, or the runtime's next collection waits for it for
// good.
TEST(AudioKitThreads, TheMixingThreadTakesItsOwnSignalMaskBackEachBlock)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->setDSPBufferSize(256, 2);
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "blocks signals");
    description.read = [](FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int) {
        std::copy(in, in + (size_t)length * inChannels, out);
        if (s_BlockingUnitThread.load() == 0)
        {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, nullptr);
            s_BlockingUnitThread = syscall(SYS_gettid);
        }
        return FMOD_OK;
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);
    const std::vector<float> tone(kRate * 2, 0.25f);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(MakeFloatSound(*system, tone, 1, kRate, FMOD_SOFTWARE | FMOD_2D, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    for (int i = 0; i < 1000 && s_BlockingUnitThread.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(s_BlockingUnitThread.load(), 0);
    // A block of 256 frames is about 5 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned long long blocked = BlockedSignalsOf(s_BlockingUnitThread.load());
    EXPECT_EQ(blocked & (1ull << (SIGPWR - 1)), 0u) << std::hex << blocked;
    EXPECT_EQ(blocked & (1ull << (SIGUSR1 - 1)), 0u) << std::hex << blocked;
    EXPECT_EQ(channel->stop(), FMOD_OK);
    EXPECT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(sound->release(), FMOD_OK);
    EXPECT_EQ(system->release(), FMOD_OK);
}

TEST(AudioKitThreads, IdleNoSoundSleepsAndResumesOnTheSameClock)
{
    constexpr unsigned kBlock = 256;
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->setDSPBufferSize(kBlock, 2);
    const auto beforeInit = std::chrono::steady_clock::now();
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    const auto afterInit = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    // 300 ms of silence is about 56 blocks and 60 stream polls when paced; asleep, next to none.
    const uint64_t runsBefore = OtherThreadsRuns();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(OtherThreadsRuns() - runsBefore, 10u);

    // The clock is every whole block due since the start.
    const auto beforeRead = std::chrono::steady_clock::now();
    const uint64_t idleClock = DSPClockOf(system);
    const auto afterRead = std::chrono::steady_clock::now();
    auto frames = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count() * kRate; };
    EXPECT_EQ(idleClock % kBlock, 0u);
    EXPECT_LE((double)idleClock, frames(beforeInit, afterRead));
    EXPECT_GE((double)idleClock + kBlock, frames(afterInit, beforeRead));

    // A tone at the output's rate advances one frame per mixed frame from the block after the call.
    const std::vector<float> tone(kRate * 4, 0.25f);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(MakeFloatSound(*system, tone, 1, kRate, FMOD_SOFTWARE | FMOD_2D, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    const uint64_t startClock = DSPClockOf(system);
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    unsigned position = 0;
    for (int i = 0; i < 2000 && position < 4 * kBlock; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    }
    const uint64_t clockBefore = DSPClockOf(system);
    ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    const uint64_t clockAfter = DSPClockOf(system);
    EXPECT_GE(position, 4 * kBlock);
    // A block may end between reading the clock and playing.
    EXPECT_GE((uint64_t)position + kBlock, clockBefore - startClock);
    EXPECT_LE((uint64_t)position, clockAfter - startClock);

    // Once it is stopped, the mixer sleeps again and the clock keeps counting.
    ASSERT_EQ(channel->stop(), FMOD_OK);
    const uint64_t stoppedClock = DSPClockOf(system);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const uint64_t runsAsleep = OtherThreadsRuns();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(OtherThreadsRuns() - runsAsleep, 10u);
    EXPECT_GE(DSPClockOf(system), stoppedClock + 40 * kBlock);

    // A start on the clock after an idle stretch is frame exact.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    const uint64_t delayedStart = DSPClockOf(system) + 8 * kBlock + 17;
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(delayedStart >> 32), (unsigned)delayedStart),
              FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    position = 0;
    for (int i = 0; i < 2000 && position < 4 * kBlock; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    }
    const uint64_t delayedBefore = DSPClockOf(system);
    ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    const uint64_t delayedAfter = DSPClockOf(system);
    EXPECT_GE((uint64_t)position, delayedBefore - delayedStart);
    EXPECT_LE((uint64_t)position, delayedAfter - delayedStart);
    ASSERT_EQ(channel->stop(), FMOD_OK);

    // A stream listed after the idle stretch is filled past its first ring.
    const std::vector<uint8_t> ogg = EncodeVorbis(Tone(kStreamRingFramesForTests * 3, 1), 1, kRate);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)ogg.size();
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &info,
                                  &stream),
              FMOD_OK);
    FMOD::Channel* streaming = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, stream, false, &streaming), FMOD_OK);
    position = 0;
    for (int i = 0; i < 3000 && position <= kStreamRingFramesForTests + 4096; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (streaming->getPosition(&position, FMOD_TIMEUNIT_PCM) != FMOD_OK)
            break;
    }
    EXPECT_GT(position, kStreamRingFramesForTests + 4096);
    stream->release();
    sound->release();
    system->release();
    int current = -1;
    FMOD_Memory_GetStats(&current, nullptr, true);
    EXPECT_EQ(current, 0);
}

// The "no sound" output leaves the blocks of plain voices to the calls: each call sees every block
// due before it mixed, and the mixing thread wakes only on its bound. A unit of the kit's user runs
// on the mixing thread, on time, without calls; once it is bypassed the calls mix again.
namespace
{
std::atomic<int> s_UnitReads{0};
std::atomic<long> s_UnitThread{0};
} // namespace

TEST(AudioKitThreads, NoSoundBlocksOfPlainVoicesAreMixedByTheCallsThatFollowThem)
{
    constexpr unsigned kBlock = 256;
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->setDSPBufferSize(kBlock, 2);
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    const auto afterInit = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::vector<float> tone(kRate * 4, 0.25f);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(MakeFloatSound(*system, tone, 1, kRate, FMOD_SOFTWARE | FMOD_2D, &sound), FMOD_OK);
    ASSERT_EQ(system->lockDSP(), FMOD_OK);
    const uint64_t startClock = DSPClockOf(system);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(system->unlockDSP(), FMOD_OK);

    // 300 ms is about 56 blocks; the mixing thread's bound is 100 ms.
    const uint64_t runsBefore = OtherThreadsRuns();
    uint64_t clock = startClock;
    for (int i = 0; i < 150; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = std::chrono::steady_clock::now();
        ASSERT_EQ(system->lockDSP(), FMOD_OK);
        unsigned position = 0;
        ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
        clock = DSPClockOf(system);
        ASSERT_EQ(system->unlockDSP(), FMOD_OK);
        // The tone at the output's rate has played every frame mixed since the call that started it.
        ASSERT_EQ((uint64_t)position, clock - startClock) << "read " << i;
        // Every block due by the call.
        ASSERT_GE((double)clock + kBlock, std::chrono::duration<double>(now - afterInit).count() * kRate) << "read " << i;
    }
    EXPECT_LT(OtherThreadsRuns() - runsBefore, 10u);
    EXPECT_GE(clock - startClock, 40 * kBlock);

    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "counts reads");
    description.read = [](FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int) {
        std::copy(in, in + (size_t)length * inChannels, out);
        s_UnitThread = syscall(SYS_gettid);
        ++s_UnitReads;
        return FMOD_OK;
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);
    // No call for 100 ms: about 19 blocks, mixed by the mixing thread on time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(s_UnitReads.load(), 5);
    EXPECT_NE(s_UnitThread.load(), (long)syscall(SYS_gettid));

    ASSERT_EQ(dsp->setBypass(true), FMOD_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t runsBypassed = OtherThreadsRuns();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(OtherThreadsRuns() - runsBypassed, 10u);
    unsigned position = 0;
    ASSERT_EQ(system->lockDSP(), FMOD_OK);
    ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    clock = DSPClockOf(system);
    ASSERT_EQ(system->unlockDSP(), FMOD_OK);
    EXPECT_EQ((uint64_t)position, clock - startClock);
    EXPECT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(sound->release(), FMOD_OK);
    EXPECT_EQ(system->release(), FMOD_OK);
}

// A run of calls under lockDSP keeps the mixer and other threads out until unlockDSP; a sound
// started in it wakes the sleeping "no sound" mixer at the release.
TEST(AudioKitThreads, AHeldLockKeepsOtherThreadsOutAndItsReleaseWakesTheMixer)
{
    constexpr unsigned kBlock = 256;
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->setDSPBufferSize(kBlock, 2);
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::vector<float> tone(kRate * 4, 0.25f);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(MakeFloatSound(*system, tone, 1, kRate, FMOD_SOFTWARE | FMOD_2D, &sound), FMOD_OK);

    ASSERT_EQ(system->lockDSP(), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
    std::atomic<bool> read{false};
    std::thread other([&] {
        DSPClockOf(system);
        read = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    unsigned position = 1;
    ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(0u, position);
    EXPECT_FALSE(read.load());
    ASSERT_EQ(system->unlockDSP(), FMOD_OK);
    other.join();
    EXPECT_TRUE(read.load());

    for (int i = 0; i < 2000 && position < 4 * kBlock; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(channel->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    }
    EXPECT_GE(position, 4 * kBlock);
    sound->release();
    system->release();
}

TEST(AudioKitMemory, HooksServeEveryBlockAndCountIt)
{
    static std::atomic<int> s_Allocs{0};
    static std::atomic<int> s_Frees{0};
    ASSERT_EQ(FMOD_Memory_Initialize(
                  nullptr, 0, [](unsigned size, FMOD_MEMORY_TYPE, const char*) { ++s_Allocs; return std::malloc(size); },
                  [](void* p, unsigned size, FMOD_MEMORY_TYPE, const char*) { return std::realloc(p, size); },
                  [](void* p, FMOD_MEMORY_TYPE, const char*) { ++s_Frees; std::free(p); }, FMOD_MEMORY_ALL),
              FMOD_OK);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_EQ(system->init(4, 0, nullptr), FMOD_OK);
    const std::vector<float> samples(1000, 0.0f);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = 4000;
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW, &info,
                                  &sound), FMOD_OK);
    int current = 0;
    FMOD_Memory_GetStats(&current, nullptr, true);
    EXPECT_EQ(current, 4000);
    EXPECT_GE(s_Allocs.load(), 1);
    sound->release();
    system->release();
    FMOD_Memory_GetStats(&current, nullptr, true);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(s_Allocs.load(), s_Frees.load());
    ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL), FMOD_OK);
}
} // namespace

// The names of this process's threads that SDL started (its device and hot-plug threads).
static std::vector<std::string> SDLThreads()
{
    std::vector<std::string> names;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name.rfind("SDL", 0) == 0)
                names.push_back(name);
        }
        closedir(tasks);
    }
    return names;
}

// Whatever driver SDL picks on this machine (ALSA keeps a hot-plug thread even without a card), its
// threads are gone once the output is shut down: nothing of SDL's runs while the process exits.
TEST(AudioKitOutputs, ShuttingTheSDLOutputDownLeavesNoSDLThread)
{
    for (const char* driver : {static_cast<const char*>(nullptr), "disk"})
    {
        if (driver != nullptr)
        {
            setenv("SDL_AUDIODRIVER", driver, 1);
            setenv("SDL_DISKAUDIOFILE", (::testing::TempDir() + "kit-shutdown.raw").c_str(), 1);
        }
        else
            unsetenv("SDL_AUDIODRIVER");
        const FMOD_OUTPUTDRIVER* output = GetSDLAudioOutputDriver();
        output->countDevices();
        if (output->open(48000, 2, 512, [](void*, float* frames, unsigned count) { std::fill(frames, frames + 2 * count, 0.0f); },
                         nullptr, nullptr))
            output->start();
        ShutdownSDLAudioOutput();
        EXPECT_TRUE(SDLThreads().empty()) << (driver != nullptr ? driver : "default") << ": " << SDLThreads().front();
        // The driver starts again after a shutdown.
        if (driver != nullptr)
        {
            EXPECT_NE(0, output->countDevices());
        }
        ShutdownSDLAudioOutput();
    }
    unsetenv("SDL_AUDIODRIVER");
}

// The player starts SDL's audio on a thread of its own and stops it on another: the device count
// is the one a plain start gives, and after the shutdown (which waits for the stop) no SDL thread
// is left, whether the started subsystem was used or not.
TEST(AudioKitOutputs, AStartOrStopBesideTheCallerEndsLikeAPlainOne)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (::testing::TempDir() + "kit-background.raw").c_str(), 1);
    const FMOD_OUTPUTDRIVER* output = GetSDLAudioOutputDriver();
    const int plain = output->countDevices();
    ShutdownSDLAudioOutput();
    struct Case
    {
        const char* what;
        bool prestart, count, beginStop;
    };
    const Case cases[] = {
        {"started beside, counted, stopped beside", true, true, true},
        {"started beside, counted, stopped", true, true, false},
        {"started beside and never used", true, false, false},
        {"started beside, stopped beside unused", true, false, true},
        {"started plainly, stopped beside", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.prestart)
            PrestartSDLAudioOutput();
        if (c.count)
        {
            EXPECT_EQ(plain, output->countDevices());
        }
        if (c.beginStop)
            BeginSDLAudioOutputShutdown();
        ShutdownSDLAudioOutput();
        EXPECT_TRUE(SDLThreads().empty()) << SDLThreads().front();
        // Nothing is left half started: a plain use starts the subsystem again.
        EXPECT_EQ(plain, output->countDevices());
        ShutdownSDLAudioOutput();
    }
    unsetenv("SDL_AUDIODRIVER");
}

// On a machine without an output device (ALSA without a card), a start beside the caller stops
// the subsystem again by itself: the count answers 0 and no SDL thread is left running.
TEST(AudioKitOutputs, AStartBesideWithoutAnOutputDeviceLeavesNoSDLThread)
{
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    const FMOD_OUTPUTDRIVER* output = GetSDLAudioOutputDriver();
    const int plain = output->countDevices();
    ShutdownSDLAudioOutput();
    if (plain != 0)
    {
        unsetenv("SDL_AUDIODRIVER");
        GTEST_SKIP() << "ALSA lists " << plain << " output devices here";
    }
    PrestartSDLAudioOutput();
    for (int count = 0; count < 3; ++count)
    {
        EXPECT_EQ(0, output->countDevices());
        EXPECT_TRUE(SDLThreads().empty()) << SDLThreads().front();
    }
    // After the shutdown a count starts the subsystem afresh, and the next shutdown stops it.
    ShutdownSDLAudioOutput();
    EXPECT_EQ(0, output->countDevices());
    ShutdownSDLAudioOutput();
    EXPECT_TRUE(SDLThreads().empty()) << SDLThreads().front();
    unsetenv("SDL_AUDIODRIVER");
}

// SDL2's disk driver stands in for a sound card: the device thread pulls the mix into a file.
TEST(AudioKitOutputs, TheSDLDeviceWritesTheMixUnderTheDiskDriver)
{
    // Named by process: test runs of other builds on the machine write theirs at the same time.
    const std::string path = ::testing::TempDir() + "kit-disk-output-" + std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    const FMOD_DEVICESETUP saved = FMOD_GetDeviceSetup();
    FMOD_DEVICESETUP machine;
    machine.driverCount = FMOD_DEVICES_OF_OUTPUT_DRIVER;
    FMOD_SetDeviceSetup(machine);
    FMOD_SetOutputDriver(GetSDLAudioOutputDriver());
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    int drivers = 0;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(1, drivers); // the disk driver has no device list
    ASSERT_EQ(system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0), FMOD_OK);
    ASSERT_EQ(system->setDSPBufferSize(512, 4), FMOD_OK);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    system->getOutput(&output);
    EXPECT_EQ(FMOD_OUTPUTTYPE_DEVICE, output);
    const std::vector<float> samples(4800, 0.25f);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(MakeFloatSound(*system, samples, 1, 48000, FMOD_LOOP_NORMAL, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    // Bounded wait for a quarter second of output after the sound started.
    unsigned hi = 0, started = 0, now = 0;
    system->getDSPClock(&hi, &started);
    for (int i = 0; i < 2000; ++i)
    {
        system->getDSPClock(&hi, &now);
        if (now >= started + 12000)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(now, started + 12000);
    // An output device plugged in reaches the system's device-list callback; a microphone does not.
    static int s_Notices = 0;
    s_Notices = 0;
    system->setCallback([](FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*) {
        s_Notices += type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED ? 1 : 0;
        return FMOD_OK;
    });
    SDL_Event added{};
    added.type = SDL_AUDIODEVICEADDED;
    added.adevice.iscapture = 0;
    SDLEventPump::Dispatch(added);
    added.adevice.iscapture = 1;
    SDLEventPump::Dispatch(added);
    EXPECT_EQ(1, s_Notices);
    system->release();
    FMOD_SetOutputDriver(nullptr);
    FMOD_SetDeviceSetup(saved);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    std::vector<float> written(1 << 20);
    written.resize(std::fread(written.data(), sizeof(float), written.size(), file));
    std::fclose(file);
    ASSERT_GE(written.size(), 2u * 12000u);
    // Silence until the sound started, then the sound on both speakers, frame for frame. The disk
    // driver also writes whole blocks of silence while the device is open but not yet started (a
    // slow machine sees some); those come before the kit's first pull, which the DSP clock counts.
    size_t first = 0;
    while (first < written.size() && written[first] == 0.0f)
        ++first;
    if (first > 2u * started)
    {
        ASSERT_EQ(0u, (first - 2u * started) % (2u * 512u)) << first << " after " << started;
    }
    EXPECT_EQ(0u, first % 2);
    for (size_t i = first; i < first + 2 * 12000; ++i)
        ASSERT_EQ(0.25f, written[i]) << i;
    std::remove(path.c_str());
}

// The decoder fuzz targets' seeds, and cut and flipped copies of them, opened as each type.
TEST(AudioKitDecoderSeeds, EverySeedOpensAsEitherTypeAndDamagedCopiesDoNotCrash)
{
    size_t seeds = 0;
    for (const char* name : {"layer1-1frame.mp1", "layer1-4frames.mp1", "tone.mod"})
    {
        FILE* file = std::fopen((std::string(KAVRA_AUDIOKIT_DECODER_SEED_CORPUS) + "/" + name).c_str(), "rb");
        ASSERT_NE(nullptr, file) << name;
        std::vector<uint8_t> bytes(1 << 16);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        ++seeds;
        for (FMOD_SOUND_TYPE type : {FMOD_SOUND_TYPE_MPEG, FMOD_SOUND_TYPE_MOD})
        {
            audiokitfuzz::OpenAndMix(bytes.data(), bytes.size(), type);
            for (size_t cut = 1; cut < bytes.size(); cut = cut * 3 + 1)
            {
                std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (std::ptrdiff_t)cut);
                if (!part.empty())
                    part[part.size() / 2] ^= 0xFF;
                audiokitfuzz::OpenAndMix(part.data(), part.size(), type);
            }
        }
    }
    EXPECT_EQ(3u, seeds);
}

namespace
{
// A stream reader that, like the movie's, asks the kit for its sound's user data; it lingers in the
// call so the main thread's release or close lands while the stream thread is inside it.
struct LingeringReader
{
    static FMOD_RESULT Read(FMOD::Sound* sound, void* data, unsigned int length)
    {
        LingeringReader* self = nullptr;
        s_Current.load()->inside.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sound->getUserData(reinterpret_cast<void**>(&self));
        if (self != nullptr)
            self->calls.fetch_add(1);
        std::memset(data, 0, length);
        return FMOD_OK;
    }
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    static std::atomic<LingeringReader*> s_Current;
};
std::atomic<LingeringReader*> LingeringReader::s_Current{nullptr};
} // namespace

// Releasing a stream, or closing the kit, while the stream thread is in a read callback that calls
// back into the kit finishes: the waits for the stream thread hold none of the kit's locks.
TEST(AudioKitStreams, ReleaseOrCloseDuringAReadCallbackThatCallsTheKitFinishes)
{
    for (bool closeSystem : {false, true})
    {
        SCOPED_TRACE(closeSystem ? "closing the kit" : "releasing the sound");
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
        ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
        LingeringReader reader;
        LingeringReader::s_Current = &reader;
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = 48000 * 2 * 2;
        info.numchannels = 2;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        info.pcmreadcallback = &LingeringReader::Read;
        info.userdata = &reader;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_OPENUSER | FMOD_2D | FMOD_SOFTWARE | FMOD_CREATESTREAM, &info,
                                               &sound));
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        for (int i = 0; i < 400 && !reader.inside.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(reader.inside.load());
        reader.inside = false;
        for (int i = 0; i < 400 && !reader.inside.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A hang here is the fault: the watchdog ends the program with a message instead.
        std::atomic<bool> done{false};
        std::thread watchdog([&done] {
            for (int i = 0; i < 2000 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done.load())
            {
                std::fprintf(stderr, "the release waited on the stream thread's callback for 20 s\n");
                std::_Exit(3);
            }
        });
        if (closeSystem)
            system->release();
        else
        {
            sound->release();
            const int calls = reader.calls.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(calls, reader.calls.load()); // no callback after the release
            system->release();
        }
        done = true;
        watchdog.join();
        EXPECT_GT(reader.calls.load(), 0);
        LingeringReader::s_Current = nullptr;
    }
}
