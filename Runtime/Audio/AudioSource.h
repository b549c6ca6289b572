#pragma once
// The component that makes a game object sound: its clip plays on one main kit channel routed
// channel -> "Dry Group" -> "Wet Group" -> one of the manager's four groups, positioned in 3D each
// update pass, its distance gain computed by the rolloff callback on the mixer thread.
#include <atomic>
#include <cmath>
#include <type_traits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"

class ConvertingReader;
class AudioManager;
class AudioSource;
class Transform;

// A fire-and-forget play of a clip on a channel of its own.
struct AudioSourceOneShot
{
    FMOD::Channel* channel = nullptr;
    PPtr<AudioClip> clip;
    float volumeScale = 1.0f;
    AudioSource* source = nullptr;
};

class AudioSource : public AudioBehaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    KAVRA_DECLARE_SERIALIZE(AudioSource)

public:
    enum RolloffMode
    {
        kLogarithmic = 0,
        kLinear = 1,
        kCustom = 2
    };

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t mode) override;
    void Update() override;
    // The audio manager's frame: settledSerial names the state of everything beyond the source
    // and its transforms that its update reads (0: unknown, update in full); sceneStamp is the
    // scene's write stamp read for the frame, against which the source's own transform and its
    // parents are checked.
    void UpdateInFrame(uint64_t settledSerial, uint64_t sceneStamp = 0);
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // 0 now, negative: that many seconds later, positive: an absolute DSP time.
    void Play(double start = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying();
    void RemoveChannel(FMOD::Channel* channel);
    void ReleaseKitObjects();

    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan; }
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_Priority; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetRolloffMode(int32_t mode);
    // Scripts store the mode alone: the rolloff published to the kit follows on the next change.
    void SetRolloffModeField(int32_t mode) { m_RolloffMode = mode; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffCustomCurve(const AnimationCurve& curve);
    const AnimationCurve& GetRolloffCustomCurve() const { return m_RolloffCustomCurve; }
    const AnimationCurve& GetPanLevelCustomCurve() const { return m_PanLevelCustomCurve; }
    const AnimationCurve& GetSpreadCustomCurve() const { return m_SpreadCustomCurve; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassReverbZones(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int32_t mode) { m_VelocityUpdateMode = mode; }

    void SetTimeSamples(uint32_t samples);
    uint32_t GetTimeSamples();
    void SetTime(float seconds);
    float GetTime();
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    // The main channel's newest samples or spectrum (Fourier magnitudes); false without one.
    bool GetOutputData(float* data, int count, int channelOffset);
    bool GetSpectrumData(float* data, int count, int channelOffset, FMOD_DSP_FFT_WINDOW window);
    void SetSpread(float degrees);
    float GetSpread() const;
    void SetPanLevel(float level);
    float GetPanLevel() const;
    void SetPanLevelCustomCurve(const AnimationCurve& curve)
    {
        m_PanLevelCustomCurve = curve;
        m_CurvesAt.valid = false;
    }
    void SetSpreadCustomCurve(const AnimationCurve& curve)
    {
        m_SpreadCustomCurve = curve;
        m_CurvesAt.valid = false;
    }
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    FMOD::Channel* GetOneShotChannel(size_t index) const { return m_OneShots[index]->channel; }
    FMOD::DSP* GetCustomHeadDSP() const { return m_CustomHeadDSP; }
    // The game object's filter units in component order (made when create is set).
    bool GetFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create);
    // Moves the game object's filter units into the wet group, in component order.
    void ApplyFilters();
    // The unit this source plays as its sound went away.
    void ForgetCustomHeadDSP(FMOD::DSP* dsp);
    static void InitializeClass();
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool HasScheduledEnd() const { return m_HasScheduledEnd; }
    bool IsPausedByScript() const { return m_PausedByScript; }

    FMOD::Channel* GetMainChannel() const { return m_Channel; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    // The manager group the source's signal ends in.
    FMOD::ChannelGroup* GetTargetGroup() const;

    // Gain over distance from the settings last published; safe on the mixer thread.
    float GetRolloff(float distance) const;
    static float RolloffCallback(FMOD_CHANNEL* channel, float distance);
    static AudioSource* FromChannel(FMOD::Channel* channel);

    // The manager's list links.
    AudioListNode<AudioSource>& GetListNode() { return m_Node; }
    AudioListNode<AudioSource>& GetScheduledNode() { return m_ScheduledNode; }
    double GetRequestedStart() const { return m_RequestedStart; }
    void SetRequestedStart(double start) { m_RequestedStart = start; }
    void MarkScheduledStart() { m_HasScheduledStart = true; }

private:
    // What the rolloff callback reads: the main thread publishes a fresh copy after each change, so
    // the mixer never sees a curve being refilled.
    struct RolloffSettings
    {
        float minDistance = 1.0f;
        float maxDistance = 500.0f;
        int32_t mode = kLogarithmic;
        float rolloffScale = 1.0f;
        AnimationCurve curve;
    };

    void SetupGroups();
    // The manager when the source may play now (groups set up); null, with the warning for a
    // disabled source, otherwise.
    AudioManager* ManagerToPlayWith();
    void ApplyChannelSettings();
    void ApplyPitch(FMOD::Channel* channel);
    // Runs body for the main channel (when there is one) and for every one-shot's channel, with the
    // one-shot (null for the main channel).
    template<class Body>
    void ForEachChannel(Body body);
    void StopChannels(bool stopOneShots);
    void DetachCustomHead();
    void DetachFiltersWhenSilent();
    Vector3f ComputeVelocity(const Vector3f& position, Component* rigidbody);
    void UpdateChannels(uint64_t settledSerial = 0, uint64_t sceneStamp = 0);
    // settled: the transform read when the update found the channel settled, else null.
    bool UpdateChannel3D(FMOD::Channel* channel, bool known = false, std::optional<Vector3f>* positionRead = nullptr,
                         Transform** settled = nullptr);
    bool IsSettled(uint64_t settledSerial, uint64_t sceneStamp);
    void ForgetSent3D()
    {
        m_Sent3D.channel = nullptr;
        m_Settled.serial = 0;
    }
    void PublishRolloff();
    void ReleaseGroups();
    bool IsGloballyPaused() const;
    bool IsEnabledAndActive();

    // What a playing source's per-frame update reads, together: after the frame's sleep each
    // cache line of it is a miss.
    AudioListNode<AudioSource> m_Node;
    FMOD::Channel* m_Channel = nullptr;
    // The manager's serial at the last update that found this source settled: its main channel
    // playing, no one-shots, no rigidbody or low-pass filter, at the position of the update
    // before, every 3D setting given to the channel. While the serial, the channel, the max
    // distance and the curves' kept values stay, and no pose write reached its transform or a
    // parent since the scene stamp kept (the serial moves with the hierarchy, so the transform
    // and its parent links are the ones read), the update would give and change nothing; a
    // one-shot played and the kept 3D settings forgotten clear the serial. The fields the check
    // reads share the node's cache lines.
    struct Settled
    {
        uint64_t serial = 0;
        uint64_t stamp = 0;
        FMOD::Channel* channel = nullptr;
        Transform* transform = nullptr;
        float maxDistance = 0.0f;
        bool curvesValid = false;
    } m_Settled;
    float m_MaxDistance = 500.0f;
    int32_t m_VelocityUpdateMode = 0;
    // The pan level and spread curves at the last distance they were read at (a still source's
    // distance is the same every frame); forgotten whenever either curve is written.
    struct CurvesAt
    {
        bool valid = false;
        float t = 0.0f, panLevel = 0.0f, spread = 0.0f;
    } m_CurvesAt;
    std::vector<std::unique_ptr<AudioSourceOneShot>> m_OneShots;
    Vector3f m_LastPosition;
    // The velocity of the running update pass, given to every channel of it.
    Vector3f m_PassVelocity;
    bool m_HasPassVelocity = false;
    // What the per-frame update last gave the main channel: a still source's settings are not sent
    // again every frame (each kit call takes the system's lock). Forgotten with a new channel and
    // when its 2D or 3D mode changes, which decides whether the kit keeps 3D attributes.
    struct Sent3D
    {
        FMOD::Channel* channel = nullptr;
        Quaternionf rotation = Quaternionf::identity(); // the orientation was turned from
        FMOD_VECTOR orientation{}, position{}, velocity{};
        float panLevel = 0.0f, spread = 0.0f;
        bool panLevelSent = false, spreadSent = false;
    } m_Sent3D;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_Pan = 0.0f;
    int32_t m_RolloffMode = kLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    bool m_IgnoreListenerPause = false;
    AudioListNode<AudioSource> m_ScheduledNode;
    double m_RequestedStart = 0.0;
    FMOD::ChannelGroup* m_DryGroup = nullptr;
    FMOD::ChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    uint32_t m_TimeSamples = 0;
    bool m_PausedByScript = true;
    FMOD::DSP* m_CustomHeadDSP = nullptr;
    // The mixer thread copies the pointer under the lock and reads the settings it names, which
    // are never changed once published.
    mutable std::mutex m_RolloffMutex;
    std::shared_ptr<const RolloffSettings> m_Rolloff;
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    // Version 2 kept the curves over world distance; they are over distance / MaxDistance now.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        if (transfer.IsOldVersion(2) && m_MaxDistance > 0.0f && std::isfinite(m_MaxDistance))
            for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
                curve->ScaleTimes(1.0f / m_MaxDistance);
    m_CurvesAt.valid = false;
}
