// KavraEngine.AudioReverbZone, the six filter classes and Microphone: thin calls from scripts to the
// components and the audio manager. Setters store and push without clamping; every raise unwinds
// past these frames, so each call resolves its component before it holds anything with a destructor.
#include <cmath>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Expands to a getter and setter pair of free functions. With AudioReverbZone and room it defines
// AudioReverbZone_get_room and AudioReverbZone_set_room, each resolving the wrapper to its
// component and forwarding one call. NAME is the script-side spelling and GETTER and SETTER are
// the C++ ones, so the two may differ, as lowpassResonaceQ and GetLowpassResonanceQ do. TYPE has
// to agree with the managed declaration, because the runtime calls through an untyped pointer.
#define KAVRA_AUDIO_PROPERTY(CLASS, NAME, TYPE, GETTER, SETTER) \
    TYPE CLASS##_get_##NAME(MonoObject* self) { return (TYPE)ResolveScriptSelf<CLASS>(self)->GETTER(); } \
    void CLASS##_set_##NAME(MonoObject* self, TYPE value) { ResolveScriptSelf<CLASS>(self)->SETTER(value); }
// Builds the two table rows for a pair by pasting the same CLASS and NAME tokens, for example
// "KavraEngine.AudioReverbZone::get_room" next to &AudioReverbZone_get_room. A NAME with no
// matching functions fails to compile, but the text must also match the managed method exactly,
// including case, since the runtime finds the call by that string.
#define KAVRA_AUDIO_ENTRIES(CLASS, NAME) \
    {"KavraEngine." #CLASS "::get_" #NAME, (const void*)&CLASS##_get_##NAME}, \
    {"KavraEngine." #CLASS "::set_" #NAME, (const void*)&CLASS##_set_##NAME}

// The zone takes its levels, such as room, reflections and reverb, as int32_t, whereas
// AudioReverbFilter below takes its levels as float. The types are not interchangeable between the
// two classes even where the property names are the same.
KAVRA_AUDIO_PROPERTY(AudioReverbZone, minDistance, float, GetMinDistance, SetMinDistance)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, maxDistance, float, GetMaxDistance, SetMaxDistance)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, reverbPreset, int32_t, GetReverbPreset, SetReverbPreset)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, room, int32_t, GetRoom, SetRoom)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, roomHF, int32_t, GetRoomHF, SetRoomHF)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, roomLF, int32_t, GetRoomLF, SetRoomLF)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, decayTime, float, GetDecayTime, SetDecayTime)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, decayHFRatio, float, GetDecayHFRatio, SetDecayHFRatio)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, reflections, int32_t, GetReflections, SetReflections)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, reflectionsDelay, float, GetReflectionsDelay, SetReflectionsDelay)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, reverb, int32_t, GetReverb, SetReverb)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, reverbDelay, float, GetReverbDelay, SetReverbDelay)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, HFReference, float, GetHFReference, SetHFReference)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, LFReference, float, GetLFReference, SetLFReference)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, roomRolloffFactor, float, GetRoomRolloffFactor, SetRoomRolloffFactor)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, diffusion, float, GetDiffusion, SetDiffusion)
KAVRA_AUDIO_PROPERTY(AudioReverbZone, density, float, GetDensity, SetDensity)

KAVRA_AUDIO_PROPERTY(AudioLowPassFilter, cutoffFrequency, float, GetCutoffFrequency, SetCutoffFrequency)
KAVRA_AUDIO_PROPERTY(AudioLowPassFilter, lowpassResonaceQ, float, GetLowpassResonanceQ, SetLowpassResonanceQ)
KAVRA_AUDIO_PROPERTY(AudioHighPassFilter, cutoffFrequency, float, GetCutoffFrequency, SetCutoffFrequency)
KAVRA_AUDIO_PROPERTY(AudioHighPassFilter, highpassResonaceQ, float, GetHighpassResonanceQ, SetHighpassResonanceQ)
KAVRA_AUDIO_PROPERTY(AudioDistortionFilter, distortionLevel, float, GetDistortionLevel, SetDistortionLevel)

// The delay arrives as a float and is truncated to the unsigned field.
float AudioEchoFilter_get_delay(MonoObject* self)
{
    // A float holds whole numbers exactly only up to 16777216, so a larger stored delay may read
    // back slightly rounded.
    return (float)ResolveScriptSelf<AudioEchoFilter>(self)->GetDelay();
}
void AudioEchoFilter_set_delay(MonoObject* self, float value)
{
    AudioEchoFilter* echo = ResolveScriptSelf<AudioEchoFilter>(self);
    // Converting a negative, NaN or too large float to uint32_t is undefined, so those cases are
    // settled before the cast. A negative value or NaN fails the first test and gives 0, 12.9
    // gives 12, and anything from 4294967040 up gives 0xFFFFFF00, which is that same number and
    // the largest float below 2^32. The 10 to 5000 limits are applied in
    // AudioEchoFilter::CheckConsistency, not here.
    echo->SetDelay(value >= 0.0f ? (value < 4294967040.0f ? (uint32_t)value : 0xFFFFFF00u) : 0u);
}
// The delay is missing from this group because its pair is written by hand above. That pair
// follows the macro's naming pattern, so KAVRA_AUDIO_ENTRIES still finds it.
KAVRA_AUDIO_PROPERTY(AudioEchoFilter, decayRatio, float, GetDecayRatio, SetDecayRatio)
KAVRA_AUDIO_PROPERTY(AudioEchoFilter, dryMix, float, GetDryMix, SetDryMix)
KAVRA_AUDIO_PROPERTY(AudioEchoFilter, wetMix, float, GetWetMix, SetWetMix)

KAVRA_AUDIO_PROPERTY(AudioChorusFilter, dryMix, float, GetDryMix, SetDryMix)
KAVRA_AUDIO_PROPERTY(AudioChorusFilter, wetMix1, float, GetWetMix1, SetWetMix1)
KAVRA_AUDIO_PROPERTY(AudioChorusFilter, wetMix2, float, GetWetMix2, SetWetMix2)
KAVRA_AUDIO_PROPERTY(AudioChorusFilter, wetMix3, float, GetWetMix3, SetWetMix3)
KAVRA_AUDIO_PROPERTY(AudioChorusFilter, delay, float, GetDelay, SetDelay)
KAVRA_AUDIO_PROPERTY(AudioChorusFilter, rate, float, GetRate, SetRate)
KAVRA_AUDIO_PROPERTY(AudioChorusFilter, depth, float, GetDepth, SetDepth)
// The kit's chorus has no feedback: reads 0, writes are ignored, `this` is not looked at.
float AudioChorusFilter_get_feedback(MonoObject*)
{
    return 0.0f;
}
// The empty setter has to exist because the table macro takes the address of both halves of a
// property.
void AudioChorusFilter_set_feedback(MonoObject*, float) {}

// While the stored preset index is in range, AudioReverbFilter::Update copies the preset's row
// over fields such as room and decayTime, so a value written through those setters does not
// outlast the next Update. The dry level, room rolloff and reflections delay are not part of that
// copy.
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, reverbPreset, int32_t, GetReverbPreset, SetReverbPreset)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, dryLevel, float, GetDryLevel, SetDryLevel)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, room, float, GetRoom, SetRoom)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, roomHF, float, GetRoomHF, SetRoomHF)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, roomRolloff, float, GetRoomRolloff, SetRoomRolloff)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, decayTime, float, GetDecayTime, SetDecayTime)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, decayHFRatio, float, GetDecayHFRatio, SetDecayHFRatio)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, reflectionsLevel, float, GetReflectionsLevel, SetReflectionsLevel)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, reflectionsDelay, float, GetReflectionsDelay, SetReflectionsDelay)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, reverbLevel, float, GetReverbLevel, SetReverbLevel)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, reverbDelay, float, GetReverbDelay, SetReverbDelay)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, diffusion, float, GetDiffusion, SetDiffusion)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, density, float, GetDensity, SetDensity)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, hfReference, float, GetHFReference, SetHFReference)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, roomLF, float, GetRoomLF, SetRoomLF)
KAVRA_AUDIO_PROPERTY(AudioReverbFilter, lFReference, float, GetLFReference, SetLFReference)

// Microphones: every call maps the device name to its driver first.
int32_t DeviceOf(AudioManager& manager, MonoString* device)
{
    // A null managed string becomes an empty name, so the conversion is never given null and the
    // manager decides what an empty name selects. The temporary string is gone once this returns,
    // leaving the callers with a plain integer to pass on. The manager is taken by reference, so
    // callers test the pointer first.
    return manager.GetMicrophoneDeviceIDFromName(device != nullptr ? ScriptingStringToStdString(device) : std::string());
}
MonoObject* Microphone_Start(MonoString* device, MonoBoolean loop, int32_t seconds, int32_t frequency)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Recording yields the instance ID of a clip, not a pointer, and 0 means that none was
    // started. Scripts then receive null, the same answer as when there is no audio manager.
    const int32_t clip = manager->StartRecording(DeviceOf(*manager, device), loop != 0, seconds, frequency);
    return clip != 0 ? GetScriptingWrapperForInstanceID(clip) : nullptr;
}
void Microphone_End(MonoString* device)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->EndRecording(DeviceOf(*manager, device));
}
MonoArray* Microphone_get_devices()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager the array is built from an empty list instead of returning null, so both
    // cases go through the same array builder.
    return CreateScriptingStringArray(manager != nullptr ? manager->GetRecordDevices() : std::vector<std::string>());
}
MonoBoolean Microphone_IsRecording(MonoString* device)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The && binds tighter than the conditional, so the whole test picks 1 or 0, and a missing
    // manager stops it before DeviceOf dereferences the pointer.
    return manager != nullptr && manager->IsRecording(DeviceOf(*manager, device)) ? 1 : 0;
}
int32_t Microphone_GetPosition(MonoString* device)
{
    AudioManager* manager = GetAudioManagerPtr();
    // A result of 0 is ambiguous: it stands for a missing manager as well as for a record position
    // of 0.
    return manager != nullptr ? (int32_t)manager->GetRecordPosition(DeviceOf(*manager, device)) : 0;
}
// The two outputs are written only through the manager's call. With no manager they keep whatever
// the caller put there.
void Microphone_GetDeviceCaps(MonoString* device, int32_t* minFrequency, int32_t* maxFrequency)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetDeviceCaps(DeviceOf(*manager, device), minFrequency, maxFrequency);
}

// The functions are stored as const void*, so the compiler cannot check a signature against its
// managed counterpart. A changed parameter type here must be matched by hand in the script class.
const InternalCallEntry kAudioEffectBindings[] = {
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, minDistance), KAVRA_AUDIO_ENTRIES(AudioReverbZone, maxDistance),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, reverbPreset), KAVRA_AUDIO_ENTRIES(AudioReverbZone, room),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, roomHF), KAVRA_AUDIO_ENTRIES(AudioReverbZone, roomLF),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, decayTime), KAVRA_AUDIO_ENTRIES(AudioReverbZone, decayHFRatio),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, reflections), KAVRA_AUDIO_ENTRIES(AudioReverbZone, reflectionsDelay),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, reverb), KAVRA_AUDIO_ENTRIES(AudioReverbZone, reverbDelay),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, HFReference), KAVRA_AUDIO_ENTRIES(AudioReverbZone, LFReference),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, roomRolloffFactor), KAVRA_AUDIO_ENTRIES(AudioReverbZone, diffusion),
    KAVRA_AUDIO_ENTRIES(AudioReverbZone, density),
    KAVRA_AUDIO_ENTRIES(AudioLowPassFilter, cutoffFrequency), KAVRA_AUDIO_ENTRIES(AudioLowPassFilter, lowpassResonaceQ),
    KAVRA_AUDIO_ENTRIES(AudioHighPassFilter, cutoffFrequency), KAVRA_AUDIO_ENTRIES(AudioHighPassFilter, highpassResonaceQ),
    KAVRA_AUDIO_ENTRIES(AudioDistortionFilter, distortionLevel),
    KAVRA_AUDIO_ENTRIES(AudioEchoFilter, delay), KAVRA_AUDIO_ENTRIES(AudioEchoFilter, decayRatio),
    KAVRA_AUDIO_ENTRIES(AudioEchoFilter, dryMix), KAVRA_AUDIO_ENTRIES(AudioEchoFilter, wetMix),
    KAVRA_AUDIO_ENTRIES(AudioChorusFilter, dryMix), KAVRA_AUDIO_ENTRIES(AudioChorusFilter, wetMix1),
    KAVRA_AUDIO_ENTRIES(AudioChorusFilter, wetMix2), KAVRA_AUDIO_ENTRIES(AudioChorusFilter, wetMix3),
    KAVRA_AUDIO_ENTRIES(AudioChorusFilter, delay), KAVRA_AUDIO_ENTRIES(AudioChorusFilter, rate),
    KAVRA_AUDIO_ENTRIES(AudioChorusFilter, depth), KAVRA_AUDIO_ENTRIES(AudioChorusFilter, feedback),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, reverbPreset), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, dryLevel),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, room), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, roomHF),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, roomRolloff), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, decayTime),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, decayHFRatio), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, reflectionsLevel),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, reflectionsDelay), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, reverbLevel),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, reverbDelay), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, diffusion),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, density), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, hfReference),
    KAVRA_AUDIO_ENTRIES(AudioReverbFilter, roomLF), KAVRA_AUDIO_ENTRIES(AudioReverbFilter, lFReference),
    {"KavraEngine.Microphone::Start", (const void*)&Microphone_Start},
    {"KavraEngine.Microphone::End", (const void*)&Microphone_End},
    {"KavraEngine.Microphone::get_devices", (const void*)&Microphone_get_devices},
    {"KavraEngine.Microphone::IsRecording", (const void*)&Microphone_IsRecording},
    {"KavraEngine.Microphone::GetPosition", (const void*)&Microphone_GetPosition},
    {"KavraEngine.Microphone::GetDeviceCaps", (const void*)&Microphone_GetDeviceCaps},
};
// The figure is 50 properties with two entries each, plus 6 microphone calls: 17 for the zone, 5
// for low-pass, high-pass and distortion together, 4 for echo, 8 for chorus and 16 for reverb.
// Adding a property raises it by 2. The check catches a forgotten row, but not one entered twice
// in place of another.
static_assert(sizeof(kAudioEffectBindings) / sizeof(kAudioEffectBindings[0]) == 106,
              "every zone, filter and microphone call has its entry");
} // namespace

// Has to run before a script first uses one of these calls, since the runtime resolves them by
// name. The table has static storage, so its entries stay valid after this returns.
void RegisterAudioEffectBindings()
{
    RegisterInternalCallTable(kAudioEffectBindings, (int)(sizeof(kAudioEffectBindings) / sizeof(kAudioEffectBindings[0])));
}
