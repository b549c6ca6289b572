// The crowd's frame: the main-thread preparation (target requests, one topology optimisation, the
// neighbour grid) and the job phases over slices of the active list on the job scheduler.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// kMaxJobs equals the number of job queries because each job takes the query of its own index
// through GetJobQuery. kMembersPerJob is the smallest slice worth a job of its own, and
// kMaxNeighbourIds bounds the stack array that one grid query fills.
enum { kMaxJobs = NavMeshCrowd::kJobQueryCount, kMembersPerJob = 50, kMaxNeighbourIds = 64 };
enum { kTimerRequests = 6, kTimerGrid = 4 };

// The one running update's state, read by the job entry points.
struct CrowdUpdateState
{
    // Both arrays are indexed by job number. RunCrowdJobs fills them before the first phase, and
    // the jobs then read only their own entry.
    CrowdJobSlice slices[kMaxJobs];
    AvoidanceSampler* samplers[kMaxJobs] = {};
    const CrowdUpdateContext* context = nullptr;
    float deltaTime = 0.0f;
};
// There is one instance for the whole process, so two crowds can't run their job phases at the
// same time: the second would overwrite the slices and context the first is still reading.
CrowdUpdateState s_Update;

// A null timing context or a disabled timer makes this a no-op, so callers needn't test. StopTimer
// applies the same condition, which keeps the pairs matched.
void StartTimer(TimingContext* timing, int label)
{
    if (timing != nullptr && timing->timerEnabled)
        timing->StartTimer(label);
}

void StopTimer(TimingContext* timing, int label)
{
    if (timing != nullptr && timing->timerEnabled)
        timing->StopTimer(label);
}

float DistanceSqXZ(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return dx * dx + dz * dz;
}

// Bounds a disc of radius r over the ground it covers in the next two time units, as min x, min z,
// max x, max z. With p = (1, 1), v = (2, -1) and r = 0.5 in x and z, the far end is (5, -1) and
// the box is 0.5, -1.5, 5.5, 1.5. The horizon of two matches the longest contact time that
// FindNeighbours accepts.
void SweptBox(const Vector3f& p, const Vector3f& v, float r, float* box)
{
    const float ex = p.x + 2.0f * v.x, ez = p.z + 2.0f * v.z;
    box[0] = std::min(p.x, ex) - r;
    box[1] = std::min(p.z, ez) - r;
    box[2] = std::max(p.x, ex) + r;
    box[3] = std::max(p.z, ez) + r;
}

// Other members are read here only for values this phase doesn't write, such as position, velocity
// and parameters, so slices can run side by side. Neighbours come first, and their boundary test
// therefore sees the corners the previous frame left; the second call then finds new ones for
// walking members.
int32_t CrowdSenseJob(void* userData)
{
    // The pointer carries the job number itself, not an address, and must never be dereferenced.
    const int job = (int)(intptr_t)userData;
    NavMeshQuery* query = NavMeshCrowd::GetJobQuery(job);
    UpdateNeighboursAndBoundaries(s_Update.slices[job], *s_Update.context, query);
    UpdateCornersAndPaths(s_Update.slices[job], *s_Update.context, query);
    return 0;
}

int32_t CrowdSteerJob(void* userData)
{
    const int job = (int)(intptr_t)userData;
    ComputeSteering(s_Update.slices[job], *s_Update.context, s_Update.deltaTime);
    // Recording has to follow steering in the same job: the record includes the desired velocity
    // just computed, and the position and velocity that arrival braking may have changed.
    RecordMotion(s_Update.slices[job], *s_Update.context);
    return 0;
}

// Avoidance reads other members only through the motion records, so each job may integrate its
// own members at once instead of waiting for every job's avoidance in a group of its own.
int32_t CrowdAvoidAndIntegrateJob(void* userData)
{
    const int job = (int)(intptr_t)userData;
    ComputeAvoidance(s_Update.slices[job], *s_Update.context, s_Update.samplers[job]);
    IntegrateMembers(s_Update.slices[job], s_Update.deltaTime);
    return 0;
}

int32_t CrowdMoveJob(void* userData)
{
    const int job = (int)(intptr_t)userData;
    FinishMovement(s_Update.slices[job], *s_Update.context, NavMeshCrowd::GetJobQuery(job), s_Update.deltaTime);
    return 0;
}

// An obstacle outranks every agent.
const int kObstaclePriority = 255;

// Moves v towards goal by at most step. From (0, 0, 0) to (3, 0, 4) with step 1, the length is 5
// and the result is (0.6, 0, 0.8).
Vector3f MoveTowards(const Vector3f& v, const Vector3f& goal, float step)
{
    const Vector3f d = goal - v;
    const float length = Magnitude(d);
    // Returning goal here prevents overshoot and, for a step of zero or more, also keeps a zero
    // length out of the division below.
    if (length <= step)
        return goal;
    return v + d * (step / length);
}

// Runs one phase to its end before returning, so the next phase can rely on everything this one
// wrote. Whatever can't be handed to the scheduler runs on the calling thread instead, so no slice
// is skipped.
void RunJobPhase(JobScheduler* scheduler, int jobCount, JobFunction function)
{
    if (jobCount == 1 || scheduler == nullptr)
    {
        for (int job = 0; job < jobCount; ++job)
            function((void*)(intptr_t)job);
        return;
    }
    const JobGroupID group = scheduler->BeginGroup(jobCount);
    // Without a group nothing can be waited for, so the whole phase runs here in job order.
    if (group < 0)
    {
        for (int job = 0; job < jobCount; ++job)
            function((void*)(intptr_t)job);
        return;
    }
    for (int job = 0; job < jobCount; ++job)
        if (!scheduler->SubmitJob(group, function, (void*)(intptr_t)job, nullptr))
            function((void*)(intptr_t)job);
    // This wait is the barrier between phases. Without it avoidance could read motion records that
    // another steering job hasn't written yet, and the main-thread steps could touch members still
    // in use.
    scheduler->WaitForGroup(group);
}
} // namespace

// One job per 50 active members, rounded down, but at most four per thread, counting the caller as
// a thread, and at most kMaxJobs. 99 members give 1 job and 100 give 2 if there is a worker; with
// 3 workers the cap is 16 or kMaxJobs, whichever is lower.
int CrowdJobCount(int activeCount, int workerCount)
{
    if (workerCount <= 0 || activeCount < kMembersPerJob)
        return 1;
    const int cap = std::min(4 * (workerCount + 1), (int)kMaxJobs);
    return std::max(1, std::min(activeCount / kMembersPerJob, cap));
}

// Divides what remains by the jobs that remain, so sizes differ by at most one and the last job,
// dividing by 1, takes the exact rest. Ten members over four jobs give 2, 2, 3, 3.
void SplitCrowdSlices(int activeCount, int jobCount, int* sizes)
{
    int remaining = activeCount;
    for (int k = 0; k < jobCount; ++k)
    {
        sizes[k] = remaining / (jobCount - k);
        remaining -= sizes[k];
    }
}

// Must be called after PrepareUpdate, because the two active counts are copied by value and would
// otherwise be those of the previous frame. The arrays are only pointed to and stay owned by the
// crowd.
CrowdUpdateContext NavMeshCrowd::MakeUpdateContext()
{
    CrowdUpdateContext context;
    context.avoidance = m_AvoidanceSets;
    context.grid = m_SpatialHash;
    context.filters = m_Filters;
    context.members = m_Members;
    context.obstacles = m_Obstacles;
    context.activeAgents = m_ActiveAgents;
    context.activeObstacles = m_ActiveObstacles;
    context.activeAgentCount = m_ActiveAgentCount;
    context.activeObstacleCount = m_ActiveObstacleCount;
    context.steerPositions = m_SteerPositions;
    context.motion = m_Motion;
    return context;
}

void NavMeshCrowd::Update(float deltaTime, TimingContext* timing)
{
    // Stays 0 when no agent is active, which tells such a frame from one that ran a single job.
    m_LastJobCount = 0;
    if (PrepareUpdate(deltaTime, timing) == 0)
        return;
    const CrowdUpdateContext context = MakeUpdateContext();
    RunCrowdJobs(context, deltaTime);
}

// Builds the lists that the rest of the frame works from and returns the number of active agents.
// From here on an agent has two numbers: its slot in m_Members, and its position in
// m_ActiveAgents, which is the id that the grid, the neighbour lists and the motion records use.
int NavMeshCrowd::PrepareUpdate(float deltaTime, TimingContext* timing)
{
    m_ActiveAgentCount = 0;
    m_ActiveObstacleCount = 0;
    if (m_AgentCapacity == 0)
        return 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
        if (m_Members[i].active)
            m_ActiveAgents[m_ActiveAgentCount++] = i;
    // With no agents the obstacle list stays empty, and pending target requests aren't advanced in
    // this frame.
    if (m_ActiveAgentCount == 0)
        return 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_ObstacleInUse[i])
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;

    // Occupancy is rebuilt each frame from the traversals still under way, so a link becomes free
    // once its traversal no longer names it. TriggerLinkTraversals adds to this set later in the
    // frame.
    m_OccupiedLinks.Reset(m_ActiveAgentCount);
    for (int k = 0; k < m_ActiveAgentCount; ++k)
        if (m_LinkTraversals[m_ActiveAgents[k]].link != 0)
            m_OccupiedLinks.Add(m_LinkTraversals[m_ActiveAgents[k]].link);

    StartTimer(timing, kTimerRequests);
    UpdateTargetRequests();
    OptimizeOneTopology(deltaTime);
    StopTimer(timing, kTimerRequests);
    StartTimer(timing, kTimerGrid);
    RebuildSpatialHash();
    StopTimer(timing, kTimerGrid);
    return m_ActiveAgentCount;
}

// Takes each request through its states in three passes: apply target adjustments and submit
// searches, collect finished searches, then drop the requests that ended. The queue advances once
// between the first two, so a search submitted in this frame can also be collected in it.
void NavMeshCrowd::UpdateTargetRequests()
{
    for (int i = 0; i < m_TargetRequestCount; ++i)
    {
        CrowdTargetRequest& request = m_TargetRequests[i];
        CrowdMember& member = m_Members[request.slot];
        const NavMeshLayerFilter* filter = &m_Filters[request.slot];
        // The member may have been deactivated or its request withdrawn since this entry was
        // added. The request is then marked failed, and the last pass removes it.
        if (!member.active || !member.requestPending)
        {
            request.state = CrowdTargetRequest::kFailed;
            continue;
        }
        if (request.adjustment != 0)
        {
            // No search is involved here: the target slides within the corridor the member already
            // has, and the request is finished.
            if (request.state == CrowdTargetRequest::kAdjustOnly)
            {
                member.corridor.MoveTargetPosition(request.adjustmentPoint, m_Query, filter);
                request.state = CrowdTargetRequest::kDone;
            }
            else
            {
                Vector3f reached = request.targetPoint;
                PolygonRef visited[16];
                int visitedCount = 0;
                // The search is asked for the original target polygon, so a moved target is
                // followed by walking the mesh from the last trail polygon. The trail remembers
                // the polygons crossed, to be joined to the end of the search result later. It
                // must already hold at least one polygon.
                m_Query->ConstrainedMove(request.trail[request.trailCount - 1], request.targetPoint.GetPtr(),
                    request.adjustmentPoint.GetPtr(), filter, reached.GetPtr(), visited, &visitedCount, 16);
                request.trailCount = SpliceVisitedAtEnd(request.trail, request.trailCount, CrowdTargetRequest::kMaxTrail, visited,
                    visitedCount);
                // ConstrainedMove may stop short of the requested point, so the point actually
                // reached becomes the target.
                request.targetPoint = reached;
            }
            request.adjustment = 0;
        }
        if (request.state == CrowdTargetRequest::kWaiting)
        {
            const uint32_t handle = m_PathQueue.Request(member.corridor.GetFirstPolygon(), request.target,
                member.corridor.GetPosition().GetPtr(), request.targetPoint.GetPtr(), filter);
            // A zero handle means the queue didn't take the search. The request stays in kWaiting
            // and is submitted again next frame.
            if (handle == 0)
                continue;
            request.queueHandle = handle;
            const PolygonRef here = member.corridor.GetFirstPolygon();
            // Cuts the corridor down to the polygon the search starts from, so the member doesn't
            // go on along the old route. Its last polygon then serves as the joint where the
            // result is attached.
            member.corridor.SetCorridor(member.corridor.GetPosition(), &here, 1, false);
            request.state = CrowdTargetRequest::kSearching;
        }
    }

    m_PathQueue.Update(m_PathIterations);

    for (int i = 0; i < m_TargetRequestCount; ++i)
    {
        CrowdTargetRequest& request = m_TargetRequests[i];
        if (request.state != CrowdTargetRequest::kSearching)
            continue;
        CrowdMember& member = m_Members[request.slot];
        const NavMeshStatus status = m_PathQueue.GetStatus(request.queueHandle);
        if (status & kNavMeshFailure)
        {
            request.queueHandle = 0;
            request.state = CrowdTargetRequest::kFailed;
            // A failed search leaves the member with only the short corridor set at submission, so
            // that corridor is marked invalid.
            member.corridor.SetValid(false);
            continue;
        }
        if ((status & kNavMeshSuccess) == 0)
            continue;
        int count = 0;
        uint32_t stamp = 0;
        const NavMeshStatus taken = m_PathQueue.TakeResult(request.queueHandle, m_PathBuffer, &count, &stamp, kPathCapacity);
        member.corridor.SetStamp(stamp);
        // Failure is assumed up front, so each early continue below ends the request as failed.
        // Only the last statement of the loop body turns it into kDone.
        request.state = CrowdTargetRequest::kFailed;
        if ((taken & kNavMeshSuccess) == 0 || count <= 0)
            continue;
        // A trail of one polygon means the target never left its first polygon, so there is
        // nothing to append.
        if (request.trailCount >= 2)
            count = SpliceVisitedAtEnd(m_PathBuffer, count, kPathCapacity, request.trail, request.trailCount);
        // The result must start where the corridor now ends. If it doesn't, the two can't be
        // joined and the result is dropped.
        if (m_PathBuffer[0] != member.corridor.GetLastPolygon())
            continue;
        // The polygons walked while the search ran lead the result.
        const int kept = member.corridor.GetPathCount() - 1;
        // Suppose the search began in A and the member has since walked through B to C, so the
        // corridor is C, B, A. For a result A, X, Y, kept is 2: the result moves up two places and
        // C, B is copied in front, giving C, B, A, X, Y.
        if (kept > 0)
        {
            // The walked polygons have precedence when space runs out, and the far end of the
            // result is cut. The memmove is needed because source and destination overlap.
            const int tail = std::min(count, kPathCapacity - kept);
            std::memmove(m_PathBuffer + kept, m_PathBuffer, sizeof(PolygonRef) * (size_t)std::max(tail, 0));
            std::memcpy(m_PathBuffer, member.corridor.GetPath(), sizeof(PolygonRef) * (size_t)kept);
            count = kept + std::max(tail, 0);
        }
        Vector3f target = request.targetPoint;
        // When the path ends in another polygon than the requested one, for example because it was
        // cut short, the target point is pulled onto that last polygon, so corridor and target
        // agree.
        if (m_PathBuffer[count - 1] != request.target &&
            (m_Query->ClosestPointToPolygon(m_PathBuffer[count - 1], request.targetPoint.GetPtr(), target.GetPtr()) &
                kNavMeshFailure) != 0)
            continue;
        member.corridor.SetCorridor(target, m_PathBuffer, count, (status & kNavMeshPartialResult) != 0);
        request.state = CrowdTargetRequest::kDone;
    }

    // Compacts the list in place and keeps its order, so older requests still go first next frame.
    // Finished ones, failed or done, also release their member's requestPending flag.
    int kept = 0;
    for (int i = 0; i < m_TargetRequestCount; ++i)
    {
        const CrowdTargetRequest& request = m_TargetRequests[i];
        if (request.state == CrowdTargetRequest::kFailed || request.state == CrowdTargetRequest::kDone)
        {
            m_Members[request.slot].requestPending = 0;
            continue;
        }
        if (kept != i)
            m_TargetRequests[kept] = request;
        ++kept;
    }
    m_TargetRequestCount = kept;
}

// Spreads path re-optimisation over frames by serving at most one member per call, the one that
// has waited longest beyond 0.5. With timers at 0.6, 0.9 and 0.7 the second is chosen and reset to
// 0, while the others keep their time and come up later.
void NavMeshCrowd::OptimizeOneTopology(float deltaTime)
{
    int best = -1;
    float bestTime = 0.5f;
    for (int k = 0; k < m_ActiveAgentCount; ++k)
    {
        CrowdMember& member = m_Members[m_ActiveAgents[k]];
        // The timer advances only while the member walks a path of three or more polygons. It
        // pauses otherwise and isn't reset.
        if (member.state != CrowdMember::kWalking || member.corridor.GetPathCount() < 3)
            continue;
        member.topologyTimer += deltaTime;
        if (member.topologyTimer > bestTime)
        {
            bestTime = member.topologyTimer;
            best = m_ActiveAgents[k];
        }
    }
    if (best < 0)
        return;
    m_Members[best].corridor.OptimizeTopology(m_Query, &m_Filters[best]);
    m_Members[best].topologyTimer = 0.0f;
}

// The cell size passed to Clear is the largest swept box of any item, in x and z separately. An
// agent with x velocity 3 and radius 0.5 has a box 2 * 3 + 2 * 0.5 = 7 wide, the same width
// SweptBox gives it.
void NavMeshCrowd::RebuildSpatialHash()
{
    if (m_SpatialHash == nullptr)
        return;
    const int n = std::min(m_ActiveAgentCount, (int)AgentSpatialHash::kMaxItems);
    // Agents get space in the grid first and obstacles take what is left. If the agents alone
    // exceed kMaxItems, m is 0.
    const int m = std::min(m_ActiveObstacleCount, (int)AgentSpatialHash::kMaxItems - n);
    float width = 0.0f, depth = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const CrowdMember& member = m_Members[m_ActiveAgents[k]];
        width = std::max(width, 2.0f * std::fabs(member.velocity.x) + 2.0f * member.parameters.radius);
        depth = std::max(depth, 2.0f * std::fabs(member.velocity.z) + 2.0f * member.parameters.radius);
    }
    for (int j = 0; j < m; ++j)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[j]];
        width = std::max(width, 2.0f * std::fabs(obstacle.velocity.x) + 2.0f * obstacle.radius);
        depth = std::max(depth, 2.0f * std::fabs(obstacle.velocity.z) + 2.0f * obstacle.radius);
    }
    m_SpatialHash->Clear(width, depth);
    float box[4];
    for (int k = 0; k < n; ++k)
    {
        const CrowdMember& member = m_Members[m_ActiveAgents[k]];
        SweptBox(member.position, member.velocity, member.parameters.radius, box);
        m_SpatialHash->AddItem((uint16_t)k, box[0], box[1], box[2], box[3]);
    }
    for (int j = 0; j < m; ++j)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[j]];
        SweptBox(obstacle.position, obstacle.velocity, obstacle.radius, box);
        // Obstacle ids follow the agent ids. Readers tell them apart by comparing with
        // activeAgentCount, which works because n equals that count whenever an obstacle is added.
        m_SpatialHash->AddItem((uint16_t)(n + j), box[0], box[1], box[2], box[3]);
    }
}

// Alternates parallel phases with main-thread steps that touch state shared by members in
// different slices. The order matters: links need the corners from sensing, steering needs the
// link states, collisions need integrated positions, and the last phase puts the final positions
// back on the mesh.
void NavMeshCrowd::RunCrowdJobs(const CrowdUpdateContext& context, float deltaTime)
{
    // The jobs hold only this pointer to the caller's context, so it is cleared again before
    // returning.
    s_Update.context = &context;
    s_Update.deltaTime = deltaTime;
    JobScheduler* scheduler = m_Scheduler != nullptr ? m_Scheduler : GetJobScheduler();
    const int jobs = CrowdJobCount(context.activeAgentCount, scheduler != nullptr ? scheduler->GetWorkerCount() : 0);
    int sizes[kMaxJobs];
    SplitCrowdSlices(context.activeAgentCount, jobs, sizes);
    const int* first = context.activeAgents;
    for (int k = 0; k < jobs; ++k)
    {
        s_Update.slices[k] = CrowdJobSlice{m_Members, m_LinkTraversals, first, sizes[k]};
        first += sizes[k];
    }
    for (int k = 0; k < jobs; ++k)
    {
        // Samplers are created on first use, here on the main thread, and kept for later frames.
        // Each job has its own because a sampler holds the circles and segments of the member
        // being processed.
        if (m_Samplers[k] == nullptr)
            m_Samplers[k] = AvoidanceSampler::Create();
        s_Update.samplers[k] = m_Samplers[k];
    }
    m_LastJobCount = jobs;
    RunJobPhase(scheduler, jobs, &CrowdSenseJob);
    // Runs on one thread because members compete for links: the first in the active list takes a
    // free link, and the next one must already see it as occupied.
    TriggerLinkTraversals(context);
    // Steering may move a member straight to its target while other jobs compute separation from
    // it. They read this copy, indexed by slot, so the outcome doesn't depend on job timing.
    for (int k = 0; k < context.activeAgentCount; ++k)
        m_SteerPositions[context.activeAgents[k]] = m_Members[context.activeAgents[k]].position;
    RunJobPhase(scheduler, jobs, &CrowdSteerJob);
    RunJobPhase(scheduler, jobs, &CrowdAvoidAndIntegrateJob);
    ResolveCollisions(context);
    // Comes after the collision pass so that the position on the link, computed afresh here, is
    // the one that stands.
    AnimateLinkTraversals(context, deltaTime);
    RunJobPhase(scheduler, jobs, &CrowdMoveJob);
    s_Update.context = nullptr;
}

void NavMeshCrowd::TriggerLinkTraversals(const CrowdUpdateContext& context)
{
    for (int k = 0; k < context.activeAgentCount; ++k)
    {
        const int slot = context.activeAgents[k];
        CrowdMember& member = m_Members[slot];
        CrowdLinkTraversal& traversal = m_LinkTraversals[slot];
        if (member.state == CrowdMember::kTraversingLink)
            continue;
        const int last = member.cornerCount - 1;
        // A member can enter a link from 2.25 radii away. For radius 0.5 that is 1.125, compared
        // in squared form on the ground plane only.
        const float reach = 2.25f * member.parameters.radius;
        if (member.cornerCount > 0 && (member.cornerFlags[last] & kCornerOffMeshLink) != 0 &&
            reach * reach > DistanceSqXZ(member.position, member.corners[last]))
        {
            // Waiting is set before the link is claimed. A member that finds the link occupied, or
            // whose corridor can't cross it, therefore stays in this state, and ComputeSteering
            // gives it a speed of zero.
            member.state = CrowdMember::kWaitingAtLink;
            const PolygonRef link = member.cornerPolygons[last];
            if (IsLinkOccupied(link))
                continue;
            Vector3f start, end;
            if (!member.corridor.TraverseOffMeshLink(link, &start, &end, m_Query))
            {
                member.corridor.SetValid(false);
                continue;
            }
            // Must happen inside the loop, or another member reaching the same link in this frame
            // would start across as well.
            OccupyLink(link);
            traversal.startPosition = member.position;
            traversal.linkStart = start;
            traversal.linkEnd = end;
            traversal.link = link;
            traversal.elapsed = 0.0f;
            traversal.length = std::sqrt(DistanceSqXZ(start, end));
            member.state = CrowdMember::kTraversingLink;
            // The old corners and neighbours belong to the near side of the link. Clearing them
            // keeps the later steps of this frame from using them.
            member.cornerCount = 0;
            // A waiting member that is no longer within reach of a link corner goes back to
            // walking.
            member.neighbourCount = 0;
        }
        else if (member.state == CrowdMember::kWaitingAtLink)
            member.state = CrowdMember::kWalking;
    }
}

// Turns the next corner into a desired velocity in three steps: direction and speed, slowing near
// the end of the path, then a push away from close neighbours. Members that are idle or on a link
// get zero and skip the rest.
void ComputeSteering(const CrowdJobSlice& slice, const CrowdUpdateContext& context, float deltaTime)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.first[i];
        CrowdMember& member = slice.members[slot];
        member.braking = 0;
        if (member.state == CrowdMember::kIdle || member.state == CrowdMember::kTraversingLink)
        {
            member.desiredSpeed = 0.0f;
            member.desiredVelocity = Vector3f::zero;
            continue;
        }
        const AgentCorridor& corridor = member.corridor;
        Vector3f direction = Vector3f::zero;
        if (member.state == CrowdMember::kWalking)
        {
            if (member.cornerCount > 0)
                direction = member.corners[0] - member.position;
            else if (corridor.GetPathCount() > 0)
                direction = corridor.GetTarget() - member.position;
        }
        direction.y = 0.0f;
        const float directionLength = Magnitude(direction);
        if (directionLength > 0.0f)
            direction = direction / directionLength;
        // A zero speed also cancels the separation push, because the limit at the end scales the
        // result by the square of the speed.
        float speed = member.stopped || member.state == CrowdMember::kWaitingAtLink ? 0.0f : member.parameters.maxSpeed;

        if (member.parameters.updateFlags & CrowdMemberParameters::kArrivalBraking)
        {
            const float r2 = 2.0f * member.parameters.radius;
            // The end is known when there are no corners, where the corridor's target stands in,
            // or when the last corner is flagged as the end. Otherwise the path continues beyond
            // the corners found and e stays at r2, which rules out braking.
            const bool endKnown = member.cornerCount == 0 || (member.cornerFlags[member.cornerCount - 1] & kCornerEnd) != 0;
            const Vector3f pathEnd = member.cornerCount == 0 ? corridor.GetTarget() : member.corners[member.cornerCount - 1];
            const float toEnd = std::sqrt(DistanceSqXZ(member.position, pathEnd));
            const float e = endKnown ? std::min(toEnd, r2) : r2;
            const float s = Magnitude(member.velocity);
            const float step = s * deltaTime;
            // Two ways to arrive: the next step would cover the rest of the last diameter, or the
            // member is so fast that one step exceeds both its diameter and the distance left.
            // Without the second test a fast member could pass its target between two frames.
            if ((step + 0.0001f > e && r2 > e) || (step > r2 && endKnown && toEnd < step))
            {
                speed = 0.0f;
                member.corridor.JumpToTarget();
                member.position = member.corridor.GetPosition();
                member.velocity = Vector3f::zero;
                member.boundary.Reset();
                member.braking = 1;
            }
            else if (r2 > e && r2 * s > member.parameters.maxSpeed * e)
            {
                // Applies the constant deceleration s * s / (2 * e), which stops a body within
                // distance e. For s = 2, e = 0.5 and a frame of 0.02, the deceleration is 4 and
                // the new speed 1.92.
                speed = s - s * s * deltaTime / (2.0f * e);
                member.boundary.Reset();
                member.braking = 1;
            }
        }
        member.desiredSpeed = speed;
        Vector3f desired = direction * speed;
        desired.y = 0.0f;

        if (member.neighbourCount > 0)
        {
            const float sd = 2.5f * member.parameters.radius;
            Vector3f sum = Vector3f::zero;
            float count = 0.0f;
            for (int n = 0; n < member.neighbourCount; ++n)
            {
                const uint32_t id = member.neighbours[n].id;
                // Ids from activeAgentCount up are obstacles. They take no part in separation and
                // are left to avoidance and the collision pass.
                if ((int)id >= context.activeAgentCount)
                    continue;
                const int otherSlot = context.activeAgents[id];
                const Vector3f& other = context.steerPositions[otherSlot];
                Vector3f diff(member.position.x - other.x, 0.0f, member.position.z - other.z);
                const float d2 = diff.x * diff.x + diff.z * diff.z;
                // Members at almost the same spot give no usable direction and would make the
                // division by d blow up. ResolveCollisions deals with that case.
                if (d2 < 0.00001f || d2 > sd * sd)
                    continue;
                const float d = std::sqrt(d2);
                const int otherPriority = context.members[otherSlot].parameters.priority;
                const float f = otherPriority == member.parameters.priority ? 1.0f
                    : otherPriority > member.parameters.priority             ? 2.0f
                                                                              : 0.0f;
                // The push fades from 0.7 at contact range to 0 at sd, and dividing by d turns
                // diff into a unit vector. With radius 0.4, sd is 1; an equal neighbour at 0.5
                // gives weight 1.05 and a push of 0.525. A neighbour of higher priority pushes
                // twice as hard.
                const float weight = (1.0f - (d / sd) * (d / sd)) * 0.7f * f / d;
                sum += diff * weight;
                count += 1.0f;
            }
            if (count > 0.0001f)
            {
                desired += sum / count;
                const float length2 = SqrMagnitude(desired);
                if (length2 > speed * speed)
                    desired *= speed * speed / length2;
            }
        }
        member.desiredVelocity = desired;
    }
}

void ComputeAvoidance(const CrowdJobSlice& slice, const CrowdUpdateContext& context, AvoidanceSampler* sampler)
{
    for (int i = 0; i < slice.count; ++i)
    {
        CrowdMember& member = slice.members[slice.first[i]];
        if (member.state == CrowdMember::kTraversingLink)
            continue;
        // Without avoidance, or without a sampler, the desired velocity passes straight through as
        // the new velocity.
        if ((member.parameters.updateFlags & CrowdMemberParameters::kObstacleAvoidance) == 0 || sampler == nullptr)
        {
            member.newVelocity = member.desiredVelocity;
            continue;
        }
        sampler->Reset();
        for (int n = 0; n < member.neighbourCount; ++n)
        {
            const uint32_t id = member.neighbours[n].id;
            if ((int)id < context.activeAgentCount)
            {
                const CrowdMember& other = context.members[context.activeAgents[id]];
                // Motion records are indexed by the neighbour id, the position in the active list,
                // whereas members are indexed by slot. Reading the other's live position or
                // velocity here would race with the job integrating it.
                const CrowdMotion& motion = context.motion[id];
                // Equals share the evasion half and half, while a neighbour of higher priority
                // leaves all of it to this member. Obstacles also get full weight.
                const float weight = other.parameters.priority == member.parameters.priority ? 0.5f
                    : other.parameters.priority > member.parameters.priority                 ? 1.0f
                                                                                               : 0.0f;
                sampler->AddCircle(motion.position, other.parameters.radius, weight, motion.velocity, motion.desiredVelocity);
            }
            else
            {
                const CrowdObstacle& obstacle = context.obstacles[context.activeObstacles[id - context.activeAgentCount]];
                sampler->AddCircle(obstacle.position, obstacle.radius, 1.0f, obstacle.velocity, obstacle.velocity);
            }
        }
        const Vector3f& p = member.position;
        for (int k = 0; k < member.boundary.segmentCount; ++k)
        {
            const Vector3f& a = member.boundary.segments[k].a;
            const Vector3f& b = member.boundary.segments[k].b;
            // Keeps only wall segments whose winding faces the member. Seen from p = (0, 0) in x
            // and z, a = (0, 1) and b = (1, 1) give 1 and are added; with the ends swapped the
            // result is -1 and the segment is skipped.
            if ((b.x - p.x) * (a.z - p.z) - (a.x - p.x) * (b.z - p.z) >= 0.0f)
                sampler->AddSegment(a, b);
        }
        const AvoidanceParams& params = context.avoidance[NavMeshCrowd::ClampAvoidanceIndex(member.parameters.avoidanceType)];
        sampler->SampleVelocity(p, member.parameters.radius, member.desiredSpeed, member.velocity, member.desiredVelocity,
            &member.newVelocity, params);
    }
}

void RecordMotion(const CrowdJobSlice& slice, const CrowdUpdateContext& context)
{
    // slice.first points into context.activeAgents, so the difference is the slice's offset in the
    // active list. Each job writes only its own range of records.
    CrowdMotion* motion = context.motion + (slice.first - context.activeAgents);
    for (int i = 0; i < slice.count; ++i)
    {
        const CrowdMember& member = slice.members[slice.first[i]];
        motion[i] = CrowdMotion{member.position, member.velocity, member.desiredVelocity};
    }
}

void IntegrateMembers(const CrowdJobSlice& slice, float deltaTime)
{
    for (int i = 0; i < slice.count; ++i)
    {
        CrowdMember& member = slice.members[slice.first[i]];
        // Holds the frame's starting position for now; FinishMovement turns it into a velocity. It
        // must be set before the continue below, since members on links are measured too.
        member.measuredVelocity = member.position;
        if (member.state == CrowdMember::kTraversingLink)
            continue;
        // The position advances with the velocity from before this frame's change, so the new
        // velocity takes effect on the next step.
        member.position += member.velocity * deltaTime;
        const float step = member.parameters.maxAcceleration * deltaTime;
        if (member.braking)
        {
            // A braking member ignores the sampled velocity. Speeding up is still limited by
            // acceleration, but slowing down is taken over at once, because a limited deceleration
            // could carry it past the end of its path.
            if (SqrMagnitude(member.desiredVelocity) > SqrMagnitude(member.velocity))
            {
                member.velocity = MoveTowards(member.velocity, member.desiredVelocity, step);
                member.desiredVelocity = member.velocity;
                member.newVelocity = member.velocity;
            }
            else
            {
                member.newVelocity = member.desiredVelocity;
                member.velocity = member.desiredVelocity;
            }
        }
        else
            member.velocity = MoveTowards(member.velocity, member.newVelocity, step);
    }
}

void NavMeshCrowd::ResolveCollisions(const CrowdUpdateContext& context)
{
    for (int iteration = 0; iteration < 4; ++iteration)
    {
        for (int k = 0; k < context.activeAgentCount; ++k)
        {
            CrowdMember& a = m_Members[context.activeAgents[k]];
            if (a.state == CrowdMember::kTraversingLink)
                continue;
            a.displacement = Vector3f::zero;
            float count = 0.0f;
            for (int n = 0; n < a.neighbourCount; ++n)
            {
                const uint32_t id = a.neighbours[n].id;
                Vector3f position;
                float radius;
                int priority, index;
                if ((int)id < context.activeAgentCount)
                {
                    const CrowdMember& b = m_Members[context.activeAgents[id]];
                    position = b.position;
                    radius = b.parameters.radius;
                    priority = b.parameters.priority;
                    index = context.activeAgents[id];
                }
                else
                {
                    const CrowdObstacle& b = m_Obstacles[context.activeObstacles[id - context.activeAgentCount]];
                    position = b.position;
                    radius = b.radius;
                    priority = kObstaclePriority;
                    index = context.activeAgentCount;
                }
                Vector3f diff(a.position.x - position.x, 0.0f, a.position.z - position.z);
                const float reach = a.parameters.radius + radius;
                const float d2 = diff.x * diff.x + diff.z * diff.z;
                if (d2 > reach * reach)
                    continue;
                const float d = std::sqrt(d2);
                float weight;
                if (d < 0.0001f)
                {
                    // Coincident centres give no direction to separate along, so each steps
                    // sideways to its own desired velocity. The index comparison picks opposite
                    // sides for two agents, so a pair with the same desired velocity doesn't move
                    // together.
                    diff = context.activeAgents[k] > index ? Vector3f(-a.desiredVelocity.z, 0.0f, a.desiredVelocity.x)
                                                           : Vector3f(a.desiredVelocity.z, 0.0f, -a.desiredVelocity.x);
                    weight = 0.01f;
                }
                else
                {
                    // Against an equal each side corrects half of the overlap; against a higher
                    // priority, which includes every obstacle, this member corrects all of it. The
                    // factor 0.7 softens each round to avoid overshooting.
                    const float f = priority == a.parameters.priority ? 0.5f : priority > a.parameters.priority ? 1.0f : 0.0f;
                    weight = f * (reach - d) * 0.7f / d;
                }
                a.displacement += diff * weight;
                count += 1.0f;
            }
            if (count > 0.0001f)
                a.displacement /= count;
        }
        for (int k = 0; k < context.activeAgentCount; ++k)
        {
            CrowdMember& a = m_Members[context.activeAgents[k]];
            if (a.state != CrowdMember::kTraversingLink)
                a.position += a.displacement;
        }
    }
}

void NavMeshCrowd::AnimateLinkTraversals(const CrowdUpdateContext& context, float deltaTime)
{
    for (int k = 0; k < context.activeAgentCount; ++k)
    {
        const int slot = context.activeAgents[k];
        CrowdMember& member = m_Members[slot];
        CrowdLinkTraversal& traversal = m_LinkTraversals[slot];
        if (member.stopped || traversal.link == 0 ||
            (member.parameters.updateFlags & CrowdMemberParameters::kAutoTraverseLinks) == 0)
            continue;
        // Despite its name, elapsed is a distance: it grows at twice the maximum speed and is
        // compared with the length of the link.
        traversal.elapsed += 2.0f * member.parameters.maxSpeed * deltaTime;
        const float elapsed = traversal.elapsed;
        if (elapsed > traversal.length)
            CompleteLinkTraversal(slot);
        // The first part of the crossing leads from where the member stood to the start of the
        // link. With length 4 and radius 0.5 it lasts until min(1.125, 0.6) = 0.6, so elapsed 0.3
        // is halfway to the link start and 2.3 is halfway across the link.
        const float ta = std::min(2.25f * member.parameters.radius, 0.15f * traversal.length);
        Vector3f direction;
        if (elapsed < ta)
        {
            const float u = elapsed / ta;
            member.position = traversal.startPosition + (traversal.linkStart - traversal.startPosition) * u;
            direction = traversal.linkStart - traversal.startPosition;
        }
        else
        {
            const float u = (elapsed - ta) / (traversal.length - ta);
            member.position = traversal.linkStart + (traversal.linkEnd - traversal.linkStart) * u;
            direction = traversal.linkEnd - traversal.linkStart;
        }
        direction.y = 0.0f;
        const float length = Magnitude(direction);
        // Reports the horizontal heading at maximum speed. The position above doesn't depend on
        // it.
        member.velocity = length > 0.0f ? direction * (member.parameters.maxSpeed / length) : Vector3f::zero;
    }
}

void FinishMovement(const CrowdJobSlice& slice, const CrowdUpdateContext& context, NavMeshQuery* query, float deltaTime)
{
    for (int i = 0; i < slice.count; ++i)
    {
        CrowdMember& member = slice.members[slice.first[i]];
        // Measured before the corridor adjusts the position, so it covers integration, collision
        // pushes and link movement. measuredVelocity holds the starting position up to this line.
        member.measuredVelocity = (member.position - member.measuredVelocity) / deltaTime;
    }
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.first[i];
        CrowdMember& member = slice.members[slot];
        // A member on a link isn't tied to its corridor, so it must not be pulled back onto the
        // mesh. Its remaining distance is reported as infinite because it isn't computed.
        if (slice.traversals[slot].link != 0)
        {
            member.remainingDistance = std::numeric_limits<float>::infinity();
            continue;
        }
        member.corridor.MovePosition(member.position, query, &context.filters[slot]);
        // The corridor keeps the member on the mesh and may stop it short of the wanted position,
        // so its answer is copied back.
        member.position = member.corridor.GetPosition();
        // These corners also serve the next frame: a member waiting at a link gets no new ones
        // during sensing, and TriggerLinkTraversals tests these.
        member.corridor.FindCorners(member.corners, member.cornerFlags, member.cornerPolygons, &member.cornerCount,
            CrowdMember::kMaxCorners, query);
        member.remainingDistance =
            CornerPathLength(member.position, member.corners, member.cornerFlags, member.cornerCount, member.corridor);
    }
}

// Collects the agents and obstacles this member could touch within two time units, soonest first.
// The swept boxes only give candidates; height overlap and contact time decide.
void FindNeighbours(CrowdMember& member, const CrowdUpdateContext& context)
{
    member.neighbourCount = 0;
    if (context.grid == nullptr)
        return;
    float box[4];
    SweptBox(member.position, member.velocity, member.parameters.radius, box);
    const int flags = (member.velocity.x < 0.0f ? AgentSpatialHash::kReverseColumns : 0) |
        (member.velocity.z < 0.0f ? AgentSpatialHash::kReverseRows : 0);
    uint16_t ids[kMaxNeighbourIds];
    const int found = context.grid->QueryItems(box[0], box[1], box[2], box[3], ids, kMaxNeighbourIds, flags);
    const float bottom = member.position.y, top = member.position.y + member.parameters.height;
    for (int i = 0; i < found; ++i)
    {
        Vector3f position, velocity;
        float radius, height;
        if (ids[i] < context.activeAgentCount)
        {
            const CrowdMember& other = context.members[context.activeAgents[ids[i]]];
            // Members of lower priority are left out, so a member neither avoids them nor is
            // pushed by them. They still list this one and do the yielding.
            if (&other == &member || other.parameters.priority < member.parameters.priority)
                continue;
            position = other.position;
            velocity = other.velocity;
            radius = other.parameters.radius;
            height = other.parameters.height;
        }
        else
        {
            const CrowdObstacle& obstacle = context.obstacles[context.activeObstacles[ids[i] - context.activeAgentCount]];
            position = obstacle.position;
            velocity = obstacle.velocity;
            radius = obstacle.radius;
            height = obstacle.height;
        }
        if (position.y > top || position.y + height < bottom)
            continue;
        const float d = std::sqrt(DistanceSqXZ(member.position, position));
        const float gap = d - radius - member.parameters.radius;
        float contact = 0.0f;
        if (gap > 0.00001f)
        {
            // closing is the relative velocity projected on the line between the centres, times d.
            // At distance 3 with radii of 0.5, the gap is 2; approaching at speed 2, closing is 6
            // and contact is 2 * 3 / 6 = 1. Overlapping bodies skip this and keep contact 0.
            const float closing = (member.velocity.x - velocity.x) * (position.x - member.position.x) +
                (member.velocity.z - velocity.z) * (position.z - member.position.z);
            contact = gap * d / closing;
            // A negative time means the two are drawing apart. Written as a negated range, the
            // test also rejects infinity and NaN, which a closing value of zero can produce.
            if (!(contact >= 0.0f && contact <= 2.0f))
                continue;
        }
        // Keep the eight soonest, in order.
        int at = member.neighbourCount;
        while (at > 0 && member.neighbours[at - 1].timeToContact > contact)
            --at;
        if (at >= CrowdMember::kMaxNeighbours)
            continue;
        // When the list is full the shift starts at its last entry, so the latest contact drops
        // out and the count stays the same.
        const int last = std::min(member.neighbourCount, CrowdMember::kMaxNeighbours - 1);
        for (int j = last; j > at; --j)
            member.neighbours[j] = member.neighbours[j - 1];
        member.neighbours[at] = CrowdNeighbour{ids[i], contact};
        if (member.neighbourCount < CrowdMember::kMaxNeighbours)
            ++member.neighbourCount;
    }
}

// Keeps the nearest wall segments sorted by distance, up to kMaxSegments. A full list refuses a
// segment as far as its last entry or farther; a nearer one is inserted and pushes the last entry
// out. The segment is two points of three floats each.
void CrowdBoundary::AddSegment(float distanceSquared, const float* segment)
{
    int at = 0;
    if (segmentCount > 0)
    {
        if (distanceSquared >= segments[segmentCount - 1].distanceSquared)
        {
            if (segmentCount >= kMaxSegments)
                return;
            at = segmentCount;
        }
        else
            while (at < segmentCount && segments[at].distanceSquared < distanceSquared)
                ++at;
    }
    const int last = std::min(segmentCount, kMaxSegments - 1);
    for (int j = last; j > at; --j)
        segments[j] = segments[j - 1];
    segments[at].a = Vector3f(segment[0], segment[1], segment[2]);
    segments[at].b = Vector3f(segment[3], segment[4], segment[5]);
    segments[at].distanceSquared = distanceSquared;
    if (segmentCount < kMaxSegments)
        ++segmentCount;
}

// Gathers the walls within range of position, from up to 16 polygons around the given one.
void CrowdBoundary::Update(PolygonRef polygon, const Vector3f& position, float range, NavMeshQuery* query,
    const NavMeshLayerFilter* filter)
{
    if (polygon == 0)
    {
        Reset();
        return;
    }
    // UpdateNeighboursAndBoundaries compares the member with this point later to decide when the
    // walls are out of date.
    center = position;
    segmentCount = 0;
    PolygonRef nearby[16];
    int nearbyCount = 0;
    query->CollectNearbyPolygons(polygon, position.GetPtr(), range, filter, nearby, nullptr, &nearbyCount, 16);
    const TiledNavMesh* mesh = query->GetMesh();
    float walls[18 * 6];
    PolygonRef refs[18];
    for (int i = 0; i < nearbyCount; ++i)
    {
        int count = 0;
        query->CollectWallSegments(nearby[i], filter, walls, refs, &count, 18);
        for (int k = 0; k < count; ++k)
        {
            // An edge with a polygon behind it is still a wall when the filter doesn't allow that
            // polygon, so only edges leading to walkable ground are skipped.
            if (refs[k] != 0)
            {
                const NavMeshTileSlot* tile;
                const NavMeshPolygon* neighbour;
                mesh->ResolvePolygonUnchecked(refs[k], &tile, &neighbour);
                if ((neighbour->flags & filter->walkableMask) != 0)
                    continue;
            }
            float t;
            const float distance = DistanceSqToSegmentXZ(position.GetPtr(), &walls[6 * k], &walls[6 * k + 3], t);
            if (distance <= range * range)
                AddSegment(distance, &walls[6 * k]);
        }
    }
}

void UpdateNeighboursAndBoundaries(const CrowdJobSlice& slice, const CrowdUpdateContext& context, NavMeshQuery* query)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int index = slice.first[i];
        CrowdMember& member = slice.members[index];
        const bool sensing = member.state != CrowdMember::kTraversingLink &&
            (member.parameters.updateFlags & CrowdMemberParameters::kObstacleAvoidance) != 0;
        if (!sensing)
        {
            member.neighbourCount = 0;
            continue;
        }
        FindNeighbours(member, context);
        const AgentCorridor& corridor = member.corridor;
        // Walls are dropped when the member is in its final polygon, or when its next corner is
        // the end or a link, so they can't steer it away from a point it has to reach.
        if (corridor.GetPathCount() == 0 || corridor.GetFirstPolygon() == corridor.GetLastPolygon() ||
            (member.cornerCount > 0 && (member.cornerFlags[0] & (kCornerEnd | kCornerOffMeshLink)) != 0))
        {
            member.boundary.Reset();
            continue;
        }
        const float range = 2.0f * Magnitude(member.velocity) + member.parameters.radius;
        // The walls stay in use until the member has moved a quarter of the range. At speed 3 and
        // radius 0.5 the range is 6.5, so they are collected again after about 1.6 units.
        if ((range / 4.0f) * (range / 4.0f) > DistanceSqXZ(member.boundary.center, member.position))
            continue;
        member.boundary.Update(corridor.GetFirstPolygon(), member.position, range, query, &context.filters[index]);
    }
}

// Checks the path only as far as the next corner's polygon, which keeps the cost per frame low.
// Changes farther along are noticed when the member gets nearer.
bool CheckPathValidity(const CrowdMember& member, const NavMeshQuery* query, const NavMeshLayerFilter* filter)
{
    const AgentCorridor& corridor = member.corridor;
    PolygonRef ahead = 0;
    if (member.cornerCount > 0 && member.cornerPolygons[0] != 0)
        ahead = member.cornerPolygons[0];
    else
        ahead = corridor.GetPathCount() < 2 ? corridor.GetFirstPolygon() : corridor.GetPath()[1];
    if (ahead == 0)
        return true;
    const PolygonRef* path = corridor.GetPath();
    for (int k = 0; k < corridor.GetPathCount(); ++k)
    {
        if (!query->IsPolygonPassable(path[k], filter))
            return false;
        // Polygons can all be passable and yet no longer be joined, so the connection into the
        // last one checked is tested too. The first polygon has no predecessor to test.
        if (path[k] == ahead)
            return k == 0 || query->GetMesh()->IsRuntimeLinkConnected(path[k - 1], ahead);
    }
    // Reached when the polygon ahead isn't in the path; by then each path polygon has been found
    // passable.
    return true;
}

void UpdateCornersAndPaths(const CrowdJobSlice& slice, const CrowdUpdateContext& context, NavMeshQuery* query)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int index = slice.first[i];
        CrowdMember& member = slice.members[index];
        const NavMeshLayerFilter* filter = &context.filters[index];
        if (member.state != CrowdMember::kWalking)
            continue;
        AgentCorridor& corridor = member.corridor;
        const NavMeshStatus status =
            corridor.FindCorners(member.corners, member.cornerFlags, member.cornerPolygons, &member.cornerCount, 3, query);
        if (member.cornerCount == 0)
            continue;
        const Vector3f& position = corridor.GetPosition();
        if (member.cornerCount == 1)
        {
            // A lone corner from a partial result means the corridor can't be followed to its end,
            // so it is marked invalid and not straightened.
            if (status & kNavMeshPartialResult)
                corridor.SetValid(false);
            else if (DistanceSqXZ(position, member.corners[0]) > 0.0001f)
                corridor.OptimizeVisibility(member.corners[0], query, filter);
            continue;
        }
        const Vector3f& second = member.corners[1];
        if (DistanceSqXZ(position, second) <= 0.0001f)
            continue;
        float t = 0.0f, cost = 0.0f, c0 = 0.0f, c1 = 0.0f;
        float normal[3];
        uint32_t hitFlags = 0;
        query->Raycast(corridor.GetFirstPolygon(), position.GetPtr(), second.GetPtr(), filter, &t, normal, &hitFlags, &cost,
            nullptr);
        // Only a ray that gets all the way to the second corner allows the first to be skipped.
        if (t != 1.0f)
            continue;
        float t0 = 0.0f, t1 = 0.0f;
        query->Raycast(corridor.GetFirstPolygon(), position.GetPtr(), member.corners[0].GetPtr(), filter, &t0, normal, &hitFlags,
            &c0, nullptr);
        query->Raycast(member.cornerPolygons[0], member.corners[0].GetPtr(), second.GetPtr(), filter, &t1, normal, &hitFlags,
            &c1, nullptr);
        // The straight line must also be cheaper, not just clear, since it may cross ground with a
        // higher cost. A direct cost of 5 against 3 + 4 through the first corner takes the
        // shortcut, while 8 leaves the path alone.
        if (cost < c0 + c1)
            corridor.OptimizeVisibility(second, query, filter);
    }
    for (int i = 0; i < slice.count; ++i)
    {
        const int index = slice.first[i];
        CrowdMember& member = slice.members[index];
        // Covers members in every state, not just walking ones. A corridor already marked invalid
        // isn't checked again, so this loop never makes it valid.
        if (member.corridor.IsValid())
            member.corridor.SetValid(CheckPathValidity(member, query, &context.filters[index]));
    }
}
