#pragma once
// The global manager that owns the audio kit for the whole process: it starts the kit with the
// project's output and speaker mode, builds the four channel groups every source mixes through,
// keeps the registry of listeners, sources and reverb zones, the global listener volume and pause,
// and the DSP-clock bookkeeping behind scheduled playback.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GlobalGameManager.h"

class AudioClip;
class AudioSource;
class AudioListener;
class AudioReverbZone;
class GameObject;
class WWW;

class AudioManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(AudioManager)

public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void PostLoad(int32_t mode) override;
    void Reset() override;

    bool InitAudioSystem();
    bool SetupOutput();
    void CloseAudioSystem();
    void ReloadAudioSystem();
    // Filter units and zone reverbs go with the kit system; sources, listeners and zones make them again.
    void ReleaseBuiltinEffects();

    void SetSpeakerMode(int32_t mode);
    int32_t GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int32_t GetInitializedSpeakerMode() const { return m_InitializedSpeakerMode; }
    int32_t GetSpeakerModeCaps() const { return m_SpeakerModeCaps; }
    unsigned GetDriverCaps() const { return m_DriverCaps; }
    void SetVolume(float volume);
    float GetVolume() const { return m_AppliedVolume; }
    void SetPause(bool paused);
    bool GetPause() const { return m_IsPaused; }
    // Seconds of output played, without the global pauses.
    double GetDSPTime() const;
    void FixedUpdate();
    void Update();

    // True for result 0; otherwise records the kit error and logs message + its error string.
    bool CheckKitResult(FMOD_RESULT result, const char* message);
    std::string GetLastKitErrorString() const;
    int32_t GetLastKitError() const;

    void AddListener(AudioListNode<AudioListener>& node) { m_Listeners.push_back(node); }
    void RemoveListener(AudioListNode<AudioListener>& node) { node.RemoveFromList(); }
    // The most recently added listener, or null.
    AudioListener* GetActiveListener() const;
    void AddSource(AudioListNode<AudioSource>& node, bool paused) { (paused ? m_PausedSources : m_Sources).push_back(node); }
    void RemoveSource(AudioListNode<AudioSource>& node, AudioListNode<AudioSource>& scheduledNode)
    {
        node.RemoveFromList();
        scheduledNode.RemoveFromList();
    }
    // Queued for the next frame update, which sets its start delay and paused state.
    void ScheduleSource(AudioSource& source, double start);
    size_t GetPlayingSourceCount() const { return m_Sources.size(); }
    size_t GetPausedSourceCount() const { return m_PausedSources.size(); }
    void AddReverbZone(AudioListNode<AudioReverbZone>& node) { m_ReverbZones.push_back(node); }
    void RemoveReverbZone(AudioListNode<AudioReverbZone>& node) { node.RemoveFromList(); }
    // 1 when the game object or an ancestor has a Rigidbody, else 2.
    static int32_t GetAutomaticUpdateMode(GameObject& gameObject);
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                               const Vector3f& forward);

    FMOD::Channel* PlaySound(FMOD::Sound* sound, bool paused);
    // A kit sound from memory or a named file; null without a system or on failure (the kit's
    // error is kept, not logged). Callable from the loading thread.
    FMOD::Sound* CreateSound(const char* nameOrData, FMOD_CREATESOUNDEXINFO& info, FMOD_MODE mode);
    // A sound read from the download through the kit's user-file callbacks (the download is both
    // the name and the user data); null on failure, the kit's error kept.
    FMOD::Sound* CreateStreamedSound(WWW& download, bool is3D, int32_t type, int32_t format, int32_t frequency,
                                     int32_t channels, bool stream);
    // A stream the kit fills from the clip's PCM queue (a movie's sound track), 16-bit at the
    // clip's rate and channels; its length follows the movie's duration (unknown: as long as it goes).
    FMOD::Sound* CreatePCMStream(AudioClip& clip, bool is3D);
    FMOD::System* GetKitSystem() const { return m_System; }

    // Microphones, addressed by display name (the kit's driver name, with " 1", " 2" ... for
    // repeated names) and recorded into clips.
    std::vector<std::string> GetRecordDevices();
    // The device's driver index; 0 for a name not in the list.
    int32_t GetMicrophoneDeviceIDFromName(const std::string& name);
    // The instance ID of a new clip "Microphone" the device records into, or 0 (reason logged).
    int32_t StartRecording(int32_t device, bool loop, int32_t lengthSec, int32_t frequency);
    void EndRecording(int32_t device);
    bool IsRecording(int32_t device);
    uint32_t GetRecordPosition(int32_t device);
    void GetDeviceCaps(int32_t device, int32_t* minFrequency, int32_t* maxFrequency);
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::ChannelGroup* GetMasterGroup() const { return m_ChannelGroup_Master; }

    float GetCPUUsage() const;
    int32_t GetKitMemoryInUse() const;
    // The kit's output rate (0 without a system).
    int32_t GetOutputRate() const;
    uint64_t GetDSPClock() const;
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }

    bool IsAudioDisabled() const { return m_DisableAudio; }
    float GetStoredVolume() const { return m_Volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }

private:
    // Stored.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    int32_t m_DefaultSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    int32_t m_DSPBufferSize = 0;
    bool m_DisableAudio = false;

    // Run time.
    float m_AppliedVolume = 1.0f;
    bool m_IsPaused = false;
    AudioList<AudioSource> m_Sources;
    // What the sources' frame depends on beyond each source and its transforms: the scene's
    // structure stamp, the kit's count of stale channel handles and the active listener's
    // position. The serial moves on when any of them changed since the last frame; a source found
    // settled at the running serial, whose transform and parents were not written since, skips
    // its frame.
    struct SourcesWorld
    {
        uint64_t structure = 0;
        unsigned long long channelsEnded = 0;
        const AudioListener* listener = nullptr;
        Vector3f listenerAt{0.0f, 0.0f, 0.0f};
        uint64_t serial = 1;
    } m_SourcesWorld;
    AudioList<AudioSource> m_PausedSources;
    AudioList<AudioListener> m_Listeners;
    AudioList<AudioSource> m_ScheduledSources;
    AudioList<AudioReverbZone> m_ReverbZones;
    std::map<std::string, int32_t> m_MicrophoneDevices;
    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_Master = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    int32_t m_InitializedSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned m_DriverCaps = 0;
    int32_t m_SpeakerModeCaps = FMOD_SPEAKERMODE_STEREO;
    // Sound creation records errors from the loading thread too.
    mutable std::mutex m_ErrorMutex;
    std::string m_LastErrorString;
    int32_t m_LastError = 0;
    void RecordKitError(FMOD_RESULT result);
    FMOD::Sound* CreateRecordSound(int32_t device, int32_t lengthSec, int32_t frequency);
    void ProcessScheduledSources();
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartClock = 0;
};

// "%s. result=%d (%s)" with the kit's error string, logged as an error.
void LogKitError(const char* text, FMOD_RESULT result);

AudioManager& GetAudioManager();
// Null when no audio manager was loaded.
AudioManager* GetAudioManagerPtr();

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", 0x800);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
}
