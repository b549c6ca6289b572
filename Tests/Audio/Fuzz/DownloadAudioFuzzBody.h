#pragma once
// What the DownloadAudio fuzz target and its replay in TestAudioManager run on one input: a
// download still arriving, played as an audio clip through the kit's user-file callbacks. The first
// byte says how much of the rest has arrived (in sixteenths, at least one) and whether the transfer
// is over; the rest is the body. The clip opens it as Ogg Vorbis and as WAV, played while it arrives
// and whole, mixes a few blocks, then the remaining bytes arrive and it mixes again. Nothing may
// crash, hang or read past the bytes received.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Player/WWW.h"

namespace DownloadAudioFuzz
{
// A download whose body is given, of which a prefix has arrived.
class FuzzDownload final : public WWW
{
public:
    FuzzDownload(const uint8_t* body, size_t size, size_t received, bool over)
        : WWW(false, 0, 0), m_Body(body, body + size), m_Received(received), m_Over(over)
    {
    }
    void Arrive()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Received = m_Body.size();
        m_Over = true;
    }

    const uint8_t* GetData() override { return m_Body.data(); }
    const uint8_t* PeekData() override { return m_Body.data(); }
    size_t GetSize() override { return m_Received; }
    size_t PeekSize() override { return m_Received; }
    double GetTimeLeft() override { return m_Over ? 0.0 : 1.0; }
    void LockData() override { m_Mutex.lock(); }
    void UnlockData() override { m_Mutex.unlock(); }
    void Cancel() override {}
    float GetProgress() override
    {
        return m_Over || m_Body.empty() ? 1.0f : (float)((double)m_Received / (double)m_Body.size());
    }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetError() override { return std::string(); }
    const char* GetUrl() override { return "http://127.0.0.1/fuzz"; }
    std::string GetResponseHeaders() override { return std::string(); }
    void WaitUntilDone() override {}
    bool IsTransferOver() override { return m_Over; }

private:
    ~FuzzDownload() override = default;
    template<typename T> friend void KavraDeleteWithLabel(T* ptr, MemoryLabel label);

    std::vector<uint8_t> m_Body;
    size_t m_Received;
    bool m_Over;
    std::mutex m_Mutex;
};

struct Outcome
{
    int sounds = 0; // clips that made a kit sound
    int played = 0; // ... and a channel
};

inline void MixBlocks(int blocks)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    for (int i = 0; i < blocks; ++i)
        manager->GetKitSystem()->mixFrames(256);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const size_t body = size - 1;
    const size_t received = body * (size_t)((control & 0x0F) + 1) / 16;
    const bool over = (control & 0x10) != 0;
    for (int32_t type : {(int32_t)FMOD_SOUND_TYPE_OGGVORBIS, (int32_t)FMOD_SOUND_TYPE_WAV})
        for (bool stream : {true, false})
        {
            FuzzDownload* download = KAVRA_NEW(FuzzDownload, kMemCurl)(data + 1, body, received, over);
            AudioClip* clip = static_cast<AudioClip*>(
                Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
            clip->Reset();
            if (clip->InitFromWWW(download, stream, type))
            {
                for (int attempt = 0; attempt < 2; ++attempt)
                {
                    if (clip->IsReadyToPlay() && clip->GetSound() != nullptr)
                    {
                        ++outcome.sounds;
                        (void)clip->GetLengthSeconds();
                        if (FMOD::Channel* channel = clip->CreateChannel())
                        {
                            ++outcome.played;
                            channel->setPaused(false);
                            MixBlocks(8);
                            channel->stop();
                        }
                    }
                    download->Arrive();
                    MixBlocks(2);
                }
            }
            DeleteObjectInternal(clip);
            download->Release();
        }
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace DownloadAudioFuzz
