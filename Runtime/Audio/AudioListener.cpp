/*
 * Feeds the kit's single 3D listener from a game object's transform and hangs that object's filter
 * units on the listener effect group. AudioManager calls both update methods, and the resolved
 * velocity mode lets just one of them act. Each pass measures velocity against m_LastPosition,
 * which AudioManager::Update also reads afterwards for the sources. ApplyFilters runs on enabling,
 * on an added component and after an audio reload. The device callback at the end is registered by
 * AudioManager::InitAudioSystem.
 */
#include "Runtime/Audio/AudioListener.h"

#include <cmath>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(AudioListener)

namespace
{
void HandleListenerDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    // Goes over the whole component list again instead of adding just the new unit, which keeps
    // the units in component order.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

Vector3f NormalisedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // Lengths up to 1e-5 give the zero vector, which avoids dividing by zero under a collapsed
    // scale; (0, 3, 0) becomes (0, 1, 0).
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // The list hands out elements through the node's owner, so it must be set before the node
    // enters a list.
    m_Node.SetOwner(this);
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(m_Node);
    // Covers the case where the manager is already gone; on a node that is in no list it does
    // nothing.
    m_Node.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_AudioListener, kOnDidAddComponent, &HandleListenerDidAddComponent, ClassID_Component);
}

void AudioListener::AddToManager()
{
    // Starts the velocity measurement at the present place; otherwise the first update would see a
    // jump from an old position.
    if (Transform* transform = GetGameObject().QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(m_Node);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(m_Node);
    else
        m_Node.RemoveFromList();
}

void AudioListener::ResolveUpdateMode()
{
    // Mode 0 is replaced for good by the first answer, so a rigidbody added later does not change
    // it unless the mode is set back to 0.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
}

void AudioListener::Update()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == 2)
        UpdateKitListener();
}

void AudioListener::FixedUpdate()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateKitListener();
}

void AudioListener::UpdateKitListener()
{
    AudioManager* manager = GetAudioManagerPtr();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (manager == nullptr || transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    const float inverse = time != nullptr ? time->GetActiveClock().inverseDelta : 0.0f;
    // Moving from x = 2 to x = 2.5 with an inverse delta of 50 gives 25 units per second; without
    // a time manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * inverse;
    const Vector3f forward = NormalisedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = NormalisedOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    manager->SetListenerAttributes(position, velocity, up, forward);
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    // The group is null while the audio system is closed; ReloadAudioSystem calls this again once
    // the groups exist.
    if (manager == nullptr || gameObject == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        FMOD::DSP* dsp = nullptr;
        if (Object::IsDerivedFromClassID(component->GetClassID(), ClassID_AudioFilter))
            dsp = static_cast<AudioFilter*>(component)->GetOrCreateDSP();
        else if (Object::IsDerivedFromClassID(component->GetClassID(), ClassID_MonoBehaviour))
            dsp = static_cast<FMOD::DSP*>(static_cast<MonoBehaviour*>(component)->GetOrCreateAudioCustomFilter());
        if (dsp == nullptr)
            continue;
        // Takes the unit out of wherever it is connected first, so repeated calls move it and do
        // not connect it twice. A failure is logged and the loop goes on.
        FMOD_RESULT result = dsp->remove();
        if (result != FMOD_OK)
            ErrorString(FMOD_ErrorString(result));
        result = manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr);
        if (result != FMOD_OK)
            ErrorString(FMOD_ErrorString(result));
    }
}

FMOD_RESULT AudioSystemDeviceCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED || system == nullptr)
        return FMOD_OK;
    int drivers = 0;
    FMOD_RESULT result = system->getNumDrivers(&drivers);
    if (result != FMOD_OK)
        return result;
    // With no device left there is nothing to select, so the current output stays until the list
    // changes again.
    if (drivers == 0)
        return FMOD_OK;
    result = system->setDriver(0);
    if (result == FMOD_OK)
        return FMOD_OK;
    ErrorString(FormatString("Default audio device was changed, but the audio system failed to initialize it (%s). "
                             "This may be because the audio device that Kavra was started on and the device "
                             "switched to have different sampling rates or speaker configurations. To get sound "
                             "back you can either adjust the sampling rate on the new device (on Windows using the "
                             "control panel, on Mac via the Audio MIDI Setup application), switch back to the old "
                             "device or restart Kavra.",
                             FMOD_ErrorString(result))
                    .c_str());
    return result;
}
