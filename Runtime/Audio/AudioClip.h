#pragma once
// The asset that holds one sound: its encoded data (or where it lies), how the audio kit is to open
// it, and at run time the kit sounds made from it. Sources never make sounds themselves: they ask
// the clip for a channel. Streamed clips keep one kit sound per simultaneous play.
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"

class ConvertingReader;
class DirectReader;
class DirectReaderSwapped;
class OggMoviePlayer;
class WWW;

class AudioClip : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioClip, NamedObject)
    KAVRA_DECLARE_SERIALIZE(AudioClip)

public:
    enum LoadState
    {
        kLoaded = 0,
        kUnloaded = 3
    };
    enum StreamMode
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreamFromDisc = 2
    };

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    void PostLoad(int32_t mode) override;
    void PostLoadThreaded() override;
    int32_t GetRuntimeMemorySize() const override;

    // Copies the bytes and makes the sound (the download interface: downloaded Ogg Vorbis).
    bool InitFromData(const uint8_t* bytes, uint32_t length, bool is3D, bool useHardware, int32_t stream,
                      bool external, int32_t type, int32_t format);
    // Makes the download the clip's source (type 0: from the URL's extension); false, with the
    // reason logged, for an unknown type, MPEG audio, or a tracker module asked to stream. The
    // sound is made once the download has finished, or with stream once its first bytes are there
    // (it then plays while the rest arrives).
    bool InitFromWWW(WWW* download, bool stream, int32_t type);
    void Set3D(bool is3D) { m_3D = is3D; }
    WWW* GetDownload() const { return m_Download; }
    // Makes the movie's sound track the clip's source (null: none): 16-bit PCM at the movie's rate
    // and channels, fed through the PCM queue; the sound is made by the next IsReadyToPlay.
    void AttachMovieSource(OggMoviePlayer* movie);
    OggMoviePlayer* GetMovieSource() const { return m_Movie; }
    // A clip whose samples a script supplies through its reader (and set-position) callbacks:
    // 32-bit float samples, opened as a stream when stream is set (the reader then runs on the
    // kit's stream thread as the clip plays), else read whole now.
    bool InitUserClip(const std::string& name, int32_t lengthSamples, int16_t channels, int32_t frequency, bool is3D,
                      bool stream);
    bool IsUserClip() const { return m_UserClip; }
    // The kit's callbacks of user clips (the clip is the sound's user data); they return 0 always.
    static FMOD_RESULT ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT unit);

    FMOD::Sound* CreateSound();
    bool Reload();
    void ReloadOrReadFromDisk();
    void ReleaseSounds();
    // A paused channel playing the clip, or null.
    FMOD::Channel* CreateChannel();
    bool IsReadyToPlay();

    float GetLengthSeconds() const;
    uint32_t GetSampleCount() const;
    int32_t GetFrequency() const { return m_Frequency; }
    int32_t GetChannelCount() const { return m_Channels; }
    int32_t GetBitsPerSample() const { return m_BitsPerSample; }
    int32_t GetType() const { return m_Type; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetStreamMode() const { return m_Stream; }
    bool Is3D() const { return m_3D; }
    bool GetUseHardware() const { return m_UseHardware; }
    int32_t GetLoadState() const { return m_LoadState; }
    FMOD::Sound* GetSound() const { return m_Sound; }
    // Takes over a kit sound made elsewhere (a microphone's recording) and reads its format.
    void SetSound(FMOD::Sound* sound);
    const dynamic_array<uint8_t>& GetAudioData() const { return m_AudioData; }
    size_t GetInstanceCount() const { return m_Instances.size(); }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    uint32_t GetResourceOffset() const { return m_ResourceOffset; }
    uint32_t GetResourceSize() const { return m_ResourceSize; }

    // Sample frames (one sample per channel) from offsetSamples on, to and from floats; streams,
    // ranges outside the clip and lock failures copy nothing and log.
    void GetData(float* dest, int32_t count, int32_t offsetSamples);
    void SetData(const float* source, int32_t count, int32_t offsetSamples);
    // A movie's decoded sound on its way to the kit's stream thread, each under the queue lock: the
    // queue never reaches kPCMQueueLimit bytes (a refused block is kept by the movie and offered again).
    static constexpr size_t kPCMQueueLimit = 65536;
    bool QueuePCMData(const uint8_t* bytes, size_t count);
    // False, taking nothing, while fewer than count bytes are queued.
    bool ReadPCMQueue(uint8_t* dest, size_t count);
    void ClearPCMQueue();
    size_t GetQueuedPCMBytes();
    // The kit's read callback of movie clips (the clip is the sound's user data): 0, or 54 (not
    // ready) with nothing written.
    static FMOD_RESULT MoviePCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length);

    // One float per stored sample of format (1..5: 8, 16, 24, 32-bit integers, 32-bit float).
    static bool ConvertPCMToFloat(int32_t format, const uint8_t* begin, const uint8_t* end, float* dest);

    FMOD_MODE CalculateSoundMode() const;
    bool PlaysAsStream() const { return (CalculateSoundMode() & FMOD_CREATESTREAM) != 0; }
    void FillCreationInfo(FMOD_CREATESOUNDEXINFO& info) const;

    // Lower-cases A..Z; ogg 14, mp2/mp3 13, wav 20, it 10, xm 21, s3m 17, mod 12, else 0.
    static int32_t GetAudioTypeFromExtension(const std::string& extension);
    static bool IsSupportedAudioExtension(const std::string& extension);
    // A 44-byte PCM WAV header followed by the bytes.
    static void WrapRawPCMAsWAV(int32_t frequency, uint32_t length, int32_t channels, int32_t bits, const uint8_t* data,
                                dynamic_array<uint8_t>& out);

private:
    // The managed domain and the clip's managed reader and set-position methods, for calls from
    // the kit's threads.
    void CacheScriptCallbacks();
    void ReadFormatFromSound();
    // Reload, and a logged error when no sound results.
    void ReloadAfterLoad();
    FMOD::Channel* PlayStreamInstance();
    void FreeAudioData();
    void TransferConverted(ConvertingReader& transfer);
    // A clip streamed from disc in a file with a streamed resource image stores the size and
    // offset of its data there instead of the bytes: true when those were read.
    bool TransferStreamedResource(DirectReader& transfer);
    bool TransferStreamedResource(DirectReaderSwapped& transfer);
    template<class Reader>
    bool ReadStreamedResource(Reader& transfer);

    int32_t m_Frequency = 0;
    int32_t m_Type = 0;
    int32_t m_Format = 0;
    int32_t m_Channels = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int32_t m_BitsPerSample = 0;
    dynamic_array<uint8_t> m_AudioData;
    int32_t m_Stream = kDecompressOnLoad;
    uint32_t m_ResourceOffset = 0;
    uint32_t m_ResourceSize = 0;
    std::string m_ResourcePath;
    bool m_ExternalSource = false;
    bool m_DownloadStream = false;
    WWW* m_Download = nullptr;
    OggMoviePlayer* m_Movie = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    int32_t m_LoadState = kUnloaded;
    std::vector<std::pair<FMOD::Sound*, FMOD::Channel*>> m_Instances;
    bool m_UserClip = false;
    int32_t m_UserLengthSamples = 0;
    bool m_UserStream = true;
    void* m_ScriptDomain = nullptr;
    struct ScriptMethod* m_ReaderMethod = nullptr;
    struct ScriptMethod* m_SetPositionMethod = nullptr;
    std::mutex m_QueueMutex;
    dynamic_array<uint8_t> m_PCMQueue = dynamic_array<uint8_t>(kMemAudioData);
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (transfer.IsRemapPPtrTransfer())
        return;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
    {
        TransferConverted(transfer);
        return;
    }
    else
    {
        transfer.Transfer(m_Format, "m_Format", 16);
        transfer.Transfer(m_Type, "m_Type", 16);
        transfer.Transfer(m_3D, "m_3D", 16);
        transfer.Transfer(m_UseHardware, "m_UseHardware", 16);
        transfer.Align();
        transfer.Transfer(m_Stream, "m_Stream", 16);
        bool inResourceImage = false;
        if constexpr (std::is_same_v<TransferFunction, DirectReader> || std::is_same_v<TransferFunction, DirectReaderSwapped>)
            inResourceImage = TransferStreamedResource(transfer);
        if (!inResourceImage)
        {
            transfer.Transfer(m_AudioData, "m_AudioData");
            transfer.Align();
        }
    }
}
