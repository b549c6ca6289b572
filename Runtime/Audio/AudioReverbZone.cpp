/*
 * Keeps a kit 3D reverb in step with a zone's fields and its object's transform. AddToManager
 * creates and activates the kit object, then links the zone into the manager's list;
 * RemoveFromManager only deactivates it, and the object lives on until ReleaseReverb or the
 * destructor. Each place that uses m_KitReverb tests it for null first, so fields may change
 * before it exists and are sent when CreateReverb applies them.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(AudioReverbZone)

namespace
{
// A row's position is its preset number, so rows can't be reordered. If the count grew without a
// new row, the added entry would be all zeros with no compile error.
const FMOD_REVERB_PROPERTIES kPresets[kReverbPresetCount] = {
    FMOD_PRESET_OFF,         FMOD_PRESET_GENERIC,    FMOD_PRESET_PADDEDCELL,    FMOD_PRESET_ROOM,
    FMOD_PRESET_BATHROOM,    FMOD_PRESET_LIVINGROOM, FMOD_PRESET_STONEROOM,     FMOD_PRESET_AUDITORIUM,
    FMOD_PRESET_CONCERTHALL, FMOD_PRESET_CAVE,       FMOD_PRESET_ARENA,         FMOD_PRESET_HANGAR,
    FMOD_PRESET_CARPETTEDHALLWAY, FMOD_PRESET_HALLWAY, FMOD_PRESET_STONECORRIDOR, FMOD_PRESET_ALLEY,
    FMOD_PRESET_FOREST,      FMOD_PRESET_CITY,       FMOD_PRESET_MOUNTAINS,     FMOD_PRESET_QUARRY,
    FMOD_PRESET_PLAIN,       FMOD_PRESET_PARKINGLOT, FMOD_PRESET_SEWERPIPE,     FMOD_PRESET_UNDERWATER,
    FMOD_PRESET_DRUGGED,     FMOD_PRESET_DIZZY,      FMOD_PRESET_PSYCHOTIC};

// T is deduced from all three arguments, so the bounds must have the field's exact type: 0 for an
// int32_t field, 0.0f for a float one.
template<class T>
void ClampField(T& value, T low, T high)
{
    // NaN becomes the lower bound rather than passing the clamp.
    value = value >= low ? std::min(value, high) : low;
}
} // namespace

const FMOD_REVERB_PROPERTIES& GetReverbPreset(int32_t index)
{
    // An index outside the table reads the nearest end: -3 gives row 0 and 40 gives row 26.
    // GetProperties treats such a number differently, as a request for the zone's own values.
    return kPresets[std::clamp(index, 0, kReverbPresetCount - 1)];
}

AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Node.SetOwner(this);
}

AudioReverbZone::~AudioReverbZone()
{
    // Disabling leaves the kit object allocated, so it has to be released here. The node then
    // unlinks itself without the manager, which may no longer exist.
    ReleaseReverb();
    m_Node.RemoveFromList();
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    CopyPreset();
    // CopyPreset doesn't write this field, so it is set separately wherever a preset is copied.
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    // The minimum goes first because the maximum is checked against it: 20 and 15 become 20 and
    // 20. A NaN minimum becomes 0 and a NaN maximum becomes the minimum, as the comparisons fail.
    m_MinDistance = m_MinDistance >= 0.0f ? m_MinDistance : 0.0f;
    m_MaxDistance = m_MaxDistance >= m_MinDistance ? m_MaxDistance : m_MinDistance;
    ClampField(m_Room, -10000, 0);
    ClampField(m_RoomHF, -10000, 0);
    ClampField(m_DecayTime, 0.1f, 20.0f);
    ClampField(m_DecayHFRatio, 0.1f, 2.0f);
    ClampField(m_Reflections, -10000, 1000);
    ClampField(m_ReflectionsDelay, 0.0f, 0.3f);
    ClampField(m_Reverb, -10000, 2000);
    ClampField(m_ReverbDelay, 0.0f, 0.1f);
    ClampField(m_HFReference, 1000.0f, 20000.0f);
    ClampField(m_RoomRolloffFactor, 0.0f, 10.0f);
    ClampField(m_Diffusion, 0.0f, 100.0f);
    ClampField(m_Density, 0.0f, 100.0f);
    ClampField(m_LFReference, 20.0f, 1000.0f);
    ClampField(m_RoomLF, -10000, 0);
}

void AudioReverbZone::CopyPreset()
{
    // A number outside the table leaves the fields alone: they are then the zone's own values.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const FMOD_REVERB_PROPERTIES& row = kPresets[m_ReverbPreset];
    m_Room = row.Room;
    m_RoomHF = row.RoomHF;
    m_RoomLF = row.RoomLF;
    m_DecayTime = row.DecayTime;
    m_DecayHFRatio = row.DecayHFRatio;
    m_Reflections = row.Reflections;
    m_ReflectionsDelay = row.ReflectionsDelay;
    m_Reverb = row.Reverb;
    m_ReverbDelay = row.ReverbDelay;
    m_HFReference = row.HFReference;
    m_LFReference = row.LFReference;
    m_Diffusion = row.Diffusion;
    m_Density = row.Density;
}

void AudioReverbZone::SetReverbPreset(int32_t preset)
{
    // Going from preset 5 to 27 leaves row 5's values in the fields, as a starting point for the
    // zone's own properties.
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    CopyPreset();
    m_RoomRolloffFactor = 0.0f;
}

FMOD_REVERB_PROPERTIES AudioReverbZone::GetProperties() const
{
    // Within the table the row is sent whole, so a field changed by a setter is stored but reaches
    // the kit only while the preset is 27 or more, or negative.
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kReverbPresetCount)
        return kPresets[m_ReverbPreset];
    FMOD_REVERB_PROPERTIES p{};
    p.Instance = 0;
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.DecayLFRatio = 1.0f;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.ModulationTime = 0.25f;
    p.ModulationDepth = 0.0f;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    p.Flags = 0x33F;
    return p;
}

void AudioReverbZone::Push3DAttributes()
{
    if (m_KitReverb == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    // A zone without a transform is placed at the world origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR at{position.x, position.y, position.z};
    m_KitReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::Apply()
{
    if (m_KitReverb == nullptr)
        return;
    Push3DAttributes();
    const FMOD_REVERB_PROPERTIES properties = GetProperties();
    m_KitReverb->setProperties(&properties);
}

void AudioReverbZone::Update()
{
    Push3DAttributes();
}

void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetKitSystem() : nullptr;
    if (system == nullptr)
        return;
    // A zone enabled again reuses the object that RemoveFromManager left inactive.
    if (m_KitReverb == nullptr)
    {
        const FMOD_RESULT result = system->createReverb(&m_KitReverb);
        if (result != FMOD_OK)
        {
            // The other methods take a non-null pointer as a usable reverb, so it must be null
            // after a failure.
            m_KitReverb = nullptr;
            ErrorString(FMOD_ErrorString(result));
            return;
        }
    }
    m_KitReverb->setActive(true);
    Apply();
    // Runs a kit update at once, so the new reverb doesn't wait for the next regular one.
    system->update();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb == nullptr)
        return;
    m_KitReverb->release();
    m_KitReverb = nullptr;
}

void AudioReverbZone::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // For a table preset the loaded values are replaced by the row; for any other number they stay
    // as loaded.
    CopyPreset();
    m_RoomRolloffFactor = 0.0f;
    Apply();
}

void AudioReverbZone::AddToManager()
{
    CreateReverb();
    // The zone is linked even if the reverb could not be created; its updates then do nothing.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(m_Node);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(m_Node);
}
