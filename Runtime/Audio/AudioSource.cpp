/*
 * Plays a clip, a script's filter or overlapping one-shots on kit channels and keeps those
 * channels matched to the source's settings and pose. Play fills the single main channel and
 * PlayOneShot adds records to m_OneShots; both feed a dry group, which runs through the wet group
 * and its filters unless effects are bypassed. Setters store a field and push it to live channels,
 * while ApplyChannelSettings pushes the whole set. UpdateChannels sends pose, velocity and
 * distance curves on each pass and drops ended channels, and a settled record lets an unmoved
 * source skip that work. Rolloff is read from a published snapshot, so a change to its inputs
 * counts only after PublishRolloff.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/OggMoviePlayer.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/ScriptAudioFilterUnit.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Foundation/StringFormat.h"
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
// NaN passes through, since both comparisons inside the clamp fail. SetVolume and SetPanLevel
// therefore reject it before calling this.
float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

void SetConstantCurve(AnimationCurve& curve, float value)
{
    // One key at time 0 makes the curve a constant, which GetSpread and GetPanLevel read back from
    // key 0.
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
    // Beyond the last key the end value holds: with keys at 0 and 1, a distance of 750 against a
    // maximum of 500 gives t = 1.5, read at 1.
    return curve.EvaluateWithoutCache(std::clamp(t, first, last));
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // The nodes need their owner before the manager can link them, which Play and ScheduleSource
    // may lead to.
    m_Node.SetOwner(this);
    m_ScheduledNode.SetOwner(this);
    PublishRolloff();
    // Applying settings creates kit groups through the manager, so it is skipped for an object
    // made off the main thread; PostLoad applies them later.
    if (mode != kCreateObjectFromNonMainThread && GetAudioManagerPtr() != nullptr)
        ApplyChannelSettings();
}

AudioSource::~AudioSource()
{
    // The game object may be going away with the source: only the kit's channels, the head unit
    // and the groups are let go, without a walk over its components.
    StopChannels(true);
    // The head unit may outlive this source, so its owner pointer is cleared before the source
    // goes.
    DetachCustomHead();
    m_Node.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
    ReleaseGroups();
}

namespace
{
// Runs when a component joins the game object, so a filter added later is put on the wet group
// without a new Play.
void HandleSourceDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void LogSourceKitFailure(FMOD_RESULT result)
{
    if (result != FMOD_OK)
        ErrorString(FMOD_ErrorString(result));
}
} // namespace

void AudioSource::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_AudioSource, kOnDidAddComponent, &HandleSourceDidAddComponent, ClassID_Component);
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
    // Emptied curves are the signal for CheckConsistency to fill in the default ones.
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
    // Keeps the maximum above the minimum so that linear rolloff has a range. With a large minimum
    // the tiny step is lost to float rounding and the two can be equal, which GetRolloff allows
    // for.
    m_MaxDistance = std::max(m_MinDistance + 0.000001f, m_MaxDistance);
    // The default custom curve falls from full volume at the source to silence at the maximum
    // distance.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
        m_RolloffCustomCurve.Assign(keys, keys + 2);
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        SetConstantCurve(m_PanLevelCustomCurve, 1.0f);
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        SetConstantCurve(m_SpreadCustomCurve, 0.0f);
    // The fields may have been written directly, for example by loading, so values cached from the
    // old curves can't be reused.
    m_CurvesAt.valid = false;
    // A one-key curve is a constant and is held to 0..1; curves with more keys are left as they
    // are.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
        if (curve->GetKeyCount() == 1)
            curve->GetKey(0).value = Clamp01(curve->GetKey(0).value);
    PublishRolloff();
}

// Builds a complete new snapshot before taking the lock, so the lock covers only a pointer swap. A
// published snapshot is never changed again, and a reader that copied the old pointer keeps it
// alive until it is done.
void AudioSource::PublishRolloff()
{
    auto settings = std::make_shared<RolloffSettings>();
    settings->minDistance = m_MinDistance;
    settings->maxDistance = m_MaxDistance;
    settings->mode = m_RolloffMode;
    AudioManager* manager = GetAudioManagerPtr();
    // The manager's scale is captured here, so a later change to it reaches this source only at
    // its next publish.
    settings->rolloffScale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    settings->curve = m_RolloffCustomCurve;
    std::shared_ptr<const RolloffSettings> published(std::move(settings));
    // Declared after the local pointer, so the lock is released before the old snapshot, now held
    // by that pointer, is freed.
    std::lock_guard<std::mutex> lock(m_RolloffMutex);
    m_Rolloff.swap(published);
}

// Takes a reference to the snapshot under the lock and computes outside it, so a publish on
// another thread can neither change values halfway nor wait for the curve evaluation.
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
            // Only the part beyond the minimum is scaled: with minimum 1, scale 2 and distance 5,
            // the distance becomes 9 and the volume 1/9 instead of 1/5. Inside the minimum the
            // quotient is at least 1 and clamps to full volume.
            if (distance > s->minDistance && s->rolloffScale != 1.0f)
                distance = (distance - s->minDistance) * s->rolloffScale + s->minDistance;
            return Clamp01(s->minDistance / std::max(0.000001f, distance));
        }
        case kLinear:
        {
            // With minimum 1 and maximum 501, a distance of 251 gives 250 / 500 = 0.5. The range
            // is zero when both distances are equal, and full volume then avoids a division by
            // zero.
            const float range = s->maxDistance - s->minDistance;
            return range > 0.0f ? Clamp01((s->maxDistance - distance) / range) : 1.0f;
        }
        case kCustom:
            // The custom curve's time axis is the distance as a fraction of the maximum, not in
            // world units.
            return s->maxDistance > 0.0f ? Clamp01(EvaluateClamped(s->curve, distance / s->maxDistance)) : 1.0f;
        // SetRolloffMode stores any number, so an unknown mode ends up here at full volume.
        default:
            return 1.0f;
    }
}

// Finds the source behind a channel through the kit's user data, which Play and PlayOneShot set.
// An ended channel makes getUserData fail and gives null.
AudioSource* AudioSource::FromChannel(FMOD::Channel* channel)
{
    void* data = nullptr;
    if (channel == nullptr || channel->getUserData(&data) != FMOD_OK || data == nullptr)
        return nullptr;
    // One-shot channels carry their record's address with bit 0 set.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(data);
    // Bit 0 is free to serve as a mark because both kinds of object are aligned to more than one
    // byte; it has to be cleared before the pointer is used.
    if ((bits & 1) != 0)
        return reinterpret_cast<AudioSourceOneShot*>(bits & ~(uintptr_t)1)->source;
    return static_cast<AudioSource*>(data);
}

float AudioSource::RolloffCallback(FMOD_CHANNEL* channel, float distance)
{
    AudioSource* source = FromChannel(channel);
    // A channel that leads to no source is silent rather than at full volume.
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

// Visits the main channel with a null record, then every one-shot with its own, so a body can tell
// them apart. A body must not add or remove one-shots, since that would break the loop over the
// vector. Handles of ended channels may be passed too; the kit answers those with an error.
template<class Body>
void AudioSource::ForEachChannel(Body body)
{
    if (m_Channel != nullptr)
        body(m_Channel, static_cast<AudioSourceOneShot*>(nullptr));
    for (const std::unique_ptr<AudioSourceOneShot>& oneShot : m_OneShots)
        body(oneShot->channel, oneShot.get());
}

// Two flags choose among four manager groups: with or without the listener's effects, and with or
// without its volume.
FMOD::ChannelGroup* AudioSource::GetTargetGroup() const
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (!m_BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume();
    return m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume();
}

// Can be called at any time: missing groups are created once, and a group is moved only if its
// parent is not the wanted one. Normally the chain is dry, wet, target; with effects bypassed the
// dry group goes straight to the target.
void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    FMOD::System* kit = manager->GetKitSystem();
    if (m_DryGroup == nullptr)
        LogSourceKitFailure(kit->createChannelGroup("Dry Group", &m_DryGroup));
    if (m_WetGroup == nullptr)
        LogSourceKitFailure(kit->createChannelGroup("Wet Group", &m_WetGroup));
    FMOD::ChannelGroup* target = GetTargetGroup();
    if (m_DryGroup == nullptr || m_WetGroup == nullptr || target == nullptr)
        return;
    FMOD::ChannelGroup* parent = nullptr;
    m_DryGroup->getParentGroup(&parent);
    if (m_BypassEffects)
    {
        if (parent != target)
            LogSourceKitFailure(target->addGroup(m_DryGroup));
        // The wet group's filters see no signal while bypassed.
        FMOD::ChannelGroup* wetParent = nullptr;
        m_WetGroup->getParentGroup(&wetParent);
        if (wetParent != nullptr)
            LogSourceKitFailure(m_WetGroup->disconnectOutputs());
    }
    else
    {
        if (parent != m_WetGroup)
            LogSourceKitFailure(m_WetGroup->addGroup(m_DryGroup));
        FMOD::ChannelGroup* wetParent = nullptr;
        m_WetGroup->getParentGroup(&wetParent);
        if (wetParent != target)
            LogSourceKitFailure(target->addGroup(m_WetGroup));
    }
    // A room level of -10000 turns off the channels' send to the reverb and 0 leaves it full. Only
    // existing channels get it, so ApplyChannelSettings calls this method again once a new channel
    // is in place.
    const FMOD_REVERB_CHANNELPROPERTIES reverb{0, m_BypassReverbZones ? -10000 : 0, 0, nullptr};
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setReverbProperties(&reverb); });
}

void AudioSource::ReleaseGroups()
{
    // Without the manager or its kit system no call is made on the group handles; they are only
    // forgotten.
    if (GetAudioManagerPtr() == nullptr || GetAudioManagerPtr()->GetKitSystem() == nullptr)
    {
        m_DryGroup = m_WetGroup = nullptr;
        return;
    }
    for (FMOD::ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
        if (*group != nullptr)
        {
            LogSourceKitFailure((*group)->release());
            *group = nullptr;
        }
}

// Collects the filter units in component order and returns whether there are any. The create flag
// matters only for scripts' filters: with false, a script that has no unit yet is passed over
// instead of being given one.
bool AudioSource::GetFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create)
{
    dsps.clear();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component != nullptr && Object::IsDerivedFromClassID(component->GetClassID(), ClassID_AudioFilter))
        {
            if (FMOD::DSP* unit = static_cast<AudioFilter*>(component)->GetOrCreateDSP())
                dsps.push_back(unit);
            // A component taken as a built-in filter needs no test as a script.
            continue;
        }
        if (component == nullptr || !Object::IsDerivedFromClassID(component->GetClassID(), ClassID_MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        void* dsp = create ? behaviour->GetOrCreateAudioCustomFilter() : behaviour->GetAudioCustomFilterDSP();
        if (dsp != nullptr)
            dsps.push_back(static_cast<FMOD::DSP*>(dsp));
    }
    return !dsps.empty();
}

void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    GetFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // The head unit is the sound source of its own channel; moving it to the wet group would
        // take it out of there.
        if (dsp == m_CustomHeadDSP)
            continue;
        // Taking each unit off before adding it again allows for units already on the chain, and
        // rebuilds the chain in the current component order.
        LogSourceKitFailure(dsp->remove());
        LogSourceKitFailure(m_WetGroup->addDSP(dsp, nullptr));
    }
}

void AudioSource::ApplyPitch(FMOD::Channel* channel)
{
    FMOD::Sound* sound = nullptr;
    float frequency = 0.0f;
    // A channel that plays a unit instead of a sound has no default frequency, so it is left
    // alone.
    if (channel->getCurrentSound(&sound) != FMOD_OK || sound == nullptr ||
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr) != FMOD_OK)
        return;
    // Pitch scales the sound's own rate: 44100 at pitch 0.5 plays at 22050.
    channel->setFrequency(m_Pitch * frequency);
}

// Pushes every setting to all live channels. Values are clamped again on the way because fields
// can be written without their setters. Call it after a new channel is stored in m_Channel or
// m_OneShots, since it reaches channels only through those.
void AudioSource::ApplyChannelSettings()
{
    const float coneOutsideVolume = Clamp01(m_ConeOutsideVolume);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) {
        channel->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, coneOutsideVolume);
    });
    SetupGroups();
    const float doppler = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->set3DDopplerLevel(doppler); });
    SetPitch(m_Pitch);
    const int32_t priority = std::clamp(m_Priority, 0, 255);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setPriority(priority); });
    m_MinDistance = std::max(0.0f, m_MinDistance);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
    // The maximum may rise here, so the pair is sent a second time with its final values.
    m_MaxDistance = std::max(m_MinDistance, m_MaxDistance);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
    // The distances may have been corrected above, and the rolloff snapshot must hold the same
    // ones.
    PublishRolloff();
    const float pan = std::clamp(m_Pan, -1.0f, 1.0f);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setPan(pan); });
    const float volume = Clamp01(m_Volume);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot* oneShot) {
        // A one-shot's own scale multiplies the source's volume: 0.5 with a scale of 0.8 plays at
        // 0.4.
        channel->setVolume(oneShot != nullptr ? volume * oneShot->volumeScale : volume);
    });
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot* oneShot) {
        // Only the main channel loops, so a one-shot ends by itself and its record can be dropped.
        channel->setMode(oneShot == nullptr && m_Loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    });
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setMute(m_Mute); });
    AudioClip* clip = m_AudioClip;
    // A main channel without a clip keeps the 3D mode Play gave it.
    if (clip != nullptr && m_Channel != nullptr)
        m_Channel->setMode(clip->Is3D() ? FMOD_3D : FMOD_2D);
    ForgetSent3D();
}

// The common gate of Play and PlayOneShot. It returns null silently when there is no audio and
// with a warning when the source is disabled; otherwise the groups have been set up by the time it
// returns, ready for a new channel.
AudioManager* AudioSource::ManagerToPlayWith()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    if (!IsEnabledAndActive())
    {
        LogMessage("Can not play a disabled audio source", 0, "", 0, (int32_t)LogMode::Warning, GetInstanceID(), 0);
        return nullptr;
    }
    SetupGroups();
    return manager;
}

void AudioSource::Play(double start)
{
    AudioManager* manager = ManagerToPlayWith();
    if (manager == nullptr)
        return;
    AudioClip* clip = m_AudioClip;
    // A clip that isn't ready drops the request; it is not queued for later.
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    if (m_Channel != nullptr)
    {
        m_Channel->setChannelGroup(m_DryGroup);
        bool paused = false;
        // A paused channel carries on from where it was: settings are applied again, but position
        // and schedule are not touched and the start argument is unused.
        if (m_Channel->getPaused(&paused) == FMOD_OK && paused)
        {
            ApplyChannelSettings();
            const bool globalPause = IsGloballyPaused();
            m_Channel->setPaused(globalPause);
            manager->AddSource(m_Node, globalPause);
            return;
        }
        // A channel that isn't paused is started afresh, while one-shots already sounding play on.
        Stop(false);
    }
    if (m_Channel == nullptr)
    {
        if (clip != nullptr)
            m_Channel = clip->CreateChannel();
        else
        {
            // Without a clip the first filter plays as the sound, when it is a script's.
            std::vector<FMOD::DSP*> dsps;
            if (!GetFilterDSPs(dsps, true))
                return;
            void* data = nullptr;
            dsps[0]->getUserData(&data);
            ScriptAudioFilterUnit* unit = static_cast<ScriptAudioFilterUnit*>(data);
            // Only a unit whose user data leads back to this same DSP is accepted as a script's
            // filter.
            if (unit == nullptr || static_cast<FMOD::DSP*>(unit->GetDSP()) != dsps[0])
            {
                WarningStringObject(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                                 "audioclip to the audiosource (%s).",
                                                 GetGameObject().GetName()),
                                    GetInstanceID());
                return;
            }
            // Ties the unit to this source for as long as it is the head; DetachCustomHead undoes
            // it.
            unit->SetOwner(this);
            m_CustomHeadDSP = dsps[0];
            // The unit may still be on the wet group's chain from an earlier ApplyFilters, and
            // must leave it before it plays as a channel.
            LogSourceKitFailure(m_CustomHeadDSP->remove());
            const FMOD_RESULT result =
                manager->GetKitSystem()->playDSP(FMOD_CHANNEL_FREE, m_CustomHeadDSP, true, &m_Channel);
            if (result != FMOD_OK)
            {
                LogSourceKitFailure(result);
                m_Channel = nullptr;
            }
            else
                m_Channel->setMode(FMOD_3D);
        }
    }
    if (m_Channel == nullptr)
        return;
    m_Channel->setChannelGroup(m_DryGroup);
    // Runs after m_CustomHeadDSP is set, because ApplyFilters has to skip that unit.
    ApplyFilters();
    // The plain address, with bit 0 clear, marks the main channel for FromChannel; without it
    // RolloffCallback would return 0.
    m_Channel->setUserData(this);
    ApplyChannelSettings();
    m_HasPassVelocity = false;
    // The pose is sent before the channel is unpaused below, so the first sound already comes from
    // the right place.
    UpdateChannel3D(m_Channel);
    // A movie's sound track: the movie pauses and resumes the channel with its picture.
    if (clip != nullptr && clip->GetMovieSource() != nullptr)
        clip->GetMovieSource()->SetAudioChannel(m_Channel);
    if (Transform* transform = GetGameObject().QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    // m_TimeSamples holds what SetTime or SetTimeSamples last stored, so a position chosen while
    // stopped is where playback begins.
    m_Channel->setPosition(m_TimeSamples, FMOD_TIMEUNIT_PCM);
    // The start time is handed over before the channel is unpaused, so it can't sound ahead of its
    // schedule.
    manager->ScheduleSource(*this, start);
    m_PausedByScript = false;
    // Under a global pause the new channel stays paused, and the manager is told so as it lists
    // the source.
    const bool globalPause = IsGloballyPaused();
    m_Channel->setPaused(globalPause);
    manager->AddSource(m_Node, globalPause);
}

// Starts the clip on a channel of its own beside the main one, so several can overlap. Each has a
// record in m_OneShots, which UpdateChannels drops when the channel ends.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = ManagerToPlayWith();
    if (manager == nullptr)
        return;
    std::unique_ptr<AudioSourceOneShot> oneShot = std::make_unique<AudioSourceOneShot>();
    oneShot->channel = clip.CreateChannel();
    ApplyFilters();
    if (oneShot->channel == nullptr)
        return;
    // The channel keeps the record's address, marked by bit 0. The record is a separate heap
    // object, so the address holds while m_OneShots grows or shifts.
    oneShot->channel->setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot.get()) | 1));
    oneShot->clip = &clip;
    // The scale isn't clamped to 0..1; a NaN counts as 1.
    oneShot->volumeScale = std::isnan(volumeScale) ? 1.0f : volumeScale;
    oneShot->source = this;
    oneShot->channel->setChannelGroup(m_DryGroup);
    if (Transform* transform = GetGameObject().QueryComponent<Transform>())
    {
        const Vector3f position = transform->GetPosition();
        const FMOD_VECTOR kitPosition{position.x, position.y, position.z}, still{0.0f, 0.0f, 0.0f};
        oneShot->channel->set3DAttributes(&kitPosition, &still);
    }
    // A copy of the handle is needed because the record is moved into the vector on the next line.
    FMOD::Channel* channel = oneShot->channel;
    m_OneShots.push_back(std::move(oneShot));
    // Voids the settled record, so that the next pass runs in full and can follow this one-shot
    // and notice its end.
    m_Settled.serial = 0;
    // Comes after the push into m_OneShots; before it, the new channel would be missed.
    ApplyChannelSettings();
    const bool globalPause = IsGloballyPaused();
    channel->setPaused(globalPause);
    // The node may already be linked from an earlier start, so it is taken out before being added
    // under the present pause state.
    m_Node.RemoveFromList();
    manager->AddSource(m_Node, globalPause);
}

// Takes the script's unit off its channel and breaks the link in both directions, so neither side
// keeps a pointer to the other.
void AudioSource::DetachCustomHead()
{
    if (m_CustomHeadDSP == nullptr)
        return;
    LogSourceKitFailure(m_CustomHeadDSP->remove());
    void* data = nullptr;
    if (m_CustomHeadDSP->getUserData(&data) == FMOD_OK && data != nullptr)
        static_cast<ScriptAudioFilterUnit*>(data)->SetOwner(nullptr);
    m_CustomHeadDSP = nullptr;
}

void AudioSource::ForgetCustomHeadDSP(FMOD::DSP* dsp)
{
    // A unit that isn't the head has no channel of its own here, so nothing needs forgetting.
    if (dsp == nullptr || dsp != m_CustomHeadDSP)
        return;
    // The unit is being released: its channel ends with it.
    m_CustomHeadDSP = nullptr;
    m_Channel = nullptr;
    m_HasScheduledStart = m_HasScheduledEnd = false;
}

void AudioSource::DetachFiltersWhenSilent()
{
    // One-shots share the wet group with the main channel, so the filters stay on until the last
    // of them is gone.
    if (m_Channel != nullptr || !m_OneShots.empty())
        return;
    std::vector<FMOD::DSP*> dsps;
    // Passing false avoids creating script units merely to remove them.
    GetFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
        LogSourceKitFailure(dsp->remove());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(m_Node, m_ScheduledNode);
    else
    {
        m_Node.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }
}

// Stops channels without looking at the game object's components, so that the destructor can use
// it too.
void AudioSource::StopChannels(bool stopOneShots)
{
    // The schedule flags describe the main channel, which is stopped in either case.
    m_HasScheduledStart = m_HasScheduledEnd = false;
    if (m_Channel != nullptr)
    {
        m_Channel->stop();
        m_Channel = nullptr;
    }
    if (stopOneShots)
    {
        for (const std::unique_ptr<AudioSourceOneShot>& oneShot : m_OneShots)
            oneShot->channel->stop();
        m_OneShots.clear();
    }
}

// The channels go first because DetachFiltersWhenSilent acts only if none are left. With false and
// one-shots still sounding, the filters stay on and the source stays in the manager's lists.
void AudioSource::Stop(bool stopOneShots)
{
    StopChannels(stopOneShots);
    DetachCustomHead();
    DetachFiltersWhenSilent();
}

// Ends a single channel given by its handle, whether the main one or a one-shot; an unknown handle
// stops nothing.
void AudioSource::RemoveChannel(FMOD::Channel* channel)
{
    if (channel == nullptr)
        return;
    if (channel == m_Channel)
    {
        m_HasScheduledStart = m_HasScheduledEnd = false;
        m_Channel->stop();
        m_Channel = nullptr;
        DetachCustomHead();
    }
    else
        for (size_t i = 0; i < m_OneShots.size(); ++i)
            if (m_OneShots[i]->channel == channel)
            {
                // The channel's user data points into the record, so it is stopped before erase
                // frees that record.
                channel->stop();
                m_OneShots.erase(m_OneShots.begin() + (ptrdiff_t)i);
                break;
            }
    DetachFiltersWhenSilent();
}

// Affects the main channel only; one-shots play on. The flag is set even without a channel, and a
// new start in Play clears it.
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
    // Without a script's pause a live channel counts as playing, even while the global pause holds
    // it.
    if (!m_PausedByScript)
        return true;
    // The flag stays set when Play resumes a paused channel, so the channel's real state decides
    // here.
    m_Channel->getPaused(&paused);
    return playing && !paused;
}

// Lets go of everything held in the kit, from the top down: channels, then the scripts' filter
// units, then the groups they were attached to.
void AudioSource::ReleaseKitObjects()
{
    Stop(true);
    std::vector<FMOD::DSP*> dsps;
    if (GameObject* gameObject = GetGameObjectPtr())
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !Object::IsDerivedFromClassID(component->GetClassID(), ClassID_MonoBehaviour))
                continue;
            void* dsp = static_cast<MonoBehaviour*>(component)->GetAudioCustomFilterDSP();
            void* data = nullptr;
            if (dsp != nullptr && static_cast<FMOD::DSP*>(dsp)->getUserData(&data) == FMOD_OK && data != nullptr)
                static_cast<ScriptAudioFilterUnit*>(data)->ReleaseDSP();
        }
    ReleaseGroups();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Compares instance IDs, so setting the same clip again doesn't interrupt playback.
    if (id == m_AudioClip.GetInstanceID())
        return;
    // One-shots are stopped too, although they may be playing other clips.
    Stop(true);
    m_AudioClip = clip;
}

void AudioSource::SetVolume(float volume)
{
    if (std::isnan(volume))
        return;
    m_Volume = Clamp01(volume);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot* oneShot) {
        channel->setVolume(oneShot != nullptr ? m_Volume * oneShot->volumeScale : m_Volume);
    });
}

// Rejects infinite and NaN values with an error but doesn't limit the rest; the range -3..3 is
// enforced by CheckConsistency.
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
    // The main channel has a sound to take a frequency from only when there is a clip.
    if (m_Channel != nullptr && static_cast<AudioClip*>(m_AudioClip) != nullptr)
        ApplyPitch(m_Channel);
    for (const std::unique_ptr<AudioSourceOneShot>& oneShot : m_OneShots)
        ApplyPitch(oneShot->channel);
}

void AudioSource::SetPan(float pan)
{
    if (std::isnan(pan))
        return;
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setPan(m_Pan); });
}

void AudioSource::SetPriority(int32_t priority)
{
    m_Priority = std::clamp(priority, 0, 255);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setPriority(m_Priority); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->setMute(mute); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot* oneShot) {
        channel->setMode(oneShot == nullptr && loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    });
}

void AudioSource::SetDopplerLevel(float level)
{
    if (std::isnan(level))
        return;
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    if (std::isnan(distance))
        return;
    // The maximum isn't moved here; ApplyChannelSettings raises it to the minimum if needed.
    m_MinDistance = std::max(0.0f, distance);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
    // Rolloff reads the snapshot, not the fields, so each change of distance, mode or curve ends
    // with a publish.
    PublishRolloff();
}

void AudioSource::SetMaxDistance(float distance)
{
    if (std::isnan(distance))
        return;
    m_MaxDistance = std::max(m_MinDistance, distance);
    ForEachChannel([&](FMOD::Channel* channel, AudioSourceOneShot*) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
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

void AudioSource::SetSpread(float degrees)
{
    if (std::isnan(degrees))
        return;
    // Stored as a fraction of the full circle: 90 degrees becomes 0.25, and GetSpread turns it
    // back into 90. Any curve set before is replaced by this constant.
    SetConstantCurve(m_SpreadCustomCurve, std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
    // The cache is keyed by distance alone, so without this an unmoved source would keep the old
    // spread.
    m_CurvesAt.valid = false;
}

float AudioSource::GetSpread() const
{
    // For a curve with several keys this is the first key's value, not the spread at the current
    // distance.
    return m_SpreadCustomCurve.GetKeyCount() > 0 ? m_SpreadCustomCurve.GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetPanLevel(float level)
{
    if (std::isnan(level))
        return;
    SetConstantCurve(m_PanLevelCustomCurve, Clamp01(level));
    m_CurvesAt.valid = false;
}

float AudioSource::GetPanLevel() const
{
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 1.0f;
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
    // Kept as well as sent, so the position also applies to the next Play.
    m_TimeSamples = samples;
    if (m_Channel != nullptr)
        m_Channel->setPosition(samples, FMOD_TIMEUNIT_PCM);
}

uint32_t AudioSource::GetTimeSamples()
{
    unsigned position = 0;
    // While a channel is live the kit's position counts; after that the stored one is returned.
    if (m_Channel != nullptr && m_Channel->getPosition(&position, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        return position;
    return m_TimeSamples;
}

void AudioSource::SetTime(float seconds)
{
    if (!std::isfinite(seconds))
        return;
    seconds = std::max(0.0f, seconds);
    // The cap keeps the conversion to 32 bits in range for very long times; 1.5 seconds becomes
    // 1500 ms.
    if (m_Channel != nullptr)
        m_Channel->setPosition((unsigned)std::min(seconds * 1000.0, 4294967295.0), FMOD_TIMEUNIT_MS);
    AudioClip* clip = m_AudioClip;
    // Play starts from samples, so the time is converted with the clip's rate: 1.5 s at 44100
    // gives 66150. Without a clip there is no rate and the position is 0.
    m_TimeSamples = clip != nullptr ? (uint32_t)std::min((double)seconds * clip->GetFrequency(), 4294967295.0) : 0;
}

float AudioSource::GetTime()
{
    unsigned position = 0;
    if (m_Channel != nullptr && m_Channel->getPosition(&position, FMOD_TIMEUNIT_MS) == FMOD_OK)
        return (float)position / 1000.0f;
    AudioClip* clip = m_AudioClip;
    return clip != nullptr && clip->GetFrequency() > 0 ? (float)m_TimeSamples / (float)clip->GetFrequency() : 0.0f;
}

void AudioSource::SetScheduledStartTime(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    // A delay belongs to a channel, so nothing is stored without one. Negative and non-finite
    // times are refused because they can't be converted to an unsigned clock value.
    if (m_Channel == nullptr || manager == nullptr || !std::isfinite(time) || time < 0.0)
        return;
    // Seconds become output samples, moved on by the ticks spent paused: 2.0 s at 48000 with 1000
    // paused ticks gives 97000. The kit takes the 64-bit value as a high and a low half.
    const uint64_t clock = (uint64_t)(time * manager->GetOutputRate()) + manager->GetPausedDSPTicks();
    m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(clock >> 32), (unsigned)clock);
    m_HasScheduledStart = true;
}

void AudioSource::SetScheduledEndTime(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_Channel == nullptr || manager == nullptr || !std::isfinite(time) || time < 0.0)
        return;
    const uint64_t clock = (uint64_t)(time * manager->GetOutputRate()) + manager->GetPausedDSPTicks();
    m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, (unsigned)(clock >> 32), (unsigned)clock);
    m_HasScheduledEnd = true;
}

bool AudioSource::GetOutputData(float* data, int count, int channelOffset)
{
    return m_Channel != nullptr && m_Channel->getWaveData(data, count, channelOffset) == FMOD_OK;
}

bool AudioSource::GetSpectrumData(float* data, int count, int channelOffset, FMOD_DSP_FFT_WINDOW window)
{
    return m_Channel != nullptr && m_Channel->getSpectrum(data, count, channelOffset, window) == FMOD_OK;
}

void AudioSource::Update()
{
    // Serial 0 turns the settled shortcut off, so this path updates in full.
    UpdateInFrame(0);
}

void AudioSource::UpdateInFrame(uint64_t settledSerial, uint64_t sceneStamp)
{
    // Mode 0 means undecided and is resolved on first use. After that, mode 2 updates here and
    // mode 1 in FixedUpdate, so channels are moved in only one of the two.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2 && !IsSettled(settledSerial, sceneStamp))
        UpdateChannels(settledSerial, sceneStamp);
}

// Tells whether a full update would send nothing new. The record must come from the same serial,
// channel and maximum distance, with the curve cache in the same state; setting a pan level or
// spread clears that cache and so ends the match.
bool AudioSource::IsSettled(uint64_t settledSerial, uint64_t sceneStamp)
{
    if (settledSerial == 0 || m_Settled.serial != settledSerial || m_Settled.channel != m_Channel ||
        m_Channel == nullptr || std::memcmp(&m_Settled.maxDistance, &m_MaxDistance, sizeof(m_MaxDistance)) != 0 ||
        m_Settled.curvesValid != m_CurvesAt.valid)
        return false;
    if (m_Settled.stamp == sceneStamp)
        return true;
    // Something in the scene was written: this source's pose stays only if none of it reached
    // its own transform or a parent. Then nothing was written up to this reading either. (The
    // transforms keep 32 bits of the stamp: a record older than 2^31 readings updates in full.)
    if (sceneStamp - m_Settled.stamp >= (uint64_t(1) << 31) || !m_Settled.transform->PoseUnwrittenSince(m_Settled.stamp))
        return false;
    // Moves the record up to this reading, so a repeat with the same stamp returns early and the
    // age limit counts from here.
    m_Settled.stamp = sceneStamp;
    return true;
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels(uint64_t settledSerial, uint64_t sceneStamp)
{
    // The record is void from the start and is written again only at the end, if the main channel
    // turned out to be still.
    m_Settled.serial = 0;
    if (!IsEnabledAndActive())
        return;
    // Velocity is worked out once per pass and shared by all of the source's channels.
    m_HasPassVelocity = false;
    Transform* settled = nullptr;
    // With one-shots present the source never counts as settled, because only a full pass finds
    // out that one has ended.
    Transform** settledOut = settledSerial != 0 && m_OneShots.empty() ? &settled : nullptr;
    // The transform's position as the channels' updates read it (nothing moves it meanwhile).
    std::optional<Vector3f> position;
    for (size_t i = 0; i < m_OneShots.size();)
    {
        FMOD::Channel* channel = m_OneShots[i]->channel;
        bool playing = false;
        if (channel->isPlaying(&playing) == FMOD_OK && playing && UpdateChannel3D(channel, false, &position))
            ++i;
        else
        {
            // The index stays put after an erase, as the next record moves into this slot.
            channel->stop();
            m_OneShots.erase(m_OneShots.begin() + (ptrdiff_t)i);
        }
    }
    if (m_Channel != nullptr)
    {
        bool paused = false;
        // An invalid handle is how the kit reports that playback is over; a channel that is merely
        // paused is kept and not updated.
        if (m_Channel->getPaused(&paused) == FMOD_ERR_INVALID_HANDLE)
        {
            // Playback ended: the kit already let the channel go.
            m_HasScheduledStart = m_HasScheduledEnd = false;
            m_Channel = nullptr;
        }
        else if (!paused)
            UpdateChannel3D(m_Channel, true, &position, settledOut);
    }
    // Stored after all channels are done, since ComputeVelocity needs the previous position until
    // then. It is also refreshed when nothing was updated, so a resumed channel doesn't see one
    // large jump.
    if (position)
        m_LastPosition = *position;
    else if (Transform* transform = GetGameObject().QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    if (settled != nullptr && m_Channel != nullptr)
        m_Settled = Settled{settledSerial, sceneStamp, m_Channel, settled, m_MaxDistance, m_CurvesAt.valid};
}

Vector3f AudioSource::ComputeVelocity(const Vector3f& position, Component* rigidbody)
{
    // A second channel in the same pass gets the same answer, whatever position it passes in.
    if (m_HasPassVelocity)
        return m_PassVelocity;
    m_HasPassVelocity = true;
    PhysicsModuleInterface* physics = rigidbody != nullptr ? GetPhysicsModuleInterface() : nullptr;
    if (physics != nullptr)
        m_PassVelocity = physics->GetRigidbodyVelocity(*rigidbody);
    else
    {
        // Moved since the last pass, over the running step's length.
        TimeManager* time = GetTimeManagerPtr();
        const float inverse = time != nullptr ? time->GetActiveClock().inverseDelta : 0.0f;
        // Moving 0.2 units in a 0.02 s step gives 0.2 * 50 = 10 units per second. Without a time
        // manager the factor, and so the velocity, is 0.
        m_PassVelocity = (position - m_LastPosition) * inverse;
    }
    // A non-finite component would reach the kit's Doppler calculation, so the whole vector is
    // replaced by zero.
    if (!std::isfinite(m_PassVelocity.x) || !std::isfinite(m_PassVelocity.y) || !std::isfinite(m_PassVelocity.z))
        m_PassVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    return m_PassVelocity;
}

// known: the caller has just found the channel live.
bool AudioSource::UpdateChannel3D(FMOD::Channel* channel, bool known, std::optional<Vector3f>* positionRead,
                                  Transform** settled)
{
    if (channel == nullptr)
        return false;
    FMOD_MODE mode = 0;
    // False tells UpdateChannels to drop the one-shot, so it is returned only for a null or dead
    // handle.
    if (!known && channel->getMode(&mode) == FMOD_ERR_INVALID_HANDLE)
        return false;
    // The transform, rigidbody and low-pass filter, each the first of its class as QueryComponent
    // finds it, in one pass: this source and plain transforms are neither of the other two classes,
    // so a still source's object asks nothing of the class table.
    Transform* transform = nullptr;
    Component* rigidbody = nullptr;
    AudioLowPassFilter* lowPass = nullptr;
    bool transformFound = false, rigidbodyFound = false, lowPassFound = false;
    for (ComponentPair& pair : GetGameObject().GetComponentContainerInternal())
    {
        if (pair.classID == ClassID_AudioSource)
            continue;
        if (pair.classID == ClassID_Transform || Object::IsDerivedFromClassID(pair.classID, ClassID_Transform))
        {
            // The flag keeps the first match even if its pointer is null; a later one doesn't
            // replace it.
            if (!transformFound)
                transform = static_cast<Transform*>(pair.component.Get());
            transformFound = true;
            continue;
        }
        if (!rigidbodyFound && Object::IsDerivedFromClassID(pair.classID, ClassID_Rigidbody))
        {
            rigidbody = pair.component.Get();
            rigidbodyFound = true;
        }
        if (!lowPassFound && Object::IsDerivedFromClassID(pair.classID, ClassID_AudioLowPassFilter))
        {
            lowPass = static_cast<AudioLowPassFilter*>(pair.component.Get());
            lowPassFound = true;
        }
    }
    // The channel is alive but has no pose to follow, so it is reported as live and kept.
    if (transform == nullptr)
        return true;
    // One walk up the hierarchy for both (the same arithmetic as each alone).
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if (positionRead != nullptr)
        *positionRead = position;
    // At the position of the pass before, without a rigidbody, the velocity is 0 and stays so.
    const bool still = rigidbody == nullptr && lowPass == nullptr && !m_HasPassVelocity &&
                       std::memcmp(&position, &m_LastPosition, sizeof(position)) == 0;
    // Sets m_HasPassVelocity, which is why the stillness test above is made before this call.
    const Vector3f velocity = ComputeVelocity(position, rigidbody);
    // The main channel is given only what differs, to the bit, from what it was last given: the
    // same call again would leave the kit as it is.
    Sent3D* sent = channel == m_Channel ? &m_Sent3D : nullptr;
    const bool fresh = sent == nullptr || sent->channel != channel;
    // A different channel handle starts an empty record, so nothing sent to the previous channel
    // counts as known.
    if (sent != nullptr && fresh)
        *sent = Sent3D{channel};
    auto differs = [fresh](const auto& was, const auto& now) {
        // A bitwise comparison treats an unchanged NaN as equal, which a float comparison would
        // send again on every pass.
        return fresh || std::memcmp(&was, &now, sizeof(now)) != 0;
    };
    if (sent == nullptr || differs(sent->rotation, rotation))
    {
        Vector3f euler = QuaternionToEuler(rotation);
        const float length = Magnitude(euler);
        euler = length > 0.00001f ? euler / length : Vector3f(0.0f, 0.0f, 0.0f);
        const FMOD_VECTOR orientation{euler.x, euler.y, euler.z};
        channel->set3DConeOrientation(&orientation);
        if (sent != nullptr)
        {
            sent->rotation = rotation;
            sent->orientation = orientation;
        }
    }
    const FMOD_VECTOR kitPosition{position.x, position.y, position.z}, kitVelocity{velocity.x, velocity.y, velocity.z};
    // Position and velocity travel in one kit call, so a change in either sends both.
    if (sent == nullptr || differs(sent->position, kitPosition) || differs(sent->velocity, kitVelocity))
    {
        channel->set3DAttributes(&kitPosition, &kitVelocity);
        if (sent != nullptr)
        {
            sent->position = kitPosition;
            sent->velocity = kitVelocity;
        }
    }
    AudioManager* manager = GetAudioManagerPtr();
    // The distance curves are measured from the active listener; without one, pan level and spread
    // stay as they were.
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    if (listener != nullptr)
    {
        const float distance = Magnitude(position - listener->GetLastPosition());
        const float t = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
        // With a maximum of 500 and a distance of 125, t is 0.25; while t keeps the same bits both
        // curve lookups are skipped. One-shots in the same pass share the result.
        if (!m_CurvesAt.valid || std::memcmp(&m_CurvesAt.t, &t, sizeof(t)) != 0)
        {
            m_CurvesAt.t = t;
            m_CurvesAt.panLevel = EvaluateClamped(m_PanLevelCustomCurve, t);
            m_CurvesAt.spread = 360.0f * EvaluateClamped(m_SpreadCustomCurve, t);
            m_CurvesAt.valid = true;
        }
        const float panLevel = m_CurvesAt.panLevel;
        // The record may have been made on a pass without a listener, so a separate flag tells
        // whether a pan level was ever sent.
        if (sent == nullptr || !sent->panLevelSent || differs(sent->panLevel, panLevel))
        {
            channel->set3DPanLevel(panLevel);
            if (sent != nullptr)
            {
                sent->panLevel = panLevel;
                sent->panLevelSent = true;
            }
        }
        // The clip is looked up (an instance-ID lookup) only when there is a spread to send.
        const float spread = m_CurvesAt.spread;
        if ((sent == nullptr || !sent->spreadSent || differs(sent->spread, spread)) &&
            static_cast<AudioClip*>(m_AudioClip) != nullptr)
        {
            channel->set3DSpread(spread);
            if (sent != nullptr)
            {
                sent->spread = spread;
                sent->spreadSent = true;
            }
        }
        // A low-pass filter's curve closes its cutoff with distance.
        if (lowPass != nullptr)
            if (lowPass->GetCustomLowpassLevelCurve().GetKeyCount() > 1)
                lowPass->SetCutoffFrequency(22000.0f - 21990.0f * EvaluateClamped(lowPass->GetCustomLowpassLevelCurve(), t));
    }
    // Settled requires more than standing still: if there is a listener, pan level and spread must
    // both have been sent, or skipping later passes would leave the channel without them.
    if (settled != nullptr)
        *settled = still && sent != nullptr && sent->channel == channel &&
                           (listener == nullptr || (sent->panLevelSent && sent->spreadSent))
                       ? transform
                       : nullptr;
    return true;
}

void AudioSource::PostLoad(int32_t mode)
{
    const bool active = GetGameObjectPtr() != nullptr && IsActive();
    if (active)
        SetupGroups();
    ApplyChannelSettings();
    PublishRolloff();
    // Starts velocity tracking at the loaded position, so that the first pass doesn't take the
    // distance from an older point as movement.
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
    // A failed getPaused means the handle has ended, so such a channel doesn't count as live.
    const bool live = m_Channel != nullptr && m_Channel->getPaused(&paused) == FMOD_OK;
    // A channel already sounding is left to run; calling Play would restart it from the stored
    // position.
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
    // Mode 1 skips the base class as well, so the groups stay as they are.
    if (mode == 1)
        return;
    Super::Deactivate(mode);
    // Leaves both group pointers null when the kit is there or gone, so the next SetupGroups
    // creates new ones.
    ReleaseGroups();
}
