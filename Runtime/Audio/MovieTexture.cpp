/*
 * Joins a movie decoder to a texture: the player decodes into the texture's frame buffer, and this
 * code decides when to open the movie, when to size that buffer and when to send it to the device.
 * The bytes come from the attached download if there is one, otherwise from the stored array.
 * Opening can fail while a download is still short, so Play and IsReadyToPlay try again, and the
 * other controls do nothing until the player is ready.
 */
#include "Runtime/Audio/MovieTexture.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/WWW.h"

KAVRA_IMPLEMENT_SERIALIZE(MovieTexture)

MovieTexture::MovieTexture(MemoryLabel label, ObjectCreationMode mode)
    : VideoFrameTexture(label, mode), m_MovieData(kMemTexture)
{
    m_Player.SetTexture(this);
    m_TextureSettings.m_WrapMode = kWrapClamp;
}

MovieTexture::~MovieTexture()
{
    if (m_Download != nullptr)
        m_Download->Release();
}

AudioClip* MovieTexture::GetAudioClip() const
{
    return m_AudioClip;
}

// The clip is attached to the player before the player is told of the clip, the same order
// PostLoad uses.
void MovieTexture::SetAudioClip(AudioClip* clip)
{
    m_AudioClip = clip;
    if (clip != nullptr)
        clip->AttachMovieSource(&m_Player);
    m_Player.SetAudioClip(clip);
}

void MovieTexture::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (AudioClip* clip = GetAudioClip())
        clip->AttachMovieSource(&m_Player);
    m_Player.SetAudioClip(GetAudioClip());
    // The clip is set before this call because opening a movie attaches the player's clip once the
    // sound format is known.
    OpenMovie();
}

void MovieTexture::SetMovieData(const uint8_t* data, size_t size)
{
    m_MovieData.assign(data, data + size);
}

// This only swaps the source. Nothing is opened here, and the old clip is dropped, so a clip for
// the new movie has to be set afterwards.
void MovieTexture::AttachDownload(WWW* download)
{
    if (download == m_Download)
        return;
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = download;
    if (m_Download != nullptr)
        m_Download->Retain();
    m_AudioClip = nullptr;
    m_Player.SetAudioClip(nullptr);
}

void MovieTexture::OpenMovie()
{
    if (m_Download != nullptr)
        m_Player.LoadFromDownload(m_Download);
    else
        m_Player.LoadMoveData(m_MovieData.empty() ? nullptr : m_MovieData.data(),
                              (int)std::min<size_t>(m_MovieData.size(), 0x7FFFFFFF));
    if (m_Player.IsReady())
        AllocateFrameBuffer(m_Player.GetFrameWidth(), m_Player.GetFrameHeight());
}

void MovieTexture::Play()
{
    if (!m_Player.IsReady())
        OpenMovie();
    if (!m_Player.IsReady())
        return;
    m_Player.Play();
    m_IsPlaying = true;
}

void MovieTexture::Pause()
{
    if (!m_Player.IsReady())
        return;
    m_Player.Pause();
    m_IsPlaying = false;
}

void MovieTexture::Stop()
{
    if (!m_Player.IsReady())
        return;
    m_Player.Stop();
    m_IsPlaying = false;
}

void MovieTexture::Update()
{
    if (m_Player.IsReady() && m_Player.Update())
        UploadFrame();
}

void MovieTexture::UnloadFromGfxDevice()
{
    if (m_Player.IsReady())
        GetGfxDevice().DeleteTexture(m_TextureID);
}

void MovieTexture::UploadToGfxDevice()
{
    if (!m_Player.IsReady())
        return;
    // A buffer that already has the movie's size keeps its picture; otherwise it is rebuilt before
    // the upload.
    if (GetFrameBufferRow(0) != nullptr && m_Player.GetFrameWidth() == m_DataWidth &&
        m_Player.GetFrameHeight() == m_DataHeight)
        CreateDeviceTexture(false);
    else
    {
        ReleaseFrameBuffer();
        AllocateFrameBuffer(m_Player.GetFrameWidth(), m_Player.GetFrameHeight());
    }
    UploadFrame();
}

bool MovieTexture::IsReadyToPlay()
{
    if (!m_Player.IsReady())
        OpenMovie();
    if (!m_Player.IsReady())
        return false;
    if (m_Download == nullptr)
        return true;
    float seconds = m_Player.GetDuration();
    if (!(seconds > 0.0f))
    {
        m_Download->LockData();
        const float received = (float)m_Download->PeekSize();
        const float progress = m_Download->GetProgress();
        m_Download->UnlockData();
        const float byteRate = (float)m_Player.EstimatedBitrate() * 0.125f;
        // No progress yet (or no rate): not ready, rather than an infinite estimate.
        if (!(progress > 0.0f) || !(byteRate > 0.0f))
            return false;
        // Progress scales the received bytes to a full size: 1,000,000 bytes at 0.25 give
        // 4,000,000, and at 500,000 bits (62,500 bytes) per second that is 64 seconds.
        const double size = std::min((double)received / progress, 2147483647.0);
        seconds = (float)((double)(int64_t)size / byteRate);
    }
    // Ready means the download should end before playback does, with a tenth added: a 60 second
    // movie may start once less than 66 seconds of download remain.
    return seconds * 1.1f > (float)m_Download->GetTimeLeft();
}
