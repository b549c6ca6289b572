#pragma once
// The ear of the scene: once per frame or fixed step it hands its game object's position, velocity
// and orientation to the kit's listener, and it routes the script filters on its game object into
// the group every source that keeps listener effects is mixed through.
#include <cstdint>

#include "AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Math/Vector3f.h"

class AudioListener : public AudioBehaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    KAVRA_DECLARE_SERIALIZE(AudioListener)

public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Moves the game object's filter units into "FX_IgnoreVol", in component order.
    void ApplyFilters();
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    // 0 automatic, 1 fixed step, 2 frame; stored unchecked.
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int32_t mode) { m_VelocityUpdateMode = mode; }
    AudioListNode<AudioListener>& GetListNode() { return m_Node; }

    static void InitializeClass();

private:
    void ResolveUpdateMode();
    void UpdateKitListener();

    Vector3f m_LastPosition;
    int32_t m_VelocityUpdateMode = 0;
    AudioListNode<AudioListener> m_Node;
};

// The kit's system callback: a changed device list selects the new default driver.
FMOD_RESULT AudioSystemDeviceCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
