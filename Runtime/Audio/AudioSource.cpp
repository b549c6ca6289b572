#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingReader.h"

KAVRA_IMPLEMENT_SERIALIZE(AudioBehaviour)
KAVRA_IMPLEMENT_SERIALIZE(AudioSource)

namespace
{
float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

void SetConstantCurve(AnimationCurve& curve, float value)
{
    Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

// A curve of one key is a constant; otherwise it is read at t clamped to its key range.
float EvaluateClamped(const AnimationCurve& curve, float t)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return curve.GetKey(0).value;
    float first = 0.0f, last = 0.0f;
    curve.GetRange(first, last);
    return curve.EvaluateWithoutCache(std::clamp(t, first, last));
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    m_Node.SetOwner(this);
    m_ScheduledNode.SetOwner(this);
    PublishRolloff();
    if (mode != kCreateObjectFromNonMainThread && GetAudioManagerPtr() != nullptr)
        ApplyChannelSettings();
}

AudioSource::~AudioSource()
{
    Stop(true);
    ReleaseGroups();
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_Pan = 0.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_RolloffMode = kLogarithmic;
    m_IgnoreListenerPause = false;
    m_Mute = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_PlayOnAwake = true;
    m_RolloffCustomCurve.Assign(nullptr, nullptr);
    m_PanLevelCustomCurve.Assign(nullptr, nullptr);
    m_SpreadCustomCurve.Assign(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN compares false everywhere: it is replaced by the default rather than kept.
    auto clampOrDefault = [](float v, float lo, float hi, float fallback) {
        return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
    };
    m_Volume = clampOrDefault(m_Volume, 0.0f, 1.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = clampOrDefault(m_Pitch, -3.0f, 3.0f, 1.0f);
    m_DopplerLevel = clampOrDefault(m_DopplerLevel, 0.0f, 5.0f, 1.0f);
    m_Pan = clampOrDefault(m_Pan, -1.0f, 1.0f, 0.0f);
    m_MinDistance = std::isnan(m_MinDistance) ? 1.0f : std::max(0.0f, m_MinDistance);
    m_MaxDistance = std::isnan(m_MaxDistance) ? 500.0f : m_MaxDistance;
    m_MaxDistance = std::max(m_MinDistance + 0.000001f, m_MaxDistance);
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
        m_RolloffCustomCurve.Assign(keys, keys + 2);
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        SetConstantCurve(m_PanLevelCustomCurve, 1.0f);
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        SetConstantCurve(m_SpreadCustomCurve, 0.0f);
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
        if (curve->GetKeyCount() == 1)
            curve->GetKey(0).value = Clamp01(curve->GetKey(0).value);
    PublishRolloff();
}

void AudioSource::PublishRolloff()
{
    auto settings = std::make_shared<RolloffSettings>();
    settings->minDistance = m_MinDistance;
    settings->maxDistance = m_MaxDistance;
    settings->mode = m_RolloffMode;
    AudioManager* manager = GetAudioManagerPtr();
    settings->rolloffScale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    settings->curve = m_RolloffCustomCurve;
    std::shared_ptr<const RolloffSettings> published(std::move(settings));
    std::lock_guard<std::mutex> lock(m_RolloffMutex);
    m_Rolloff.swap(published);
}

float AudioSource::GetRolloff(float distance) const
{
    std::shared_ptr<const RolloffSettings> s;
    {
        std::lock_guard<std::mutex> lock(m_RolloffMutex);
        s = m_Rolloff;
    }
    if (s == nullptr)
        return 1.0f;
    switch (s->mode)
    {
        case kLogarithmic:
        {
            if (distance > s->minDistance && s->rolloffScale != 1.0f)
                distance = (distance - s->minDistance) * s->rolloffScale + s->minDistance;
            return Clamp01(s->minDistance / std::max(0.000001f, distance));
        }
        case kLinear:
        {
            const float range = s->maxDistance - s->minDistance;
            return range > 0.0f ? Clamp01((s->maxDistance - distance) / range) : 1.0f;
        }
        case kCustom:
            return s->maxDistance > 0.0f ? Clamp01(EvaluateClamped(s->curve, distance / s->maxDistance)) : 1.0f;
        default:
            return 1.0f;
    }
}

AudioSource* AudioSource::FromChannel(FMOD::Channel* channel)
{
    void* data = nullptr;
    if (channel == nullptr || channel->getUserData(&data) != FMOD_OK || data == nullptr)
        return nullptr;
    // One-shot channels carry their record's address with bit 0 set; none are made yet.
    if ((reinterpret_cast<uintptr_t>(data) & 1) != 0)
        return nullptr;
    return static_cast<AudioSource*>(data);
}

float AudioSource::RolloffCallback(FMOD_CHANNEL* channel, float distance)
{
    AudioSource* source = FromChannel(channel);
    return source != nullptr ? source->GetRolloff(distance) : 0.0f;
}

bool AudioSource::IsEnabledAndActive()
{
    return GetEnabled() && GetGameObjectPtr() != nullptr && IsActive();
}

bool AudioSource::IsGloballyPaused() const
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetPause() && !m_IgnoreListenerPause;
}

FMOD::ChannelGroup* AudioSource::GetTargetGroup() const
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (!m_BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume();
    return m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume();
}

void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    FMOD::System* kit = manager->GetKitSystem();
    if (m_DryGroup == nullptr)
        manager->CheckKitResult(kit->createChannelGroup("Dry Group", &m_DryGroup), "Creating the dry group");
    if (m_WetGroup == nullptr)
        manager->CheckKitResult(kit->createChannelGroup("Wet Group", &m_WetGroup), "Creating the wet group");
    FMOD::ChannelGroup* target = GetTargetGroup();
    if (m_DryGroup == nullptr || m_WetGroup == nullptr || target == nullptr)
        return;
    FMOD::ChannelGroup* parent = nullptr;
    m_DryGroup->getParentGroup(&parent);
    if (m_BypassEffects)
    {
        if (parent != target)
            manager->CheckKitResult(target->addGroup(m_DryGroup), "Routing the dry group");
    }
    else
    {
        if (parent != m_WetGroup)
            manager->CheckKitResult(m_WetGroup->addGroup(m_DryGroup), "Routing the dry group");
        FMOD::ChannelGroup* wetParent = nullptr;
        m_WetGroup->getParentGroup(&wetParent);
        if (wetParent != target)
            manager->CheckKitResult(target->addGroup(m_WetGroup), "Routing the wet group");
    }
}

void AudioSource::ReleaseGroups()
{
    if (GetAudioManagerPtr() == nullptr || GetAudioManagerPtr()->GetKitSystem() == nullptr)
    {
        m_DryGroup = m_WetGroup = nullptr;
        return;
    }
    for (FMOD::ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
        if (*group != nullptr)
        {
            const FMOD_RESULT result = (*group)->release();
            if (result != FMOD_OK)
                ErrorString(FMOD_ErrorString(result));
            *group = nullptr;
        }
}

void AudioSource::ApplyPitch(FMOD::Channel* channel)
{
    FMOD::Sound* sound = nullptr;
    float frequency = 0.0f;
    if (channel->getCurrentSound(&sound) != FMOD_OK || sound == nullptr ||
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr) != FMOD_OK)
        return;
    channel->setFrequency(m_Pitch * frequency);
}

void AudioSource::ApplyChannelSettings()
{
    SetupGroups();
    if (m_Channel == nullptr)
        return;
    SetPitch(m_Pitch);
    m_MinDistance = std::max(0.0f, m_MinDistance);
    m_MaxDistance = std::max(m_MinDistance, m_MaxDistance);
    PublishRolloff();
    m_Channel->setPan(std::clamp(m_Pan, -1.0f, 1.0f));
    m_Channel->setVolume(Clamp01(m_Volume));
    AudioClip* clip = m_AudioClip;
    FMOD_MODE mode = m_Loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
    if (clip != nullptr)
        mode |= clip->Is3D() ? FMOD_3D : FMOD_2D;
    m_Channel->setMode(mode);
    m_Channel->setMute(m_Mute);
}

void AudioSource::Play(double start)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsEnabledAndActive())
    {
        LogMessage("Can not play a disabled audio source", 0, "", 0, (int32_t)LogMode::Warning, GetInstanceID(), 0);
        return;
    }
    SetupGroups();
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    if (m_Channel != nullptr)
    {
        m_Channel->setChannelGroup(m_DryGroup);
        bool paused = false;
        if (m_Channel->getPaused(&paused) == FMOD_OK && paused)
        {
            ApplyChannelSettings();
            const bool globalPause = IsGloballyPaused();
            m_Channel->setPaused(globalPause);
            manager->AddSource(m_Node, globalPause);
            return;
        }
        Stop(false);
    }
    // Clip-less sources play their script filter (not yet wired): they stay silent.
    if (clip == nullptr)
        return;
    m_Channel = clip->CreateChannel();
    if (m_Channel == nullptr)
        return;
    m_Channel->setChannelGroup(m_DryGroup);
    m_Channel->setUserData(this);
    ApplyChannelSettings();
    UpdateChannel3D(m_Channel);
    if (Transform* transform = GetGameObject().QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    m_Channel->setPosition(m_TimeSamples, FMOD_TIMEUNIT_PCM);
    manager->ScheduleSource(*this, start);
    m_PausedByScript = false;
    const bool globalPause = IsGloballyPaused();
    m_Channel->setPaused(globalPause);
    manager->AddSource(m_Node, globalPause);
}

void AudioSource::Stop(bool)
{
    m_HasScheduledStart = m_HasScheduledEnd = false;
    if (m_Channel != nullptr)
    {
        m_Channel->stop();
        m_Channel = nullptr;
    }
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(m_Node, m_ScheduledNode);
    else
    {
        m_Node.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }
}

void AudioSource::RemoveChannel(FMOD::Channel* channel)
{
    if (channel == nullptr || channel != m_Channel)
        return;
    m_HasScheduledStart = m_HasScheduledEnd = false;
    m_Channel->stop();
    m_Channel = nullptr;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(m_Node, m_ScheduledNode);
}

void AudioSource::Pause()
{
    m_PausedByScript = true;
    if (m_Channel != nullptr)
        m_Channel->setPaused(true);
}

bool AudioSource::IsPlaying()
{
    if (m_Channel == nullptr)
        return false;
    bool playing = false, paused = false;
    if (m_Channel->isPlaying(&playing) != FMOD_OK)
        return false;
    if (!m_PausedByScript)
        return true;
    m_Channel->getPaused(&paused);
    return playing && !paused;
}

void AudioSource::ReleaseKitObjects()
{
    Stop(true);
    ReleaseGroups();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = clip;
}

void AudioSource::SetVolume(float volume)
{
    if (std::isnan(volume))
        return;
    m_Volume = Clamp01(volume);
    if (m_Channel != nullptr)
        m_Channel->setVolume(m_Volume);
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ErrorString("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorString("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    m_Pitch = pitch;
    if (m_Channel != nullptr && static_cast<AudioClip*>(m_AudioClip) != nullptr)
        ApplyPitch(m_Channel);
}

void AudioSource::SetPan(float pan)
{
    if (std::isnan(pan))
        return;
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    if (m_Channel != nullptr)
        m_Channel->setPan(m_Pan);
}

void AudioSource::SetPriority(int32_t priority)
{
    m_Priority = std::clamp(priority, 0, 255);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (m_Channel != nullptr)
        m_Channel->setMute(mute);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Channel == nullptr)
        return;
    FMOD_MODE mode = 0;
    m_Channel->getMode(&mode);
    mode = (mode & ~(FMOD_MODE)(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) | (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    m_Channel->setMode(mode);
}

void AudioSource::SetDopplerLevel(float level)
{
    if (!std::isnan(level))
        m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
}

void AudioSource::SetMinDistance(float distance)
{
    if (std::isnan(distance))
        return;
    m_MinDistance = std::max(0.0f, distance);
    PublishRolloff();
}

void AudioSource::SetMaxDistance(float distance)
{
    if (std::isnan(distance))
        return;
    m_MaxDistance = std::max(m_MinDistance, distance);
    PublishRolloff();
}

void AudioSource::SetRolloffMode(int32_t mode)
{
    m_RolloffMode = mode;
    PublishRolloff();
}

void AudioSource::SetRolloffCustomCurve(const AnimationCurve& curve)
{
    m_RolloffCustomCurve = curve;
    PublishRolloff();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    SetupGroups();
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    SetupGroups();
}

void AudioSource::SetTimeSamples(uint32_t samples)
{
    m_TimeSamples = samples;
    if (m_Channel != nullptr)
        m_Channel->setPosition(samples, FMOD_TIMEUNIT_PCM);
}

uint32_t AudioSource::GetTimeSamples()
{
    unsigned position = 0;
    if (m_Channel != nullptr && m_Channel->getPosition(&position, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        return position;
    return m_TimeSamples;
}

void AudioSource::Update()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!IsEnabledAndActive() || m_Channel == nullptr)
        return;
    bool paused = false;
    const FMOD_RESULT result = m_Channel->getPaused(&paused);
    if (result == FMOD_ERR_INVALID_HANDLE)
    {
        // Playback ended: the kit already let the channel go.
        m_HasScheduledStart = m_HasScheduledEnd = false;
        m_Channel = nullptr;
        return;
    }
    if (!paused)
        UpdateChannel3D(m_Channel);
    if (Transform* transform = GetGameObject().QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
}

bool AudioSource::UpdateChannel3D(FMOD::Channel* channel)
{
    if (channel == nullptr)
        return false;
    FMOD_MODE mode = 0;
    if (channel->getMode(&mode) == FMOD_ERR_INVALID_HANDLE)
        return false;
    if ((mode & FMOD_3D) == 0)
        return true;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    if (transform == nullptr)
        return true;
    const Vector3f position = transform->GetPosition();
    const FMOD_VECTOR kitPosition{position.x, position.y, position.z};
    // Velocity comes from the rigidbody or the estimate once the kit applies doppler.
    const FMOD_VECTOR velocity{0.0f, 0.0f, 0.0f};
    channel->set3DAttributes(&kitPosition, &velocity);
    return true;
}

void AudioSource::PostLoad(int32_t mode)
{
    const bool active = GetGameObjectPtr() != nullptr && IsActive();
    if (active)
        SetupGroups();
    ApplyChannelSettings();
    PublishRolloff();
    if (active && (mode & 0xD) != 0)
        if (Transform* transform = GetGameObject().QueryComponent<Transform>())
            m_LastPosition = transform->GetPosition();
    Super::PostLoad(mode);
}

void AudioSource::AddToManager()
{
    if (!m_PlayOnAwake || !IsWorldPlaying())
        return;
    bool paused = true;
    const bool live = m_Channel != nullptr && m_Channel->getPaused(&paused) == FMOD_OK;
    if (live && !m_PausedByScript && !paused)
        return;
    Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
}

void AudioSource::Deactivate(int32_t mode)
{
    if (mode == 1)
        return;
    Super::Deactivate(mode);
    ReleaseGroups();
}
