/*
 * Holds the crowd's agents and obstacles in slot arrays and carries out the operations asked for
 * between updates. A handle is a slot number, and growing moves the arrays, so pointers into them
 * don't outlast an addition. Init comes first and SetNavMesh after it, because Init purges the
 * queries; until a mesh is set AddAgent fails. Move requests are only written to a request list
 * for later work, while setting, resetting or moving along a path changes the agent's corridor at
 * once. Operations that replace a path or remove an agent first finish a link it is crossing.
 */
#include "Runtime/Navigation/NavMeshCrowd.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// One per update job; a single crowd exists at a time, so they live once per process.
NavMeshQuery* s_JobQueries[NavMeshCrowd::kJobQueryCount] = {};

void DestroyJobQueries()
{
    for (NavMeshQuery*& query : s_JobQueries)
    {
        NavMeshQuery::Destroy(query);
        query = nullptr;
    }
}

// Stops at the first failure and leaves the queries made so far in the array, where
// DestroyJobQueries finds them.
bool CreateJobQueries(const TiledNavMesh* mesh)
{
    for (NavMeshQuery*& query : s_JobQueries)
    {
        query = NavMeshQuery::Create(mesh, 0);
        if (query == nullptr)
            return false;
    }
    return true;
}

// Entries are null until a mesh is set, so those are passed over.
void SetJobQueriesHeightProvider(const HeightProvider* provider)
{
    for (NavMeshQuery* query : s_JobQueries)
        if (query != nullptr)
            query->SetHeightProvider(provider);
}

// Grows an array of trivially relocatable records; the old block's bytes move with it.
template<class T>
bool GrowArray(T*& array, int capacity)
{
    // On failure the caller's pointer stays as it was. New elements are raw memory and the caller
    // must initialise them.
    void* block = NavMeshReallocate(array, sizeof(T) * (size_t)capacity);
    if (block == nullptr)
        return false;
    array = static_cast<T*>(block);
    return true;
}

const float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

// Puts the centre at the far end of the float range, near no real agent position, so that old
// segments can't be taken for the agent's surroundings.
void CrowdBoundary::Reset()
{
    center = Vector3f(FLT_MAX, FLT_MAX, FLT_MAX);
    segmentCount = 0;
}

NavMeshQuery* NavMeshCrowd::GetJobQuery(int index)
{
    return index >= 0 && index < kJobQueryCount ? s_JobQueries[index] : nullptr;
}

NavMeshCrowd::NavMeshCrowd() = default;

// Purge is also the first step of Init and leaves the link set and path queue alone, so they are
// released here.
NavMeshCrowd::~NavMeshCrowd()
{
    Purge();
    m_OccupiedLinks.Release();
    m_PathQueue.Release();
}

// Can be called again: everything from an earlier start is purged first. On false some arrays may
// already exist, and the next Purge frees them.
bool NavMeshCrowd::Init(int initialAgentCapacity, int pathIterations)
{
    Purge();
    m_PathIterations = pathIterations;
    for (AvoidanceParams& set : m_AvoidanceSets)
    {
        set = AvoidanceParams();
        set.reserved = 0.0f;
        set.reservedByte = 0;
    }
    if (!GrowAgents(initialAgentCapacity) || !GrowObstacles(initialAgentCapacity))
        return false;
    m_PathBuffer = static_cast<PolygonRef*>(NavMeshAllocate(sizeof(PolygonRef) * kPathCapacity));
    return m_PathBuffer != nullptr;
}

// Enlarges every per-agent array together and sets up the new slots. If one allocation fails, the
// recorded capacity stays old, so the arrays that did grow merely have unused room. It must run
// only when the free list is used up, because the head is overwritten at the end.
bool NavMeshCrowd::GrowAgents(int capacity)
{
    const int old = m_AgentCapacity;
    if (capacity <= old)
        return true;
    // The corridor owns only its buffer and a mesh pointer, so its bytes may move.
    if (!GrowArray(m_Members, capacity) || !GrowArray(m_TargetRequests, capacity) || !GrowArray(m_Filters, capacity) ||
        !GrowArray(m_LinkTraversals, capacity) || !GrowArray(m_ActiveAgents, capacity) || !GrowArray(m_SteerPositions, capacity) ||
        !GrowArray(m_Motion, capacity))
        return false;
    for (int i = old; i < capacity; ++i)
    {
        CrowdMember* member = &m_Members[i];
        std::memset(static_cast<void*>(member), 0, sizeof(CrowdMember));
        // The slot is raw memory, so the corridor is constructed in place; Purge runs the matching
        // destructor.
        new (&member->corridor) AgentCorridor();
        member->boundary.Reset();
        // In a free slot this field holds the next free slot. Growing from 4 to 8 chains 4, 5, 6,
        // 7 and ends with 8, which equals the capacity and so means the list is empty.
        member->neighbourCount = i + 1;
        new (&m_Filters[i]) NavMeshLayerFilter();
        std::memset(static_cast<void*>(&m_LinkTraversals[i]), 0, sizeof(CrowdLinkTraversal));
    }
    // Links being traversed survive the growth of their set.
    PolyRefSet kept;
    kept.Reset(m_OccupiedLinks.GetCount());
    for (int i = 0; i < m_OccupiedLinks.GetCount(); ++i)
        kept.Add(m_OccupiedLinks[i]);
    m_OccupiedLinks.Reset(capacity);
    for (int i = 0; i < kept.GetCount(); ++i)
        m_OccupiedLinks.Add(kept[i]);
    kept.Release();

    m_FirstFreeSlot = old;
    m_AgentCapacity = capacity;
    RecreateSpatialHash();
    return true;
}

// Obstacle slots use a flag each instead of a free list, so new flags must be zero for AddObstacle
// to find them.
bool NavMeshCrowd::GrowObstacles(int capacity)
{
    const int old = m_ObstacleCapacity;
    if (capacity <= old)
        return true;
    if (!GrowArray(m_ObstacleInUse, capacity) || !GrowArray(m_Obstacles, capacity) || !GrowArray(m_ActiveObstacles, capacity))
        return false;
    std::memset(m_ObstacleInUse + old, 0, (size_t)(capacity - old));
    std::memset(static_cast<void*>(m_Obstacles + old), 0, sizeof(CrowdObstacle) * (size_t)(capacity - old));
    m_ObstacleCapacity = capacity;
    RecreateSpatialHash();
    return true;
}

// Builds the new hash completely before destroying the old one, so if memory runs out the crowd
// keeps the hash it had. Its size is four times all slots: 8 agents and 8 obstacles ask for 64.
void NavMeshCrowd::RecreateSpatialHash()
{
    AgentSpatialHash* grid = AgentSpatialHash::Create();
    if (grid == nullptr)
        return;
    if (!grid->Init(4 * (m_AgentCapacity + m_ObstacleCapacity)))
    {
        AgentSpatialHash::Destroy(grid);
        return;
    }
    AgentSpatialHash::Destroy(m_SpatialHash);
    m_SpatialHash = grid;
}

// Binds the path queue, the crowd's own query and the job queries to the mesh. They are replaced
// in turn, so a false result can leave some of them already changed.
bool NavMeshCrowd::SetNavMesh(const TiledNavMesh* mesh, float extentBase)
{
    if (!m_PathQueue.Init(kPathCapacity, 4096, mesh))
        return false;
    NavMeshQuery::Destroy(m_Query);
    m_Query = NavMeshQuery::Create(mesh, kCrowdQueryNodes);
    if (m_Query == nullptr)
        return false;
    DestroyJobQueries();
    if (!CreateJobQueries(mesh))
        return false;
    // The search box for finding polygons: a base of 0.5 gives 1 by 0.75 by 1.
    m_QueryExtents = Vector3f(2.0f * extentBase, 1.5f * extentBase, 2.0f * extentBase);
    return true;
}

// Queries don't share a provider, so it has to be set on each of the three groups. Those created
// later by SetNavMesh need this call again.
void NavMeshCrowd::SetHeightProvider(const HeightProvider* provider)
{
    if (m_Query != nullptr)
        m_Query->SetHeightProvider(provider);
    SetJobQueriesHeightProvider(provider);
    if (m_PathQueue.GetQuery() != nullptr)
        m_PathQueue.GetQuery()->SetHeightProvider(provider);
}

// Frees everything tied to agents, obstacles and the mesh, then clears pointers and counts so that
// it can run again, as happens when the destructor follows a failed Init.
void NavMeshCrowd::Purge()
{
    // The members live in raw memory, so their corridors are destroyed by hand before the block
    // goes. Free slots are included, since GrowAgents constructed a corridor in each.
    for (int i = 0; i < m_AgentCapacity; ++i)
        m_Members[i].corridor.~AgentCorridor();
    NavMeshFree(m_Members);
    NavMeshFree(m_TargetRequests);
    NavMeshFree(m_Filters);
    NavMeshFree(m_LinkTraversals);
    NavMeshFree(m_ActiveAgents);
    NavMeshFree(m_ObstacleInUse);
    NavMeshFree(m_Obstacles);
    NavMeshFree(m_ActiveObstacles);
    NavMeshFree(m_PathBuffer);
    NavMeshFree(m_SteerPositions);
    m_SteerPositions = nullptr;
    NavMeshFree(m_Motion);
    m_Motion = nullptr;
    for (AvoidanceSampler*& sampler : m_Samplers)
    {
        AvoidanceSampler::Destroy(sampler);
        sampler = nullptr;
    }
    m_Members = nullptr;
    m_TargetRequests = nullptr;
    m_Filters = nullptr;
    m_LinkTraversals = nullptr;
    m_ActiveAgents = nullptr;
    m_ObstacleInUse = nullptr;
    m_Obstacles = nullptr;
    m_ActiveObstacles = nullptr;
    m_PathBuffer = nullptr;
    m_AgentCapacity = 0;
    m_FirstFreeSlot = 0;
    m_TargetRequestCount = 0;
    m_ActiveAgentCount = 0;
    m_ActiveObstacleCount = 0;
    m_ObstacleCapacity = 0;
    m_ObstaclesInUse = 0;
    AgentSpatialHash::Destroy(m_SpatialHash);
    m_SpatialHash = nullptr;
    NavMeshQuery::Destroy(m_Query);
    m_Query = nullptr;
    // These are shared by the whole process, so purging one crowd takes them away from any other.
    DestroyJobQueries();
}

// Takes a slot from the free list, finds the polygon nearest to the position and starts the member
// there. When no polygon is in reach the slot goes back and handle stays -1.
bool NavMeshCrowd::AddAgent(int& handle, const Vector3f& position, const CrowdMemberParameters& parameters)
{
    handle = -1;
    // The head reaching the capacity means no slot is free. Capacity doubles, starting at 1. The
    // member reference is taken only afterwards, because growing moves the array.
    if (m_FirstFreeSlot >= m_AgentCapacity && !GrowAgents(m_AgentCapacity > 0 ? 2 * m_AgentCapacity : 1))
        return false;
    const int slot = m_FirstFreeSlot;
    CrowdMember& member = m_Members[slot];
    m_FirstFreeSlot = member.neighbourCount;

    // The search uses a temporary filter with the new agent's mask, since the slot's filter may
    // still be that of an earlier agent.
    NavMeshLayerFilter filter;
    filter.walkableMask = parameters.walkableMask;
    PolygonRef polygon = 0;
    Vector3f nearest = position;
    if (m_Query != nullptr)
        m_Query->LocateNearestPolygon(position.GetPtr(), m_QueryExtents.GetPtr(), &filter, &polygon, nearest.GetPtr());
    if (polygon == 0 || m_Query == nullptr || m_Query->GetMesh() == nullptr ||
        !member.corridor.Init(m_Query->GetMesh(), kPathCapacity))
    {
        // Puts the slot back at the head of the free list, undoing the step above.
        member.neighbourCount = m_FirstFreeSlot;
        m_FirstFreeSlot = slot;
        return false;
    }

    handle = slot;
    // The corridor starts as the single polygon found, at the snapped point instead of the
    // requested one.
    member.corridor.Reset(polygon, nearest);
    member.boundary.Reset();
    // A new member takes the parameters whole; its filter starts from the default.
    m_Filters[slot] = NavMeshLayerFilter();
    // Set before the parameters are applied, so UpdateAgentParameters sees no change of mask and
    // doesn't mark the new corridor stale.
    m_Filters[slot].walkableMask = parameters.walkableMask;
    UpdateAgentParameters(slot, parameters);
    // From here on the field counts neighbours again. Left alone it would still hold a free-list
    // link, and be read as a count.
    member.neighbourCount = 0;
    member.cornerCount = 0;
    member.displacement = Vector3f::zero;
    member.desiredVelocity = Vector3f::zero;
    member.velocity = Vector3f::zero;
    member.newVelocity = Vector3f::zero;
    member.measuredVelocity = Vector3f::zero;
    member.topologyTimer = 0.0f;
    member.desiredSpeed = 0.0f;
    member.position = nearest;
    // Negative means not known; GetRemainingDistance then measures it.
    member.remainingDistance = -1.0f;
    member.state = CrowdMember::kIdle;
    member.active = 1;
    member.stopped = 0;
    member.braking = 0;
    member.requestPending = 0;
    std::memset(static_cast<void*>(&m_LinkTraversals[slot]), 0, sizeof(CrowdLinkTraversal));
    return true;
}

void NavMeshCrowd::RemoveAgent(int& handle)
{
    // A free slot pushed on the free list twice would be handed out twice.
    if (handle < 0 || handle >= m_AgentCapacity || !m_Members[handle].active)
    {
        handle = -1;
        return;
    }
    const int slot = handle;
    // Comes first, while the member is still active, so the link it occupied becomes free for
    // others.
    CompleteLinkTraversal(slot);
    CrowdMember& member = m_Members[slot];
    member.active = 0;
    member.requestPending = 0;
    member.corridor.Release();
    // The released slot becomes the head of the free list, so the next agent added gets it.
    member.neighbourCount = m_FirstFreeSlot;
    m_FirstFreeSlot = slot;
    handle = -1;
}

// Also used on living agents, whose layer costs stay as they are. The handle is not checked and
// must be that of a valid slot.
void NavMeshCrowd::UpdateAgentParameters(int handle, const CrowdMemberParameters& parameters)
{
    CrowdMember& member = m_Members[handle];
    member.parameters = parameters;
    // A stored or scripted type past the last set would index beyond the sets in every job.
    if (member.parameters.avoidanceType >= kAvoidanceSets)
        member.parameters.avoidanceType = kAvoidanceSets - 1;
    // Only a changed mask touches the path, so repeated updates with the same values don't cause
    // new searches.
    if (m_Filters[handle].walkableMask != parameters.walkableMask)
    {
        m_Filters[handle].walkableMask = parameters.walkableMask;
        InvalidatePathAfterFilterChange(handle);
    }
}

// Marks what was planned under the old filter. The corridor stays usable but stale, and a search
// already handed to the queue is flagged as well, or its result would arrive as if fresh.
void NavMeshCrowd::InvalidatePathAfterFilterChange(int handle)
{
    CrowdMember& member = m_Members[handle];
    // A lone polygon without corners is no path, so an agent standing still is not marked.
    if (member.cornerCount > 0 || member.corridor.GetPathCount() > 1 || member.corridor.IsPartial())
        member.corridor.SetStale(true);
    // A queue handle of 0 means the search has not been started, so it will use the new filter
    // anyway.
    if (member.requestPending)
        for (int i = 0; i < m_TargetRequestCount; ++i)
            if (m_TargetRequests[i].slot == handle && m_TargetRequests[i].queueHandle != 0)
                m_PathQueue.FlagStale(m_TargetRequests[i].queueHandle);
}

// Copies in bulk and, unlike SetAgentLayerCost, leaves existing paths and searches unmarked.
// Surplus costs are ignored, and layers beyond count keep theirs.
void NavMeshCrowd::SetAgentLayerCosts(int handle, const float* costs, int count)
{
    const int n = count < NavMeshLayerFilter::kLayerCount ? count : NavMeshLayerFilter::kLayerCount;
    for (int i = 0; i < n; ++i)
        m_Filters[handle].layerCosts[i] = costs[i];
}

void NavMeshCrowd::SetAgentLayerCost(int handle, int layer, float cost)
{
    if (layer < 0 || layer >= NavMeshLayerFilter::kLayerCount)
        return;
    float& stored = m_Filters[handle].layerCosts[layer];
    if (stored == cost)
        return;
    stored = cost;
    InvalidatePathAfterFilterChange(handle);
}

// Writes free slots too, but AddAgent gives a slot a default filter, so agents added later don't
// inherit this cost.
void NavMeshCrowd::SetLayerCostForAllAgents(int layer, float cost)
{
    for (int i = 0; i < m_AgentCapacity; ++i)
        SetAgentLayerCost(i, layer, cost);
}

// Keeps at most one request per agent, which is why the agent capacity is room enough. The
// appended flag tells the caller whether the record is new and zeroed or already under way.
CrowdTargetRequest* NavMeshCrowd::FindOrAppendRequest(int handle, bool* appended)
{
    *appended = false;
    for (int i = 0; i < m_TargetRequestCount; ++i)
        if (m_TargetRequests[i].slot == handle)
            return &m_TargetRequests[i];
    if (m_TargetRequestCount >= m_AgentCapacity)
        return nullptr;
    CrowdTargetRequest* request = &m_TargetRequests[m_TargetRequestCount++];
    std::memset(static_cast<void*>(request), 0, sizeof(CrowdTargetRequest));
    request->slot = handle;
    *appended = true;
    return request;
}

// Records a full search for a new target and overwrites any earlier request of this agent. No path
// is searched here, and the corridor stays in use meanwhile.
bool NavMeshCrowd::RequestMoveTarget(int handle, PolygonRef polygon, const Vector3f& point)
{
    bool appended;
    CrowdTargetRequest* request = FindOrAppendRequest(handle, &appended);
    if (request == nullptr)
        return false;
    request->target = polygon;
    request->targetPoint = point;
    // Lets go of a search started for the previous target, so its result is not taken for this
    // one.
    request->queueHandle = 0;
    request->state = CrowdTargetRequest::kWaiting;
    request->trail[0] = polygon;
    request->trailCount = 1;
    CrowdMember& member = m_Members[handle];
    // An agent crossing a link keeps that state, or the crossing would be cut off halfway.
    if (member.state != CrowdMember::kTraversingLink)
        member.state = CrowdMember::kWalking;
    member.requestPending = 1;
    return true;
}

// Shifts the target without asking for a new search. If a request is already waiting, it keeps its
// state and target and just gains the adjustment; a request made here is marked as adjustment
// only.
bool NavMeshCrowd::AdjustMoveTarget(int handle, PolygonRef polygon, const Vector3f& point)
{
    bool appended;
    CrowdTargetRequest* request = FindOrAppendRequest(handle, &appended);
    if (request == nullptr)
        return false;
    if (appended)
        request->state = CrowdTargetRequest::kAdjustOnly;
    request->adjustment = polygon;
    request->adjustmentPoint = point;
    CrowdMember& member = m_Members[handle];
    if (member.state != CrowdMember::kTraversingLink)
        member.state = CrowdMember::kWalking;
    member.requestPending = 1;
    return true;
}

// The state after a refused path: a corridor of one polygon, marked invalid after the reset, so
// that GetPathStatus reports kInvalid.
void NavMeshCrowd::ResetToIdle(int handle, PolygonRef polygon, const Vector3f& position)
{
    CrowdMember& member = m_Members[handle];
    member.corridor.Reset(polygon, position);
    member.corridor.SetValid(false);
    member.state = CrowdMember::kIdle;
    member.remainingDistance = -1.0f;
}

// The output arrays must have room for kMaxCorners. Without a query there are no corners.
int NavMeshCrowd::FindCorners(const CrowdMember& member, Vector3f* corners, uint8_t* flags, PolygonRef* refs) const
{
    int count = 0;
    if (m_Query != nullptr)
        member.corridor.FindCorners(corners, flags, refs, &count, CrowdMember::kMaxCorners, m_Query);
    return count;
}

// Gives the agent a ready path. If its polygon is on the path, the part before it is dropped: on
// A, B, C, D with the agent on C the corridor becomes C, D. If not, the corridor is laid from
// start and moved to the agent, and must end on the agent's polygon. A path that fails either way
// leaves the agent idle with an invalid corridor.
void NavMeshCrowd::SetAgentPath(int handle, const Vector3f& start, const Vector3f& target, const PolygonRef* polygons,
    int count, bool partial)
{
    // Must come before the position is read, since finishing a link moves the member to the link's
    // end.
    CompleteLinkTraversal(handle);
    CrowdMember& member = m_Members[handle];
    member.cornerCount = 0;
    const PolygonRef current = member.corridor.GetFirstPolygon();
    const Vector3f here = member.position;
    if (count <= 0 || polygons == nullptr)
    {
        ResetToIdle(handle, current, here);
        return;
    }
    // A value equal to count means the agent's polygon was not found on the path.
    int first = count;
    if (current == 0)
        first = 0;
    else
        for (int i = 0; i < count; ++i)
            if (polygons[i] == current)
            {
                first = i;
                break;
            }
    const TiledNavMesh* mesh = m_Query != nullptr ? m_Query->GetMesh() : nullptr;
    const NavMeshLayerFilter& filter = m_Filters[handle];
    // Only the polygons that will be used are checked. A single one that no longer resolves or
    // that the filter excludes rejects the whole path.
    for (int i = first < count ? first : 0; i < count; ++i)
    {
        const NavMeshTileSlot* tile;
        const NavMeshPolygon* polygon;
        // Run-time links are no tile polygons: their own area flags decide.
        const RuntimeOffMeshLink* runtimeLink = mesh != nullptr ? mesh->GetRuntimeOffMeshLink(polygons[i]) : nullptr;
        if (runtimeLink != nullptr)
        {
            if ((runtimeLink->areaFlags & filter.walkableMask) != 0)
                continue;
        }
        else if (mesh != nullptr && (mesh->ResolvePolygon(polygons[i], &tile, &polygon) & kNavMeshFailure) == 0 &&
                 (polygon->flags & filter.walkableMask) != 0)
            continue;
        {
            ResetToIdle(handle, current, here);
            return;
        }
    }
    if (first < count)
        member.corridor.SetCorridor(target, polygons + first, count - first, partial);
    else
    {
        member.corridor.SetCorridor(target, polygons, count, partial);
        member.corridor.SetPosition(start);
        // Carries the corridor from the path's start to where the agent really is, which only
        // works out if the two connect.
        member.corridor.MovePosition(here, m_Query, &m_Filters[handle]);
        if (member.corridor.GetFirstPolygon() != current)
        {
            ResetToIdle(handle, current, here);
            return;
        }
    }
    // Found at once, so steering has corners before the next update.
    member.cornerCount = FindCorners(member, member.corners, member.cornerFlags, member.cornerPolygons);
    member.state = CrowdMember::kWalking;
    member.remainingDistance = -1.0f;
}

// Drops the path but keeps the agent on its polygon and position. Clearing requestPending also
// stops PathPending from reporting a wait.
void NavMeshCrowd::ResetAgentPath(int handle)
{
    CompleteLinkTraversal(handle);
    CrowdMember& member = m_Members[handle];
    member.cornerCount = 0;
    member.requestPending = 0;
    member.corridor.Reset(member.corridor.GetFirstPolygon(), member.position);
    member.state = CrowdMember::kIdle;
    member.remainingDistance = -1.0f;
    member.desiredVelocity = Vector3f::zero;
}

void NavMeshCrowd::MoveAgent(int handle, const Vector3f& point)
{
    CrowdMember& member = m_Members[handle];
    member.corridor.MovePosition(point, m_Query, &m_Filters[handle]);
    // The corridor's answer is taken, not the point asked for, so the agent stays on the mesh.
    member.position = member.corridor.GetPosition();
    member.remainingDistance = -1.0f;
}

// Accepts a position set from outside. A busy agent only has its position replaced and keeps its
// corridor; for an idle one the corridor follows and shrinks to the polygon reached.
void NavMeshCrowd::UpdateAgentPosition(int handle, const Vector3f& point)
{
    CrowdMember& member = m_Members[handle];
    member.position = point;
    member.remainingDistance = -1.0f;
    if (member.state != CrowdMember::kIdle)
        return;
    member.corridor.MovePosition(point, m_Query, &m_Filters[handle]);
    member.corridor.Reset(member.corridor.GetFirstPolygon(), member.corridor.GetPosition());
    member.position = member.corridor.GetPosition();
    member.cornerCount = 0;
}

// Puts an agent back on the mesh around its corridor's position. The new corridor is stale and
// partial, which marks it as a stopgap until a new search. If no polygon is near, the path is
// reset and marked invalid.
bool NavMeshCrowd::RelocateAgent(int handle)
{
    CrowdMember& member = m_Members[handle];
    PolygonRef polygon = 0;
    Vector3f nearest = member.corridor.GetPosition();
    if (m_Query != nullptr)
        m_Query->LocateNearestPolygon(member.corridor.GetPosition().GetPtr(), m_QueryExtents.GetPtr(), &m_Filters[handle],
            &polygon, nearest.GetPtr());
    if (polygon == 0)
    {
        ResetAgentPath(handle);
        member.corridor.SetValid(false);
        member.cornerCount = 0;
        return false;
    }
    member.position = nearest;
    member.corridor.Reset(polygon, nearest);
    member.corridor.SetStale(true);
    member.corridor.SetPartial(true);
    // Keeps the agent heading for its next corner meanwhile, by a straight ray over the mesh;
    // corners beyond the first are dropped.
    if (member.cornerCount > 0)
    {
        const Vector3f corner = member.corners[0];
        member.cornerCount = 1;
        float t = 0.0f;
        Vector3f hit, normal;
        PolygonRef crossed[32];
        int crossedCount = 0;
        m_Query->RaycastCorridor(polygon, nearest.GetPtr(), corner.GetPtr(), &m_Filters[handle], &t, hit.GetPtr(),
            normal.GetPtr(), crossed, &crossedCount, 32);
        if (crossedCount > 0)
        {
            // The ray's t is the share of the way that is clear. With the corner 10 away and t of
            // 0.4 the point lies at 4; from 1 upward the corner itself is reached.
            const Vector3f point = nearest + (corner - nearest) * (t < 1.0f ? t : 1.0f);
            member.corridor.SetCorridor(point, crossed, crossedCount, true);
            member.corners[0] = point;
            member.cornerPolygons[0] = crossed[crossedCount - 1];
        }
        else
        {
            member.corners[0] = nearest;
            member.cornerPolygons[0] = polygon;
        }
        // The single corner is now the end of this short corridor, and CornerPathLength measures
        // only when the last corner is marked so.
        member.cornerFlags[0] = kCornerEnd;
    }
    return true;
}

// Adds up the straight pieces from the position through the corners: pieces of 3 and 4 give 7. If
// the last corner isn't the path's end, the rest is unknown and the answer is infinity. Without
// corners, only a corridor of one polygon can be measured, as a straight line to its target.
float CornerPathLength(const Vector3f& position, const Vector3f* corners, const uint8_t* flags, int count,
    const AgentCorridor& corridor)
{
    if (count > 0)
    {
        if ((flags[count - 1] & kCornerEnd) == 0)
            return kInfinity;
        float length = 0.0f;
        Vector3f from = position;
        for (int i = 0; i < count; ++i)
        {
            length += Magnitude(corners[i] - from);
            from = corners[i];
        }
        return length;
    }
    if (corridor.GetPathCount() == 1)
        return Magnitude(corridor.GetTarget() - position);
    return kInfinity;
}

// Answers from the stored distance while that is not negative. Otherwise it measures without
// storing the result, so each call repeats the work until the field is set. Crossing a link gives
// infinity.
float NavMeshCrowd::GetRemainingDistance(int handle)
{
    const CrowdMember& member = m_Members[handle];
    if (member.remainingDistance >= 0.0f)
        return member.remainingDistance;
    if (m_LinkTraversals[handle].link != 0)
        return kInfinity;
    // Measured on fresh corners; the stored ones stay as the last update left them.
    Vector3f corners[CrowdMember::kMaxCorners];
    uint8_t flags[CrowdMember::kMaxCorners];
    PolygonRef refs[CrowdMember::kMaxCorners];
    const int count = FindCorners(member, corners, flags, refs);
    return CornerPathLength(member.position, corners, flags, count, member.corridor);
}

void NavMeshCrowd::GetSteeringTarget(Vector3f& out, const CrowdMember& member) const
{
    out = member.cornerCount > 0 ? member.corners[0] : member.corridor.GetTarget();
}

// Does nothing unless a link is being crossed, so other operations call it without asking first.
// The link is released for others and the member jumps to its end, even when it was only partway
// across.
void NavMeshCrowd::CompleteLinkTraversal(int handle)
{
    CrowdLinkTraversal& traversal = m_LinkTraversals[handle];
    if (traversal.link == 0)
        return;
    m_OccupiedLinks.Remove(traversal.link);
    traversal.link = 0;
    CrowdMember& member = m_Members[handle];
    member.state = CrowdMember::kWalking;
    member.position = traversal.linkEnd;
}

// Takes the lowest free slot. When all are in use the old capacity is the number of the first new
// slot: growing from 4 to 8 gives slot 4, which is why it is read before the growth.
bool NavMeshCrowd::AddObstacle(int& handle)
{
    handle = -1;
    int slot = -1;
    if (m_ObstaclesInUse < m_ObstacleCapacity)
    {
        for (int i = 0; i < m_ObstacleCapacity; ++i)
            if (m_ObstacleInUse[i] == 0)
            {
                slot = i;
                break;
            }
    }
    else
    {
        slot = m_ObstacleCapacity;
        if (!GrowObstacles(m_ObstacleCapacity > 0 ? 2 * m_ObstacleCapacity : 1))
            return false;
    }
    if (slot < 0)
        return false;
    m_ObstacleInUse[slot] = 1;
    // A reused slot still holds the previous obstacle's data, so it is cleared.
    std::memset(static_cast<void*>(&m_Obstacles[slot]), 0, sizeof(CrowdObstacle));
    ++m_ObstaclesInUse;
    handle = slot;
    return true;
}

void NavMeshCrowd::RemoveObstacle(int& handle)
{
    // The flag is checked so that removing the same slot twice doesn't lower the count twice,
    // which would make AddObstacle search for a free slot that isn't there.
    if (handle >= 0 && handle < m_ObstacleCapacity && m_ObstacleInUse[handle])
    {
        m_ObstacleInUse[handle] = 0;
        --m_ObstaclesInUse;
    }
    handle = -1;
}
