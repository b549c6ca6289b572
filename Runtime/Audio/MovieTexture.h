#pragma once
// A texture whose pictures come from an Ogg Theora movie stored in the asset (or arriving through
// a download), decoded one step per frame while it plays.
#include <cstdint>

#include "Runtime/Audio/OggMoviePlayer.h"
#include "Runtime/Audio/VideoFrameTexture.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"

class AudioClip;
class WWW;

class MovieTexture : public VideoFrameTexture
{
    KAVRA_DECLARE_OBJECT_CLASS(MovieTexture, Texture)
    KAVRA_DECLARE_SERIALIZE(MovieTexture)

public:
    MovieTexture(MemoryLabel label, ObjectCreationMode mode);
    ~MovieTexture() override;

    void PostLoad(int32_t mode) override;
    void UnloadFromGfxDevice() override;
    void UploadToGfxDevice() override;
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;

    // Opens the movie (stored bytes or the download) and sizes the frame buffer for its picture.
    void OpenMovie();
    bool IsReadyToPlay();
    // The player's state, for scripts.
    bool IsMoviePlaying() const { return m_Player.IsReady() && m_Player.IsPlaying(); }
    float GetDuration() const { return m_Player.GetDuration(); }
    bool GetLoop() const { return m_Player.GetLoop(); }
    void SetLoop(bool loop) { m_Player.SetLoop(loop); }
    AudioClip* GetAudioClip() const;
    // The clip that carries the movie's sound from now on (null: none); it takes the movie as its source.
    void SetAudioClip(AudioClip* clip);
    void SetMovieData(const uint8_t* data, size_t size);
    const dynamic_array<uint8_t>& GetMovieData() const { return m_MovieData; }
    // The movie's bytes come from the download from now on (held until destruction).
    void AttachDownload(WWW* download);
    OggMoviePlayer& GetPlayer() { return m_Player; }

private:
    dynamic_array<uint8_t> m_MovieData;
    OggMoviePlayer m_Player;
    PPtr<AudioClip> m_AudioClip;
    WWW* m_Download = nullptr;
};

template<class TransferFunction>
void MovieTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool loop = m_Player.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    m_Player.SetLoop(loop);
    transfer.Align();
    transfer.Transfer(m_AudioClip, "m_AudioClip", 0x10);
    transfer.Transfer(m_MovieData, "m_MovieData", 0x1);
    transfer.Align();
    transfer.Transfer(m_ColorSpace, "m_ColorSpace", 0x1);
}
