// The agent's navigation operations: destinations, paths, stopping, moves and warps, the path
// state, and mesh queries from where the agent stands. All run on the main thread between crowd
// updates and work on the agent's crowd member.
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The scene's asset, which answers the agent's mesh queries.
const NavMesh* AgentSceneNavMesh()
{
    // Null covers both missing settings and settings without an asset, so callers test one
    // pointer.
    const NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetNavMesh() : nullptr;
}
} // namespace

// Gate for the operations that need a crowd member. On failure it logs the operation's name, so an
// operation called too early shows up in the log, while plain getters such as GetVelocity test
// InCrowd themselves and stay silent.
bool NavMeshAgent::RequireCrowd(const char* operation) const
{
    if (InCrowd())
        return true;
    ErrorString(std::string("\"") + operation + "\" can only be called on an active agent that has been placed on a NavMesh.");
    return false;
}

// Snaps the target to the nearest polygon the agent's filter accepts, then hands it to the crowd
// as a new request or as a slide of the current target. True means only that the crowd recorded
// the request; the path comes later, and PathPending reports the wait.
bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (!RequireCrowd("SetDestination"))
        return false;
    // Both are written before the search, so they stay set even when the call returns false
    // further down.
    m_RequestedDestination = target;
    m_Flags |= kHasDestination;
    NavMeshCrowd* crowd = GetCrowd();
    PolygonRef polygon = 0;
    Vector3f nearest = target;
    crowd->GetNavMeshQuery()->LocateNearestPolygon(target.GetPtr(), crowd->GetQueryExtents().GetPtr(),
        crowd->GetAgentFilter(m_CrowdHandle), &polygon, nearest.GetPtr());
    // Zero means no polygon lay within the crowd's query extents around the target.
    if (polygon == 0)
        return false;
    // The same polygon on a fresh corridor: the target slides without a new search.
    if (m_RequestedTargetPolygon == polygon && !GetMember()->corridor.IsStale())
    {
        if (!crowd->AdjustMoveTarget(m_CrowdHandle, polygon, nearest))
            return false;
    }
    else
    {
        if (!crowd->RequestMoveTarget(m_CrowdHandle, polygon, nearest))
            return false;
        // Stored only once the crowd has accepted the request; a refused one must not make the
        // next call believe this polygon is already the target.
        m_RequestedTargetPolygon = polygon;
    }
    // The snapped point, not the raw target, is what GetDestination answers while the request is
    // pending.
    m_Destination = nearest;
    // A new destination also ends a stop, so the caller needs no separate Resume.
    if ((m_Flags & kStopped) != 0)
    {
        m_Flags &= (uint8_t)~kStopped;
        SetUpdatePosition(true);
    }
    return true;
}

Vector3f NavMeshAgent::GetDestination() const
{
    // While a request is pending the corridor still belongs to the previous path, so its target
    // would be the old one; m_Destination is used until then.
    if (InCrowd() && m_RequestedTargetPolygon != (PolygonRef)-1 && MemberHasPath() && !GetMember()->requestPending)
        return GetMember()->corridor.GetTarget();
    return m_Destination;
}

void NavMeshAgent::ResetPath()
{
    if (!RequireCrowd("ResetPath"))
        return;
    GetCrowd()->ResetAgentPath(m_CrowdHandle);
    m_Flags &= (uint8_t)~(kWithinStoppingDistance | kStopped | kHasDestination);
    // No polygon is requested any more. Without this, SetDestination to the same polygon would try
    // to slide a target whose path has just been dropped.
    m_RequestedTargetPolygon = (PolygonRef)-1;
}

// Replaces the agent's path with a ready one, without a search. The old path is dropped before the
// new one is looked at, so a rejected path leaves the agent with none.
bool NavMeshAgent::SetPath(const NavMeshPathRecord* path)
{
    if (!RequireCrowd("SetPath"))
        return false;
    NavMeshCrowd* crowd = GetCrowd();
    crowd->ResetAgentPath(m_CrowdHandle);
    m_Flags &= (uint8_t)~(kWithinStoppingDistance | kStopped | kHasDestination);
    m_RequestedTargetPolygon = (PolygonRef)-1;
    // A script path's count is checked against its polygon array before use.
    if (path == nullptr || path->status == NavMeshPathRecord::kInvalid || path->polygonCount <= 0 ||
        path->polygonCount > NavMeshPathRecord::kMaxPolygons)
        return false;
    crowd->SetAgentPath(m_CrowdHandle, path->start, path->end, path->polygons, path->polygonCount,
        path->status == NavMeshPathRecord::kPartial);
    // SetAgentPath returns nothing, so its success is read from the corridor. With a path A, B, C
    // and the agent on A, a blocked B makes the crowd fall back to the corridor A; its last
    // polygon is then A instead of C and the call fails.
    const PolygonRef last = path->polygons[path->polygonCount - 1];
    if (GetMember()->corridor.GetLastPolygon() != last)
        return false;
    m_RequestedTargetPolygon = last;
    return true;
}

// Copies the corridor as it stands now. Outside the crowd only the count and status are written,
// and the record's other fields keep their old content.
void NavMeshAgent::CopyPath(NavMeshPathRecord* path) const
{
    if (path == nullptr)
        return;
    if (!InCrowd())
    {
        path->polygonCount = 0;
        path->status = NavMeshPathRecord::kInvalid;
        return;
    }
    const AgentCorridor& corridor = GetMember()->corridor;
    // The record holds at most kMaxPolygons, so a longer corridor is copied up to that many.
    const int count = std::min(corridor.GetPathCount(), (int)NavMeshPathRecord::kMaxPolygons);
    for (int i = 0; i < count; ++i)
        path->polygons[i] = corridor.GetPath()[i];
    path->polygonCount = count;
    path->start = corridor.GetPosition();
    path->end = corridor.GetTarget();
    path->changeStamp = corridor.GetStamp();
    path->status = GetPathStatus();
}

// Has two strengths. With stopUpdates false it only raises the stopped flag; with true it also
// zeroes the velocity and detaches the transform's position from the crowd at once.
void NavMeshAgent::Stop(bool stopUpdates)
{
    if (!RequireCrowd("Stop"))
        return;
    m_Flags |= kStopped;
    if (!stopUpdates)
        return;
    GetCrowd()->SetAgentVelocity(m_CrowdHandle, Vector3f::zero);
    SetUpdatePosition(false);
    m_Flags |= kStoppedUpdates;
}

// Turns position updates back on whichever form of Stop was used, because the stronger form
// switched them off.
void NavMeshAgent::Resume()
{
    if (!RequireCrowd("Resume"))
        return;
    m_Flags &= (uint8_t)~kStopped;
    SetUpdatePosition(true);
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    if (!RequireCrowd("Move"))
        return;
    NavMeshCrowd* crowd = GetCrowd();
    // The offset counts from the member's position, not the transform's. The crowd moves the
    // corridor along the mesh and stores where it arrived, which can fall short of the requested
    // point.
    crowd->MoveAgent(m_CrowdHandle, GetMember()->position + offset);
    Transform* transform = GetTransformPtr();
    // Reads the position again after the move, so the transform gets the place actually reached.
    // The point m_BaseOffset below the pivot is put there: with an offset of 1 and the member at y
    // 2, an upright, unscaled transform stands at y 3.
    if (GetUpdatePosition() && transform != nullptr)
        transform->MoveLocalPointToWorldPoint(GetMember()->position, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// Moves the agent by leaving the crowd and joining again, so its path, velocity and link traversal
// do not survive. The transform is moved even when the agent can't join; the result tells whether
// it is in the crowd afterwards.
bool NavMeshAgent::Warp(const Vector3f& position)
{
    if (InCrowd())
    {
        GetCrowd()->RemoveAgent(m_CrowdHandle);
        m_RequestedTargetPolygon = (PolygonRef)-1;
    }
    m_CrowdHandle = -1;
    if (Transform* transform = GetTransformPtr())
        transform->SetPosition(position);
    // Only an agent the manager updates may join; a disabled one would stand in the crowd unseen.
    if (m_ManagerIndex != -1)
        AddToCrowd();
    return InCrowd();
}

// Takes a transform position and converts it to the member's, which lies m_BaseOffset lower: with
// an offset of 1, y 3 becomes y 2. GetNextPosition uses the opposite sign to turn y 2 back into y
// 3, so the two signs must change together.
void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    const Transform* transform = GetTransformPtr();
    if (!InCrowd() || transform == nullptr)
        return;
    GetCrowd()->MoveAgent(m_CrowdHandle, transform->PositionPlacingLocalPointAt(position, Vector3f(0.0f, m_BaseOffset, 0.0f)));
}

Vector3f NavMeshAgent::GetNextPosition() const
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return Vector3f::zero;
    // Without a member the transform's own position is the answer, and no offset applies.
    if (!InCrowd())
        return transform->GetPosition();
    return transform->PositionPlacingLocalPointAt(GetMember()->position, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// The next corner to walk to, or the corridor's target when the member has no corners.
Vector3f NavMeshAgent::GetSteeringTarget() const
{
    if (!InCrowd())
    {
        const Transform* transform = GetTransformPtr();
        return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    Vector3f target;
    GetCrowd()->GetSteeringTarget(target, *GetMember());
    return target;
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    // The value is the member's newVelocity; desiredVelocity is a separate field that this method
    // doesn't read.
    return InCrowd() ? GetMember()->newVelocity : Vector3f::zero;
}

Vector3f NavMeshAgent::GetVelocity() const
{
    return InCrowd() ? GetMember()->measuredVelocity : Vector3f::zero;
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (InCrowd())
        GetCrowd()->SetAgentVelocity(m_CrowdHandle, velocity);
}

// Infinity stands for an unknown distance, both here and in the crowd's answer, so a test such as
// "less than the stopping distance" fails until the distance is known.
float NavMeshAgent::GetRemainingDistance() const
{
    if (!RequireCrowd("GetRemainingDistance"))
        return std::numeric_limits<float>::infinity();
    return GetCrowd()->GetRemainingDistance(m_CrowdHandle);
}

// A pending request alone does not count: the member itself must have a path and a target polygon
// must be recorded.
bool NavMeshAgent::HasPath() const
{
    return InCrowd() && m_RequestedTargetPolygon != (PolygonRef)-1 && MemberHasPath();
}

bool NavMeshAgent::PathPending() const
{
    return InCrowd() && GetMember()->requestPending != 0;
}

bool NavMeshAgent::IsPathStale() const
{
    // The crowd marks a corridor stale when a filter change or a relocation means it should be
    // searched again.
    return InCrowd() && GetMember()->corridor.IsStale();
}

int NavMeshAgent::GetPathStatus() const
{
    if (!InCrowd())
        return NavMeshPathRecord::kInvalid;
    const AgentCorridor& corridor = GetMember()->corridor;
    // Validity comes first, because an invalid corridor has no meaningful partial state to report.
    if (!corridor.IsValid())
        return NavMeshPathRecord::kInvalid;
    return corridor.IsPartial() ? NavMeshPathRecord::kPartial : NavMeshPathRecord::kComplete;
}

Vector3f NavMeshAgent::GetPathEndPosition() const
{
    if (!InCrowd())
    {
        const Transform* transform = GetTransformPtr();
        return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    // For a partial path this is the corridor's own target, which need not be the point asked for.
    return GetMember()->corridor.GetTarget();
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    return InCrowd() && GetMember()->state == CrowdMember::kTraversingLink;
}

// Describes the link being crossed. The record is cleared first, so on false the caller never sees
// values left from an earlier call.
bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData& data) const
{
    data = OffMeshLinkData{};
    if (!IsOnOffMeshLink())
        return false;
    NavMeshCrowd* crowd = GetCrowd();
    const TiledNavMesh* mesh = crowd->GetNavMeshQuery()->GetMesh();
    // IsOnOffMeshLink has established the traversing state, so the member's traversal record is in
    // use here.
    const CrowdLinkTraversal& traversal = *crowd->GetAgentLinkTraversal(m_CrowdHandle);
    uint32_t userId = 0;
    int linkType = 0, active = 0;
    if (mesh == nullptr || !mesh->GetOffMeshLinkInfo(traversal.link, &userId, &linkType, &active))
        return false;
    data.valid = 1;
    data.activated = active;
    data.instanceID = (int32_t)userId;
    data.linkType = linkType;
    // The ends come from the traversal, not from the mesh, and so run in the direction the agent
    // crosses.
    data.start = traversal.linkStart;
    data.end = traversal.linkEnd;
    return true;
}

// Finds the first link ahead on the corridor. The search starts at 1 because entry 0 is where the
// agent stands and because a link's end points are asked for by the polygon before it. With a path
// A, B, L, C, B is skipped and L is measured coming from B.
bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData& data) const
{
    data = OffMeshLinkData{};
    if (!InCrowd())
        return false;
    const AgentCorridor& corridor = GetMember()->corridor;
    const TiledNavMesh* mesh = GetCrowd()->GetNavMeshQuery()->GetMesh();
    if (!corridor.IsValid() || mesh == nullptr)
        return false;
    const PolygonRef* path = corridor.GetPath();
    for (int i = 1; i < corridor.GetPathCount(); ++i)
    {
        uint32_t userId = 0;
        int linkType = 0, active = 0;
        if (!mesh->GetOffMeshLinkInfo(path[i], &userId, &linkType, &active))
            continue;
        // The end points are written straight into data, so a failure has to clear the record
        // again.
        if (NavMeshFailed(mesh->GetOffMeshLinkEndPoints(path[i - 1], path[i], data.start.GetPtr(), data.end.GetPtr())))
        {
            data = OffMeshLinkData{};
            return false;
        }
        data.valid = 1;
        data.activated = active;
        data.instanceID = (int32_t)userId;
        data.linkType = linkType;
        return true;
    }
    return false;
}

// Switches the link being crossed. Deactivating reads the link's object id from the mesh and
// remembers it; the next activation uses that id up and resets it to 0.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    NavMeshCrowd* crowd = GetCrowd();
    const PolygonRef link = crowd->GetAgentLinkTraversal(m_CrowdHandle)->link;
    int32_t instanceID = 0;
    if (activated)
    {
        // The object an earlier deactivation remembered: the link itself may be gone from the mesh.
        instanceID = m_CurrentLinkObject;
        m_CurrentLinkObject = 0;
    }
    else
    {
        uint32_t userId = 0;
        if (const TiledNavMesh* mesh = crowd->GetNavMeshQuery()->GetMesh())
            mesh->GetOffMeshLinkUserId(link, &userId);
        instanceID = (int32_t)userId;
        m_CurrentLinkObject = instanceID;
    }
    // The component is preferred. When the id leads to no OffMeshLink, the link is switched
    // through the settings by its mesh reference instead.
    if (OffMeshLink* component = CastInstanceIDToObject<OffMeshLink>(instanceID))
        component->SetActivated(activated);
    else if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActive(link, activated);
}

void NavMeshAgent::CompleteOffMeshLink()
{
    // The crowd places the member at the link's end and sets it walking.
    if (RequireCrowd("CompleteOffMeshLink"))
        GetCrowd()->CompleteLinkTraversal(m_CrowdHandle);
}

void NavMeshAgent::SetLayerCost(unsigned layer, float cost)
{
    if (!RequireCrowd("SetLayerCost"))
        return;
    // The index is unsigned, so a negative value from a caller arrives as a huge one and fails
    // this test too.
    if (layer >= (unsigned)NavMeshLayerFilter::kLayerCount)
    {
        ErrorString("Index out of bounds");
        return;
    }
    // The crowd marks the path stale if the cost really changes.
    GetCrowd()->SetAgentLayerCost(m_CrowdHandle, (int)layer, cost);
}

float NavMeshAgent::GetLayerCost(unsigned layer) const
{
    if (!RequireCrowd("GetLayerCost"))
        return 0.0f;
    if (layer >= (unsigned)NavMeshLayerFilter::kLayerCount)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return GetCrowd()->GetAgentFilter(m_CrowdHandle)->layerCosts[layer];
}

// Casts from the corridor's position with the agent's own filter, so the transform's height offset
// plays no part. Without a crowd hit is left untouched; without a mesh it is set to a miss.
bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHitRecord& hit) const
{
    if (!RequireCrowd("Raycast"))
        return false;
    const NavMesh* mesh = AgentSceneNavMesh();
    if (mesh == nullptr)
    {
        hit.SetMiss();
        return false;
    }
    return mesh->Raycast(&hit, GetMember()->corridor.GetPosition(), target, *GetCrowd()->GetAgentFilter(m_CrowdHandle));
}

bool NavMeshAgent::DistanceToEdge(NavMeshHitRecord& hit) const
{
    if (!RequireCrowd("DistanceToEdge"))
        return false;
    const NavMesh* mesh = AgentSceneNavMesh();
    if (mesh == nullptr)
    {
        hit.SetMiss();
        return false;
    }
    // Measured from the corridor's position with the agent's filter, as in Raycast.
    return mesh->FindClosestEdge(&hit, GetMember()->corridor.GetPosition(), *GetCrowd()->GetAgentFilter(m_CrowdHandle));
}

// Only fills the given record; the agent's own corridor stays as it is, and SetPath can take the
// result later.
int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPathRecord* path) const
{
    if (!RequireCrowd("CalculatePolygonPath"))
        return 0;
    const NavMesh* mesh = AgentSceneNavMesh();
    if (mesh == nullptr || path == nullptr)
        return 0;
    return mesh->CalculatePath(path, GetMember()->corridor.GetPosition(), target, *GetCrowd()->GetAgentFilter(m_CrowdHandle));
}

// Walks up to maxDistance along the member's stored corners and reports what is there. True means
// the way was blocked, by the polygon underfoot or by a ray hit; false means nothing in the way
// was found. Distances add up over the corners.
bool NavMeshAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHitRecord& hit) const
{
    if (!RequireCrowd("SamplePathPosition"))
        return false;
    NavMeshCrowd* crowd = GetCrowd();
    const CrowdMember& member = *GetMember();
    const NavMeshQuery* query = crowd->GetNavMeshQuery();
    NavMeshLayerFilter filter = *crowd->GetAgentFilter(m_CrowdHandle);
    // Narrows a copy, so the agent's stored filter and path are not affected by areaMask.
    filter.walkableMask &= (uint32_t)areaMask;
    Vector3f start = member.corridor.GetPosition();
    // The flags of the link being traversed, else of the polygon the agent stands on.
    const PolygonRef current = member.state == CrowdMember::kTraversingLink ? crowd->GetAgentLinkTraversal(m_CrowdHandle)->link
                                                                            : member.corridor.GetFirstPolygon();
    const int32_t mask = current != 0 ? (int32_t)query->GetPolygonFlags(current) : 0;
    auto fill = [&hit](const Vector3f& position, float distance, int32_t flags, int32_t hitFlag) {
        hit.position = position;
        hit.normal = Vector3f::zero;
        hit.distance = distance;
        hit.mask = flags;
        hit.hit = hitFlag;
    };
    // Written as a negation so that a NaN distance also ends here.
    if (member.cornerCount == 0 || !(maxDistance > 0.0f))
    {
        fill(member.position, 0.0f, mask, 0);
        return false;
    }
    // The mask excludes the very ground the agent stands on, so it is blocked at distance 0.
    if (!query->IsPolygonPassable(member.corridor.GetFirstPolygon(), &filter))
    {
        fill(start, 0.0f, mask, 1);
        return true;
    }
    const NavMesh* mesh = AgentSceneNavMesh();
    float travelled = 0.0f;
    for (int i = 0; i < member.cornerCount; ++i)
    {
        const Vector3f& corner = member.corners[i];
        if (mesh != nullptr && mesh->Raycast(&hit, start, corner, filter) && hit.distance + travelled <= maxDistance)
        {
            // The ray measured from the last corner; the length already walked is added to give
            // the distance along the path.
            hit.distance += travelled;
            return true;
        }
        const float segment = Magnitude(corner - start);
        // The limit lies inside this segment. For segments of 4 and 6 and a maxDistance of 7, the
        // second one starts at 4, so the point lies (7 - 4) / 6 = 0.5 along it. A zero-length
        // segment can't get here, as travelled never exceeds maxDistance, so the division is
        // sound.
        if (travelled + segment > maxDistance)
        {
            const PolygonRef polygon = member.cornerPolygons[i];
            fill(start + (corner - start) * ((maxDistance - travelled) / segment), maxDistance,
                polygon != 0 ? (int32_t)query->GetPolygonFlags(polygon) : 0, 0);
            return false;
        }
        start = corner;
        travelled += segment;
    }
    return false;
}
