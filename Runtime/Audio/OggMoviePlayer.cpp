/*
 * Plays an Ogg file holding Theora video, Vorbis sound or both, from memory or from a download
 * still in progress. Bytes pass in small blocks into the sync state, come out as pages, are routed
 * to the two streams, and leave those as packets for the decoders. LoadMoveData must succeed
 * before Update can decode; each Update then shows at most one picture and queues sound on the
 * clip. Pictures are timed by the sound when its channel plays and by the clock otherwise. The
 * input is referenced, not copied, so it has to outlive its use here.
 */
#include "Runtime/Audio/OggMoviePlayer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoFrameTexture.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/WWW.h"

namespace
{
constexpr int kFeedBytes = 4096;
const char kDurationTag[] = "DURATION=";
// The largest picture a movie may have; the header's size is not trusted, and the decoder and the
// frame buffer are sized from it.
constexpr uint32_t kMaxPictureSide = 8192;
// The frame buffer's block for such a picture: a spare column and row, and the row in front.
constexpr uint64_t kMaxFrameBufferBytes = (uint64_t)(kMaxPictureSide + 1) * (kMaxPictureSide + 2) * 4;
} // namespace

OggMoviePlayer::OggMoviePlayer()
{
    // The codec structures start as zeros and are set up per opening; the sync state is set up
    // once and serves each opening until the destructor.
    std::memset(&m_Sync, 0, sizeof(m_Sync));
    std::memset(&m_Page, 0, sizeof(m_Page));
    std::memset(&m_VideoStream, 0, sizeof(m_VideoStream));
    std::memset(&m_VideoInfo, 0, sizeof(m_VideoInfo));
    std::memset(&m_VideoComment, 0, sizeof(m_VideoComment));
    std::memset(&m_VideoDecoder, 0, sizeof(m_VideoDecoder));
    std::memset(&m_SoundStream, 0, sizeof(m_SoundStream));
    std::memset(&m_SoundInfo, 0, sizeof(m_SoundInfo));
    std::memset(&m_SoundComment, 0, sizeof(m_SoundComment));
    std::memset(&m_SoundDecoder, 0, sizeof(m_SoundDecoder));
    std::memset(&m_SoundBlock, 0, sizeof(m_SoundBlock));
    m_PCMBuffer = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemAudioData, kPCMBufferSize, 16));
    ogg_sync_init(&m_Sync);
}

OggMoviePlayer::~OggMoviePlayer()
{
    Cleanup();
    // The clip may have been given another source since, so it is detached only if it still points
    // at this player, which is about to vanish.
    if (m_Clip != nullptr && m_Clip->GetMovieSource() == this)
        m_Clip->AttachMovieSource(nullptr);
    KAVRA_FREE(kMemAudioData, m_PCMBuffer);
    ogg_sync_clear(&m_Sync);
    if (m_Download != nullptr)
        m_Download->Release();
}

// Without a time manager the clock counts from the first call that needed it. Only differences
// between two readings matter to the callers.
double OggMoviePlayer::RealTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStartup();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Moves at most one block from the input to the sync state and returns its size. With 10000 bytes
// and the position at 8192, the last call moves 1808. Zero means no input is left, there is no
// data, or libogg has no buffer to give.
int OggMoviePlayer::FeedSyncState()
{
    const int count = std::min(std::max(m_Size - m_ReadPosition, 0), kFeedBytes);
    if (count <= 0 || m_Data == nullptr)
        return 0;
    char* buffer = ogg_sync_buffer(&m_Sync, kFeedBytes);
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, m_Data + m_ReadPosition, (size_t)count);
    ogg_sync_wrote(&m_Sync, count);
    m_ReadPosition += count;
    return count;
}

// The page is offered to both streams without looking at its serial number, because
// ogg_stream_pagein refuses a page that belongs to another stream.
void OggMoviePlayer::PageIntoStreams()
{
    if (m_HasVideoStream)
        ogg_stream_pagein(&m_VideoStream, &m_Page);
    if (m_HasSoundStream)
        ogg_stream_pagein(&m_SoundStream, &m_Page);
}

// Finds the first Theora and the first Vorbis stream. Ogg puts the opening page of each stream
// ahead of the other pages, so the search ends at the first page that is not an opening one. On
// false the caller has to call Cleanup, since a stream may already have been taken over.
bool OggMoviePlayer::ParseStreamHeaders(int& videoHeaders, int& soundHeaders)
{
    m_ReadPosition = 0;
    for (;;)
    {
        if (FeedSyncState() == 0)
            return false;
        while (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
        {
            if (!ogg_page_bos(&m_Page))
            {
                // This page has left the sync state and may hold the next headers, so it must be
                // handed on before returning.
                PageIntoStreams();
                return true;
            }
            ogg_stream_state test;
            if (ogg_stream_init(&test, ogg_page_serialno(&m_Page)) != 0)
                return false;
            ogg_packet packet;
            if (ogg_stream_pagein(&test, &m_Page) != 0 || ogg_stream_packetout(&test, &packet) != 1)
            {
                ogg_stream_clear(&test);
                return false;
            }
            if (!m_HasVideoStream && theora_decode_header(&m_VideoInfo, &m_VideoComment, &packet) >= 0)
            {
                // The stream's buffers now belong to the member copy, so the local one must not be
                // cleared. Its first header packet is already consumed, hence the count of 1.
                std::memcpy(&m_VideoStream, &test, sizeof(test));
                m_HasVideoStream = true;
                videoHeaders = 1;
            }
            else if (!m_HasSoundStream && vorbis_synthesis_headerin(&m_SoundInfo, &m_SoundComment, &packet) >= 0)
            {
                std::memcpy(&m_SoundStream, &test, sizeof(test));
                m_HasSoundStream = true;
                soundHeaders = 1;
            }
            else
                ogg_stream_clear(&test);
        }
    }
}

// Has to run before the decoder is initialised, as that is where memory is allocated from the
// header's sizes. The products are computed in 64 bits: a picture of 8192 x 8192 needs 8193 * 8194
// * 4 = 268,533,768 bytes.
bool OggMoviePlayer::CheckPictureSize() const
{
    // Both the coded frame (what the decoder allocates) and the picture (what the frame buffer holds).
    const theora_info& info = m_VideoInfo;
    const uint32_t width = std::max(info.width, info.frame_width), height = std::max(info.height, info.frame_height);
    const uint64_t frameBufferBytes = ((uint64_t)info.frame_width + 1) * ((uint64_t)info.frame_height + 2) * 4;
    if (width <= kMaxPictureSide && height <= kMaxPictureSide && frameBufferBytes <= kMaxFrameBufferBytes)
        return true;
    ErrorStringObjectFormat(m_Texture != nullptr ? m_Texture->GetInstanceID() : 0,
                            "The movie \"%s\" has a picture of %u x %u pixels (coded as %u x %u), larger than the "
                            "%u x %u a movie may have: it is not opened.",
                            m_Texture != nullptr ? m_Texture->GetName() : "", (unsigned)info.frame_width,
                            (unsigned)info.frame_height, (unsigned)info.width, (unsigned)info.height,
                            (unsigned)kMaxPictureSide, (unsigned)kMaxPictureSide);
    return false;
}

// Returns the text after the tag, so "DURATION=12.5" yields "12.5", or null if no comment has it.
// The match is case-sensitive, and the pointer lies inside the comment, so it is valid only until
// the comment is cleared.
const char* OggMoviePlayer::FindVorbisDuration(const vorbis_comment& comment)
{
    const size_t length = sizeof(kDurationTag) - 1;
    for (int i = 0; i < comment.comments; ++i)
    {
        // A shorter comment is not read past its end.
        if (comment.user_comments == nullptr || comment.user_comments[i] == nullptr ||
            comment.comment_lengths == nullptr || comment.comment_lengths[i] < (int)length)
            continue;
        if (std::memcmp(comment.user_comments[i], kDurationTag, length) == 0)
            return comment.user_comments[i] + length;
    }
    return nullptr;
}

// Opens a movie from its first byte and leaves it ready to decode; a failure after the data is
// accepted goes through Cleanup. The pointer and size are kept for later reads and for Rewind. For
// a download the caller holds the data lock during the call.
bool OggMoviePlayer::LoadMoveData(const uint8_t* data, int size)
{
    Cleanup();
    if (data == nullptr)
    {
        ErrorString("LoadMoveData got NULL!");
        return false;
    }
    theora_info_init(&m_VideoInfo);
    theora_comment_init(&m_VideoComment);
    vorbis_info_init(&m_SoundInfo);
    vorbis_comment_init(&m_SoundComment);
    // Set before anything can fail, because Cleanup does nothing while this flag is false.
    m_Loaded = true;
    m_Data = data;
    m_Size = std::max(size, 0);
    // Bytes of an earlier open must not mix with this one's.
    ogg_sync_reset(&m_Sync);

    int videoHeaders = 0, soundHeaders = 0;
    if (!ParseStreamHeaders(videoHeaders, soundHeaders))
    {
        Cleanup();
        return false;
    }
    // Theora and Vorbis each begin with three header packets. Each inner loop stops at the third,
    // so the first data packet stays in its stream for DecodeStep.
    while ((m_HasVideoStream && videoHeaders < 3) || (m_HasSoundStream && soundHeaders < 3))
    {
        ogg_packet packet;
        int result = 0;
        // A result of 0 means the stream needs another page, while a negative one reports a gap,
        // which cannot be accepted among headers.
        while (m_HasVideoStream && videoHeaders < 3 && (result = ogg_stream_packetout(&m_VideoStream, &packet)) != 0)
        {
            if (result < 0 || theora_decode_header(&m_VideoInfo, &m_VideoComment, &packet) != 0)
            {
                ConsolePrintf("Error parsing Theora stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++videoHeaders;
        }
        while (m_HasSoundStream && soundHeaders < 3 && (result = ogg_stream_packetout(&m_SoundStream, &packet)) != 0)
        {
            if (result < 0 || vorbis_synthesis_headerin(&m_SoundInfo, &m_SoundComment, &packet) != 0)
            {
                ConsolePrintf("Error parsing Vorbis stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++soundHeaders;
        }
        // Pages already buffered are used up before more input is read.
        if (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
            PageIntoStreams();
        else if (FeedSyncState() == 0)
        {
            std::fprintf(stderr, "End of file while searching for codec headers.\n");
            Cleanup();
            return false;
        }
    }

    if (m_HasVideoStream)
    {
        if (!CheckPictureSize())
        {
            Cleanup();
            return false;
        }
        if (theora_decode_init(&m_VideoDecoder, &m_VideoInfo) != 0)
        {
            ErrorString("The movie's video stream cannot be decoded");
            Cleanup();
            return false;
        }
        // If the text is not a number, sscanf leaves the duration as it was.
        if (const char* duration = theora_comment_query(&m_VideoComment, const_cast<char*>("DURATION"), 0))
            std::sscanf(duration, "%f", &m_Duration);
        m_VideoReady = true;
    }
    else
    {
        theora_info_clear(&m_VideoInfo);
        theora_comment_clear(&m_VideoComment);
    }
    if (m_HasSoundStream)
    {
        if (vorbis_synthesis_init(&m_SoundDecoder, &m_SoundInfo) != 0)
        {
            ErrorString("The movie's sound stream cannot be decoded");
            Cleanup();
            return false;
        }
        vorbis_block_init(&m_SoundDecoder, &m_SoundBlock);
        // Read after the video's comment, so a duration in the sound stream replaces the one found
        // there.
        if (const char* duration = FindVorbisDuration(m_SoundComment))
            std::sscanf(duration, "%f", &m_Duration);
        m_SoundReady = true;
    }
    else
    {
        vorbis_info_clear(&m_SoundInfo);
        vorbis_comment_clear(&m_SoundComment);
    }
    m_Started = m_FrameReady = m_PCMReady = false;
    m_PCMFill = 0;
    m_SoundGranulePosition = -1;
    m_FrameTime = 0.0;
    m_EndReached = false;
    m_LastClock = 0.0;
    // The sound clock counts from the opening until the first sound is decoded: from 0 (start-up)
    // every picture decoded before it would be late, and dropped, in a movie opened after a while.
    m_SoundTimeStamp = RealTime();
    // The clip makes its sound now that the sound's rate and channels are known.
    if (m_Clip != nullptr && m_Channel == nullptr)
    {
        m_Clip->AttachMovieSource(this);
        // When a clip is set but has no channel yet, the result is the clip's readiness, not just
        // that of the decoders.
        return m_Clip->IsReadyToPlay();
    }
    return true;
}

// Frees what an opening set up, following the flags so that a partly opened movie is handled too.
// Decoder states go before the info structures they were initialised from. The data pointer, size
// and sync state are left alone: Rewind opens the same data again.
void OggMoviePlayer::Cleanup()
{
    if (!m_Loaded)
        return;
    if (m_SoundReady)
    {
        vorbis_block_clear(&m_SoundBlock);
        vorbis_dsp_clear(&m_SoundDecoder);
    }
    if (m_HasSoundStream)
        ogg_stream_clear(&m_SoundStream);
    if (m_VideoReady)
        theora_clear(&m_VideoDecoder);
    if (m_HasVideoStream)
        ogg_stream_clear(&m_VideoStream);
    vorbis_comment_clear(&m_SoundComment);
    vorbis_info_clear(&m_SoundInfo);
    theora_comment_clear(&m_VideoComment);
    theora_info_clear(&m_VideoInfo);
    m_HasVideoStream = m_Loaded = m_SoundReady = m_HasSoundStream = m_VideoReady = false;
}

// Gives the movie time in seconds against which pictures are judged. It also stores the result, so
// each call moves the reference for the next one.
double OggMoviePlayer::PlaybackClock(bool soundPlaying)
{
    double result;
    if (soundPlaying && m_SoundReady)
    {
        const double rate = m_SoundInfo.rate > 0 ? (double)m_SoundInfo.rate : 1.0;
        const double channels = m_SoundInfo.channels > 0 ? (double)m_SoundInfo.channels : 1.0;
        // The position of the last decoded sound, plus the time since then, less the playing time
        // of 65536 bytes of 16-bit samples. At 44100 Hz stereo that is 65536 / 176400, about 0.37
        // seconds.
        result = (RealTime() - m_SoundTimeStamp) + std::max(0.0, (double)m_SoundGranulePosition / rate) -
                 65536.0 / (2.0 * rate * channels);
    }
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        // While frames are captured at a fixed rate, game time is used, so the movie advances with
        // the captured frames and not with the time they take to make.
        const double now = time != nullptr && time->GetCaptureFrameRate() > 0 ? time->GetCurrentTime() : RealTime();
        double t = now - m_ClockStart;
        // The silent clock may not run backwards or leap more than 0.1 seconds between calls. If
        // the last value was 2.0 and 5.0 comes now, the start moves by 2.9 and the result is 2.1;
        // after a long stall the movie goes on from where it was.
        if (t > m_LastClock + 0.1 || t < m_LastClock)
        {
            m_ClockStart += t - m_LastClock - 0.1;
            t = m_LastClock + 0.1;
        }
        result = t;
    }
    m_LastClock = result;
    return result;
}

// Fills the PCM buffer with interleaved 16-bit samples until it is full or the stream has no
// packet left. A full buffer waits until DecodeStep has queued it, so nothing is decoded over it.
void OggMoviePlayer::DecodeSound(bool soundPlaying)
{
    const int channels = m_SoundInfo.channels;
    if (channels <= 0)
        return;
    while (m_SoundReady && soundPlaying && !m_PCMReady)
    {
        float** pcm = nullptr;
        const int n = vorbis_synthesis_pcmout(&m_SoundDecoder, &pcm);
        if (n > 0)
        {
            // Only whole frames, one sample per channel, are taken; what does not fit stays in the
            // decoder for the next round.
            const int k = std::min(n, ((kPCMBufferSize - m_PCMFill) / 2) / channels);
            int16_t* out = reinterpret_cast<int16_t*>(m_PCMBuffer + m_PCMFill);
            for (int i = 0; i < k; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const float value = pcm[c][i] * 32767.0f + 0.5f;
                    // The cast cuts towards zero, so negative values are first shifted down by
                    // almost one to round to nearest: -1.7 becomes -1.2 with the half added, then
                    // about -2.2, and ends as -2.
                    const int sample = value < 0.0f ? (int)(value - 0.99999994f) : (int)value;
                    *out++ = (int16_t)std::clamp(sample, -32768, 32767);
                }
            vorbis_synthesis_read(&m_SoundDecoder, k);
            m_PCMFill += k * channels * 2;
            // Full once no further whole frame fits (channel counts that do not divide the buffer).
            if (kPCMBufferSize - m_PCMFill < channels * 2)
                m_PCMReady = true;
            // The decoder's position covers all n frames it offered, but only k were taken:
            // position 10000 with n = 1024 and k = 300 gives 9276. Without a known position the
            // count just grows.
            if (m_SoundDecoder.granulepos >= 0)
                m_SoundGranulePosition = m_SoundDecoder.granulepos - n + k;
            else
                m_SoundGranulePosition += k;
            m_SoundTimeStamp = RealTime();
        }
        else
        {
            ogg_packet packet;
            if (ogg_stream_packetout(&m_SoundStream, &packet) <= 0)
                break;
            // A packet that is not valid sound is skipped, and the loop asks for the next one.
            if (vorbis_synthesis(&m_SoundBlock, &packet) == 0)
                vorbis_synthesis_blockin(&m_SoundDecoder, &m_SoundBlock);
        }
    }
}

// Runs decoding until a picture is shown, nothing more is due, or the input runs out, and returns
// true only when a picture was taken. Each pass decodes from the streams, feeds at most one block
// of input, queues a full sound buffer and then checks the picture's time.
bool OggMoviePlayer::DecodeStep()
{
    if (m_Data == nullptr && !IsReady())
        return false;
    bool soundPlaying = false;
    if (m_Clip != nullptr && m_Channel != nullptr)
        m_Channel->isPlaying(&soundPlaying);
    bool produced = false;
    while (!produced)
    {
        // Remembered to recognise, at the end of the pass, one that changed nothing; without that
        // test the loop could spin forever.
        const int readBefore = m_ReadPosition, fillBefore = m_PCMFill;
        const bool frameBefore = m_FrameReady, startedBefore = m_Started;

        DecodeSound(soundPlaying);
        while (m_VideoReady && !m_FrameReady)
        {
            ogg_packet packet;
            if (ogg_stream_packetout(&m_VideoStream, &packet) <= 0)
                break;
            const int result = theora_decode_packetin(&m_VideoDecoder, &packet);
            m_FrameTime = theora_granule_time(&m_VideoDecoder, m_VideoDecoder.granulepos);
            // Late pictures are still decoded, as later ones are built on them, but they are not
            // kept. At clock 3.0, pictures for 2.92 and 2.96 are passed over and one for 3.0 is
            // held.
            if (result == 0 && m_FrameTime >= PlaybackClock(soundPlaying))
                m_FrameReady = true;

        }
        if (!m_FrameReady && !(m_PCMReady && soundPlaying) && m_ReadPosition >= m_Size)
        {
            // Pages still in the sync state hold the movie's last packets: the input has ended
            // only once they are decoded too.
            if (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
            {
                PageIntoStreams();
                continue;
            }
            // For a download this may only mean that decoding caught up with the received bytes.
            // Update decides whether it is the real end.
            m_EndReached = true;
            return false;
        }
        if ((!m_FrameReady && m_VideoReady) || (!m_PCMReady && m_SoundReady && soundPlaying))
        {
            FeedSyncState();
            while (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
            {
                PageIntoStreams();
                // New pages arrived, so an end noted earlier no longer holds.
                m_EndReached = false;
            }
        }
        // If the clip refuses the block, buffer and flag stay as they are, and the same block is
        // offered again later.
        if (m_Started && m_SoundReady && soundPlaying && m_PCMReady && m_Clip != nullptr &&
            m_Clip->QueuePCMData(m_PCMBuffer, (size_t)m_PCMFill))
        {
            m_PCMFill = 0;
            m_PCMReady = false;
        }
        // The held picture is released once its time has come, even without a frame buffer to
        // write to, so that decoding can move on.
        if (m_Started && m_FrameReady && PlaybackClock(soundPlaying) >= m_FrameTime)
        {
            yuv_buffer yuv;
            if (m_Texture != nullptr && m_Texture->GetFrameBufferRow(0) != nullptr &&
                theora_decode_YUVout(&m_VideoDecoder, &yuv) == 0)
            {
                YuvPlanes planes;
                planes.y = yuv.y;
                planes.u = yuv.u;
                planes.v = yuv.v;
                planes.yStride = yuv.y_stride;
                planes.uvStride = yuv.uv_stride;
                planes.width = (int)m_VideoInfo.frame_width;
                planes.height = (int)m_VideoInfo.frame_height;
                // The visible picture can be smaller than the coded frame; the offsets say where
                // it begins inside it.
                planes.offsetX = (int)m_VideoInfo.offset_x;
                planes.offsetY = (int)m_VideoInfo.offset_y;
                planes.chromaStep = 1;
                m_Texture->ConvertYuv420Frame(planes);
            }
            m_FrameReady = false;
            produced = true;
            break;
        }
        const bool soundSatisfied = m_PCMReady || !m_SoundReady || !soundPlaying;
        // Sound is buffered and the next picture is waiting for its time, so this step is done.
        if (m_Started && soundSatisfied && (m_FrameReady || !m_VideoReady))
            break;
        // Playback starts only once the first picture and sound are buffered. The flag is raised
        // after the break above, so the loop goes round again and can queue and show them in the
        // same step.
        if ((!m_VideoReady || m_FrameReady) && soundSatisfied)
            m_Started = true;
        // With no more input to wait for, playback starts with whatever there is.
        if (m_ReadPosition >= m_Size)
            m_Started = true;
        // A full clip queue with the input used up changes nothing until the kit reads the queue.
        if (m_ReadPosition == readBefore && m_PCMFill == fillBefore && m_FrameReady == frameBefore &&
            m_Started == startedBefore && m_Started)
            break;
    }
    return produced;
}

// Returns true when the frame buffer holds a new picture, which is the caller's sign to upload it.
bool OggMoviePlayer::Update()
{
    if (!IsReady() || !m_Playing)
        return false;
    if (m_Download != nullptr)
    {
        // The lock is held through the whole decoding step, because the decoder reads straight
        // from the download's buffer. Pointer and size are fetched anew each time, as more bytes
        // may have come in.
        m_Download->LockData();
        m_Data = m_Download->PeekData();
        m_Size = (int)std::min<size_t>(m_Download->PeekSize(), INT_MAX);
    }
    const bool result = DecodeStep() && m_Texture != nullptr && m_Texture->GetFrameBufferRow(0) != nullptr;
    bool ended = m_EndReached;
    if (m_Download != nullptr)
    {
        m_Download->UnlockData();
        // Running dry ends the movie only when the download is complete; before that, the player
        // keeps its state and tries again on the next update.
        ended = ended && m_Download->IsDone();
    }
    if (!ended)
        return result;
    if (m_Loop)
    {
        // Called after the unlock above, since Rewind takes the download's lock itself.
        Rewind();
        return result;
    }
    m_Playing = false;
    if (m_Channel != nullptr)
    {
        PauseChannel();
        if (m_Clip != nullptr)
            m_Clip->ClearPCMQueue();
    }
    return result;
}

// Goes back to the start by opening the same data again, headers included. The playing flag is not
// touched, so a looping movie runs on and a stopped one stays stopped.
void OggMoviePlayer::Rewind()
{
    Cleanup();
    ogg_sync_reset(&m_Sync);
    if (m_Download != nullptr)
    {
        m_Download->LockData();
        m_Data = m_Download->PeekData();
        m_Size = (int)std::min<size_t>(m_Download->PeekSize(), INT_MAX);
    }
    LoadMoveData(m_Data, m_Size);
    if (m_Download != nullptr)
        m_Download->UnlockData();
    TimeManager* time = GetTimeManagerPtr();
    m_ClockStart = time != nullptr ? time->GetCurrentTime() : 0.0;
}

// Switches to the given download, holding a reference to it, and tries to open what has arrived.
// False can simply mean that too few bytes are there yet, so the call may be repeated.
bool OggMoviePlayer::LoadFromDownload(WWW* download)
{
    if (download != m_Download)
    {
        if (m_Download != nullptr)
            m_Download->Release();
        m_Download = download;
        if (m_Download != nullptr)
            m_Download->Retain();
    }
    if (m_Download == nullptr)
        return false;
    m_Download->LockData();
    const size_t received = m_Download->PeekSize();
    bool result = false;
    if (received >= (size_t)kMinimumDownloadBytes)
        result = LoadMoveData(m_Download->PeekData(), (int)std::min<size_t>(received, INT_MAX));
    m_Download->UnlockData();
    return result;
}

void OggMoviePlayer::Play()
{
    m_Playing = true;
    if (m_Clip != nullptr && m_Channel != nullptr)
        m_Channel->setPaused(false);
}

// A channel that belongs to an AudioSource is paused through that source; only one without a
// source is paused directly.
void OggMoviePlayer::PauseChannel()
{
    if (m_Channel == nullptr)
        return;
    if (AudioSource* source = AudioSource::FromChannel(m_Channel))
        source->Pause();
    else
        m_Channel->setPaused(true);
}

void OggMoviePlayer::Pause()
{
    m_Playing = false;
    PauseChannel();
}

// The queued sound is dropped before rewinding, so sound from the old position is not heard when
// the movie plays again.
void OggMoviePlayer::Stop()
{
    m_Playing = false;
    if (m_Clip != nullptr && m_Channel != nullptr)
    {
        m_Clip->ClearPCMQueue();
        PauseChannel();
    }
    Rewind();
}

void OggMoviePlayer::SetLoop(bool loop)
{
    m_Loop = loop;
    FMOD_MODE mode = 0;
    // Only the two low mode bits, FMOD's loop-off and loop-normal flags, are replaced; the rest of
    // the channel's mode is kept.
    if (m_Channel != nullptr && m_Channel->getMode(&mode) == FMOD_OK)
        m_Channel->setMode((loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | (mode & ~3u));
}

void OggMoviePlayer::SetAudioChannel(FMOD::Channel* channel)
{
    m_Channel = channel;
    FMOD_MODE mode = 0;
    // The mask 0x1b covers the loop-off, loop-normal, 2D and 3D flags, so the channel takes on the
    // player's loop setting and becomes 2D whatever it was before.
    if (m_Channel != nullptr && m_Channel->getMode(&mode) == FMOD_OK)
        m_Channel->setMode((m_Loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_2D | (mode & ~0x1bu));
}

// Sums the bits per second of the opened streams, with 500000 standing in when the video names no
// rate. A sound stream without a nominal or upper rate adds nothing, so a movie with only such
// sound yields 0, which callers must expect.
int OggMoviePlayer::EstimatedBitrate() const
{
    int rate = 0;
    if (m_VideoReady)
        rate = m_VideoInfo.target_bitrate != 0 ? m_VideoInfo.target_bitrate : 500000;
    if (m_SoundReady)
    {
        const long sound = m_SoundInfo.bitrate_nominal > 0 ? m_SoundInfo.bitrate_nominal : m_SoundInfo.bitrate_upper;
        if (sound > 0)
            rate += (int)sound;
    }
    return rate;
}
