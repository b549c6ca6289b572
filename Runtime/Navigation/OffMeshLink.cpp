/*
 * Keeps a link component in step with the navigation mesh by one of two routes. With a baked
 * polygon, it sets user id, cost and activation on that polygon through the scene's settings.
 * Otherwise, or when positions update automatically, PostLoad registers it with the manager, and
 * UpdateIfMoved leads through UpdatePositions to CreateRuntimeLink, which adds a link to the
 * loaded mesh. A zero m_RuntimeLink means no such link exists, and a manager index of -1 means not
 * registered.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(OffMeshLink)

namespace
{
// Layer 1 is "Not Walkable": a link on it is never placed.
const uint32_t kNotWalkableLayer = 1;

TiledNavMesh* SceneMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetTiledNavMesh() : nullptr;
}

float DistanceSq(const Vector3f& a, const float* b)
{
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

OffMeshLink::~OffMeshLink()
{
    Unregister();
    RemoveRuntimeLink();
}

// Does nothing once an index is held, so callers may repeat it freely. The manager has to fill in
// m_ManagerIndex, as the code here only ever sets it to -1.
void OffMeshLink::Register()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager != nullptr && m_ManagerIndex == -1)
        manager->RegisterOffMeshLink(this, m_ManagerIndex);
}

void OffMeshLink::Unregister()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterOffMeshLink(m_ManagerIndex);
    // Reset even when the manager is already gone, so that a later Register is not blocked by an
    // old index.
    m_ManagerIndex = -1;
}

void OffMeshLink::RemoveRuntimeLink()
{
    if (m_RuntimeLink != 0)
        if (TiledNavMesh* mesh = SceneMesh())
            mesh->RemoveRuntimeOffMeshLink(m_RuntimeLink);
    m_RuntimeLink = 0;
}

void OffMeshLink::SetBakedLinkActive(bool active)
{
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActive(m_DtPolyRef, active);
}

void OffMeshLink::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // A baked link with automatic positions also goes this way, because a baked polygon cannot
    // follow its transforms.
    if (m_DtPolyRef == 0 || m_AutoUpdatePositions)
    {
        m_NeedsUpdate = true;
        Register();
        return;
    }
    Unregister();
    RemoveRuntimeLink();
    NavMeshSettings* settings = GetNavMeshSettings();
    // Writing the user id doubles as the test that the baked ref still resolves; cost and
    // activation are applied only if it does.
    if (settings != nullptr && settings->SetOffMeshLinkUserId(m_DtPolyRef, (uint32_t)GetInstanceID()))
    {
        settings->SetOffMeshLinkCostOverride(m_DtPolyRef, m_CostOverride);
        settings->SetOffMeshLinkActive(m_DtPolyRef, m_Activated);
    }
}

void OffMeshLink::AddToManager()
{
    if (m_DtPolyRef == 0)
        UpdatePositions();
    else
        SetBakedLinkActive(m_Activated);
}

void OffMeshLink::RemoveFromManager()
{
    if (m_DtPolyRef != 0)
        SetBakedLinkActive(m_Activated);
    Unregister();
    RemoveRuntimeLink();
}

void OffMeshLink::UpdatePositions()
{
    GameObject* gameObject = GetGameObjectPtr();
    // m_NeedsUpdate stays as it was on this exit, so a pending update is tried again at the next
    // UpdateIfMoved.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // A baked link already off is left alone: switching it off again moves the mesh's change stamp,
    // and an inactive link comes here every frame, which made every agent's path stale each frame.
    if (BakedLinkIsActive())
        SetBakedLinkActive(false);
    // The old link must go first, since CreateRuntimeLink returns early while m_RuntimeLink is
    // set.
    RemoveRuntimeLink();
    CreateRuntimeLink();
    m_NeedsUpdate = false;
}

bool OffMeshLink::BakedLinkIsActive() const
{
    TiledNavMesh* mesh = SceneMesh();
    NavMeshPolygon* polygon = nullptr;
    // The order of the tests matters: polygon is filled by the lookup and may be read only after
    // it succeeds.
    return m_DtPolyRef != 0 && mesh != nullptr && mesh->GetTileOffMeshLink(m_DtPolyRef, nullptr, &polygon) &&
           polygon->flags != 0;
}

void OffMeshLink::CreateRuntimeLink()
{
    // Comes before the checks, so a link that cannot be placed yet, for lack of a transform or a
    // mesh, is still registered for a later try.
    Register();
    if (m_RuntimeLink != 0 || !m_Activated)
        return;
    Transform* start = m_Start;
    Transform* end = m_End;
    if (start == nullptr || end == nullptr || m_NavMeshLayer == kNotWalkableLayer)
        return;
    TiledNavMesh* mesh = SceneMesh();
    if (mesh == nullptr)
        return;
    const Vector3f a = start->GetPosition(), b = end->GetPosition();
    // The instance id serves as user id, as on the baked route. Only the low eight bits of the
    // layer are passed on, so 300 would arrive as 44.
    m_RuntimeLink = mesh->AddRuntimeOffMeshLink(a.GetPtr(), b.GetPtr(), (uint32_t)GetInstanceID(), m_BiDirectional,
        (int)(m_NavMeshLayer & 0xFF));
    // Every rebuild makes a new link, so the override has to be applied again each time.
    if (m_RuntimeLink != 0)
        mesh->SetOffMeshLinkCostOverride(m_RuntimeLink, m_CostOverride);
}

void OffMeshLink::UpdateIfMoved()
{
    if (m_AutoUpdatePositions)
        CheckEndPoints();
    // A missing link is reason enough to try again, even when no end point has moved.
    if (m_NeedsUpdate || m_RuntimeLink == 0)
        UpdatePositions();
}

void OffMeshLink::CheckEndPoints()
{
    if (m_RuntimeLink == 0 || m_NeedsUpdate)
        return;
    TiledNavMesh* mesh = SceneMesh();
    Transform* start = m_Start;
    Transform* end = m_End;
    const RuntimeOffMeshLink* record = mesh != nullptr ? mesh->GetRuntimeOffMeshLink(m_RuntimeLink) : nullptr;
    if (start == nullptr || end == nullptr || record == nullptr)
        return;
    // Movement is measured from the positions in the mesh's record, not from the last frame, so
    // slow drift adds up. With a radius of 5, r2 is 25: a shift of 3 in x and 4 in z gives 25 and
    // triggers an update, while 3 and 3 gives 18 and does not.
    const float r2 = record->radius * record->radius;
    m_NeedsUpdate = DistanceSq(start->GetPosition(), record->start) >= r2 || DistanceSq(end->GetPosition(), record->end) >= r2;
}

void OffMeshLink::OnNavMeshLoaded()
{
    // The id belonged to the previous mesh, so it is dropped without asking the new mesh to remove
    // it.
    m_RuntimeLink = 0;
    m_NeedsUpdate = true;
}

void OffMeshLink::SetActivated(bool value)
{
    if (value == m_Activated)
        return;
    m_Activated = value;
    if (m_DtPolyRef != 0)
    {
        SetBakedLinkActive(value);
        return;
    }
    if (value && m_RuntimeLink == 0)
        CreateRuntimeLink();
    else if (!value && m_RuntimeLink != 0)
    {
        // Registration ends with the link here; CreateRuntimeLink registers again when the link is
        // switched back on.
        Unregister();
        RemoveRuntimeLink();
    }
}

void OffMeshLink::SetCostOverride(float value)
{
    if (value == m_CostOverride)
        return;
    const PolygonRef link = m_DtPolyRef != 0 ? m_DtPolyRef : m_RuntimeLink;
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkCostOverride(link, value);
    // Kept even if no link exists at the moment, because CreateRuntimeLink reads it for the next
    // one.
    m_CostOverride = value;
}

void OffMeshLink::SetNavMeshLayer(uint32_t value)
{
    if (value == m_NavMeshLayer)
        return;
    m_NavMeshLayer = value;
    // The layer is handed over only when a link is created, so a change needs a rebuild. On an
    // active object this also replaces a baked link with a run-time one.
    UpdatePositions();
}

Transform* OffMeshLink::GetStartTransform() const
{
    return m_Start;
}

Transform* OffMeshLink::GetEndTransform() const
{
    return m_End;
}

void OffMeshLink::SetStartTransform(Transform* transform)
{
    // Compares ids, with 0 for null. The new transform is only stored; the link moves at the next
    // position check or UpdatePositions.
    if (m_Start.GetInstanceID() != (transform != nullptr ? transform->GetInstanceID() : 0))
        m_Start = transform;
}

void OffMeshLink::SetEndTransform(Transform* transform)
{
    if (m_End.GetInstanceID() != (transform != nullptr ? transform->GetInstanceID() : 0))
        m_End = transform;
}

bool OffMeshLink::IsOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr || manager->GetCrowd() == nullptr)
        return false;
    return manager->GetCrowd()->IsLinkOccupied(m_DtPolyRef != 0 ? m_DtPolyRef : m_RuntimeLink);
}

void OffMeshLink::DeactivateBakedLink()
{
    SetBakedLinkActive(false);
}

void OffMeshLink::ReleaseRuntimeLink(bool unregister)
{
    if (unregister)
        Unregister();
    RemoveRuntimeLink();
}
