#pragma once
// The crowd: every agent of the loaded level as a member in a slot of one set of arrays, the
// obstacles they avoid, the pending target changes and the path searches, over one tiled mesh.
// Everything here runs on the main thread between updates.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Navigation/AgentCorridor.h"
#include "Runtime/Navigation/AgentSpatialHash.h"
#include "Runtime/Navigation/AvoidanceSampler.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/PathRequestQueue.h"

class TiledNavMesh;
class HeightProvider;
class TimingContext;
class JobScheduler;

struct CrowdMemberParameters
{
    enum : uint8_t { kObstacleAvoidance = 1, kAutoTraverseLinks = 2, kArrivalBraking = 4 };
    float radius = 0.0f;
    float height = 0.0f;
    float maxAcceleration = 0.0f;
    float maxSpeed = 0.0f;
    int priority = 0; // 99 is the most important
    uint8_t updateFlags = 0;
    uint8_t avoidanceType = 0;
    uint8_t pad[2] = {};
    uint32_t walkableMask = 0xFFFFFFFFu;
};

struct CrowdBoundarySegment
{
    Vector3f a;
    Vector3f b;
    float distanceSquared;
};

struct CrowdBoundary
{
    enum { kMaxSegments = 8 };
    Vector3f center;
    CrowdBoundarySegment segments[kMaxSegments];
    int segmentCount;
    void Reset();
    void Update(PolygonRef polygon, const Vector3f& position, float range, NavMeshQuery* query, const NavMeshLayerFilter* filter);
    void AddSegment(float distanceSquared, const float* segment);
};

struct CrowdNeighbour
{
    uint32_t id;
    float timeToContact;
};

struct CrowdMember
{
    enum : uint8_t { kIdle = 0, kWalking = 1, kTraversingLink = 2, kWaitingAtLink = 3 };
    enum { kMaxNeighbours = 8, kMaxCorners = 4 };

    AgentCorridor corridor;
    CrowdBoundary boundary;
    CrowdMemberParameters parameters;
    CrowdNeighbour neighbours[kMaxNeighbours];
    int neighbourCount; // in a free slot: the next free slot
    PolygonRef cornerPolygons[kMaxCorners];
    Vector3f corners[kMaxCorners];
    uint8_t cornerFlags[kMaxCorners];
    int cornerCount;
    Vector3f position;
    Vector3f displacement;
    Vector3f desiredVelocity;
    Vector3f velocity;
    Vector3f newVelocity;
    Vector3f measuredVelocity;
    float remainingDistance;
    float topologyTimer;
    float desiredSpeed;
    uint8_t state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    uint8_t requestPending;
};

struct CrowdLinkTraversal
{
    Vector3f startPosition;
    Vector3f linkStart;
    Vector3f linkEnd;
    PolygonRef link;
    float elapsed;
    float length;
};

struct CrowdTargetRequest
{
    enum : uint8_t { kFailed = 0, kDone = 1, kWaiting = 2, kSearching = 3, kAdjustOnly = 4 };
    enum { kMaxTrail = 32 };
    uint8_t state;
    int slot;
    PolygonRef target;
    Vector3f targetPoint;
    uint32_t queueHandle;
    PolygonRef adjustment;
    Vector3f adjustmentPoint;
    PolygonRef trail[kMaxTrail];
    int trailCount;
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    float radius;
    float height;
};

// What every phase of an update reads; built afresh at the start of each.
// What avoidance reads of a neighbour, by active index, as steering left it: each job integrates
// its own members right after avoiding, while other jobs still avoid them.
struct CrowdMotion
{
    Vector3f position;
    Vector3f velocity;
    Vector3f desiredVelocity;
};

struct CrowdUpdateContext
{
    AvoidanceParams* avoidance;
    AgentSpatialHash* grid;
    NavMeshLayerFilter* filters;
    CrowdMember* members;
    CrowdObstacle* obstacles;
    const int* activeAgents;
    const int* activeObstacles;
    int activeAgentCount;
    int activeObstacleCount;
    // Member positions by slot as they stood when steering began: arrivals move members while
    // other jobs' separation reads them.
    const Vector3f* steerPositions;
    CrowdMotion* motion;
};

// A consecutive range of the active list, worked on by one job.
struct CrowdJobSlice
{
    CrowdMember* members;
    CrowdLinkTraversal* traversals;
    const int* first;
    int count;
};

// Jobs for an update: one without workers or below 50 members, else one per 50 members up to
// min(4 x (workers + 1), 16).
int CrowdJobCount(int activeCount, int workerCount);
// Slice k of the active list gets remaining / (jobs - k) entries.
void SplitCrowdSlices(int activeCount, int jobCount, int* sizes);

void UpdateNeighboursAndBoundaries(const CrowdJobSlice& slice, const CrowdUpdateContext& context, NavMeshQuery* query);
void UpdateCornersAndPaths(const CrowdJobSlice& slice, const CrowdUpdateContext& context, NavMeshQuery* query);
void FindNeighbours(CrowdMember& member, const CrowdUpdateContext& context);
bool CheckPathValidity(const CrowdMember& member, const NavMeshQuery* query, const NavMeshLayerFilter* filter);
void ComputeSteering(const CrowdJobSlice& slice, const CrowdUpdateContext& context, float deltaTime);
void ComputeAvoidance(const CrowdJobSlice& slice, const CrowdUpdateContext& context, AvoidanceSampler* sampler);
void IntegrateMembers(const CrowdJobSlice& slice, float deltaTime);
// Copies the slice's members into the context's motion records for the avoidance that follows.
void RecordMotion(const CrowdJobSlice& slice, const CrowdUpdateContext& context);
void FinishMovement(const CrowdJobSlice& slice, const CrowdUpdateContext& context, NavMeshQuery* query, float deltaTime);

class NavMeshCrowd
{
public:
    enum { kAvoidanceSets = 5, kPathCapacity = 256, kJobQueryCount = 16, kCrowdQueryNodes = 512 };

    NavMeshCrowd();
    ~NavMeshCrowd();
    NavMeshCrowd(const NavMeshCrowd&) = delete;
    NavMeshCrowd& operator=(const NavMeshCrowd&) = delete;

    bool Init(int initialAgentCapacity, int pathIterations);
    bool SetNavMesh(const TiledNavMesh* mesh, float extentBase);
    void SetHeightProvider(const HeightProvider* provider);
    void Purge();
    void Update(float deltaTime, TimingContext* timing);
    int PrepareUpdate(float deltaTime, TimingContext* timing);
    // The scheduler the job phases run on; null means the engine's own.
    void SetJobScheduler(JobScheduler* scheduler) { m_Scheduler = scheduler; }
    // How many jobs the last update ran its phases in.
    int GetLastJobCount() const { return m_LastJobCount; }

    bool AddAgent(int& handle, const Vector3f& position, const CrowdMemberParameters& parameters);
    void RemoveAgent(int& handle);
    // No range checks: callers hold a handle the crowd gave them (IsValidHandle tells).
    CrowdMember* GetAgent(int handle) { return &m_Members[handle]; }
    const CrowdMember* GetAgent(int handle) const { return &m_Members[handle]; }
    NavMeshLayerFilter* GetAgentFilter(int handle) { return &m_Filters[handle]; }
    CrowdLinkTraversal* GetAgentLinkTraversal(int handle) { return &m_LinkTraversals[handle]; }
    bool IsValidHandle(int handle) const { return handle >= 0 && handle < m_AgentCapacity && m_Members[handle].active; }

    void UpdateAgentParameters(int handle, const CrowdMemberParameters& parameters);
    void SetAgentLayerCosts(int handle, const float* costs, int count);
    void SetAgentLayerCost(int handle, int layer, float cost);
    void SetLayerCostForAllAgents(int layer, float cost);

    bool RequestMoveTarget(int handle, PolygonRef polygon, const Vector3f& point);
    bool AdjustMoveTarget(int handle, PolygonRef polygon, const Vector3f& point);
    void SetAgentPath(int handle, const Vector3f& start, const Vector3f& target, const PolygonRef* polygons, int count,
        bool partial);
    void ResetAgentPath(int handle);

    void MoveAgent(int handle, const Vector3f& point);
    void UpdateAgentPosition(int handle, const Vector3f& point);
    void SetAgentVelocity(int handle, const Vector3f& velocity) { m_Members[handle].velocity = velocity; }
    void SetAgentStopped(int handle, bool stopped) { m_Members[handle].stopped = stopped ? 1 : 0; }
    bool RelocateAgent(int handle);

    float GetRemainingDistance(int handle);
    void GetSteeringTarget(Vector3f& out, const CrowdMember& member) const;

    void CompleteLinkTraversal(int handle);
    bool IsLinkOccupied(PolygonRef link) const { return m_OccupiedLinks.Contains(link); }
    void OccupyLink(PolygonRef link) { m_OccupiedLinks.Add(link); }

    bool AddObstacle(int& handle);
    void RemoveObstacle(int& handle);
    CrowdObstacle* GetObstacle(int handle) { return &m_Obstacles[handle]; }
    void SetObstaclePosition(int handle, const Vector3f& position) { m_Obstacles[handle].position = position; }
    void SetObstacleVelocity(int handle, const Vector3f& velocity) { m_Obstacles[handle].velocity = velocity; }
    void SetObstacleSize(int handle, float radius, float height)
    {
        m_Obstacles[handle].radius = radius;
        m_Obstacles[handle].height = height;
    }

    // Any index past the last set means the last (the finest) one.
    AvoidanceParams* GetAvoidanceParameters(int index) { return &m_AvoidanceSets[ClampAvoidanceIndex(index)]; }
    void SetAvoidanceParameters(int index, const AvoidanceParams& params) { m_AvoidanceSets[ClampAvoidanceIndex(index)] = params; }
    static int ClampAvoidanceIndex(int index) { return index < 0 ? 0 : index >= kAvoidanceSets ? kAvoidanceSets - 1 : index; }

    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetFirstFreeSlot() const { return m_FirstFreeSlot; }
    int GetPathIterations() const { return m_PathIterations; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetObstaclesInUse() const { return m_ObstaclesInUse; }
    int GetTargetRequestCount() const { return m_TargetRequestCount; }
    const CrowdTargetRequest& GetTargetRequest(int i) const { return m_TargetRequests[i]; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }
    NavMeshQuery* GetNavMeshQuery() const { return m_Query; }
    PathRequestQueue& GetPathRequestQueue() { return m_PathQueue; }
    AgentSpatialHash* GetSpatialHash() const { return m_SpatialHash; }
    const PolyRefSet& GetOccupiedLinks() const { return m_OccupiedLinks; }
    static NavMeshQuery* GetJobQuery(int index);
    int GetActiveAgentCount() const { return m_ActiveAgentCount; }
    const int* GetActiveAgents() const { return m_ActiveAgents; }
    CrowdUpdateContext MakeUpdateContext();

private:
    void UpdateTargetRequests();
    void OptimizeOneTopology(float deltaTime);
    void RebuildSpatialHash();
    void RunCrowdJobs(const CrowdUpdateContext& context, float deltaTime);
    void TriggerLinkTraversals(const CrowdUpdateContext& context);
    void ResolveCollisions(const CrowdUpdateContext& context);
    void AnimateLinkTraversals(const CrowdUpdateContext& context, float deltaTime);
    bool GrowAgents(int capacity);
    bool GrowObstacles(int capacity);
    void RecreateSpatialHash();
    void InvalidatePathAfterFilterChange(int handle);
    CrowdTargetRequest* FindOrAppendRequest(int handle, bool* appended);
    void ResetToIdle(int handle, PolygonRef polygon, const Vector3f& position);
    int FindCorners(const CrowdMember& member, Vector3f* corners, uint8_t* flags, PolygonRef* refs) const;

    int m_AgentCapacity = 0;
    int m_FirstFreeSlot = 0;
    int m_PathIterations = 0;
    CrowdMember* m_Members = nullptr;
    CrowdLinkTraversal* m_LinkTraversals = nullptr;
    NavMeshLayerFilter* m_Filters = nullptr;
    PathRequestQueue m_PathQueue;
    AvoidanceParams m_AvoidanceSets[kAvoidanceSets];
    AgentSpatialHash* m_SpatialHash = nullptr;
    PolygonRef* m_PathBuffer = nullptr;
    PolyRefSet m_OccupiedLinks;
    int* m_ActiveAgents = nullptr;
    int* m_ActiveObstacles = nullptr;
    int m_ActiveAgentCount = 0;
    int m_ActiveObstacleCount = 0;
    int m_ObstacleCapacity = 0;
    int m_ObstaclesInUse = 0;
    uint8_t* m_ObstacleInUse = nullptr;
    CrowdObstacle* m_Obstacles = nullptr;
    Vector3f m_QueryExtents = Vector3f::zero;
    CrowdTargetRequest* m_TargetRequests = nullptr;
    int m_TargetRequestCount = 0;
    NavMeshQuery* m_Query = nullptr;
    int m_LastJobCount = 0;
    JobScheduler* m_Scheduler = nullptr;
    Vector3f* m_SteerPositions = nullptr;
    CrowdMotion* m_Motion = nullptr;
    AvoidanceSampler* m_Samplers[kJobQueryCount] = {};
};

// Total 3D length from the position through the corners when the last one ends the path, else
// +infinity; without corners the straight distance to the target of a one-polygon corridor.
float CornerPathLength(const Vector3f& position, const Vector3f* corners, const uint8_t* flags, int count,
    const AgentCorridor& corridor);
