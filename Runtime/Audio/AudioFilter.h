/*
 * Declares filter components whose fields hold the settings and whose kit unit is a replaceable
 * output of them. A change travels from a generated setter into the field, then through the
 * class's Update and SetUnitParameter into the unit, if there is one. Loading fills the same
 * fields through Transfer and does not touch the unit there. Because the settings live in the
 * fields, a unit can be released together with the kit system and another made later by
 * GetOrCreateDSP. The order of calls in the Transfer templates at the end is the stored layout.
 */
#pragma once
// The built-in filter components: each owns one kit effect unit of a fixed type, made on first
// need, bypassed while the component is disabled and released when it dies. Where the unit sits is
// up to the game object's source (its wet group) or listener (the listener effect group). The
// update virtual pushes the component's parameters into the unit; script setters store without
// clamping and push, the consistency check clamps.
#include <cstdint>

#include "AudioKit/AudioKit.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Objects/Behaviour.h"

// Holds the unit and its type but no sound settings, so a derived class brings its own fields, its
// own Update to push them and its own Transfer to store them.
class AudioFilter : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
    KAVRA_DECLARE_SERIALIZE(AudioFilter)

public:
    // A filter of this type has no kit unit.
    static constexpr int32_t kNoUnit = 0x10000;

    AudioFilter(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~AudioFilter() override;

    // Makes the unit when missing (bypassed unless enabled); null without a kit system or unit type.
    FMOD::DSP* GetOrCreateDSP();
    // Never makes a unit, so the result stays null until GetOrCreateDSP has made one.
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // AudioManager calls this on the filter components before it closes the kit system, because a
    // unit belongs to the system that made it. After a reload AudioListener::ApplyFilters asks
    // GetOrCreateDSP for units again.
    void ReleaseDSP();
    int32_t GetDSPType() const { return m_DSPType; }

    void PostLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    // Sets a unit parameter when the unit exists; the kit's answer is not checked.
    void SetUnitParameter(int index, float value);

    // Starts as kNoUnit, so a class that picks no type of its own gets no unit.
    int32_t m_DSPType = kNoUnit;
    FMOD::DSP* m_DSP = nullptr;
};

// A filter class's property: store, then push (no clamping).
#define KAVRA_FILTER_PROPERTY(TYPE, NAME, FIELD) \
    TYPE Get##NAME() const { return FIELD; } \
    void Set##NAME(TYPE value) \
    { \
        FIELD = value; \
        Update(); \
    }

class AudioChorusFilter : public AudioFilter
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    KAVRA_DECLARE_SERIALIZE(AudioChorusFilter)

public:
    AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    // The generated setters call this as well, so it can run before a unit exists.
    // SetUnitParameter then drops the push and the value waits in its field.
    void Update() override;

    // Member bodies are compiled as if the class were complete, so the generated ones can use the
    // private fields declared further down. SetRate(2.0f), for example, leaves 2.0 in m_Rate and
    // then calls Update.
    KAVRA_FILTER_PROPERTY(float, DryMix, m_DryMix)
    KAVRA_FILTER_PROPERTY(float, WetMix1, m_WetMix1)
    KAVRA_FILTER_PROPERTY(float, WetMix2, m_WetMix2)
    KAVRA_FILTER_PROPERTY(float, WetMix3, m_WetMix3)
    KAVRA_FILTER_PROPERTY(float, Delay, m_Delay)
    KAVRA_FILTER_PROPERTY(float, Rate, m_Rate)
    KAVRA_FILTER_PROPERTY(float, Depth, m_Depth)

private:
    float m_DryMix = 0.5f, m_WetMix1 = 0.5f, m_WetMix2 = 0.5f, m_WetMix3 = 0.5f;
    float m_Delay = 40.0f, m_Rate = 0.8f, m_Depth = 0.03f;
};

class AudioDistortionFilter : public AudioFilter
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    KAVRA_DECLARE_SERIALIZE(AudioDistortionFilter)

public:
    AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    KAVRA_FILTER_PROPERTY(float, DistortionLevel, m_DistortionLevel)

private:
    float m_DistortionLevel = 0.5f;
};

class AudioEchoFilter : public AudioFilter
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    KAVRA_DECLARE_SERIALIZE(AudioEchoFilter)

public:
    AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    // Unsigned, while the chorus filter's delay is a float. A negative argument wraps on its way
    // in: -1 arrives as 4294967295, and the setter stores it as it comes.
    KAVRA_FILTER_PROPERTY(uint32_t, Delay, m_Delay)
    KAVRA_FILTER_PROPERTY(float, DecayRatio, m_DecayRatio)
    KAVRA_FILTER_PROPERTY(float, DryMix, m_DryMix)
    KAVRA_FILTER_PROPERTY(float, WetMix, m_WetMix)

private:
    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_DryMix = 1.0f;
    float m_WetMix = 1.0f;
};

class AudioHighPassFilter : public AudioFilter
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    KAVRA_DECLARE_SERIALIZE(AudioHighPassFilter)

public:
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    KAVRA_FILTER_PROPERTY(float, CutoffFrequency, m_CutoffFrequency)
    KAVRA_FILTER_PROPERTY(float, HighpassResonanceQ, m_HighpassResonanceQ)

private:
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

// The one filter here that overrides PostLoad, because its curve can come from older data that
// used another scale.
class AudioLowPassFilter : public AudioFilter
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    KAVRA_DECLARE_SERIALIZE(AudioLowPassFilter)

public:
    AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    void PostLoad(int32_t mode) override;

    KAVRA_FILTER_PROPERTY(float, CutoffFrequency, m_CutoffFrequency)
    KAVRA_FILTER_PROPERTY(float, LowpassResonanceQ, m_LowpassResonanceQ)
    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }
    // Stores the curve without calling Update, unlike the generated setters, so nothing reaches
    // the unit from here. The same goes for edits made through the reference that
    // GetCustomLowpassLevelCurve returns.
    void SetCustomLowpassLevelCurve(const AnimationCurve& curve) { m_LowpassLevelCustomCurve = curve; }
    bool IsConversionPending() const { return m_NeedsConversion; }

private:
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LowpassLevelCustomCurve;
    // Transfer raises this flag but does not lower it, so reading newer data afterwards does not
    // cancel a conversion that is still due.
    bool m_NeedsConversion = false;
};

class AudioReverbFilter : public AudioFilter
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    KAVRA_DECLARE_SERIALIZE(AudioReverbFilter)

public:
    AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    // Copies the preset row first (presets 0..26), then pushes the 14 unit parameters.
    void Update() override;

    int32_t GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int32_t preset);
    KAVRA_FILTER_PROPERTY(float, DryLevel, m_DryLevel)
    KAVRA_FILTER_PROPERTY(float, Room, m_Room)
    KAVRA_FILTER_PROPERTY(float, RoomHF, m_RoomHF)
    KAVRA_FILTER_PROPERTY(float, RoomRolloff, m_RoomRolloff)
    KAVRA_FILTER_PROPERTY(float, DecayTime, m_DecayTime)
    KAVRA_FILTER_PROPERTY(float, DecayHFRatio, m_DecayHFRatio)
    KAVRA_FILTER_PROPERTY(float, ReflectionsLevel, m_ReflectionsLevel)
    KAVRA_FILTER_PROPERTY(float, ReflectionsDelay, m_ReflectionsDelay)
    KAVRA_FILTER_PROPERTY(float, ReverbLevel, m_ReverbLevel)
    KAVRA_FILTER_PROPERTY(float, ReverbDelay, m_ReverbDelay)
    KAVRA_FILTER_PROPERTY(float, Diffusion, m_Diffusion)
    KAVRA_FILTER_PROPERTY(float, Density, m_Density)
    KAVRA_FILTER_PROPERTY(float, HFReference, m_HFReference)
    KAVRA_FILTER_PROPERTY(float, RoomLF, m_RoomLF)
    KAVRA_FILTER_PROPERTY(float, LFReference, m_LFReference)

private:
    // Runs inside Update ahead of the push, so while a preset from 0 to 26 is chosen the row wins
    // over a setter: the setter stores its value, calls Update, and the row replaces any field it
    // covers before the unit sees it.
    void CopyPreset();

    float m_DryLevel = 0.0f, m_Room = 0.0f, m_RoomHF = 0.0f, m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f, m_DecayHFRatio = 0.5f, m_ReflectionsLevel = -10000.0f, m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f, m_ReverbDelay = 0.04f, m_Diffusion = 100.0f, m_Density = 100.0f;
    float m_HFReference = 5000.0f, m_RoomLF = 0.0f, m_LFReference = 250.0f;
    // 27 lies just past the preset rows 0..26, so a new filter pushes the values above as they
    // stand.
    int32_t m_ReverbPreset = 27;
};

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    // The unit and its type are left out of the stored data: the pointer means something only
    // while the program runs, and the type is fixed by the class.
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // One template serves whichever TransferFunction is passed in, so these names and this order
    // apply to all of them. Renaming a member is harmless; changing its string changes the stored
    // data.
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    // Stored wet before dry.
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version goes with the curve's scale. Data of version 2 passes the test at the end and
    // marks the curve for conversion; data of version 3 does not.
    transfer.SetVersion(3);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // Stored without the m_ prefix that the other names carry, so the string must not be brought
    // in line with the member's name.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    // Version 2 and older kept the curve over world distance; post-load rescales it.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_NeedsConversion = true;
}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    // Stored near the end and not beside m_ReflectionsLevel, where the class declares it; keep
    // this place, since the order is part of the layout.
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    // The preset is stored next to the values it may replace: with 0..26 the next Update copies
    // that row over the loaded values, with 27 they stand.
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
