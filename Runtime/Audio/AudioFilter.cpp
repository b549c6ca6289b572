/*
 * Maps the stored settings of six filter components onto FMOD DSP units. Each constructor picks a
 * unit type, and the shared base creates that unit on first request, owns it until release, and
 * bypasses it when the component leaves the manager. Reset fills in defaults, CheckConsistency
 * clamps fields, and Update pushes them by parameter index through SetUnitParameter, which drops
 * values while no unit exists. The fields are therefore the lasting copy, and creating a unit must
 * end with an Update. Low-pass also keeps a level curve that loading may rescale once, and reverb
 * refreshes its fields from a preset before pushing.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(AudioFilter)
KAVRA_IMPLEMENT_SERIALIZE(AudioChorusFilter)
KAVRA_IMPLEMENT_SERIALIZE(AudioDistortionFilter)
KAVRA_IMPLEMENT_SERIALIZE(AudioEchoFilter)
KAVRA_IMPLEMENT_SERIALIZE(AudioHighPassFilter)
KAVRA_IMPLEMENT_SERIALIZE(AudioLowPassFilter)
KAVRA_IMPLEMENT_SERIALIZE(AudioReverbFilter)

namespace
{
// Needs low <= high. With limits 10 and 22000, 30000 and positive infinity both become 22000.
void ClampField(float& value, float low, float high)
{
    // NaN becomes the lower bound rather than passing the clamp.
    value = value >= low ? std::min(value, high) : low;
}
} // namespace

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

// Returns the existing unit or makes one, and null when the type is kNoUnit, the kit is not
// available or creation fails. A failure stores nothing, so a later call tries again. The
// component keeps ownership, and the pointer is valid only until ReleaseDSP.
FMOD::DSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP != nullptr || m_DSPType == kNoUnit)
        return m_DSP;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    if (!manager->CheckKitResult(manager->GetKitSystem()->createDSPByType((FMOD_DSP_TYPE)m_DSPType, &dsp),
                                 "Failed to create the filter unit: "))
        return nullptr;
    // The member must be set before Update runs, because SetUnitParameter writes only through
    // m_DSP.
    m_DSP = dsp;
    // A unit requested while the component is disabled starts bypassed, letting the sound through
    // unchanged until AddToManager lifts it.
    m_DSP->setBypass(!GetEnabled());
    // A unit made on a source's or listener's request starts with the component's settings too.
    Update();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->release();
    // Clearing the pointer makes a second release harmless and lets GetOrCreateDSP build a new
    // unit.
    m_DSP = nullptr;
}

void AudioFilter::SetUnitParameter(int index, float value)
{
    if (m_DSP != nullptr)
        m_DSP->setParameter(index, value);
}

void AudioFilter::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Loading creates no unit. The push reaches one that already exists, and otherwise the loaded
    // fields wait for GetOrCreateDSP.
    Update();
}

void AudioFilter::AddToManager()
{
    if (GetOrCreateDSP() == nullptr)
        return;
    // An existing unit is brought up to date while it may still be bypassed, so it does not start
    // processing with old settings.
    Update();
    m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit is only bypassed, not released, so enabling the component again reuses it.
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

// Chorus.
AudioChorusFilter::AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_CHORUS;
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        ClampField(*mix, 0.0f, 1.0f);
    ClampField(m_Delay, 0.1f, 100.0f);
    ClampField(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::Update()
{
    // The position in the array is the FMOD chorus parameter index, so the order must not change.
    const float values[7] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        SetUnitParameter(i, values[i]);
}

// Distortion.
AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_DISTORTION;
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampField(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    SetUnitParameter(0, m_DistortionLevel);
}

// Echo.
AudioEchoFilter::AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_ECHO;
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = m_WetMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Compared as signed, so a stored value past 2^31 counts as small.
    const int32_t delay = (int32_t)m_Delay;
    // A delay of 9 becomes 10 and 6000 becomes 5000, while 0xFFFFFF00 reads as -256 and so becomes
    // 10.
    if (delay <= 9)
        m_Delay = 10;
    else if (delay > 5000)
        m_Delay = 5000;
    ClampField(m_DecayRatio, 0.0f, 1.0f);
    ClampField(m_DryMix, 0.0f, 1.0f);
    ClampField(m_WetMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    SetUnitParameter(0, (float)m_Delay);
    SetUnitParameter(1, m_DecayRatio);
    // Index 2 is skipped because it is FMOD's channel limit for the echo, which has no field here.
    SetUnitParameter(3, m_DryMix);
    SetUnitParameter(4, m_WetMix);
}

// High-pass.
AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_HIGHPASS;
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampField(m_CutoffFrequency, 10.0f, 22000.0f);
    ClampField(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    SetUnitParameter(0, m_CutoffFrequency);
    SetUnitParameter(1, m_HighpassResonanceQ);
}

// Low-pass.
AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_LOWPASS;
    // Outside its first and last key the curve holds the end values instead of repeating or
    // extrapolating.
    m_LowpassLevelCustomCurve.SetPreInfinity(kCurveInfinityClamp);
    m_LowpassLevelCustomCurve.SetPostInfinity(kCurveInfinityClamp);
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_NeedsConversion = false;
    // The keys must go before CheckConsistency, which adds the default key only to an empty curve.
    m_LowpassLevelCustomCurve.RemoveKeys(0, m_LowpassLevelCustomCurve.GetKeyCount());
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampField(m_CutoffFrequency, 10.0f, 22000.0f);
    ClampField(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
    {
        Keyframe key;
        key.time = 0.0f;
        // The cutoff is already clamped here, which keeps the value between 0 and just under 1.
        // The default of 5000 gives 1 - 5000 / 22000, about 0.77. Later cutoff changes leave an
        // existing curve alone.
        key.value = 1.0f - m_CutoffFrequency / 22000.0f;
        key.inSlope = key.outSlope = 0.0f;
        m_LowpassLevelCustomCurve.AddKey(key);
    }
}

void AudioLowPassFilter::Update()
{
    SetUnitParameter(0, m_CutoffFrequency);
    SetUnitParameter(1, m_LowpassResonanceQ);
}

void AudioLowPassFilter::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (!m_NeedsConversion || GetGameObjectPtr() == nullptr)
        return;
    AudioSource* source = static_cast<AudioSource*>(GetGameObject().QueryComponent(ClassID_AudioSource));
    // The negated comparison also rejects NaN, and an infinite distance would scale every key time
    // to 0. Leaving early keeps m_NeedsConversion set, so a later load can still convert.
    if (source == nullptr || !(source->GetMaxDistance() > 0.0f) || !std::isfinite(source->GetMaxDistance()))
        return;
    // Key times go from distance units to a fraction of the source's maximum: with a maximum of
    // 500, a key at 250 moves to 0.5.
    m_LowpassLevelCustomCurve.ScaleTimes(1.0f / source->GetMaxDistance());
    // Once: a later post-load of the same data must not shrink the curve again.
    m_NeedsConversion = false;
}

// Reverb.
AudioReverbFilter::AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_SFXREVERB;
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = m_Room = m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReverbPreset = 27;
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    for (float* level : {&m_DryLevel, &m_Room, &m_RoomHF, &m_RoomRolloff, &m_RoomLF})
        ClampField(*level, -10000.0f, 0.0f);
    ClampField(m_DecayTime, 0.1f, 20.0f);
    ClampField(m_DecayHFRatio, 0.1f, 2.0f);
    ClampField(m_ReflectionsLevel, -10000.0f, 1000.0f);
    ClampField(m_ReverbLevel, -10000.0f, 2000.0f);
    ClampField(m_ReverbDelay, 0.0f, 0.1f);
    ClampField(m_Diffusion, 0.0f, 100.0f);
    ClampField(m_Density, 0.0f, 100.0f);
    ClampField(m_HFReference, 20.0f, 20000.0f);
    ClampField(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::CopyPreset()
{
    // An index outside the table means custom settings, and the fields stay as they are.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    // The leading :: reaches the free function, which the class's own GetReverbPreset would
    // otherwise hide.
    const FMOD_REVERB_PROPERTIES& row = ::GetReverbPreset(m_ReverbPreset);
    m_Room = (float)row.Room;
    m_RoomHF = (float)row.RoomHF;
    m_RoomLF = (float)row.RoomLF;
    m_DecayTime = row.DecayTime;
    m_DecayHFRatio = row.DecayHFRatio;
    m_ReflectionsLevel = (float)row.Reflections;
    m_ReverbLevel = (float)row.Reverb;
    m_ReverbDelay = row.ReverbDelay;
    m_Diffusion = row.Diffusion;
    m_Density = row.Density;
    m_HFReference = row.HFReference;
    m_LFReference = row.LFReference;
}

void AudioReverbFilter::SetReverbPreset(int32_t preset)
{
    m_ReverbPreset = preset;
    CopyPreset();
    Update();
}

void AudioReverbFilter::Update()
{
    // The copy is repeated on each push, so an in-range preset wins over values stored separately
    // in the fields it covers.
    CopyPreset();
    // As with the chorus, the position is the parameter index, from the dry level at 0 to the
    // low-frequency reference at 13.
    const float values[14] = {m_DryLevel,        m_Room,        m_RoomHF,      m_DecayTime, m_DecayHFRatio,
                              m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                              m_Density,         m_HFReference, m_RoomLF,      m_LFReference};
    for (int i = 0; i < 14; ++i)
        SetUnitParameter(i, values[i]);
}
