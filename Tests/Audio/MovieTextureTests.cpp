// Movie textures over movies encoded here with libtheoraenc and libvorbisenc: header parsing and
// "DURATION", damaged data, pictures compared with libtheora's own decode of the same bytes through
// the YUV tables, the clamped clock, loop and end, the sound's 16-bit PCM in the clip queue against
// libvorbis's, a stored movie read back through the asset file manager, the frame on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "Audio/AudioTestSupport.h"
#include "Audio/Fuzz/MovieFuzzBody.h"
#include "Audio/Fuzz/MovieTextureFuzzBody.h"
#include "Audio/ScopedAudioManager.h"
#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/OggMovieEncoder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <theora/theora.h>

using namespace oggmovie;

namespace MovieTests
{
double s_Now = 0.0;
double FakeNow()
{
    return s_Now;
}

// The whole movie handed to a new sync state at once.
void SyncWholeMovie(ogg_sync_state& sync, const std::vector<uint8_t>& movie)
{
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, (long)movie.size());
    std::memcpy(buffer, movie.data(), movie.size());
    ogg_sync_wrote(&sync, (long)movie.size());
}

// Every picture of a movie as libtheora's older interface decodes it, converted by the tables.
std::vector<std::vector<uint8_t>> ReferenceFrames(const std::vector<uint8_t>& movie, int& width, int& height)
{
    std::vector<std::vector<uint8_t>> frames;
    ogg_sync_state sync;
    SyncWholeMovie(sync, movie);
    theora_info info;
    theora_comment comment;
    theora_info_init(&info);
    theora_comment_init(&comment);
    ogg_stream_state stream;
    bool haveStream = false;
    int headers = 0;
    theora_state state;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0)
    {
        if (!haveStream && ogg_page_bos(&page))
        {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            ogg_stream_pagein(&stream, &page);
            ogg_packet first;
            ogg_stream_packetout(&stream, &first);
            if (theora_decode_header(&info, &comment, &first) >= 0)
            {
                haveStream = true;
                headers = 1;
                continue;
            }
            ogg_stream_clear(&stream);
            continue;
        }
        if (!haveStream || ogg_page_serialno(&page) != stream.serialno)
            continue;
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) > 0)
        {
            if (headers < 3)
            {
                theora_decode_header(&info, &comment, &packet);
                if (++headers == 3)
                    theora_decode_init(&state, &info);
                continue;
            }
            if (theora_decode_packetin(&state, &packet) != 0)
                continue;
            yuv_buffer yuv;
            theora_decode_YUVout(&state, &yuv);
            width = (int)info.frame_width;
            height = (int)info.frame_height;
            std::vector<uint8_t> rgb((size_t)width * height * 3);
            const YuvToRgbTables& t = GetYuvToRgbTables();
            for (int k = 0; k < height; ++k)
                for (int c = 0; c < width; ++c)
                {
                    const int y = yuv.y[(size_t)yuv.y_stride * (info.offset_y + k) + info.offset_x + c];
                    const size_t chroma = (size_t)(info.offset_y / 2) * yuv.uv_stride + info.offset_x / 2 +
                                          (size_t)((k & ~1) * yuv.uv_stride) / 2 + (size_t)(c / 2);
                    const int u = yuv.u[chroma], v = yuv.v[chroma];
                    uint8_t* out = &rgb[((size_t)k * width + c) * 3];
                    out[0] = t.Clamp(t.y[y] + t.vRed[v]);
                    out[1] = t.Clamp(t.y[y] - t.uGreen[u] - t.vGreen[v]);
                    out[2] = t.Clamp(t.y[y] + t.uBlue[u]);
                }
            frames.push_back(rgb);
        }
    }
    if (headers >= 3)
        theora_clear(&state);
    if (haveStream)
        ogg_stream_clear(&stream);
    theora_comment_clear(&comment);
    theora_info_clear(&info);
    ogg_sync_clear(&sync);
    return frames;
}

// The movie's sound as libvorbis alone decodes it, through the player's 16-bit rounding rule.
std::vector<int16_t> LibvorbisPCM16(const std::vector<uint8_t>& bytes, int channels)
{
    std::vector<int16_t> expected;
    ogg_sync_state sync;
    SyncWholeMovie(sync, bytes);
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    ogg_stream_state stream;
    vorbis_dsp_state vd;
    vorbis_block vb;
    int headers = 0;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0)
    {
        if (headers == 0)
            ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) > 0)
        {
            if (headers < 3)
            {
                vorbis_synthesis_headerin(&vi, &vc, &packet);
                if (++headers == 3)
                {
                    vorbis_synthesis_init(&vd, &vi);
                    vorbis_block_init(&vd, &vb);
                }
                continue;
            }
            if (vorbis_synthesis(&vb, &packet) == 0)
                vorbis_synthesis_blockin(&vd, &vb);
            float** pcm;
            int n;
            while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0)
            {
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                    {
                        // Toward minus infinity as the player rounds: below 0, -0.99999994 then truncation.
                        const float v = pcm[c][i] * 32767.0f + 0.5f;
                        const int s = v < 0.0f ? (int)(v - 0.99999994f) : (int)v;
                        expected.push_back((int16_t)std::max(-32768, std::min(32767, s)));
                    }
                vorbis_synthesis_read(&vd, n);
            }
        }
    }
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    ogg_stream_clear(&stream);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ogg_sync_clear(&sync);
    return expected;
}

// A looping sound of the given silent samples playing on the kit (the sound made is handed back
// for its release); null when the kit refused.
FMOD::Channel* PlayLoopedSilence(FMOD::System& kit, const std::vector<float>& silence, FMOD::Sound*& sound)
{
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)(silence.size() * 4);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Channel* channel = nullptr;
    if (kit.createSound(reinterpret_cast<const char*>(silence.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL,
                        &info, &sound) != FMOD_OK ||
        kit.playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
        return nullptr;
    return channel;
}

// The picture in the frame buffer (top row first) as RGB.
std::vector<uint8_t> Shown(MovieTexture& movie)
{
    const int w = movie.GetDataWidth(), h = movie.GetDataHeight();
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int k = 0; k < h; ++k)
    {
        const uint8_t* row = movie.GetFrameBufferRow(h - 1 - k);
        for (int c = 0; c < w; ++c)
            std::memcpy(&rgb[((size_t)k * w + c) * 3], row + c * 4 + 1, 3);
    }
    return rgb;
}

class MovieTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        s_Now = 0.0;
        TimeManager::SetRealTimeSourceForTests(&FakeNow);
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
        TimeManager::SetRealTimeSourceForTests(nullptr);
    }
    MovieTexture* Movie(const std::vector<uint8_t>& bytes)
    {
        MovieTexture* movie = static_cast<MovieTexture*>(
            Object::AllocateAndAssignInstanceID(MovieTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        movie->Reset();
        movie->SetMovieData(bytes.data(), bytes.size());
        movie->OpenMovie();
        m_Objects.push_back(movie);
        return movie;
    }

    Object* m_SavedTime = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<Object*> m_Objects;
    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
};

TEST_F(MovieTextureTest, HeadersGiveTheStreamsPictureSizeAndDuration)
{
    struct Case
    {
        int width, height, soundChannels;
        bool video;
        std::string comment;
        float duration;
    };
    const Case cases[] = {{64, 48, 1, true, "DURATION=12.5", 12.5f},   {64, 48, 2, true, "duration=12.5", -1.0f},
                          {64, 48, 2, true, "", -1.0f},                {33, 17, 0, true, "DURATION=3.25", 3.25f},
                          {0, 0, 2, false, "DURATION=2", 2.0f},        {64, 48, 1, true, "DUR", -1.0f}};
    for (const Case& c : cases)
    {
        MovieRecipe recipe;
        recipe.width = std::max(c.width, 16);
        recipe.height = std::max(c.height, 16);
        recipe.video = c.video;
        recipe.soundChannels = c.soundChannels;
        recipe.comment = c.comment;
        recipe.frames = 4;
        MovieTexture* movie = Movie(EncodeMovie(recipe));
        OggMoviePlayer& player = movie->GetPlayer();
        ASSERT_TRUE(player.IsReady()) << c.comment;
        EXPECT_EQ(c.video, player.HasVideo());
        EXPECT_EQ(c.soundChannels > 0, player.HasSound());
        EXPECT_EQ(c.width, player.GetFrameWidth());
        EXPECT_EQ(c.height, player.GetFrameHeight());
        EXPECT_EQ(c.width, movie->GetDataWidth());
        EXPECT_EQ(c.soundChannels, player.GetSoundChannelCount());
        EXPECT_FLOAT_EQ(c.duration, movie->GetDuration()) << c.comment;
    }
}

TEST_F(MovieTextureTest, DamagedMoviesOpenNothingAndPlayNothing)
{
    MovieRecipe recipe;
    recipe.soundChannels = 1;
    const std::vector<uint8_t> good = EncodeMovie(recipe);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (uint8_t)(i * 131 + 7);
    // The second Theora header's body, damaged inside an otherwise sound page.
    std::vector<uint8_t> damaged = good;
    for (size_t i = 120; i < 400 && i < damaged.size(); ++i)
        damaged[i] ^= 0x5A;
    for (const std::vector<uint8_t>* bytes : {&truncated, &garbage, &damaged})
    {
        LogCapture log(LogCapture::kQuietConsole);
        MovieTexture* movie = Movie(*bytes);
        EXPECT_FALSE(movie->GetPlayer().IsReady());
        movie->Play();
        EXPECT_FALSE(movie->IsMoviePlaying());
        EXPECT_FALSE(movie->IsPlaying());
        EXPECT_FALSE(movie->IsReadyToPlay());
        movie->Update();
    }
    LogCapture log(LogCapture::kQuietConsole);
    OggMoviePlayer player;
    EXPECT_FALSE(player.LoadMoveData(nullptr, 10));
    EXPECT_NE(std::string::npos, log.Text().find("LoadMoveData got NULL!"));
}

TEST_F(MovieTextureTest, FramesFollowTheClampedClockAndEqualLibtheorasPictures)
{
    MovieRecipe recipe;
    recipe.width = 34;
    recipe.height = 18;
    recipe.frames = 12;
    const std::vector<uint8_t> bytes = EncodeMovie(recipe);
    int width = 0, height = 0;
    const std::vector<std::vector<uint8_t>> reference = ReferenceFrames(bytes, width, height);
    ASSERT_EQ(12u, reference.size());
    MovieTexture* movie = Movie(bytes);
    ASSERT_TRUE(movie->GetPlayer().IsReady());
    movie->Play();
    EXPECT_TRUE(movie->IsMoviePlaying());
    size_t next = 0;
    int shown = 0;
    for (int step = 0; step < 200 && movie->IsMoviePlaying(); ++step)
    {
        // A long stall counts as 0.1 s only.
        s_Now += step == 5 ? 30.0 : 0.05;
        VideoFrameTexture::UpdateAll();
        const std::vector<uint8_t> picture = Shown(*movie);
        for (size_t k = next; k < reference.size(); ++k)
            if (picture == reference[k])
            {
                if (k > next || shown == 0)
                    ++shown;
                next = k;
                break;
            }
    }
    EXPECT_EQ(11u, next) << "the last picture was shown";
    EXPECT_GE(shown, 6);
    EXPECT_FALSE(movie->IsMoviePlaying()) << "a movie without loop stops at its end";
    EXPECT_TRUE(movie->IsPlaying()) << "the texture keeps being updated";

    // The device holds the last frame.
    movie->UploadFrame();
    const int w = movie->GetTextureWidth(), h = movie->GetTextureHeight();
    std::vector<uint8_t> device((size_t)w * h * 4);
    ASSERT_TRUE(TestGLDevice().ReadbackTextureLevel(movie->GetTextureID(), kTexDimension2D, 0, 0, w, h, kTexFormatARGB32,
                                                    device.data(), device.size()));
    EXPECT_EQ(0, std::memcmp(device.data(), movie->GetFrameBufferRow(0), (size_t)movie->GetFrameBufferWidth() * 4));

    // With loop it rewinds and plays on.
    movie->SetLoop(true);
    movie->Play();
    for (int step = 0; step < 100; ++step)
    {
        s_Now += 0.1;
        VideoFrameTexture::UpdateAll();
    }
    EXPECT_TRUE(movie->IsMoviePlaying());
    movie->Stop();
    EXPECT_FALSE(movie->IsMoviePlaying());
}

TEST_F(MovieTextureTest, TheClockWithoutSoundAdvancesAtMostATenthPerReading)
{
    OggMoviePlayer player;
    s_Now = 0.05;
    EXPECT_DOUBLE_EQ(0.05, player.PlaybackClock(false));
    s_Now = 5.0;
    EXPECT_DOUBLE_EQ(0.15, player.PlaybackClock(false));
    EXPECT_DOUBLE_EQ(0.25, player.PlaybackClock(false));
    s_Now = 5.02;
    EXPECT_NEAR(0.27, player.PlaybackClock(false), 1e-9);
    // Backwards counts as +0.1.
    s_Now = 1.0;
    EXPECT_NEAR(0.37, player.PlaybackClock(false), 1e-9);
    OggMoviePlayer fresh;
    s_Now = 3.0;
    EXPECT_DOUBLE_EQ(0.1, fresh.PlaybackClock(false));
}

TEST_F(MovieTextureTest, SoundIsQueuedAsLibvorbisPCMThroughTheRoundingRule)
{
    ScopedAudioDevices devices;
    ScopedAudioManager manager;
    ASSERT_NE(nullptr, manager->GetKitSystem());
    // A channel that plays: the movie's sound counts as playing.
    const std::vector<float> silence(48000, 0.0f);
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = PlayLoopedSilence(*manager->GetKitSystem(), silence, sound);
    ASSERT_NE(nullptr, channel);

    for (int channels : {2, 3})
    {
        MovieRecipe recipe;
        recipe.video = false;
        recipe.soundChannels = channels;
        recipe.frames = 20;
        const std::vector<uint8_t> bytes = EncodeMovie(recipe);
        AudioClip* clip = static_cast<AudioClip*>(
            Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
        clip->Reset();
        OggMoviePlayer player;
        player.SetAudioClip(clip);
        ASSERT_TRUE(player.LoadMoveData(bytes.data(), (int)bytes.size()));
        player.SetAudioChannel(channel);
        player.Play();
        for (int i = 0; i < 8; ++i)
            player.DecodeStep();
        // Whole frames only: 16384 bytes, or 16380 for three channels.
        const size_t block = channels == 3 ? 16380 : 16384;
        const size_t queued = clip->GetQueuedPCMBytes();
        ASSERT_GE(queued, block) << channels;
        EXPECT_EQ(0u, queued % block);

        // libvorbis alone on the same bytes.
        const std::vector<int16_t> expected = LibvorbisPCM16(bytes, channels);
        std::vector<uint8_t> got(queued);
        ASSERT_TRUE(clip->ReadPCMQueue(got.data(), queued));
        ASSERT_LE(queued / 2, expected.size());
        EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), queued)) << channels;
        player.SetAudioClip(nullptr);
        DeleteObjectInternal(clip);
    }
    channel->stop();
    sound->release();
}

TEST_F(MovieTextureTest, TheMovieSoundPlaysThroughItsClipOnASourceAsTheQueuedSamples)
{
    ScopedAudioDevices devices;
    ScopedAudioManager manager;
    MovieRecipe recipe;
    recipe.video = false;
    recipe.soundChannels = 1;
    recipe.soundRate = 48000;
    recipe.frames = 20;
    recipe.comment = "DURATION=2";
    const std::vector<uint8_t> bytes = EncodeMovie(recipe);
    AudioClip* clip = static_cast<AudioClip*>(
        Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
    clip->Reset();
    {
        OggMoviePlayer player;
        player.SetAudioClip(clip);
        // Opening the movie gives the clip its sound: a stream of the movie's rate and channels.
        ASSERT_TRUE(player.LoadMoveData(bytes.data(), (int)bytes.size()));
        EXPECT_EQ(&player, clip->GetMovieSource());
        ASSERT_NE(nullptr, clip->GetSound());
        EXPECT_TRUE(clip->PlaysAsStream());
        EXPECT_EQ(1, clip->GetChannelCount());
        EXPECT_EQ(48000, clip->GetFrequency());
        EXPECT_EQ(16, clip->GetBitsPerSample());
        EXPECT_FLOAT_EQ(2.0f, clip->GetLengthSeconds());
        EXPECT_EQ(96000u, clip->GetSampleCount());

        GameObject* speaker = CreateGameObject("Speaker", "Transform", (const char*)nullptr);
        AudioSource* source = AddComponent<AudioSource>(*speaker);
        ASSERT_NE(nullptr, source);
        source->SetAudioClip(clip);
        source->Play();
        // The source handed its channel to the movie.
        ASSERT_NE(nullptr, source->GetMainChannel());
        EXPECT_EQ(source->GetMainChannel(), player.GetAudioChannel());
        manager->Update();
        player.Play();
        for (int i = 0; i < 8; ++i)
            player.DecodeStep();
        const size_t queued = clip->GetQueuedPCMBytes();
        ASSERT_GE(queued, 16384u);
        std::vector<int16_t> samples(queued / 2);
        ASSERT_TRUE(clip->ReadPCMQueue(reinterpret_cast<uint8_t*>(samples.data()), queued));
        ASSERT_TRUE(clip->QueuePCMData(reinterpret_cast<const uint8_t*>(samples.data()), queued));

        // The kit reads the queue on its stream machinery: the output is the queued samples.
        const std::vector<float> left = RenderOutputChannel(manager->GetKitSystem(), (unsigned)samples.size(), 0);
        ASSERT_EQ(samples.size(), left.size());
        // The voice keeps the newest frame back until the one after it has come (it reads ahead).
        for (size_t i = 0; i + 1 < samples.size(); ++i)
            ASSERT_EQ((float)samples[i] / 32768.0f, left[i]) << i;
        EXPECT_EQ(0u, clip->GetQueuedPCMBytes());
        // With the queue empty the voice starves in silence and keeps its place.
        for (float v : RenderOutputChannel(manager->GetKitSystem(), 512, 0))
            ASSERT_EQ(0.0f, v);
        DestroyObjectHighLevel(speaker, true);
    }
    // The player let go of the clip as it went.
    EXPECT_EQ(nullptr, clip->GetMovieSource());
    DeleteObjectInternal(clip);
}

// The movie's sound on the kit's real-time threads: SDL2's disk driver pulls the mix on the
// device's thread and the kit's stream thread takes the PCM queue (under the clip's queue lock)
// while the main thread's decode steps fill it. The device plays libvorbis's samples in order on
// both speakers; where the queue ran short the stream starved in silence and went on from where it was.
TEST_F(MovieTextureTest, TheMovieSoundPlaysOnTheDevicesThreadsAsLibvorbisDecodesIt)
{
    ScopedDiskAudioDevice device("movie-sound");
    std::vector<int16_t> expected;
    {
        ScopedAudioManager manager;
        FMOD::System* kit = manager->GetKitSystem();
        ASSERT_NE(nullptr, kit);
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
        kit->getOutput(&output);
        ASSERT_EQ(FMOD_OUTPUTTYPE_DEVICE, output);
        MovieRecipe recipe;
        recipe.video = false;
        recipe.soundChannels = 1;
        recipe.soundRate = 48000;
        recipe.frames = 15;
        recipe.comment = "DURATION=1.5";
        const std::vector<uint8_t> bytes = EncodeMovie(recipe);
        expected = LibvorbisPCM16(bytes, 1);
        AudioClip* clip = static_cast<AudioClip*>(
            Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
        clip->Reset();
        {
            OggMoviePlayer player;
            player.SetAudioClip(clip);
            ASSERT_TRUE(player.LoadMoveData(bytes.data(), (int)bytes.size()));
            GameObject* speaker = CreateGameObject("Speaker", "Transform", (const char*)nullptr);
            AudioSource* source = AddComponent<AudioSource>(*speaker);
            ASSERT_NE(nullptr, source);
            source->SetAudioClip(clip);
            source->Play();
            manager->Update();
            player.Play();
            // A second of sound and a tenth more, the main thread decoding as a frame would.
            EXPECT_TRUE(ScopedDiskAudioDevice::WaitForFrames(kit, 52800, [&] {
                player.DecodeStep();
                manager->Update();
            }));
            DestroyObjectHighLevel(speaker, true);
        }
        DeleteObjectInternal(clip);
    }
    const std::vector<float> written = device.Written();
    size_t next = 0;
    for (size_t i = 0; i + 1 < written.size() && next < expected.size(); i += 2)
    {
        const float due = (float)expected[next] / 32768.0f;
        if (written[i] == due)
        {
            ASSERT_EQ(due, written[i + 1]) << "frame " << i / 2;
            ++next;
        }
        else
            ASSERT_EQ(0.0f, written[i]) << "frame " << i / 2 << " where sample " << next << " was due";
    }
    EXPECT_GE(next, 48000u) << "of " << expected.size() << " samples, in " << written.size() / 2 << " frames";
}

// A movie opened long after start-up, with its sound playing: until its first sound is decoded the
// sound clock counts from the opening, not from start-up, so the pictures decoded before it are not
// all late. Each step plays 1/40 s of the queue (as the kit would) and lets as much time pass:
// the pictures after the first are shown (the sound clock moves in whole blocks, which may pass one).
TEST_F(MovieTextureTest, AMovieOpenedLateShowsItsFirstPicturesOnTheSoundClock)
{
    ScopedAudioDevices devices;
    ScopedAudioManager manager;
    ASSERT_NE(nullptr, manager->GetKitSystem());
    const std::vector<float> silence(4800, 0.0f);
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = PlayLoopedSilence(*manager->GetKitSystem(), silence, sound);
    ASSERT_NE(nullptr, channel);
    MovieRecipe recipe;
    recipe.width = 320;
    recipe.height = 240;
    recipe.frames = 20;
    recipe.soundChannels = 2;
    const std::vector<uint8_t> bytes = EncodeMovie(recipe);
    int width = 0, height = 0;
    const std::vector<std::vector<uint8_t>> reference = ReferenceFrames(bytes, width, height);
    ASSERT_EQ(20u, reference.size());
    AudioClip* clip = static_cast<AudioClip*>(
        Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
    clip->Reset();
    s_Now = 30.0;
    MovieTexture* movie = Movie(bytes);
    movie->SetAudioClip(clip);
    movie->OpenMovie();
    movie->GetPlayer().SetAudioChannel(channel);
    movie->Play();
    std::vector<uint8_t> played((size_t)recipe.soundRate / 40 * 2 * 2);
    std::vector<bool> seen(reference.size(), false);
    for (int step = 0; step < 200 && movie->IsMoviePlaying(); ++step)
    {
        s_Now += 1.0 / 40.0;
        VideoFrameTexture::UpdateAll();
        const std::vector<uint8_t> picture = Shown(*movie);
        for (size_t k = 0; k < reference.size(); ++k)
            if (picture == reference[k])
                seen[k] = true;
        clip->ReadPCMQueue(played.data(), std::min(clip->GetQueuedPCMBytes(), played.size()));
    }
    EXPECT_FALSE(movie->IsMoviePlaying());
    size_t shown = 0;
    for (size_t k = 1; k < seen.size(); ++k)
        shown += seen[k] ? 1 : 0;
    // Counted from start-up, the clock passed all of them before the first sound (none shown).
    EXPECT_GE(shown, 18u);
    movie->SetAudioClip(nullptr);
    DeleteObjectInternal(clip);
    channel->stop();
    sound->release();
}

TEST_F(MovieTextureTest, AStoredMovieComesBackThroughTheAssetFileManagerAndOpens)
{
    MovieRecipe recipe;
    recipe.width = 40;
    recipe.height = 24;
    recipe.soundChannels = 1;
    recipe.comment = "DURATION=1.2";
    const std::vector<uint8_t> bytes = EncodeMovie(recipe);
    MovieTexture* original = Movie(bytes);
    original->SetLoop(true);
    for (bool typeTrees : {true, false})
    {
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        const std::string path = m_Data.Path("movie" + std::to_string(m_Paths.size()) + ".assets");
        ASSERT_TRUE(writer.AddObject(1, ClassID_MovieTexture, *original));
        ASSERT_TRUE(writer.WriteToFile(path));
        m_Paths.push_back(path);
        LogCapture log(LogCapture::kQuietConsole);
        MovieTexture* loaded = ReadBack<MovieTexture>(m_Data, path, 1);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        EXPECT_EQ(bytes.size(), loaded->GetMovieData().size());
        EXPECT_TRUE(loaded->GetLoop());
        EXPECT_TRUE(loaded->GetPlayer().IsReady());
        EXPECT_EQ(40, loaded->GetDataWidth());
        EXPECT_FLOAT_EQ(1.2f, loaded->GetDuration());
        EXPECT_EQ(nullptr, loaded->GetAudioClip());
        EXPECT_TRUE(loaded->IsReadyToPlay());
    }
}

// A small movie whose Theora header claims a huge picture, stored through the data writer: the load
// refuses it with an error naming the size before the decoder or the frame buffer is made, so the
// process's peak memory stays where it was.
TEST_F(MovieTextureTest, AHeaderClaimingAHugePictureIsRefusedBeforeAnythingIsAllocated)
{
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 32;
    recipe.frames = 2;
    recipe.soundChannels = 1;
    const std::vector<uint8_t> good = EncodeMovie(recipe);
    // The identification header opens the first page: "\x80theora", the version, the frame's size in
    // 16-pixel blocks (16 bits each), then the picture's (24 bits each), big-endian.
    const uint8_t tag[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    const size_t at = (size_t)(std::search(good.begin(), good.end(), tag, tag + sizeof(tag)) - good.begin());
    ASSERT_LT(at + 20, good.size());
    ASSERT_EQ(0, std::memcmp(good.data(), "OggS", 4));
    const size_t headerLength = 27 + good[26];
    const struct
    {
        uint32_t width, height;
        const char* named;
    } cases[] = {{8208, 8208, "8208 x 8208"}, {16, 8208, "16 x 8208"}, {16368, 16368, "16368 x 16368"},
                 {65520, 65520, "65520 x 65520"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.named);
        std::vector<uint8_t> bytes = good;
        const uint32_t blocksWide = (c.width + 15) / 16, blocksHigh = (c.height + 15) / 16;
        const uint8_t size[] = {(uint8_t)(blocksWide >> 8),  (uint8_t)blocksWide,       (uint8_t)(blocksHigh >> 8),
                                (uint8_t)blocksHigh,        (uint8_t)(c.width >> 16),  (uint8_t)(c.width >> 8),
                                (uint8_t)c.width,           (uint8_t)(c.height >> 16), (uint8_t)(c.height >> 8),
                                (uint8_t)c.height};
        std::memcpy(&bytes[at + 10], size, sizeof(size));
        ogg_page page;
        page.header = bytes.data();
        page.header_len = (long)headerLength;
        page.body = bytes.data() + headerLength;
        page.body_len = 0;
        for (size_t i = 27; i < headerLength; ++i)
            page.body_len += bytes[i];
        ogg_page_checksum_set(&page);

        MovieTexture* stored = static_cast<MovieTexture*>(
            Object::AllocateAndAssignInstanceID(MovieTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        stored->Reset();
        stored->SetName("Hostile Movie");
        stored->SetMovieData(bytes.data(), bytes.size());
        SerializedFileWriter writer;
        const std::string path = m_Data.Path("hostile" + std::to_string(m_Paths.size()) + ".assets");
        ASSERT_TRUE(writer.AddObject(1, ClassID_MovieTexture, *stored));
        ASSERT_TRUE(writer.WriteToFile(path));
        DeleteObjectInternal(stored);
        m_Paths.push_back(path);

        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        LogCapture log(LogCapture::kQuietConsole);
        MovieTexture* loaded = ReadBack<MovieTexture>(m_Data, path, 1);
        getrusage(RUSAGE_SELF, &after);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(1, log.Count(LogType::Error)) << log.Text();
        EXPECT_EQ(1, log.Count(std::string("The movie \"Hostile Movie\" has a picture of ") + c.named)) << log.Text();
        // ru_maxrss counts kilobytes: the peak grew by less than 32 MiB.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024);
        EXPECT_EQ(bytes.size(), loaded->GetMovieData().size());
        EXPECT_FALSE(loaded->GetPlayer().IsReady());
        // Each later try to open it is refused the same way.
        EXPECT_FALSE(loaded->IsReadyToPlay());
        loaded->Play();
        EXPECT_FALSE(loaded->IsPlaying());
        EXPECT_EQ(3, log.Count(std::string("The movie \"Hostile Movie\" has a picture of ") + c.named)) << log.Text();
    }
}

// The fuzz seeds open and show frames; cut and flipped copies fail or play without harm.
TEST_F(MovieTextureTest, TheFuzzSeedsOpenAndTheirDamagedCopiesDoNoHarm)
{
    const auto replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        MovieFuzz::Outcome outcome;
        MovieFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_TRUE(outcome.opened) << name;
        ForEachCut(bytes, {0, 61, 64}, [](const uint8_t* data, size_t size) { MovieFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 37, 0}, [](const uint8_t* data, size_t size) { MovieFuzz::RunInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_MOVIE_SEED_CORPUS, replay), 4u);
}

// The stored movie textures of the MovieTexture fuzz target: each reads back, opens its movie and
// shows frames; cut and flipped copies of the files read and play without harm.
TEST_F(MovieTextureTest, TheStoredMovieSeedsPlayAndTheirDamagedCopiesDoNoHarm)
{
    const auto replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        MovieTextureFuzz::Outcome outcome;
        MovieTextureFuzz::RunInput(bytes.data(), bytes.size(), &outcome, [] { s_Now += 0.05; });
        EXPECT_EQ(1, outcome.movies) << name;
        EXPECT_EQ(1, outcome.ready) << name;
        EXPECT_GT(outcome.frames, 0) << name;
        ForEachCut(bytes, {0, 61, 64}, [](const uint8_t* data, size_t size) { MovieTextureFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 37, 0},
                           [](const uint8_t* data, size_t size) { MovieTextureFuzz::RunInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_MOVIE_TEXTURE_SEED_CORPUS, replay), 3u);
}
} // namespace MovieTests
