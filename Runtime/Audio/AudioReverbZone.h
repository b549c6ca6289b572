#pragma once
// A region of kit 3D reverb around its game object: full inside the minimum distance, none beyond
// the maximum. Driven by one of the 27 shared presets or, for a preset of 27 or more, by its own
// properties. Every source inside feeds it unless it bypasses reverb zones.
#include <cstdint>

#include "AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Objects/Behaviour.h"

// The kit's presets 0..26 (off, generic, padded cell, ... psychotic).
constexpr int32_t kReverbPresetCount = 27;
const FMOD_REVERB_PROPERTIES& GetReverbPreset(int32_t index);

class AudioReverbZone : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
    KAVRA_DECLARE_SERIALIZE(AudioReverbZone)

public:
    AudioReverbZone(MemoryLabel label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Pushes position and distances only.
    void Update() override;

    void CreateReverb();
    void ReleaseReverb();
    // Pushes position, distances and properties.
    void Apply();
    FMOD::Reverb* GetKitReverb() const { return m_KitReverb; }
    // The record the kit gets: the preset row, or one built from the zone's properties.
    FMOD_REVERB_PROPERTIES GetProperties() const;

    int32_t GetReverbPreset() const { return m_ReverbPreset; }
    // Copies the preset row at once; the kit hears of it at the next apply.
    void SetReverbPreset(int32_t preset);
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMinDistance(float value) { SetAndApply(m_MinDistance, value); }
    void SetMaxDistance(float value) { SetAndApply(m_MaxDistance, value); }

#define KAVRA_ZONE_PROPERTY(TYPE, NAME, FIELD) \
    TYPE Get##NAME() const { return FIELD; } \
    void Set##NAME(TYPE value) { SetAndApply(FIELD, value); }
    KAVRA_ZONE_PROPERTY(int32_t, Room, m_Room)
    KAVRA_ZONE_PROPERTY(int32_t, RoomHF, m_RoomHF)
    KAVRA_ZONE_PROPERTY(int32_t, RoomLF, m_RoomLF)
    KAVRA_ZONE_PROPERTY(float, DecayTime, m_DecayTime)
    KAVRA_ZONE_PROPERTY(float, DecayHFRatio, m_DecayHFRatio)
    KAVRA_ZONE_PROPERTY(int32_t, Reflections, m_Reflections)
    KAVRA_ZONE_PROPERTY(float, ReflectionsDelay, m_ReflectionsDelay)
    KAVRA_ZONE_PROPERTY(int32_t, Reverb, m_Reverb)
    KAVRA_ZONE_PROPERTY(float, ReverbDelay, m_ReverbDelay)
    KAVRA_ZONE_PROPERTY(float, HFReference, m_HFReference)
    KAVRA_ZONE_PROPERTY(float, LFReference, m_LFReference)
    KAVRA_ZONE_PROPERTY(float, RoomRolloffFactor, m_RoomRolloffFactor)
    KAVRA_ZONE_PROPERTY(float, Diffusion, m_Diffusion)
    KAVRA_ZONE_PROPERTY(float, Density, m_Density)
#undef KAVRA_ZONE_PROPERTY

    AudioListNode<AudioReverbZone>& GetListNode() { return m_Node; }

private:
    template<class T>
    void SetAndApply(T& field, T value)
    {
        field = value;
        CheckConsistency();
        Apply();
    }
    void CopyPreset();
    void Push3DAttributes();

    AudioListNode<AudioReverbZone> m_Node;
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = -1000, m_RoomHF = -100, m_RoomLF = 0;
    float m_DecayTime = 1.49f, m_DecayHFRatio = 0.83f;
    int32_t m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int32_t m_Reverb = 200;
    float m_ReverbDelay = 0.011f, m_HFReference = 5000.0f, m_LFReference = 250.0f, m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f, m_Density = 100.0f;
    FMOD::Reverb* m_KitReverb = nullptr;
};

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
