// A 640 x 480 Ogg Theora movie with stereo Vorbis sound (30 frames a second, 10 s, encoded here with
// libtheoraenc and libvorbisenc) played through MovieTexture for its 300 frames: the Ogg
// demultiplexing, the Theora decode, the YUV conversion of every frame into the texture's frame
// buffer with its upload (to the null device), and the Vorbis decode into 16-bit PCM blocks queued
// on the movie's clip. The clock is the sound's: a playing kit channel makes the sound count as
// playing, and each step plays its length of the queue (taken out as the kit's stream would) while the
// real-time source advances as much, so every frame comes due in turn (steps of a quarter of a
// movie frame). Against libtheora and
// libvorbis driven directly over the same bytes with a plain YUV loop into an RGBA buffer and the
// same 16-bit rounding. Goal: at most 1.2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <theora/theora.h>
#include <vorbis/codec.h>

#include "AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Tools/SerializedFileWriter/OggMovieEncoder.h"

namespace
{
constexpr int kMovieFrames = 300;
constexpr int kMovieFps = 30;
constexpr int kMovieRate = 44100;
// The player's frames run four times as often as the movie's (a frame due in every fourth one):
// the sound clock moves in the PCM blocks the clip accepts, so a step as long as a movie frame would
// see some frames come due only after the next one and drop them.
constexpr int kStepsPerMovieFrame = 4;
// What the kit plays of 16-bit stereo in one step.
constexpr size_t kBytesPerStep = (size_t)kMovieRate / (kMovieFps * kStepsPerMovieFrame) * 2 * 2;

const std::vector<uint8_t>& Movie640x480()
{
    static const std::vector<uint8_t> bytes = [] {
        oggmovie::MovieRecipe recipe;
        recipe.width = 640;
        recipe.height = 480;
        recipe.frames = kMovieFrames;
        recipe.fps = kMovieFps;
        recipe.soundChannels = 2;
        recipe.soundRate = kMovieRate;
        return oggmovie::EncodeMovie(recipe);
    }();
    return bytes;
}

double s_FakeNow = 0.0;
double FakeNow()
{
    return s_FakeNow;
}

// The object model and a time manager on the fake real-time source, once.
void StartEngineOnce()
{
    static const bool started = [] {
        ExecuteInitializations();
        InitializeObjectModel();
        FinishObjectModelInitialization();
        TimeManager::SetRealTimeSourceForTests(&FakeNow);
        TimeManager* time =
            static_cast<TimeManager*>(Object::Produce(ClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        time->Reset();
        time->PostLoad(kPostLoadDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        return true;
    }();
    (void)started;
}

// A channel that plays (never mixed): the movie's sound counts as playing.
struct PlayingChannel
{
    PlayingChannel()
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->init(8, 0, nullptr);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned)(silence.size() * 4);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        system->createSound(reinterpret_cast<const char*>(silence.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL,
                            &info, &sound);
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    }
    ~PlayingChannel()
    {
        sound->release();
        system->release();
    }
    std::vector<float> silence = std::vector<float>(4800, 0.0f);
    FMOD::System* system = nullptr;
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = nullptr;
};

// The movie played through MovieTexture to its last frame; the frames shown.
int PlayThroughMovieTexture(const std::vector<uint8_t>& bytes, FMOD::Channel* channel, int& steps)
{
    std::vector<uint8_t> played(kBytesPerStep);
    int shown = 0;
    steps = 0;
    {
        MovieTexture* movie = static_cast<MovieTexture*>(
            Object::AllocateAndAssignInstanceID(MovieTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        movie->Reset();
        AudioClip* clip = static_cast<AudioClip*>(
            Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
        clip->Reset();
        movie->SetMovieData(bytes.data(), bytes.size());
        movie->SetAudioClip(clip);
        movie->OpenMovie();
        OggMoviePlayer& player = movie->GetPlayer();
        player.SetAudioChannel(channel);
        movie->Play();
        while (shown < kMovieFrames && player.IsPlaying() && steps < 2 * kStepsPerMovieFrame * kMovieFrames)
        {
            ++steps;
            // MovieTexture::Update, counting the frames.
            if (player.Update())
            {
                movie->UploadFrame();
                ++shown;
            }
            s_FakeNow += 1.0 / (kMovieFps * kStepsPerMovieFrame);
            // The kit's stream plays as much of the queue meanwhile.
            const size_t queued = clip->GetQueuedPCMBytes();
            clip->ReadPCMQueue(played.data(), std::min(queued, played.size()));
        }
        benchmark::DoNotOptimize(movie->GetFrameBufferRow(0));
        DeleteObjectInternal(movie);
        DeleteObjectInternal(clip);
    }
    return shown;
}

// libtheora's older interface and libvorbis over the same bytes: every picture converted by a plain
// loop over the same tables, every sound sample rounded to 16 bits.
// The frames decoded; pcmOut receives the sound.
int DecodeWithLibtheoraAndPlainLoop(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba,
                                    std::vector<int16_t>& pcmOut)
{
    const YuvToRgbTables& t = GetYuvToRgbTables();
    int frames = 0;
    {
        pcmOut.clear();
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        theora_info ti;
        theora_comment tc;
        theora_info_init(&ti);
        theora_comment_init(&tc);
        vorbis_info vi;
        vorbis_comment vc;
        vorbis_info_init(&vi);
        vorbis_comment_init(&vc);
        ogg_stream_state videoStream, soundStream;
        long videoSerial = -1, soundSerial = -1;
        int videoHeaders = 0, soundHeaders = 0;
        theora_state td;
        vorbis_dsp_state vd;
        vorbis_block vb;
        size_t read = 0;
        ogg_page page;
        ogg_packet packet;
        while (read < bytes.size() || ogg_sync_pageout(&sync, &page) > 0)
        {
            if (read < bytes.size())
            {
                const size_t chunk = std::min<size_t>(4096, bytes.size() - read);
                std::memcpy(ogg_sync_buffer(&sync, 4096), bytes.data() + read, chunk);
                ogg_sync_wrote(&sync, (long)chunk);
                read += chunk;
            }
            while (ogg_sync_pageout(&sync, &page) > 0)
            {
                const long serial = ogg_page_serialno(&page);
                if (ogg_page_bos(&page))
                {
                    ogg_stream_state test;
                    ogg_stream_init(&test, (int)serial);
                    ogg_stream_pagein(&test, &page);
                    ogg_stream_packetout(&test, &packet);
                    if (videoSerial < 0 && theora_decode_header(&ti, &tc, &packet) >= 0)
                    {
                        std::memcpy(&videoStream, &test, sizeof(test));
                        videoSerial = serial;
                        videoHeaders = 1;
                    }
                    else if (soundSerial < 0 && vorbis_synthesis_headerin(&vi, &vc, &packet) >= 0)
                    {
                        std::memcpy(&soundStream, &test, sizeof(test));
                        soundSerial = serial;
                        soundHeaders = 1;
                    }
                    else
                        ogg_stream_clear(&test);
                    continue;
                }
                if (serial == videoSerial)
                {
                    ogg_stream_pagein(&videoStream, &page);
                    while (ogg_stream_packetout(&videoStream, &packet) > 0)
                    {
                        if (videoHeaders < 3)
                        {
                            theora_decode_header(&ti, &tc, &packet);
                            if (++videoHeaders == 3)
                                theora_decode_init(&td, &ti);
                            continue;
                        }
                        if (theora_decode_packetin(&td, &packet) != 0)
                            continue;
                        yuv_buffer yuv;
                        theora_decode_YUVout(&td, &yuv);
                        const int w = (int)ti.frame_width, h = (int)ti.frame_height;
                        for (int row = 0; row < h; ++row)
                        {
                            const uint8_t* ys = yuv.y + (size_t)yuv.y_stride * (ti.offset_y + row) + ti.offset_x;
                            const size_t chroma = (size_t)yuv.uv_stride * ((ti.offset_y + row) / 2) + ti.offset_x / 2;
                            const uint8_t* us = yuv.u + chroma;
                            const uint8_t* vs = yuv.v + chroma;
                            uint8_t* out = &rgba[(size_t)(h - 1 - row) * w * 4];
                            for (int c = 0; c < w; ++c)
                            {
                                const int y = t.y[ys[c]], u = us[c / 2], v = vs[c / 2];
                                out[c * 4 + 1] = t.Clamp(y + t.vRed[v]);
                                out[c * 4 + 2] = t.Clamp(y - t.uGreen[u] - t.vGreen[v]);
                                out[c * 4 + 3] = t.Clamp(y + t.uBlue[u]);
                            }
                        }
                        ++frames;
                    }
                }
                else if (serial == soundSerial)
                {
                    ogg_stream_pagein(&soundStream, &page);
                    while (ogg_stream_packetout(&soundStream, &packet) > 0)
                    {
                        if (soundHeaders < 3)
                        {
                            vorbis_synthesis_headerin(&vi, &vc, &packet);
                            if (++soundHeaders == 3)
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
                                for (int ch = 0; ch < vi.channels; ++ch)
                                {
                                    const float v = pcm[ch][i] * 32767.0f + 0.5f;
                                    const int s = v < 0.0f ? (int)(v - 0.99999994f) : (int)v;
                                    pcmOut.push_back((int16_t)std::max(-32768, std::min(32767, s)));
                                }
                            vorbis_synthesis_read(&vd, n);
                        }
                    }
                }
            }
        }
        benchmark::DoNotOptimize(rgba.data());
        benchmark::DoNotOptimize(pcmOut.data());
        if (soundHeaders >= 3)
        {
            vorbis_block_clear(&vb);
            vorbis_dsp_clear(&vd);
        }
        if (soundSerial >= 0)
            ogg_stream_clear(&soundStream);
        if (videoHeaders >= 3)
            theora_clear(&td);
        if (videoSerial >= 0)
            ogg_stream_clear(&videoStream);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
        theora_comment_clear(&tc);
        theora_info_clear(&ti);
        ogg_sync_clear(&sync);
    }
    return frames;
}

// Both sides in turns in every iteration (the same load on each); the time is MovieTexture's.
void MovieTexture300FramesOverLibtheora(benchmark::State& state)
{
    StartEngineOnce();
    const std::vector<uint8_t>& bytes = Movie640x480();
    PlayingChannel playing;
    std::vector<uint8_t> rgba((size_t)640 * 480 * 4);
    std::vector<int16_t> pcm;
    pcm.reserve((size_t)kMovieRate * 2 * 11);
    double engine = 0.0, direct = 0.0;
    int shown = 0, steps = 0, decoded = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        shown = PlayThroughMovieTexture(bytes, playing.channel, steps);
        const auto t1 = std::chrono::steady_clock::now();
        decoded = DecodeWithLibtheoraAndPlainLoop(bytes, rgba, pcm);
        const auto t2 = std::chrono::steady_clock::now();
        const double e = std::chrono::duration<double>(t1 - t0).count();
        engine += e;
        direct += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(e);
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = 1000.0 * engine / n;
    state.counters["libtheora_ms"] = 1000.0 * direct / n;
    state.counters["time_ratio"] = direct > 0.0 ? engine / direct : 0.0;
    state.counters["frames_shown"] = shown;
    state.counters["frames_decoded"] = decoded;
    state.counters["steps"] = steps;
    state.counters["sound_samples"] = (double)pcm.size();
}
BENCHMARK(MovieTexture300FramesOverLibtheora)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace
