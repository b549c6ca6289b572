// Microphones over the kit's record devices (a stand-in list with settable names, capabilities and
// input signal: no capture device here): display names, the start errors and format choice, and a
// clip read while the recording fills it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Audio/AudioTestSupport.h"
#include "Audio/ScopedAudioManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"

namespace MicrophoneTests
{
// Sawtooth with a period of 200 frames, from -100/128 at frame 0 through 0 at frame 100 to 99/128
// at frame 199. Each value is a multiple of 1/128, which 16-bit samples hold exactly.
float Ramp(void*, uint64_t frame)
{
    // The remainder becomes an int before 100 is taken off; in uint64_t the first 100 frames of
    // each period would wrap to huge values.
    return (float)((int)(frame % 200) - 100) / 128.0f;
}

FMOD_RECORDDEVICE Device(const char* name, FMOD_CAPS caps)
{
    // Zeroed first, so fields not set below hold no stray values; snprintf cuts a long name to fit
    // and still terminates it.
    FMOD_RECORDDEVICE device{};
    std::snprintf(device.name, sizeof(device.name), "%s", name);
    device.caps = caps;
    device.minFrequency = 8000;
    device.maxFrequency = 96000;
    device.signal = &Ramp;
    return device;
}

class MicrophoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three devices share a name to force suffixes, and the capabilities differ so that each
        // takes its own path through the format choice. The last offers no format at all.
        const FMOD_RECORDDEVICE devices[4] = {Device("Mic", FMOD_CAPS_OUTPUT_FORMAT_PCM8 | FMOD_CAPS_OUTPUT_FORMAT_PCM16),
                                              Device("Mic", FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT),
                                              Device("Line In", FMOD_CAPS_OUTPUT_FORMAT_PCM32 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT),
                                              Device("Mic", 0)};
        FMOD_SetRecordDevices(devices, 4);
        m_Manager = std::make_unique<ScopedAudioManager>();
        ASSERT_NE(nullptr, (*m_Manager)->GetKitSystem());
    }
    void TearDown() override
    {
        // Clips go while the manager still exists, and the device list is cleared only after the
        // manager is gone. Looking ids up skips a clip that no longer exists.
        for (int32_t id : m_Clips)
            if (Object* clip = Object::IDToPointer(id))
                DeleteObjectInternal(clip);
        m_Manager.reset();
        FMOD_SetRecordDevices(nullptr, 0);
    }
    AudioClip* Start(int32_t device, bool loop, int32_t seconds, int32_t frequency)
    {
        const int32_t id = (*m_Manager)->StartRecording(device, loop, seconds, frequency);
        // Id 0 means the recording did not start. Other ids are kept so that TearDown deletes the
        // clip.
        if (id == 0)
            return nullptr;
        m_Clips.push_back(id);
        return static_cast<AudioClip*>(Object::IDToPointer(id));
    }
    void Mix(unsigned frames) { (*m_Manager)->GetKitSystem()->mixFrames(frames); }

    ScopedAudioDevices m_Devices;
    // Made once the record devices are in place.
    std::unique_ptr<ScopedAudioManager> m_Manager;
    std::vector<int32_t> m_Clips;
};

// A suffix counts the earlier devices of the same name, not the list position: the third "Mic" is
// at index 3 but becomes "Mic 2". An unknown or empty name gives 0, the same answer as a real
// match on the first device.
TEST_F(MicrophoneTest, RepeatedNamesGetSuffixesAndUnknownNamesRecordFromTheFirstDevice)
{
    const std::vector<std::string> names = (*m_Manager)->GetRecordDevices();
    ASSERT_EQ(4u, names.size());
    EXPECT_EQ("Mic", names[0]);
    EXPECT_EQ("Mic 1", names[1]);
    EXPECT_EQ("Line In", names[2]);
    EXPECT_EQ("Mic 2", names[3]);
    EXPECT_EQ(0, (*m_Manager)->GetMicrophoneDeviceIDFromName("Mic"));
    EXPECT_EQ(1, (*m_Manager)->GetMicrophoneDeviceIDFromName("Mic 1"));
    EXPECT_EQ(3, (*m_Manager)->GetMicrophoneDeviceIDFromName("Mic 2"));
    EXPECT_EQ(0, (*m_Manager)->GetMicrophoneDeviceIDFromName("Nothing"));
    EXPECT_EQ(0, (*m_Manager)->GetMicrophoneDeviceIDFromName(""));
    int32_t low = 0, high = 0;
    (*m_Manager)->GetDeviceCaps(2, &low, &high);
    EXPECT_EQ(8000, low);
    EXPECT_EQ(96000, high);
    LogCapture log(LogCapture::kQuietConsole);
    (*m_Manager)->GetDeviceCaps(9, &low, &high);
    // Index 9 is past the four devices, so the query fails and logs the kit's result code.
    EXPECT_NE(std::string::npos, log.Text().find("Failed to get record driver caps. result=37")) << log.Text();
}

TEST_F(MicrophoneTest, StartReportsItsErrorsAndChoosesTheFirstFormatTheDeviceOffers)
{
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Length and frequency are both zero here, yet one error is logged: the length is checked
        // first and ends the call.
        EXPECT_EQ(nullptr, Start(0, false, 0, 0));
        EXPECT_EQ(1, log.Count(LogType::Error));
        EXPECT_NE(std::string::npos, log.Text().find("Length of the recording must be greater than zero (0)"));
        EXPECT_EQ(nullptr, Start(0, false, 1, -5));
        EXPECT_NE(std::string::npos, log.Text().find("Frequency must be greater than zero (0)"));
        EXPECT_EQ(nullptr, Start(7, false, 1, 8000));
        EXPECT_NE(std::string::npos, log.Text().find("Failed to get record driver caps. result=37")) << log.Text();
        // Seconds x frequency x bytes past what one sound holds (and past 32 bits).
        EXPECT_EQ(nullptr, Start(0, false, 0x7FFFFFFF, 48000));
        EXPECT_NE(std::string::npos, log.Text().find("too long")) << log.Text();
        EXPECT_FALSE((*m_Manager)->IsRecording(0));
    }
    struct Case
    {
        int32_t device;
        FMOD_SOUND_FORMAT format;
        int bits;
    };
    // Device 0 also offers PCM8 but gets PCM16, device 2 gets PCM32 ahead of float, and device 3,
    // which offers nothing, falls back to PCM16.
    for (const Case& c : {Case{0, FMOD_SOUND_FORMAT_PCM16, 16}, Case{1, FMOD_SOUND_FORMAT_PCMFLOAT, 32},
                          Case{2, FMOD_SOUND_FORMAT_PCM32, 32}, Case{3, FMOD_SOUND_FORMAT_PCM16, 16}})
    {
        AudioClip* clip = Start(c.device, true, 2, 11025);
        ASSERT_NE(nullptr, clip);
        EXPECT_STREQ("Microphone", clip->GetName());
        // 2 seconds x 11025 Hz = 22050 samples, on one channel.
        EXPECT_EQ(22050u, clip->GetSampleCount());
        EXPECT_EQ(1, clip->GetChannelCount());
        EXPECT_EQ(11025, clip->GetFrequency());
        FMOD_SOUND_TYPE type;
        FMOD_SOUND_FORMAT format;
        int channels = 0, bits = 0;
        clip->GetSound()->getFormat(&type, &format, &channels, &bits);
        // PCM32 and float are both 32 bits wide, so the bit count alone would not tell them apart.
        EXPECT_EQ(c.format, format) << c.device;
        EXPECT_EQ(c.bits, bits);
        EXPECT_TRUE((*m_Manager)->IsRecording(c.device));
        (*m_Manager)->EndRecording(c.device);
        EXPECT_FALSE((*m_Manager)->IsRecording(c.device));
    }
}

TEST_F(MicrophoneTest, AClipIsReadWhileItFillsAndStopsAtItsEndWithoutLoop)
{
    AudioClip* clip = Start(0, false, 1, 24000);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(0u, (*m_Manager)->GetRecordPosition(0));
    // 4800 output frames at 48 kHz: 2400 recorded frames.
    Mix(4800);
    EXPECT_EQ(2400u, (*m_Manager)->GetRecordPosition(0));
    // 9.0 lies outside the signal's range, so a sample that GetData left unwritten would show.
    std::vector<float> samples(24000, 9.0f);
    clip->GetData(samples.data(), 24000, 0);
    for (size_t i = 0; i < 2400; ++i)
        ASSERT_FLOAT_EQ(std::round(Ramp(nullptr, i) * 32768.0f) / 32768.0f, samples[i]) << i;
    // The ramp at frame 2400 would be -100/128, so zero here means the recording has not reached
    // this frame yet.
    EXPECT_EQ(0.0f, samples[2400]);
    // Two more seconds overrun the one-second clip. The position then rests at the clip's length,
    // 24000, rather than returning to 0.
    Mix(48000 * 2);
    EXPECT_EQ(24000u, (*m_Manager)->GetRecordPosition(0));
    EXPECT_FALSE((*m_Manager)->IsRecording(0));
    clip->GetData(samples.data(), 24000, 0);
    EXPECT_FLOAT_EQ(std::round(Ramp(nullptr, 23999) * 32768.0f) / 32768.0f, samples[23999]);

    // Looping wraps the position.
    AudioClip* looping = Start(1, true, 1, 1000);
    ASSERT_NE(nullptr, looping);
    // 52800 output frames are 1.1 s, or 1100 recorded frames at 1000 Hz; wrapped at the clip's
    // 1000 frames, that leaves position 100.
    Mix(48000 + 4800);
    EXPECT_EQ(100u, (*m_Manager)->GetRecordPosition(1));
    EXPECT_TRUE((*m_Manager)->IsRecording(1));
    // Deleting the clip releases its sound, and the recording with it.
    DeleteObjectInternal(looping);
    // The clip is already deleted, so its id leaves the list that TearDown walks.
    m_Clips.pop_back();
    Mix(480);
    EXPECT_FALSE((*m_Manager)->IsRecording(1));
}
} // namespace MicrophoneTests
