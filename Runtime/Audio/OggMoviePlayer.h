#pragma once
// Decodes an Ogg movie (one Theora video stream and at most one Vorbis sound stream) step by step
// on the main thread: pictures go through the video texture's YUV conversion, sound as 16-bit
// PCM blocks into the clip's queue. The video follows the sound's clock while the sound plays,
// otherwise a real-time clock that advances at most 0.1 s per reading.
#include <cstdint>

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include "AudioKit/AudioKit.h"

class AudioClip;
class VideoFrameTexture;
class WWW;

class OggMoviePlayer
{
public:
    static constexpr int kPCMBufferSize = 16384;
    // Fewer received bytes do not open a download.
    static constexpr int kMinimumDownloadBytes = 16384;

    OggMoviePlayer();
    ~OggMoviePlayer();
    OggMoviePlayer(const OggMoviePlayer&) = delete;
    OggMoviePlayer& operator=(const OggMoviePlayer&) = delete;

    // False (with the reason logged) for null data or data whose stream headers do not parse.
    bool LoadMoveData(const uint8_t* data, int size);
    bool LoadFromDownload(WWW* download);
    void Cleanup();
    void Rewind();
    // Whether a new frame is in the texture's frame buffer.
    bool Update();
    bool DecodeStep();
    double PlaybackClock(bool soundPlaying);

    void Play();
    void Pause();
    void Stop();
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    bool IsPlaying() const { return m_Playing; }
    // The clip's channel (from the source that plays it): loop as the movie, 2D.
    void SetAudioChannel(FMOD::Channel* channel);
    FMOD::Channel* GetAudioChannel() const { return m_Channel; }
    void SetTexture(VideoFrameTexture* texture) { m_Texture = texture; }
    void SetAudioClip(AudioClip* clip) { m_Clip = clip; }
    AudioClip* GetAudioClip() const { return m_Clip; }

    bool IsReady() const { return m_SoundReady || m_VideoReady; }
    bool HasSound() const { return m_SoundReady; }
    bool HasVideo() const { return m_VideoReady; }
    int GetFrameWidth() const { return m_VideoReady ? (int)m_VideoInfo.frame_width : 0; }
    int GetFrameHeight() const { return m_VideoReady ? (int)m_VideoInfo.frame_height : 0; }
    int GetSoundSampleRate() const { return m_SoundReady ? (int)m_SoundInfo.rate : 0; }
    int GetSoundChannelCount() const { return m_SoundReady ? m_SoundInfo.channels : 0; }
    float GetDuration() const { return m_Duration; }
    bool IsEndReached() const { return m_EndReached; }
    int EstimatedBitrate() const;
    // The download's data lock is held by the caller.
    WWW* GetDownload() const { return m_Download; }

    // The value of the first Vorbis user comment "DURATION=...", or null; comments shorter than
    // the tag are not compared.
    static const char* FindVorbisDuration(const vorbis_comment& comment);

private:
    // Hands at most 4096 more bytes to the sync state; the count handed.
    int FeedSyncState();
    bool ParseStreamHeaders(int& videoHeaders, int& soundHeaders);
    // False, with an error naming the size, for a picture too large to decode or hold.
    bool CheckPictureSize() const;
    void PageIntoStreams();
    void PauseChannel();
    void DecodeSound(bool soundPlaying);
    static double RealTime();

    ogg_sync_state m_Sync;
    ogg_page m_Page;
    ogg_stream_state m_VideoStream;
    theora_info m_VideoInfo;
    theora_comment m_VideoComment;
    theora_state m_VideoDecoder;
    ogg_stream_state m_SoundStream;
    vorbis_info m_SoundInfo;
    vorbis_comment m_SoundComment;
    vorbis_dsp_state m_SoundDecoder;
    vorbis_block m_SoundBlock;
    bool m_Started = false;
    bool m_FrameReady = false;
    double m_FrameTime = 0.0;
    int m_PCMFill = 0;
    bool m_PCMReady = false;
    uint8_t* m_PCMBuffer = nullptr;
    int64_t m_SoundGranulePosition = -1;
    double m_SoundTimeStamp = 0.0;
    bool m_EndReached = false;
    const uint8_t* m_Data = nullptr;
    int m_Size = 0;
    int m_ReadPosition = 0;
    double m_ClockStart = 0.0;
    double m_LastClock = 0.0;
    bool m_Playing = false;
    bool m_Loop = false;
    bool m_Loaded = false;
    bool m_SoundReady = false;
    bool m_HasSoundStream = false;
    bool m_VideoReady = false;
    bool m_HasVideoStream = false;
    float m_Duration = -1.0f;
    VideoFrameTexture* m_Texture = nullptr;
    AudioClip* m_Clip = nullptr;
    WWW* m_Download = nullptr;
    FMOD::Channel* m_Channel = nullptr;
};
