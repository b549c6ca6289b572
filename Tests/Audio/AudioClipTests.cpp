// Audio clips through the data writer and the asset file manager: the stored forms of versions 1 to
// 4 (old format codes, the WAV wrap of raw PCM, byte-swapped files), the sound-mode table, what is
// kept of the data, the samples a clip plays in an offline render, stream instances, damaged data,
// the extension table, sounds made on other threads while the mixer runs, and clips from downloads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Audio/AudioTestSupport.h"
#include "Audio/StoredClip.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Audio/Fuzz/AudioClipFuzzBody.h"
#include "Audio/Fuzz/DownloadAudioFuzzBody.h"
#include "Support/AiffImages.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/VorbisFixture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using namespace audiotest;
// An audio manager on the memory output for the test, the player's own put aside.
class AudioClipTest : public ::testing::Test
{
protected:
    // Setup keeps the manager that was registered, then resets the new one and registers it before
    // PostLoad, so code that looks the manager up in the context during or after loading finds
    // this one. The closing assert is fatal: without a kit system the test body is skipped, while
    // TearDown still runs and puts the old manager back.
    void SetUp() override
    {
        m_Saved = GetManagerPtrFromContext(ManagerContext::kAudioManager);
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->PostLoad(kPostLoadDefault);
        ASSERT_NE(nullptr, m_Manager->GetKitSystem());
    }
    void TearDown() override
    {
        // The manager is deleted while the context still points at it, and the saved one is
        // restored afterwards. The clips a test loaded must be gone by then, which is why the
        // tests call Unload or delete their clips themselves.
        DeleteObjectInternal(m_Manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Saved);
    }
    // Writes the stored clip as object 1 of a new file and reads it back, so a test sees what a
    // real load makes of it. m_Path holds just the latest file, so a second Load without an Unload
    // between them loses the path that the first clip is deleted by.
    AudioClip* Load(StoredClip& stored, bool typeTrees = true, bool bigEndian = false)
    {
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        // A new file each time: the asset file manager keeps the files it has read.
        m_Path = m_Data.Path("clips" + std::to_string(m_Files++) + ".assets");
        // A failed write is reported but does not end the helper; callers find out through their
        // own null check on the returned clip.
        EXPECT_TRUE(writer.AddObject(1, ClassID_AudioClip, stored) && writer.WriteToFile(m_Path));
        return ReadBack<AudioClip>(m_Data, m_Path);
    }
    void Unload() { DeleteLoadedObjects(m_Data, m_Path); }
    // The clip's file with a streamed resource image beside it holding the bytes.
    AudioClip* LoadWithStreamedImage(StoredClip& stored, const std::vector<uint8_t>& image)
    {
        // The image takes the name of the asset file plus ".resS", and the resource path expected
        // of a loaded clip is built the same way. Both files have to be on disc before ReadBack,
        // because the clip makes its sound while it loads.
        m_Path = m_Data.Path("clips" + std::to_string(m_Files++) + ".assets");
        FILE* file = std::fopen((m_Path + ".resS").c_str(), "wb");
        EXPECT_NE(nullptr, file);
        if (file == nullptr)
            return nullptr;
        std::fwrite(image.data(), 1, image.size(), file);
        std::fclose(file);
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        EXPECT_TRUE(writer.AddObject(1, ClassID_AudioClip, stored) && writer.WriteToFile(m_Path));
        return ReadBack<AudioClip>(m_Data, m_Path);
    }
    // Plays the clip alone and renders frames of its left output channel.
    std::vector<float> Render(AudioClip& clip, unsigned frames, int outChannel = 0)
    {
        // CreateChannel hands the channel back paused, which leaves time to set its mode before
        // the first frame is mixed. A clip without a sound gives null here, and the caller then
        // gets an empty vector.
        FMOD::Channel* channel = clip.CreateChannel();
        EXPECT_NE(nullptr, channel);
        if (channel == nullptr)
            return {};
        // A 3D channel of no source gets gain 0 from the rolloff callback: the clip is heard in 2D.
        channel->setMode(FMOD_2D);
        channel->setPaused(false);
        FMOD::System* kit = m_Manager->GetKitSystem();
        // Frames left from an earlier mix would otherwise be counted in front of this one; after
        // clearing, the buffer holds just what the next mixFrames call writes.
        kit->clearOutputBuffer();
        kit->mixFrames(frames);
        const float* out = nullptr;
        unsigned count = 0;
        kit->getOutputBuffer(&out, &count);
        std::vector<float> left(count);
        // The output is interleaved in pairs, so frame 3 of the right side (outChannel 1) is
        // out[7]. This holds for a stereo output only; the test that switches the kit to mono
        // reads the buffer itself.
        for (unsigned i = 0; i < count; ++i)
            left[i] = out[i * 2 + outChannel];
        // Stopping frees the sound for the next play. For a streamed clip this lets a second
        // Render reuse the same instance instead of adding one.
        channel->stop();
        return left;
    }

    // Declared first, so it is built before the other members and destroyed after them; the
    // manager made in SetUp and deleted in TearDown lives wholly within its lifetime.
    ScopedAudioDevices m_Devices;
    Object* m_Saved = nullptr;
    AudioManager* m_Manager = nullptr;
    ScopedDataFiles m_Data;
    // The asset file of the latest load; Unload deletes the objects of this file.
    std::string m_Path;
    // Counts up with each file written, which gives names such as clips0.assets and clips1.assets
    // within one test.
    int m_Files = 0;
};
} // namespace

// Four cases, each with and without type trees and in both byte orders, make sixteen loads. Each
// load checks the properties and then the samples heard, so a field read at the wrong place in any
// layout shows up either way.
TEST_F(AudioClipTest, VersionFourInEveryFormAndLoadMode)
{
    const std::vector<int16_t> pcm = Tone(3000, 1);
    struct Case
    {
        int32_t stream;
        int32_t type;
        bool is3D;
        FMOD_MODE mode;
        bool keepsData;
        size_t instances;
    };
    // The modes differ in a few bits. 3D swaps 0x8 for 0x10, stream 1 with type 20 adds 0x200, and
    // stream 1 with type 14 has 0x80 instead of 0x200. Only the last case keeps its data and
    // already counts an instance after loading; the others have handed their data over to the
    // sound.
    const Case cases[] = {
        {0, 20, false, 0x400884A, false, 0},
        {0, 20, true, 0x4008852, false, 0},
        {1, 20, false, 0x4008A4A, false, 0},
        // Types without a compressed-sample form (Ogg Vorbis) stream from the clip's own copy; the
        // kit reads the RIFF image whatever type is suggested.
        {1, 14, false, 0x40088CA, true, 1},
    };
    for (const Case& c : cases)
        for (bool typeTrees : {true, false})
            for (bool bigEndian : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "stream " << c.stream << " type " << c.type << " 3D " << c.is3D
                                                << (typeTrees ? " trees" : "") << (bigEndian ? " big" : ""));
                StoredClip stored;
                stored.stream = c.stream;
                stored.type = c.type;
                stored.is3D = c.is3D;
                stored.data = WavOf(pcm, 1, kRate);
                LogCapture log(LogCapture::kQuietConsole);
                AudioClip* clip = Load(stored, typeTrees, bigEndian);
                ASSERT_NE(nullptr, clip);
                EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
                EXPECT_EQ(AudioClip::kLoaded, clip->GetLoadState());
                EXPECT_EQ(c.mode, clip->CalculateSoundMode());
                EXPECT_EQ(c.keepsData, !clip->GetAudioData().empty());
                EXPECT_EQ(c.instances, clip->GetInstanceCount());
                EXPECT_EQ(kRate, clip->GetFrequency());
                EXPECT_EQ(1, clip->GetChannelCount());
                EXPECT_EQ(16, clip->GetBitsPerSample());
                EXPECT_EQ(c.type, clip->GetType());
                EXPECT_EQ(2, clip->GetFormat());
                EXPECT_EQ(3000u, clip->GetSampleCount());
                // The length comes in whole milliseconds. At 48000 Hz, for example, 3000 samples
                // last 0.0625 s, and the clip reports 0.062.
                EXPECT_FLOAT_EQ(0.062f, clip->GetLengthSeconds());
                // A hundred frames more than the clip holds are rendered, and those must be zero:
                // a clip that looped or ran past its data would be heard there.
                const std::vector<float> played = Render(*clip, 3100);
                ASSERT_EQ(3100u, played.size());
                for (size_t i = 0; i < 3100; ++i)
                    ASSERT_FLOAT_EQ(i < 3000 ? pcm[i] / 32768.0f : 0.0f, played[i]) << i;
                Unload();
            }
}

TEST_F(AudioClipTest, OldVersionsTranslateTheirFormatCodesAndWrapRawPCM)
{
    struct Case
    {
        int32_t version;
        int32_t oldCode;
        int channels;
        // An expected value only: it is not copied into the stored form below, so the 2D or 3D
        // answer comes from how the version is read and from what StoredClip writes by default.
        bool is3D;
        int32_t stream;
    };
    // Three different old codes, in versions 1 and 2, must all end as type 20 and format 2, since
    // raw PCM is wrapped into a WAV image on load.
    const Case cases[] = {{1, 2, 1, true, 0}, {2, 4, 2, false, 0}, {2, 0, 2, false, 1}};
    for (const Case& c : cases)
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << c.version << " code " << c.oldCode << (bigEndian ? " big" : ""));
            const std::vector<int16_t> pcm = Tone(2000, c.channels);
            StoredClip stored;
            stored.version = c.version;
            stored.format = c.oldCode;
            stored.frequency = 22050;
            // The size is in bytes, two for each 16-bit value: 2000 stereo frames are 4000 values
            // and 8000 bytes. The sample count checked below is in frames and stays 2000 for mono
            // and stereo.
            stored.size = (uint32_t)(pcm.size() * 2);
            // These versions are given a flag instead of a stream mode: true must be read as mode
            // 0 and false as mode 1.
            stored.decompressOnLoad = c.stream == 0;
            // A big-endian file holds its 16-bit samples swapped.
            std::vector<int16_t> file = pcm;
            // Each value goes through uint16_t so that the right shift brings in no sign bits:
            // 0xFF01 becomes 0x00FF | 0xFF0100, and the cast cuts that to 0x01FF. The writer swaps
            // the fields it knows, but the audio data is plain bytes to it, so the test swaps
            // these itself.
            if (bigEndian)
                for (int16_t& s : file)
                    s = (int16_t)(((uint16_t)s >> 8) | ((uint16_t)s << 8));
            stored.data.resize_uninitialized(file.size() * 2);
            std::memcpy(stored.data.data(), file.data(), file.size() * 2);
            LogCapture log(LogCapture::kQuietConsole);
            AudioClip* clip = Load(stored, true, bigEndian);
            ASSERT_NE(nullptr, clip);
            EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
            EXPECT_EQ(20, clip->GetType());
            EXPECT_EQ(2, clip->GetFormat());
            EXPECT_EQ(c.channels, clip->GetChannelCount());
            EXPECT_EQ(22050, clip->GetFrequency());
            EXPECT_EQ(c.is3D, clip->Is3D());
            EXPECT_EQ(c.stream, clip->GetStreamMode());
            EXPECT_EQ(2000u, clip->GetSampleCount());
            Unload();
        }
}

// A damaged clip still loads as an object; what is missing is its sound. Each case therefore
// expects a clip that is not null, with no sound, no channel, no samples and the state kUnloaded,
// besides an exact number of logged errors.
TEST_F(AudioClipTest, DamagedClipsLoadSilentWithALoggedError)
{
    const std::vector<int16_t> pcm = Tone(100, 1);
    struct Case
    {
        const char* what;
        int32_t version;
        int32_t format;
        // SIZE_MAX in cut or flip means that step is left out. A cut of 0 is a real cut and
        // empties the data, and a flip of 0 inverts the first byte, turning the 'R' of RIFF (0x52)
        // into 0xAD.
        size_t cut;
        size_t flip;
        int errors;
    };
    const Case cases[] = {
        {"cut inside the header", 4, 2, 20, SIZE_MAX, 1},
        {"data chunk longer than the data", 4, 2, 60, SIZE_MAX, 1},
        {"not RIFF", 4, 2, SIZE_MAX, 0, 1},
        {"no data at all", 4, 2, 0, SIZE_MAX, 1},
        // The stored form is refused, then the clip has nothing to play.
        {"unknown old format code", 1, 9, SIZE_MAX, SIZE_MAX, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredClip stored;
        stored.version = c.version;
        stored.format = c.format;
        stored.frequency = 22050;
        stored.data = WavOf(pcm, 1, 22050);
        // The cut comes before the flip, so a case that used both would need a flip position below
        // its cut. No case here sets both.
        if (c.cut != SIZE_MAX)
            stored.data.resize_uninitialized(c.cut);
        if (c.flip != SIZE_MAX)
            stored.data[c.flip] ^= 0xFF;
        LogCapture log(LogCapture::kQuietConsole);
        AudioClip* clip = Load(stored);
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(nullptr, clip->GetSound());
        EXPECT_EQ(AudioClip::kUnloaded, clip->GetLoadState());
        EXPECT_EQ(nullptr, clip->CreateChannel());
        EXPECT_EQ(0u, clip->GetSampleCount());
        // The exact count matters as much as the text: a reason logged twice, or an extra message
        // from a later step, fails the case.
        EXPECT_EQ(c.errors, log.Count(LogType::Error)) << log.Text();
        EXPECT_TRUE(log.Contains("Audio clip 'clip' could not be loaded")) << log.Text();
        Unload();
    }
}

// One streamed sound has a single read position and can serve only one play at a time, so a clip
// needs as many sounds as it has plays at once. The test follows the instance count through a
// start, a second overlapping start, a stop and a third start.
TEST_F(AudioClipTest, StreamedClipsKeepOneSoundPerSimultaneousPlay)
{
    const std::vector<int16_t> pcm = Tone(48000, 1);
    StoredClip stored;
    stored.stream = 1;
    stored.type = 14;
    stored.data = WavOf(pcm, 1, kRate);
    AudioClip* clip = Load(stored);
    ASSERT_NE(nullptr, clip);
    ASSERT_TRUE(clip->PlaysAsStream());
    EXPECT_EQ(1u, clip->GetInstanceCount());
    // The first play takes the sound made on loading, so the count would stay at 1; the second
    // finds it busy and a second sound is made.
    FMOD::Channel* first = clip->CreateChannel();
    FMOD::Channel* second = clip->CreateChannel();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2u, clip->GetInstanceCount());
    FMOD::Sound* a = nullptr;
    FMOD::Sound* b = nullptr;
    first->getCurrentSound(&a);
    second->getCurrentSound(&b);
    EXPECT_NE(a, b);
    // Once the first channel has stopped, its sound is free again. The third play must take that
    // one, which is why the count stays at 2 and the sound found is the same pointer as a.
    first->stop();
    FMOD::Channel* third = clip->CreateChannel();
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(2u, clip->GetInstanceCount());
    FMOD::Sound* c = nullptr;
    third->getCurrentSound(&c);
    EXPECT_EQ(a, c);
    // Channels of a clip start paused, in the clip's 2D or 3D mode.
    bool paused = false;
    third->getPaused(&paused);
    EXPECT_TRUE(paused);
    FMOD_MODE mode = 0;
    third->getMode(&mode);
    // The mask drops the other mode bits, leaving the choice between 2D and 3D.
    EXPECT_EQ((FMOD_MODE)FMOD_2D, mode & (FMOD_2D | FMOD_3D));
    Unload();
}

// A clip of this kind keeps its own copy of the data, so its sound can be made anew after the kit
// has gone. The test checks the remade sound by playing it, then closes the kit for good and
// unloads a clip that has no sound left.
TEST_F(AudioClipTest, CloseAndReloadOfTheKitReleaseAndRemakeEveryClipsSound)
{
    const std::vector<int16_t> pcm = Tone(1000, 1);
    StoredClip stored;
    stored.stream = 1;
    stored.type = 14;
    stored.data = WavOf(pcm, 1, kRate);
    AudioClip* clip = Load(stored);
    ASSERT_NE(nullptr, clip);
    ASSERT_NE(nullptr, clip->GetSound());
    // A speaker-mode change closes and starts the kit again; the clip's sound is made anew.
    m_Manager->SetSpeakerMode(FMOD_SPEAKERMODE_MONO);
    ASSERT_NE(nullptr, clip->GetSound());
    EXPECT_EQ(1u, clip->GetInstanceCount());
    int channels = 0;
    // The kit system is asked for again after the restart rather than held from before it, since
    // the restart may leave an older pointer dangling.
    m_Manager->GetKitSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, channels);
    FMOD::Channel* channel = clip->CreateChannel();
    ASSERT_NE(nullptr, channel);
    channel->setPaused(false);
    FMOD::System* kit = m_Manager->GetKitSystem();
    kit->mixFrames(1000);
    const float* out = nullptr;
    unsigned frames = 0;
    kit->getOutputBuffer(&out, &frames);
    ASSERT_EQ(1000u, frames);
    // The kit now mixes to one channel, so a frame is a single float and the index is i, not i * 2
    // as in Render.
    for (unsigned i = 0; i < frames; ++i)
        ASSERT_FLOAT_EQ(pcm[i] / 32768.0f, out[i]) << i;
    // Closing without a restart takes the sound away but leaves the clip object alive. Unload then
    // has to delete a clip whose sound is already gone.
    m_Manager->CloseAudioSystem();
    EXPECT_EQ(nullptr, clip->GetSound());
    Unload();
}

TEST_F(AudioClipTest, VorbisClipsStreamedAndDecodedPlayTheSameSamplesAsLibvorbisfile)
{
    // Interleaved stereo: 5000 frames make 10000 values. The odd values, the right side, are
    // halved and inverted, so a swap of the channels or a mix of the two would change the samples
    // heard.
    std::vector<float> signal(2 * 5000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.4f * (float)std::sin(0.013 * (double)i) * (i % 2 == 0 ? 1.0f : -0.5f);
    const std::vector<uint8_t> ogg = EncodeVorbis(signal, 2, kRate);
    const std::vector<float> reference = DecodeVorbisReference(ogg);
    ASSERT_FALSE(reference.empty());
    struct Case
    {
        int32_t stream;
        bool keepsData;
        bool streamed;
    };
    // Stream 1 keeps the Ogg bytes and decodes them while playing; stream 0 decodes on load and
    // drops them. Both must give the same result.
    for (const Case& c : {Case{1, true, true}, Case{0, false, false}})
    {
        SCOPED_TRACE(c.stream);
        StoredClip stored;
        stored.stream = c.stream;
        stored.type = 14;
        stored.data.resize_uninitialized(ogg.size());
        std::memcpy(stored.data.data(), ogg.data(), ogg.size());
        AudioClip* clip = Load(stored);
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(c.streamed, clip->PlaysAsStream());
        EXPECT_EQ(c.keepsData, !clip->GetAudioData().empty());
        EXPECT_EQ(2, clip->GetChannelCount());
        EXPECT_EQ(kRate, clip->GetFrequency());
        ASSERT_EQ(reference.size() / 2, clip->GetSampleCount());
        // Each side is a separate render, so the clip is played twice from the start; a streamed
        // instance that was not rewound between the plays would fail on the second side.
        for (int side : {0, 1})
        {
            const std::vector<float> played = Render(*clip, (unsigned)(reference.size() / 2), side);
            // Equality is exact, without a float tolerance, because the reference is the decoder's
            // own output for the same bytes. The encoded signal would not do as a reference, since
            // Vorbis is lossy.
            for (size_t f = 0; f < played.size(); ++f)
                ASSERT_EQ(reference[f * 2 + side], played[f]) << f;
        }
        Unload();
    }
}

namespace
{
// A computed signal of signed bits-wide samples, channel c a phase apart.
std::vector<int32_t> IntegerTone(size_t frames, int channels, int bits)
{
    // The largest positive sample: 127 for 8 bits and 32767 for 16. The tone reaches 0.9 of it and
    // the small step adds -2 to 2, so 8-bit samples stay within -116 to 116 and no width
    // overflows.
    const double peak = std::ldexp(1.0, bits - 1) - 1.0;
    std::vector<int32_t> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double phase = 0.011 * (double)(i / channels) + 0.7 * (double)(i % channels);
        // The added i % 5 - 2 changes from one value to the next, which keeps the low bits moving
        // even where the sine is nearly flat.
        samples[i] = (int32_t)std::lround(0.9 * peak * std::sin(phase)) + (int32_t)(i % 5) - 2;
    }
    return samples;
}

// The same samples as a WAV image (little-endian; 8-bit samples unsigned).
std::vector<uint8_t> WavImageOf(const std::vector<int32_t>& samples, int channels, int bits, int rate)
{
    // Wider samples go out low byte first: 0x010203 in 24 bits becomes 03 02 01. The cast to
    // uint32_t makes the shift act on the bit pattern, so -2 in 24 bits becomes FE FF FF. 8-bit
    // WAV samples are unsigned around 128, so -128 is stored as 0 and 0 as 128.
    std::vector<uint8_t> pcm;
    for (int32_t value : samples)
        for (int b = 0; b < bits / 8; ++b)
            pcm.push_back(bits == 8 ? (uint8_t)(value + 128) : (uint8_t)((uint32_t)value >> (8 * b)));
    // The wrap fills an array in temporary memory; the result is copied out before that array goes
    // away.
    dynamic_array<uint8_t> wav(kMemTempAlloc);
    AudioClip::WrapRawPCMAsWAV(rate, (uint32_t)pcm.size(), channels, bits, pcm.data(), wav);
    return std::vector<uint8_t>(wav.begin(), wav.end());
}

std::vector<float> Expected(const std::vector<int32_t>& samples, int bits)
{
    // Full scale is 2^(bits - 1), so the 16-bit value -32768 gives -1.0 and 16384 gives 0.5. The
    // division is done in double and rounded to float once, which matters for 32-bit samples, as
    // they have more digits than a float can hold.
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = (float)((double)samples[i] / std::ldexp(1.0, bits - 1));
    return out;
}

// Replaces whatever data the stored clip had. The growth leaves the new bytes uninitialised, and
// the copy that follows overwrites them all, so both steps must use the same size.
void Fill(StoredClip& stored, const std::vector<uint8_t>& bytes)
{
    stored.data.resize_uninitialized(bytes.size());
    std::memcpy(stored.data.data(), bytes.data(), bytes.size());
}
} // namespace

// AIFF and AIFC clips ("NONE" big-endian, "sowt" little-endian, COMM after the sound data with an
// offset before the first frame) of 8, 16, 24 and 32 bits, mono and stereo, written through the data
// writer and read back by the asset file manager, play the same samples as the same signal in a WAV
// clip, and those of the formula, decoded on load, compressed in memory and streamed from the
// resource image; the kit streams them from memory too. The kit reports them as AIFF.
TEST_F(AudioClipTest, AiffClipsPlayTheSameSamplesAsTheSameSignalInWav)
{
    struct Form
    {
        const char* name;
        const char* compression;
        uint32_t soundOffset;
        bool commonLast;
    };
    // The last form does two unusual things at once: six bytes lie between the SSND header and the
    // first frame, and the COMM chunk that describes the samples comes only after them.
    const Form forms[] = {{"aiff", "", 0, false}, {"aifc none", "NONE", 0, false}, {"aifc sowt", "sowt", 0, false},
                          {"aiff comm last, offset", "", 6, true}};
    // An odd count on purpose: in 8-bit or 24-bit mono the sound data then has an odd number of
    // bytes (2501 or 7503), the case in which the chunk format asks for a pad byte.
    constexpr size_t kFrames = 2501;
    for (int bits : {8, 16, 24, 32})
        for (int channels : {1, 2})
        {
            const std::vector<int32_t> samples = IntegerTone(kFrames, channels, bits);
            const std::vector<float> expected = Expected(samples, bits);
            const std::vector<uint8_t> wav = WavImageOf(samples, channels, bits, kRate);
            for (const Form& form : forms)
            {
                SCOPED_TRACE(testing::Message() << form.name << ", " << bits << " bits, " << channels << " channels");
                aiffimage::Layout layout;
                layout.channels = channels;
                layout.bits = bits;
                layout.rate = kRate;
                layout.compression = form.compression;
                layout.soundOffset = form.soundOffset;
                layout.commonLast = form.commonLast;
                const std::vector<uint8_t> aiff = aiffimage::Make(samples, layout);
                for (int32_t stream : {0, 1, 2})
                {
                    SCOPED_TRACE(stream);
                    // Indexed by kind, then side: kind 0 is the AIFF clip and kind 1 the WAV clip
                    // of the same samples.
                    std::vector<float> heard[2][2];
                    for (int kind = 0; kind < 2; ++kind)
                    {
                        StoredClip stored;
                        stored.type = kind == 0 ? FMOD_SOUND_TYPE_AIFF : FMOD_SOUND_TYPE_WAV;
                        stored.stream = stream;
                        const std::vector<uint8_t>& bytes = kind == 0 ? aiff : wav;
                        // Streamed: from the file's resource image, behind other bytes.
                        std::vector<uint8_t> image(37, 0x5A);
                        AudioClip* clip = nullptr;
                        if (stream == AudioClip::kStreamFromDisc)
                        {
                            // The clip's bytes start at 37, an odd offset behind filler, so a
                            // reader that began at 0 or rounded the offset would not find the
                            // chunk header.
                            image.insert(image.end(), bytes.begin(), bytes.end());
                            stored.inResourceImage = true;
                            stored.resourceOffset = 37;
                            stored.resourceSize = (uint32_t)bytes.size();
                            clip = LoadWithStreamedImage(stored, image);
                        }
                        else
                        {
                            Fill(stored, bytes);
                            clip = Load(stored);
                        }
                        ASSERT_NE(nullptr, clip);
                        ASSERT_NE(nullptr, clip->GetSound()) << kind;
                        // Only the clips in the resource image play as streams. Stream mode 1 does
                        // not do so for these two types, unlike the Ogg Vorbis type in the tests
                        // above.
                        EXPECT_EQ(stream == AudioClip::kStreamFromDisc, clip->PlaysAsStream());
                        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
                        int soundChannels = 0, soundBits = 0;
                        clip->GetSound()->getFormat(&type, nullptr, &soundChannels, &soundBits);
                        EXPECT_EQ(stored.type, type);
                        EXPECT_EQ(channels, soundChannels);
                        EXPECT_EQ(bits, soundBits);
                        EXPECT_EQ(kFrames, clip->GetSampleCount());
                        EXPECT_EQ(kRate, clip->GetFrequency());
                        // Both sides are rendered for mono clips too: a mono clip must be heard
                        // alike on the left and on the right.
                        for (int side : {0, 1})
                            heard[kind][side] = Render(*clip, (unsigned)kFrames, side);
                        Unload();
                    }
                    for (int side : {0, 1})
                    {
                        ASSERT_EQ(kFrames, heard[0][side].size());
                        // Comparing the two clips first shows whether AIFF differs from WAV; the
                        // formula below then catches an error that both would share.
                        ASSERT_EQ(heard[1][side], heard[0][side]) << side;
                        // For stereo, frame 3 on the right is expected[7]; for mono the side is
                        // ignored and frame 3 is expected[3].
                        for (size_t f = 0; f < kFrames; ++f)
                            ASSERT_EQ(expected[f * channels + (channels == 1 ? 0 : side)], heard[0][side][f]) << f;
                    }
                }
                // The kit streaming the image from memory.
                FMOD_CREATESOUNDEXINFO info{};
                // An image in memory carries no length of its own, so the kit must be told it
                // here, and cbsize tells it which form of the structure it is given.
                info.cbsize = sizeof(info);
                info.length = (unsigned)aiff.size();
                FMOD::System* kit = m_Manager->GetKitSystem();
                FMOD::Sound* sound = nullptr;
                ASSERT_EQ(FMOD_OK, kit->createSound(reinterpret_cast<const char*>(aiff.data()),
                                                    FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_2D, &info, &sound));
                // (A COMM chunk after the sound data has the kit read the whole image.)
                unsigned length = 0;
                sound->getLength(&length, FMOD_TIMEUNIT_PCM);
                EXPECT_EQ(kFrames, length);
                FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
                sound->getFormat(&type, nullptr, nullptr, nullptr);
                EXPECT_EQ(FMOD_SOUND_TYPE_AIFF, type);
                FMOD::Channel* channel = nullptr;
                // The sound starts unpaused, so its first frame is the first one of the next mix.
                // Clearing the buffer after this call and before the mix keeps frame 0 of the
                // sound at index 0 of the output.
                ASSERT_EQ(FMOD_OK, kit->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
                kit->clearOutputBuffer();
                kit->mixFrames((unsigned)kFrames);
                const float* out = nullptr;
                unsigned count = 0;
                kit->getOutputBuffer(&out, &count);
                ASSERT_EQ(kFrames, count);
                // Goes over both sides in one pass: i = 7 is frame 3 on the right, which is
                // expected[7] for stereo and expected[3] for mono.
                for (size_t i = 0; i < count * 2; ++i)
                    ASSERT_EQ(expected[(i / 2) * channels + (channels == 1 ? 0 : i % 2)], out[i]) << i;
                // The channel is stopped before its sound is released, and the image in aiff
                // outlives both.
                channel->stop();
                sound->release();
            }
        }
}

// Damaged AIFF images are refused with the reason logged, by the kit whole and streamed from memory
// and by a clip (which loads silent); an image cut short anywhere is refused, never read past.
TEST_F(AudioClipTest, DamagedAiffImagesAreRefusedWithTheirReason)
{
    // 3000 stereo frames of 16 bits are 12000 bytes of sound data, which with the 8-byte SSND
    // header makes the 12008-byte chunk named in the messages below. Changing the frame count, the
    // channels or the width means changing those numbers too.
    const std::vector<int32_t> samples = IntegerTone(3000, 2, 16);
    aiffimage::Layout layout;
    layout.channels = 2;
    const std::vector<uint8_t> good = aiffimage::Make(samples, layout);
    // The positions found are those of the four-letter chunk names. The size follows at +4 and the
    // contents at +8, so in COMM the channels are at +8, the frames at +10, the bits at +14 and
    // the rate at +16.
    const size_t comm = aiffimage::FindChunk(good, "COMM");
    const size_t ssnd = aiffimage::FindChunk(good, "SSND");
    const size_t anno = aiffimage::FindChunk(good, "ANNO");
    ASSERT_NE(std::string::npos, comm);
    ASSERT_NE(std::string::npos, ssnd);
    ASSERT_NE(std::string::npos, anno);
    // AIFF keeps its rate as an 80-bit float: a sign bit and a 15-bit exponent biased by 16383,
    // then a 64-bit mantissa whose top bit is the integer 1. Exponent 16383 + 15 with mantissa
    // 0xBB80000000000000 is 48000, and with 0x8000 set it is -48000. Exponent 16383 - 2 with
    // mantissa 0x8000000000000000 is 1/4.
    auto rate = [&](std::vector<uint8_t>& image, uint16_t exponent, uint64_t mantissa) {
        aiffimage::SetBE(image, comm + 16, exponent, 2);
        aiffimage::SetBE(image, comm + 18, mantissa, 8);
    };
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* logged;         // whole
        // Null where the streamed read gives the same reason as the whole one.
        const char* loggedStreamed; // streamed from memory
    };
    const char* kBadRate = "AIFF: the sample rate is not a number of hertz from 1 to 1000000";
    // Only the cut inside SSND reads differently when streamed. The image is 12070 bytes long and
    // becomes 11970; the chunk's contents start at byte 62, leaving 11908, and its samples at byte
    // 70. The whole read measures the chunk and the streamed one the sound data. The huge sizes
    // need sums wider than 32 bits: 4294967295 frames of 4 bytes are 17179869180.
    const Case cases[] = {
        {"COMM too short", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, comm + 4, 10, 4); },
         "AIFF: the COMM chunk holds 10 bytes, fewer than 18", nullptr},
        {"SSND too short", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, ssnd + 4, 4, 4); },
         "AIFF: the SSND chunk holds 4 bytes, fewer than its 8-byte header", nullptr},
        {"cut inside SSND", [&](std::vector<uint8_t>& i) { i.resize(i.size() - 100); },
         "AIFF: the 'SSND' chunk of 12008 bytes runs past the end of the file (11908 bytes left)",
         "AIFF: 12000 bytes of sound data from byte 70 on, the file holds 11970"},
        {"chunk size past the end", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, anno + 4, 0xFFFFFF01u, 4); },
         "AIFF: the 'ANNO' chunk of 4294967041 bytes runs past the end of the file", nullptr},
        {"zero channels", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, comm + 8, 0, 2); },
         "AIFF: 0 channels (1 to 16 are played)", nullptr},
        {"17 channels", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, comm + 8, 17, 2); },
         "AIFF: 17 channels (1 to 16 are played)", nullptr},
        {"12 bits", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, comm + 14, 12, 2); },
         "AIFF: samples of 12 bits (8, 16, 24 or 32 are played)", nullptr},
        {"rate NaN", [&](std::vector<uint8_t>& i) { rate(i, 0x7FFF, 0xC000000000000000ull); }, kBadRate, nullptr},
        {"rate infinite", [&](std::vector<uint8_t>& i) { rate(i, 0x7FFF, 0x8000000000000000ull); }, kBadRate, nullptr},
        {"rate 0", [&](std::vector<uint8_t>& i) { rate(i, 0, 0); }, kBadRate, nullptr},
        {"rate negative", [&](std::vector<uint8_t>& i) { rate(i, 0x8000 | (16383 + 15), 0xBB80000000000000ull); },
         kBadRate, nullptr},
        {"rate 2^40 Hz", [&](std::vector<uint8_t>& i) { rate(i, 16383 + 40, 0x8000000000000000ull); }, kBadRate,
         nullptr},
        {"rate 1/4 Hz", [&](std::vector<uint8_t>& i) { rate(i, 16383 - 2, 0x8000000000000000ull); }, kBadRate, nullptr},
        {"frames beyond the data", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, comm + 10, 3001, 4); },
         "AIFF: 3001 frames need 12004 bytes of sound data, the SSND chunk holds 12000", nullptr},
        {"frames 2^32 - 1", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, comm + 10, 0xFFFFFFFFu, 4); },
         "AIFF: 4294967295 frames need 17179869180 bytes of sound data, the SSND chunk holds 12000", nullptr},
        {"SSND offset past its chunk", [&](std::vector<uint8_t>& i) { aiffimage::SetBE(i, ssnd + 8, 0xFFFFFFF0u, 4); },
         "AIFF: the SSND data offset 4294967280 lies past its chunk of 12008 bytes", nullptr},
        {"no SSND", [&](std::vector<uint8_t>& i) { std::memcpy(i.data() + ssnd, "XSND", 4); }, "AIFF: no SSND chunk",
         nullptr},
    };
    FMOD::System* kit = m_Manager->GetKitSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so one case's damage never reaches the next.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        for (bool streamed : {false, true})
        {
            LogCapture log(LogCapture::kQuietConsole);
            FMOD_CREATESOUNDEXINFO info{};
            info.cbsize = sizeof(info);
            info.length = (unsigned)bad.size();
            FMOD::Sound* sound = nullptr;
            // A stream could put off reading its data until it plays; asking for both modes makes
            // sure the refusal comes from createSound itself either way.
            const FMOD_MODE mode = FMOD_OPENMEMORY | (streamed ? (FMOD_MODE)FMOD_CREATESTREAM : 0);
            EXPECT_NE(FMOD_OK, kit->createSound(reinterpret_cast<const char*>(bad.data()), mode, &info, &sound));
            EXPECT_EQ(nullptr, sound);
            const char* line = streamed && c.loggedStreamed != nullptr ? c.loggedStreamed : c.logged;
            EXPECT_TRUE(log.Contains(line)) << streamed << "\n" << log.Text();
            // One refusal logs one error. A second line would mean the kit had gone on after
            // finding the fault, or had reported it twice.
            EXPECT_EQ(1, log.Count(LogType::Error)) << streamed << "\n" << log.Text();
        }
        // A new capture, so the messages of the two direct attempts cannot satisfy the checks on
        // the clip. The clip must pass on the kit's reason and add its own line with its name.
        LogCapture log(LogCapture::kQuietConsole);
        StoredClip stored;
        stored.name = "damaged";
        stored.type = FMOD_SOUND_TYPE_AIFF;
        Fill(stored, bad);
        AudioClip* clip = Load(stored);
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(nullptr, clip->GetSound());
        EXPECT_EQ(nullptr, clip->CreateChannel());
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        EXPECT_TRUE(log.Contains("Audio clip 'damaged' could not be loaded")) << log.Text();
        Unload();
    }
    // AIFC compressions other than "NONE" and "sowt" are refused by name.
    {
        aiffimage::Layout ulaw;
        // The samples and chunks are otherwise well formed, so the compression name alone is the
        // cause of the refusal.
        ulaw.compression = "ulaw";
        const std::vector<uint8_t> image = aiffimage::Make(IntegerTone(100, 1, 16), ulaw);
        LogCapture log(LogCapture::kQuietConsole);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned)image.size();
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_ERR_FORMAT,
                  kit->createSound(reinterpret_cast<const char*>(image.data()), FMOD_OPENMEMORY, &info, &sound));
        EXPECT_TRUE(log.Contains("AIFC: compression 'ulaw' is not supported (only 'NONE' and 'sowt')")) << log.Text();
    }
    // Cut short anywhere (but for the last pad-free byte): refused, whole and streamed.
    LogCapture quiet(LogCapture::kQuietConsole);
    // Every length below 200 is tried, which covers the chunk headers; beyond that, in the plain
    // sample data, steps of 97 will do. For the 12070-byte image that is 323 lengths, each tried
    // whole and streamed. Length 0 is among them.
    for (size_t cut = 0; cut < good.size(); cut += cut < 200 ? 1 : 97)
        for (bool streamed : {false, true})
        {
            FMOD_CREATESOUNDEXINFO info{};
            info.cbsize = sizeof(info);
            info.length = (unsigned)cut;
            FMOD::Sound* sound = nullptr;
            const FMOD_MODE mode = FMOD_OPENMEMORY | (streamed ? (FMOD_MODE)FMOD_CREATESTREAM : 0);
            // The buffer still holds the full image and only the length passed is shorter. If the
            // kit accepted it, it would have taken bytes from beyond the length it was given.
            ASSERT_NE(FMOD_OK, kit->createSound(reinterpret_cast<const char*>(good.data()), mode, &info, &sound))
                << cut << " " << streamed;
        }
}

TEST(AudioClipTables, ExtensionsAndSupportedTypes)
{
    struct Case
    {
        const char* extension;
        int32_t type;
        bool supported;
    };
    // Knowing a type and supporting it are separate answers: mp3 and mp2 have type 13 but are not
    // supported. Case is ignored, and the whole string has to match, so "ogg?x=1" gets 0 and the
    // caller must strip a URL's query first. "aiff" has no type here, although clips stored with
    // the AIFF type do play.
    const Case cases[] = {{"ogg", 14, true},  {"OGG", 14, true}, {"mp3", 13, false}, {"MP3", 13, false},
                          {"mp2", 13, false}, {"Wav", 20, true}, {"it", 10, true},   {"xm", 21, true},
                          {"s3m", 17, true},  {"mod", 12, true}, {"ogg?x=1", 0, false}, {"", 0, false},
                          {"aiff", 0, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type, AudioClip::GetAudioTypeFromExtension(c.extension)) << c.extension;
        EXPECT_EQ(c.supported, AudioClip::IsSupportedAudioExtension(c.extension)) << c.extension;
    }
}

TEST(AudioClipTables, TheWavWrapMatchesItsLayout)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    dynamic_array<uint8_t> wav(kMemTempAlloc);
    // The arguments are the rate, the number of data bytes, the channels, the bits per sample, the
    // source and the output. The output is the 44-byte header plus the 6 bytes, 50 in all.
    AudioClip::WrapRawPCMAsWAV(22050, 6, 1, 16, bytes, wav);
    ASSERT_EQ(50u, wav.size());
    // The numbers are little-endian. The RIFF size 42 is the 36 header bytes after it plus the 6
    // data bytes. 0x5622 is 22050 frames a second, 0xAC44 is 44100 bytes a second (22050 * 2), and
    // 2 is the size of one mono 16-bit frame.
    const uint8_t header[] = {'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 6, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(header, wav.data(), 44));
    EXPECT_EQ(0, std::memcmp(bytes, wav.data() + 44, 6));
}

// Clip sounds made on other threads (the loading thread's post-load) while the mixer runs.
TEST_F(AudioClipTest, SoundsMadeOnOtherThreadsWhileMixing)
{
    const std::vector<int16_t> pcm = Tone(2000, 1);
    // Four clips have to be loaded at the same time, so the test writes files under its own names
    // instead of using Load and Unload, which keep track of only one path.
    std::vector<AudioClip*> clips;
    for (int i = 0; i < 4; ++i)
    {
        StoredClip stored;
        stored.stream = 1;
        stored.type = 14;
        stored.data = WavOf(pcm, 1, kRate);
        SerializedFileWriter writer{SerializedFileWriterOptions()};
        m_Path = m_Data.Path("threads" + std::to_string(i) + ".assets");
        ASSERT_TRUE(writer.AddObject(1, ClassID_AudioClip, stored) && writer.WriteToFile(m_Path));
        clips.push_back(ReadBack<AudioClip>(m_Data, m_Path));
        // The fatal checks stand before the threads start. One placed between the start and the
        // join would return with threads still joinable, and that ends the whole process.
        ASSERT_NE(nullptr, clips.back());
    }
    std::vector<std::thread> threads;
    // Each thread keeps to its own clip, so what the threads share is the kit and the manager, not
    // a clip. Every clip makes its sound 25 times over while this thread mixes 50 blocks of 256
    // frames.
    for (AudioClip* clip : clips)
        threads.emplace_back([clip] {
            for (int i = 0; i < 25; ++i)
                clip->PostLoadThreaded();
        });
    FMOD::System* kit = m_Manager->GetKitSystem();
    for (int i = 0; i < 50; ++i)
        kit->mixFrames(256);
    // The clips are looked at and deleted only after the join, when nothing else touches them.
    for (std::thread& thread : threads)
        thread.join();
    for (AudioClip* clip : clips)
    {
        EXPECT_NE(nullptr, clip->GetSound());
        // Still one instance after 25 further rounds: a new post-load replaces the clip's sound
        // and does not add to it.
        EXPECT_EQ(1u, clip->GetInstanceCount());
    }
    // The names must match those used when writing, since the loaded objects are found by their
    // path.
    for (int i = 0; i < 4; ++i)
        DeleteLoadedObjects(m_Data, m_Data.Path("threads" + std::to_string(i) + ".assets"));
}

// The clip fuzz target's seeds (written at build time by MakeAudioClipSeeds) through the target's
// body: each reads, makes its sound and plays; cut and damaged copies never crash.
TEST_F(AudioClipTest, FuzzSeedsReadAndPlayAndDamagedCopiesDoNotCrash)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        AudioClipFuzz::Outcome outcome;
        AudioClipFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.clips) << name;
        EXPECT_EQ(1, outcome.withSound) << name << log.Text();
        EXPECT_EQ(1, outcome.played) << name;
        // Checked before the cut and flipped copies run, as those may log errors of their own and
        // share this capture.
        EXPECT_EQ(0, log.Count(LogType::Error)) << name << log.Text();
        // The damaged runs pass no outcome. Whether such a copy loads or plays is left open; it
        // only has to come back.
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { AudioClipFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { AudioClipFuzz::RunInput(data, size); });
    };
    // The minimum count keeps the test from passing on an empty or missing seed folder, where the
    // callback would never run.
    EXPECT_GE(ReplayCorpus(KAVRA_AUDIO_CLIP_SEED_CORPUS, replay), 9u);
}

// The download fuzz target's seeds (tones as download bodies, partly or wholly arrived) through the
// target's body: the clip of the body's own type plays, streamed and whole, at the latest once the
// rest has arrived; cut and damaged copies (truncated downloads among them) never crash.
TEST_F(AudioClipTest, DownloadFuzzSeedsPlayOnceArrivedAndDamagedCopiesDoNotCrash)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        DownloadAudioFuzz::Outcome outcome;
        DownloadAudioFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        // At least two plays are asked for, as the same body has to play both as a stream and as a
        // whole clip.
        EXPECT_GE(outcome.played, 2) << name << log.Text();
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { DownloadAudioFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {1, 7, 0}, [](const uint8_t* data, size_t size) { DownloadAudioFuzz::RunInput(data, size); });
    };
    // As above, a floor on the number of seeds, so that a folder without them fails the test.
    EXPECT_GE(ReplayCorpus(KAVRA_DOWNLOAD_AUDIO_SEED_CORPUS, replay), 4u);
}

// Clips from downloads over a loopback server: a WAV download is not ready until it has arrived,
// then plays its samples (read through the kit's user-file callbacks); MPEG audio, trackers asked
// to stream and URLs without a known type are refused with their messages.
// A download clip asked to stream plays while it arrives: ready once the Vorbis headers have come,
// its channel plays what has arrived and waits (silent) at the gate, then goes on exactly where it
// stopped; the heard samples are libvorbisfile's. The kit cannot seek it.
// Clips streamed from disc in a file with a streamed resource image: the stored form holds the
// data's size and offset there, and the clip plays its range of that file as a stream (WAV and
// Vorbis), one kit sound per play; a range outside the file leaves the clip silent with an error.
TEST_F(AudioClipTest, ClipsStreamedFromTheResourceImagePlayTheirRangeOfIt)
{
    // The same tone serves both clips. Dividing a 16-bit value by 32768 is exact in float, so the
    // quotients are at once the input of the encoder and the exact expectation for the WAV clip;
    // the Vorbis clip is compared with its decoded reference.
    const std::vector<int16_t> pcm = Tone(60000, 1);
    const dynamic_array<uint8_t> wav = WavOf(pcm, 1, kRate);
    std::vector<float> signal(60000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = pcm[i] / 32768.0f;
    const std::vector<uint8_t> ogg = EncodeVorbis(signal, 1, kRate);
    const std::vector<float> vorbis = DecodeVorbisReference(ogg);
    // The image: junk, the WAV, junk, the Ogg, junk.
    std::vector<uint8_t> image(100, 0xAB);
    // Each offset is the image's size just before the bytes go in: 100 for the WAV, and 100 plus
    // the WAV's size plus 77 for the Ogg. The filler on either side would break the header or the
    // samples if a clip read outside its range.
    const uint32_t wavAt = (uint32_t)image.size();
    image.insert(image.end(), wav.begin(), wav.end());
    image.insert(image.end(), 77, 0xCD);
    const uint32_t oggAt = (uint32_t)image.size();
    image.insert(image.end(), ogg.begin(), ogg.end());
    image.insert(image.end(), 50, 0xEF);

    struct Case
    {
        const char* name;
        int32_t type;
        uint32_t offset, size;
        std::vector<float> expected;
    };
    std::vector<float> wavSamples(signal);
    const Case cases[] = {{"wav", FMOD_SOUND_TYPE_WAV, wavAt, (uint32_t)wav.size(), wavSamples},
                          {"vorbis", FMOD_SOUND_TYPE_OGGVORBIS, oggAt, (uint32_t)ogg.size(), vorbis}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredClip stored;
        stored.type = c.type;
        stored.stream = AudioClip::kStreamFromDisc;
        stored.inResourceImage = true;
        stored.resourceOffset = c.offset;
        stored.resourceSize = c.size;
        AudioClip* clip = LoadWithStreamedImage(stored, image);
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(m_Path + ".resS", clip->GetResourcePath());
        EXPECT_EQ(c.offset, clip->GetResourceOffset());
        EXPECT_EQ(c.size, clip->GetResourceSize());
        // The clip holds just the path, offset and size; its bytes stay in the file and are read
        // as it plays.
        EXPECT_TRUE(clip->GetAudioData().empty());
        ASSERT_NE(nullptr, clip->GetSound());
        EXPECT_TRUE(clip->PlaysAsStream());
        EXPECT_EQ(c.expected.size(), clip->GetSampleCount());
        EXPECT_EQ(1, clip->GetChannelCount());
        const std::vector<float> out = Render(*clip, (unsigned)c.expected.size());
        ASSERT_EQ(c.expected.size(), out.size());
        // Exact equality over the full length also covers the end of the range, where reading on
        // would bring in filler bytes.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(c.expected[i], out[i]) << i;
        Unload();
    }
    // A range past the end of the image: loaded, silent, the reason logged.
    StoredClip outside;
    outside.stream = AudioClip::kStreamFromDisc;
    outside.inResourceImage = true;
    // Only 10 of the 1000 bytes asked for lie inside the image, so the range begins within the
    // file but ends past it.
    outside.resourceOffset = (uint32_t)image.size() - 10;
    outside.resourceSize = 1000;
    LogCapture log(LogCapture::kQuietConsole);
    AudioClip* clip = LoadWithStreamedImage(outside, image);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(nullptr, clip->GetSound());
    EXPECT_TRUE(log.Contains("could not be loaded: End of file unexpectedly reached")) << log.Text();
    EXPECT_EQ(nullptr, clip->CreateChannel());
    Unload();
}

TEST_F(AudioClipTest, ADownloadStreamPlaysWhileItArrives)
{
    // A tone over noise: its half lies well past the headers.
    std::vector<float> signal(96000);
    // A fixed start value makes the noise the same on each run. The unsigned multiplication wraps,
    // noise >> 8 leaves 24 bits, and dividing by 2^24 gives 0 up to just under 1, so the noise
    // stays within 0.1 of zero. With the tone's 0.4 the peak is about 0.5 and nothing clips.
    uint32_t noise = 12345;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        signal[i] = 0.4f * (float)std::sin(2.0 * 3.14159265358979323846 * 440.0 * (double)i / kRate) +
                    0.2f * ((float)(noise >> 8) / 16777216.0f - 0.5f);
    }
    const std::vector<uint8_t> ogg = EncodeVorbis(signal, 1, kRate);
    const std::vector<float> reference = DecodeVorbisReference(ogg);
    // Shared by the test and the server's responses: the server holds the body back at the gate
    // until the test opens it, so how much has arrived does not depend on timing.
    auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    // The handler refers to ogg and gate by reference. The server is declared after them and is
    // therefore destroyed before them.
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.body = std::make_shared<std::string>(ogg.begin(), ogg.end());
        response.writeSize = 1024;
        response.gate = gate;
        response.gateAfter = ogg.size() / 2;
        return response;
    }));
    AudioModuleInterface* audio = GetAudioInterface();
    WWW* download = WWW::Create(server.Url("/tone.ogg").c_str(), nullptr, -1, WWW::Headers());
    AudioClip* clip = static_cast<AudioClip*>(audio->CreateAudioClipFromDownload(*download, false, true, 0));
    ASSERT_NE(nullptr, clip);
    // Polls for about four seconds at least before giving up, so a server that never reaches the
    // gate fails the assert below instead of hanging the test.
    for (int i = 0; i < 2000 && !gate->Reached(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(gate->Reached());
    bool ready = false;
    // The clip is polled as well, because the bytes the server has sent may still be on their way
    // to the download. The result is kept in ready for the assert.
    for (int i = 0; i < 2000 && !(ready = clip->IsReadyToPlay()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(ready) << m_Manager->GetLastKitErrorString() << " progress " << download->GetProgress();
    EXPECT_TRUE(clip->PlaysAsStream());
    // Shows that the clip was ready on part of its data: the second half is still behind the gate.
    EXPECT_LT(download->GetProgress(), 1.0f);
    FMOD::Channel* channel = clip->CreateChannel();
    ASSERT_NE(nullptr, channel);
    channel->setMode(FMOD_2D);
    channel->setPaused(false);
    // The refused seek must also leave the position alone, as the samples heard are compared from
    // the very first one.
    EXPECT_EQ(FMOD_ERR_INVALID_POSITION, channel->setPosition(1000, FMOD_TIMEUNIT_PCM));
    FMOD::System* kit = m_Manager->GetKitSystem();
    std::vector<float> heard;
    int silentBlocks = 0;
    // Half of the 96000 frames is roughly 47 blocks of 1024, so by block 60 the channel has run
    // dry for about a dozen blocks. The rest needs about as many blocks again, and the limit of
    // 400 stops the loop if the stream never goes on.
    for (int block = 0; block < 400 && heard.size() < reference.size(); ++block)
    {
        if (block == 60)
        {
            // The gate opens and the full body is awaited before the next mix, so from here on the
            // stream cannot run dry again and the remaining samples follow without a gap.
            gate->Open();
            download->WaitUntilDone();
        }
        kit->clearOutputBuffer();
        kit->mixFrames(1024);
        const float* out = nullptr;
        unsigned count = 0;
        kit->getOutputBuffer(&out, &count);
        // Drops the silence at the end of a block by walking back over exact zeros on the left
        // side. What is left is joined to the earlier blocks, so the waiting time vanishes and
        // heard can be compared with the reference index by index.
        unsigned end = count;
        while (end > 0 && out[(end - 1) * 2] == 0.0f)
            --end;
        silentBlocks += end < count ? 1 : 0;
        for (unsigned i = 0; i < end; ++i)
            heard.push_back(out[i * 2]);
    }
    // Proves that the channel really waited. Without this, a download that had slipped past the
    // gate would pass the sample check just as well.
    EXPECT_GT(silentBlocks, 10);
    ASSERT_GE(heard.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(reference[i], heard[i]) << i;
    // The clip goes first, as it holds its own reference to the download; the test then gives up
    // the one it got from Create.
    DeleteObjectInternal(clip);
    download->Release();
}

TEST_F(AudioClipTest, DownloadClipsWaitForTheirBytesAndRefuseWhatCannotPlay)
{
    const std::vector<int16_t> pcm = Tone(48000, 1);
    const dynamic_array<uint8_t> wav = WavOf(pcm, 1, kRate);
    auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    LoopbackHttpServer server;
    // The handler ignores the path and answers every request with the same WAV body, so the
    // refusals further down can only come from the URL's extension.
    ASSERT_TRUE(server.Start([&](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.body = std::make_shared<std::string>(wav.begin(), wav.end());
        response.writeSize = 4096;
        response.gate = gate;
        // A thousand bytes are more than a WAV header needs, so a clip that judged by the header
        // alone would wrongly call itself ready.
        response.gateAfter = 1000;
        return response;
    }));
    AudioModuleInterface* audio = GetAudioInterface();
    ASSERT_NE(nullptr, audio);
    WWW* download = WWW::Create(server.Url("/tone.WAV").c_str(), nullptr, -1, WWW::Headers());
    // The third argument asks for streaming. It is false here, so the clip must wait for the whole
    // body. The upper-case extension in the URL is still recognised as WAV.
    AudioClip* clip = static_cast<AudioClip*>(audio->CreateAudioClipFromDownload(*download, false, false, 0));
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(FMOD_SOUND_TYPE_WAV, clip->GetType());
    // One reference belongs to the test and one to the clip, which keeps the download alive for as
    // long as it needs the bytes.
    EXPECT_EQ(2, download->GetRefCount());
    for (int i = 0; i < 2000 && !gate->Reached(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(clip->IsReadyToPlay());
    EXPECT_EQ(AudioClip::kUnloaded, clip->GetLoadState());
    gate->Open();
    download->WaitUntilDone();
    // The load state turns to kLoaded only with this call: asking whether the clip is ready is
    // also what makes its sound once the data is there.
    ASSERT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(AudioClip::kLoaded, clip->GetLoadState());
    const std::vector<float> out = Render(*clip, 2000);
    for (size_t i = 0; i < out.size(); i += 13)
        ASSERT_FLOAT_EQ((float)pcm[i] / 32768.0f, out[i]) << i;
    // Deleting the clip gives its reference back, so the count falls to 1 before the test releases
    // its own.
    DeleteObjectInternal(clip);
    EXPECT_EQ(1, download->GetRefCount());
    download->Release();

    struct Case
    {
        const char* path;
        bool stream;
        const char* message;
    };
    // The two MPEG cases differ in the stream flag and are refused either way. The tracker file is
    // refused because streaming was asked for, and the last path has no extension to tell the type
    // by.
    const Case refused[] = {
        {"/song.mp3", false, "Streaming of 'mp3' on this platform is not supported"},
        {"/song.MP2", true, "Streaming of 'mp2' on this platform is not supported"},
        {"/song.xm", true, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"/song", false, "Unable to determine the audio type from the URL ("},
    };
    // The requests below share this gate. It has to be open for their bodies to arrive, or
    // WaitUntilDone at the end of the loop would not return.
    gate->Open();
    for (const Case& c : refused)
    {
        WWW* other = WWW::Create(server.Url(c.path).c_str(), nullptr, -1, WWW::Headers());
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(nullptr, audio->CreateAudioClipFromDownload(*other, false, c.stream, 0)) << c.path;
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        // A refused clip must leave no reference behind. The count is still the test's own 1, so
        // the Release below is the last one.
        EXPECT_EQ(1, other->GetRefCount());
        other->WaitUntilDone();
        other->Release();
    }
}
