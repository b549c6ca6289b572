/*
 * Turns activation, deactivation and enabling into AddToManager and RemoveFromManager calls.
 * m_AddedToManager records the last call made, so the two alternate and a subclass never joins
 * twice in a row.
 */
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Behaviour)

void Behaviour::InitializeClass()
{
    CreateBehaviourUpdateLists();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourUpdateLists();
}

void Behaviour::UpdateManagerState()
{
    GameObject* gameObject = GetGameObjectPtr();
    // A behaviour without a game object counts as inactive.
    const bool wanted = gameObject != nullptr && gameObject->IsActive() && m_Enabled != 0;
    if (wanted == (m_AddedToManager != 0))
        return;
    // Written first, so the subclass sees its new state.
    m_AddedToManager = wanted ? 1 : 0;
    if (wanted)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::PostLoad(int32_t mode)
{
    Component::PostLoad(mode);
    UpdateManagerState();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerState();
}

void Behaviour::Deactivate(int32_t mode)
{
    if (m_AddedToManager == 0)
        return;
    // Leaves without asking IsActive. m_Enabled is untouched, so a later PostLoad can join again.
    m_AddedToManager = 0;
    RemoveFromManager();
}
