// KavraEngine.AudioSettings, AudioClip, AudioListener and AudioSource: thin calls from scripts to
// the clips, sources and the audio manager. Every raise unwinds past these frames, so each call
// resolves its object before it holds anything with a destructor.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetScriptingWrapperForInstanceID(object->GetInstanceID()) : nullptr;
}

float* FloatsOf(MonoArray* array)
{
    return GetScriptingArrayLengthSafe(array) > 0 ? static_cast<float*>(GetScriptingArrayElementAddress(array, 0, 4))
                                                  : nullptr;
}

// Settings: the kit is closed, changed and started again, whether the change took or not.
int32_t AudioSettings_get_driverCaps()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSpeakerModeCaps() : 0;
}
int32_t AudioSettings_get_speakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}
void AudioSettings_set_speakerMode(int32_t mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetSpeakerMode(mode);
}
double AudioSettings_get_dspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}
int32_t AudioSettings_get_outputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    int rate = 0;
    if (manager != nullptr && manager->GetKitSystem() != nullptr)
        manager->GetKitSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}
void AudioSettings_set_outputSampleRate(int32_t rate)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr || AudioSettings_get_outputSampleRate() == rate)
        return;
    manager->CloseAudioSystem();
    if (manager->GetKitSystem()->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCM16, 0, 8, 1) != FMOD_OK)
        ErrorStringFormat("%dHz is an invalid output samplerate for this platform", rate);
    manager->ReloadAudioSystem();
}
void AudioSettings_SetDSPBufferSize(int32_t length, int32_t count)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    length = std::clamp(length, 64, 4096);
    manager->CloseAudioSystem();
    if (manager->GetKitSystem()->setDSPBufferSize((unsigned)length, count) != FMOD_OK)
        ErrorStringFormat("DSP ringbuffer of %d samples (x %d) is invalid for this platform", length, count);
    manager->ReloadAudioSystem();
}
void AudioSettings_GetDSPBufferSize(int32_t* length, int32_t* count)
{
    AudioManager* manager = GetAudioManagerPtr();
    unsigned kitLength = 0;
    int kitCount = 0;
    if (manager != nullptr && manager->GetKitSystem() != nullptr)
    {
        const FMOD_RESULT result = manager->GetKitSystem()->getDSPBufferSize(&kitLength, &kitCount);
        if (result != FMOD_OK)
            ErrorString(FMOD_ErrorString(result));
    }
    if (length != nullptr)
        *length = (int32_t)kitLength;
    if (count != nullptr)
        *count = kitCount;
}

// Clips.
AudioClip* SelfClip(MonoObject* self)
{
    return ResolveScriptSelf<AudioClip>(self);
}
float AudioClip_get_length(MonoObject* self)
{
    return SelfClip(self)->GetLengthSeconds();
}
int32_t AudioClip_get_samples(MonoObject* self)
{
    return (int32_t)SelfClip(self)->GetSampleCount();
}
int32_t AudioClip_get_channels(MonoObject* self)
{
    return SelfClip(self)->GetChannelCount();
}
int32_t AudioClip_get_frequency(MonoObject* self)
{
    return SelfClip(self)->GetFrequency();
}
MonoBoolean AudioClip_get_isReadyToPlay(MonoObject* self)
{
    return SelfClip(self)->IsReadyToPlay() ? 1 : 0;
}
// Whole frames of the array: a clip without channels yet copies nothing.
int32_t FramesOf(AudioClip& clip, MonoArray* data)
{
    const int32_t channels = clip.GetChannelCount();
    return channels > 0 ? GetScriptingArrayLengthSafe(data) / channels : 0;
}
void AudioClip_GetData(MonoObject* self, MonoArray* data, int32_t offsetSamples)
{
    AudioClip* clip = SelfClip(self);
    const int32_t frames = FramesOf(*clip, data);
    if (frames > 0)
        clip->GetData(FloatsOf(data), frames, offsetSamples);
}
void AudioClip_SetData(MonoObject* self, MonoArray* data, int32_t offsetSamples)
{
    AudioClip* clip = SelfClip(self);
    const int32_t frames = FramesOf(*clip, data);
    if (frames > 0)
        clip->SetData(FloatsOf(data), frames, offsetSamples);
}
MonoObject* AudioClip_Construct_Internal()
{
    return WrapperOf(Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
}
void AudioClip_Init_Internal(MonoObject* self, MonoString* name, int32_t lengthSamples, int32_t channels,
                             int32_t frequency, MonoBoolean is3D, MonoBoolean stream)
{
    AudioClip* clip = SelfClip(self);
    clip->InitUserClip(name != nullptr ? ScriptingStringToStdString(name) : std::string(), lengthSamples,
                       (int16_t)channels, frequency, is3D != 0, stream != 0);
}

// The listener: the manager's volume and pause, and the mix as it leaves the master group.
float AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}
void AudioListener_set_volume(float volume)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(volume);
}
MonoBoolean AudioListener_get_pause()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetPause() ? 1 : 0;
}
void AudioListener_set_pause(MonoBoolean paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(paused != 0);
}
int32_t AudioListener_get_velocityUpdateMode(MonoObject* self)
{
    return ResolveScriptSelf<AudioListener>(self)->GetVelocityUpdateMode();
}
void AudioListener_set_velocityUpdateMode(MonoObject* self, int32_t mode)
{
    ResolveScriptSelf<AudioListener>(self)->SetVelocityUpdateMode(mode);
}
FMOD::ChannelGroup* MasterGroup()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::ChannelGroup* group = nullptr;
    if (manager != nullptr && manager->GetKitSystem() != nullptr)
        manager->GetKitSystem()->getMasterChannelGroup(&group);
    return group;
}
void AudioListener_GetOutputDataHelper(MonoArray* samples, int32_t channel)
{
    FMOD::ChannelGroup* group = MasterGroup();
    if (group != nullptr && GetScriptingArrayLengthSafe(samples) > 0)
        group->getWaveData(FloatsOf(samples), GetScriptingArrayLengthSafe(samples), channel);
}
void AudioListener_GetSpectrumDataHelper(MonoArray* samples, int32_t channel, int32_t window)
{
    FMOD::ChannelGroup* group = MasterGroup();
    if (group != nullptr && GetScriptingArrayLengthSafe(samples) > 0)
        group->getSpectrum(FloatsOf(samples), GetScriptingArrayLengthSafe(samples), channel, (FMOD_DSP_FFT_WINDOW)window);
}

// Sources.
#define KAVRA_SOURCE_PROPERTY(NAME, TYPE, GETTER, SETTER) \
    TYPE AudioSource_get_##NAME(MonoObject* self) { return (TYPE)ResolveScriptSelf<AudioSource>(self)->GETTER(); } \
    void AudioSource_set_##NAME(MonoObject* self, TYPE value) { ResolveScriptSelf<AudioSource>(self)->SETTER(value); }
#define KAVRA_SOURCE_FLAG(NAME, GETTER, SETTER) \
    MonoBoolean AudioSource_get_##NAME(MonoObject* self) { return ResolveScriptSelf<AudioSource>(self)->GETTER() ? 1 : 0; } \
    void AudioSource_set_##NAME(MonoObject* self, MonoBoolean value) { ResolveScriptSelf<AudioSource>(self)->SETTER(value != 0); }
#define KAVRA_SOURCE_ENTRIES(NAME) \
    {"KavraEngine.AudioSource::get_" #NAME, (const void*)&AudioSource_get_##NAME}, \
    {"KavraEngine.AudioSource::set_" #NAME, (const void*)&AudioSource_set_##NAME}

KAVRA_SOURCE_PROPERTY(volume, float, GetVolume, SetVolume)
KAVRA_SOURCE_PROPERTY(time, float, GetTime, SetTime)
KAVRA_SOURCE_PROPERTY(timeSamples, int32_t, GetTimeSamples, SetTimeSamples)
KAVRA_SOURCE_FLAG(loop, GetLoop, SetLoop)
KAVRA_SOURCE_FLAG(ignoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
KAVRA_SOURCE_FLAG(playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
KAVRA_SOURCE_FLAG(ignoreListenerPause, GetIgnoreListenerPause, SetIgnoreListenerPause)
KAVRA_SOURCE_PROPERTY(velocityUpdateMode, int32_t, GetVelocityUpdateMode, SetVelocityUpdateMode)
KAVRA_SOURCE_PROPERTY(panLevel, float, GetPanLevel, SetPanLevel)
KAVRA_SOURCE_FLAG(bypassEffects, GetBypassEffects, SetBypassEffects)
KAVRA_SOURCE_FLAG(bypassListenerEffects, GetBypassListenerEffects, SetBypassListenerEffects)
KAVRA_SOURCE_FLAG(bypassReverbZones, GetBypassReverbZones, SetBypassReverbZones)
KAVRA_SOURCE_PROPERTY(dopplerLevel, float, GetDopplerLevel, SetDopplerLevel)
KAVRA_SOURCE_PROPERTY(spread, float, GetSpread, SetSpread)
KAVRA_SOURCE_PROPERTY(priority, int32_t, GetPriority, SetPriority)
KAVRA_SOURCE_FLAG(mute, GetMute, SetMute)
KAVRA_SOURCE_PROPERTY(minDistance, float, GetMinDistance, SetMinDistance)
KAVRA_SOURCE_PROPERTY(maxDistance, float, GetMaxDistance, SetMaxDistance)
KAVRA_SOURCE_PROPERTY(pan, float, GetPan, SetPan)

// The rolloff mode is stored without further effect.
int32_t AudioSource_get_rolloffMode(MonoObject* self)
{
    return ResolveScriptSelf<AudioSource>(self)->GetRolloffMode();
}
void AudioSource_set_rolloffMode(MonoObject* self, int32_t mode)
{
    ResolveScriptSelf<AudioSource>(self)->SetRolloffModeField(mode);
}

float AudioSource_get_pitch(MonoObject* self)
{
    return ResolveScriptSelf<AudioSource>(self)->GetPitch();
}
// The source named in a warning, without raising for a dead one.
int32_t ContextOf(MonoObject* self)
{
    AudioSource* source = ResolveScriptObject<AudioSource>(self);
    return source != nullptr ? source->GetInstanceID() : 0;
}
void AudioSource_set_pitch(MonoObject* self, float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", ContextOf(self));
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", ContextOf(self));
        return;
    }
    ResolveScriptSelf<AudioSource>(self)->SetPitch(pitch);
}
MonoObject* AudioSource_get_clip(MonoObject* self)
{
    return WrapperOf(ResolveScriptSelf<AudioSource>(self)->GetAudioClip());
}
void AudioSource_set_clip(MonoObject* self, MonoObject* clip)
{
    AudioSource* source = ResolveScriptSelf<AudioSource>(self);
    source->SetAudioClip(ResolveScriptObject<AudioClip>(clip));
}
// The delay counts samples at 44100 Hz; a negative start means seconds from now.
void AudioSource_Play(MonoObject* self, uint64_t delay)
{
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            ContextOf(self));
    ResolveScriptSelf<AudioSource>(self)->Play(-(double)delay / 44100.0);
}
void AudioSource_PlayDelayed(MonoObject* self, float seconds)
{
    ResolveScriptSelf<AudioSource>(self)->Play(seconds < 0.0f ? 0.0 : -(double)seconds);
}
void AudioSource_PlayScheduled(MonoObject* self, double time)
{
    ResolveScriptSelf<AudioSource>(self)->Play(time < 0.0 ? 0.0 : time);
}
void AudioSource_SetScheduledStartTime(MonoObject* self, double time)
{
    ResolveScriptSelf<AudioSource>(self)->SetScheduledStartTime(time);
}
void AudioSource_SetScheduledEndTime(MonoObject* self, double time)
{
    ResolveScriptSelf<AudioSource>(self)->SetScheduledEndTime(time);
}
void AudioSource_Stop(MonoObject* self)
{
    ResolveScriptSelf<AudioSource>(self)->Stop(true);
}
void AudioSource_INTERNAL_CALL_Pause(MonoObject* self)
{
    ResolveScriptSelf<AudioSource>(self)->Pause();
}
MonoBoolean AudioSource_get_isPlaying(MonoObject* self)
{
    return ResolveScriptSelf<AudioSource>(self)->IsPlaying() ? 1 : 0;
}
// A missing clip returns before the source is looked at.
void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clipWrapper, float volumeScale)
{
    AudioClip* clip = ResolveScriptObject<AudioClip>(clipWrapper);
    if (clip == nullptr)
        return;
    ResolveScriptSelf<AudioSource>(self)->PlayOneShot(*clip, volumeScale);
}
void AudioSource_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int32_t channel)
{
    AudioSource* source = ResolveScriptSelf<AudioSource>(self);
    if (GetScriptingArrayLengthSafe(samples) > 0)
        source->GetOutputData(FloatsOf(samples), GetScriptingArrayLengthSafe(samples), channel);
}
void AudioSource_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int32_t channel, int32_t window)
{
    AudioSource* source = ResolveScriptSelf<AudioSource>(self);
    if (GetScriptingArrayLengthSafe(samples) > 0)
        source->GetSpectrumData(FloatsOf(samples), GetScriptingArrayLengthSafe(samples), channel,
                                (FMOD_DSP_FFT_WINDOW)window);
}
// Properties of older sources: they log and do nothing, whatever `this` is.
#define KAVRA_SOURCE_OBSOLETE(NAME) \
    float AudioSource_get_##NAME(MonoObject*) \
    { \
        ErrorString(#NAME " is not supported anymore. Use min-, maxDistance and rolloffMode instead."); \
        return 0.0f; \
    } \
    void AudioSource_set_##NAME(MonoObject*, float) \
    { \
        ErrorString(#NAME " is not supported anymore. Use min-, maxDistance and rolloffMode instead."); \
    }
KAVRA_SOURCE_OBSOLETE(minVolume)
KAVRA_SOURCE_OBSOLETE(maxVolume)
KAVRA_SOURCE_OBSOLETE(rolloffFactor)

#define KAVRA_CALL(CLASS, NAME) {"KavraEngine." #CLASS "::" #NAME, (const void*)&CLASS##_##NAME}
const InternalCallEntry kAudioBindings[] = {
    KAVRA_CALL(AudioSettings, get_driverCaps), KAVRA_CALL(AudioSettings, get_speakerMode),
    KAVRA_CALL(AudioSettings, set_speakerMode), KAVRA_CALL(AudioSettings, get_dspTime),
    KAVRA_CALL(AudioSettings, get_outputSampleRate), KAVRA_CALL(AudioSettings, set_outputSampleRate),
    KAVRA_CALL(AudioSettings, SetDSPBufferSize), KAVRA_CALL(AudioSettings, GetDSPBufferSize),
    KAVRA_CALL(AudioClip, get_length), KAVRA_CALL(AudioClip, get_samples), KAVRA_CALL(AudioClip, get_channels),
    KAVRA_CALL(AudioClip, get_frequency), KAVRA_CALL(AudioClip, get_isReadyToPlay), KAVRA_CALL(AudioClip, GetData),
    KAVRA_CALL(AudioClip, SetData), KAVRA_CALL(AudioClip, Construct_Internal), KAVRA_CALL(AudioClip, Init_Internal),
    KAVRA_CALL(AudioListener, get_volume), KAVRA_CALL(AudioListener, set_volume), KAVRA_CALL(AudioListener, get_pause),
    KAVRA_CALL(AudioListener, set_pause), KAVRA_CALL(AudioListener, get_velocityUpdateMode),
    KAVRA_CALL(AudioListener, set_velocityUpdateMode), KAVRA_CALL(AudioListener, GetOutputDataHelper),
    KAVRA_CALL(AudioListener, GetSpectrumDataHelper),
    KAVRA_SOURCE_ENTRIES(volume), KAVRA_SOURCE_ENTRIES(pitch), KAVRA_SOURCE_ENTRIES(time),
    KAVRA_SOURCE_ENTRIES(timeSamples), KAVRA_SOURCE_ENTRIES(clip), KAVRA_CALL(AudioSource, Play),
    KAVRA_CALL(AudioSource, PlayDelayed), KAVRA_CALL(AudioSource, PlayScheduled),
    KAVRA_CALL(AudioSource, SetScheduledStartTime), KAVRA_CALL(AudioSource, SetScheduledEndTime),
    KAVRA_CALL(AudioSource, Stop), KAVRA_CALL(AudioSource, INTERNAL_CALL_Pause), KAVRA_CALL(AudioSource, get_isPlaying),
    KAVRA_CALL(AudioSource, PlayOneShot), KAVRA_SOURCE_ENTRIES(loop), KAVRA_SOURCE_ENTRIES(ignoreListenerVolume),
    KAVRA_SOURCE_ENTRIES(playOnAwake), KAVRA_SOURCE_ENTRIES(ignoreListenerPause),
    KAVRA_SOURCE_ENTRIES(velocityUpdateMode), KAVRA_SOURCE_ENTRIES(panLevel), KAVRA_SOURCE_ENTRIES(bypassEffects),
    KAVRA_SOURCE_ENTRIES(bypassListenerEffects), KAVRA_SOURCE_ENTRIES(bypassReverbZones),
    KAVRA_SOURCE_ENTRIES(dopplerLevel), KAVRA_SOURCE_ENTRIES(spread), KAVRA_SOURCE_ENTRIES(priority),
    KAVRA_SOURCE_ENTRIES(mute), KAVRA_SOURCE_ENTRIES(minDistance), KAVRA_SOURCE_ENTRIES(maxDistance),
    KAVRA_SOURCE_ENTRIES(pan), KAVRA_SOURCE_ENTRIES(rolloffMode), KAVRA_CALL(AudioSource, GetOutputDataHelper),
    KAVRA_CALL(AudioSource, GetSpectrumDataHelper), KAVRA_SOURCE_ENTRIES(minVolume), KAVRA_SOURCE_ENTRIES(maxVolume),
    KAVRA_SOURCE_ENTRIES(rolloffFactor),
};
static_assert(sizeof(kAudioBindings) / sizeof(kAudioBindings[0]) == 86,
              "every settings, clip, listener and source call has its entry");
} // namespace

void RegisterAudioBindings()
{
    RegisterInternalCallTable(kAudioBindings, (int)(sizeof(kAudioBindings) / sizeof(kAudioBindings[0])));
}
