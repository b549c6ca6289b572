/*
 * Turns the portal's open flag and its game object's active state into one effective state and
 * pushes it to the scene on load, change and deactivation.
 */
#include "Runtime/Lighting/OcclusionPortal.h"

#include "Runtime/Lighting/Scene.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(OcclusionPortal)

bool OcclusionPortal::CalculatePortalEnabled()
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive() ? m_Open : true;
}

void OcclusionPortal::PushState(bool open)
{
    // Not bound to a gate yet; m_Open is kept, so a later push can still deliver it.
    if (m_PortalIndex == -1)
        return;
    if (Scene* scene = GetScenePtr())
        scene->SetPortalState(m_PortalIndex, open);
}

void OcclusionPortal::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    PushState(CalculatePortalEnabled());
}

void OcclusionPortal::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // Passes true directly, so the result does not depend on whether the game object still reports
    // itself active here.
    PushState(true);
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    PushState(CalculatePortalEnabled());
}
