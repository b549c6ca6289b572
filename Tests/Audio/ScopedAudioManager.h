#pragma once
// An audio manager made, reset and started for one test and entered in the manager table; the one
// there before comes back afterwards.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"

class ScopedAudioManager
{
public:
    ScopedAudioManager() : m_Saved(GetManagerPtrFromContext(ManagerContext::kAudioManager))
    {
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->PostLoad(kPostLoadDefault);
    }
    ~ScopedAudioManager()
    {
        DeleteObjectInternal(m_Manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Saved);
    }
    ScopedAudioManager(const ScopedAudioManager&) = delete;
    ScopedAudioManager& operator=(const ScopedAudioManager&) = delete;

    AudioManager* Get() const { return m_Manager; }
    AudioManager* operator->() const { return m_Manager; }

private:
    Object* m_Saved;
    AudioManager* m_Manager;
};
