// The crowd at scale, side by side in one run: 1,000 agents walking between seeded random points of
// the 64 x 64-cell mesh for 300 updates of 0.02 s,
// - on a scheduler with 4 workers against one with none (goal: at least 2.5x on 4 cores), reported
//   as time per agent-update of each and their ratio;
// - on one thread against Detour's dtCrowd moving 1,000 agents of the same radius, speed,
//   acceleration and avoidance quality (7 divisions, 3 rings, depth 3) on the same polygons
//   (goal: within 1.5x per update).
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>

#include <chrono>
#include <memory>
#include <random>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Support/NavMeshDetourTwins.h"

namespace
{
using Clock = std::chrono::steady_clock;
// One run is 300,000 agent-updates and covers 300 * 0.02 = 6 simulated seconds.
const int kAgents = 1000, kUpdates = 300;
const float kStep = 0.02f;

// The input shared by every run. Agent i has its start and its target at floats 3 * i to 3 * i + 2
// of the two vectors, and the meshes stay owned here while crowds borrow them.
struct CrowdBench
{
    std::unique_ptr<NavMeshDetourTwins::Meshes> twins;
    std::vector<float> starts, targets;
};

// Built once on first use and kept for the life of the process, so all runs of both crowds start
// from identical data.
const CrowdBench& Bench()
{
    static const CrowdBench* bench = [] {
        NavMeshDetourTwins::TwinShape shape;
        shape.tiles = 4;
        shape.quads = 16;
        shape.quad = 1.0f;
        shape.flat = true;
        shape.triangles = true;
        CrowdBench* b = new CrowdBench();
        b->twins = std::make_unique<NavMeshDetourTwins::Meshes>(shape);
        std::mt19937 random(11);
        // The margin of 0.5 equals the agent radius, so no agent is placed with its centre closer
        // than that to the edge of the 64-unit square.
        std::uniform_real_distribution<float> across(0.5f, 63.5f);
        for (int i = 0; i < kAgents; ++i)
        {
            // Each agent takes four draws in a fixed order: start x, start z, target x, target z.
            // Reordering them changes the whole scenario and makes results incomparable with
            // earlier ones.
            b->starts.insert(b->starts.end(), {across(random), 0.0f, across(random)});
            b->targets.insert(b->targets.end(), {across(random), 0.0f, across(random)});
        }
        return b;
    }();
    return *bench;
}

// Radius, height, acceleration and speed are repeated by hand in RunDetour; change them in both
// places or the crowds no longer do comparable work.
CrowdMemberParameters Parameters()
{
    CrowdMemberParameters p;
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.priority = 49;
    p.updateFlags = CrowdMemberParameters::kObstacleAvoidance | CrowdMemberParameters::kAutoTraverseLinks |
        CrowdMemberParameters::kArrivalBraking;
    p.avoidanceType = 4;
    return p;
}

// Seconds for the 300 updates of our crowd on the given scheduler.
double RunOurs(const CrowdBench& b, JobScheduler* scheduler, float* checksum)
{
    // A new crowd per call puts every agent back at its start, so later runs do not continue from
    // where earlier ones ended.
    NavMeshCrowd crowd;
    crowd.Init(4, 100);
    crowd.SetNavMesh(&b.twins->ours, 5.0f);
    crowd.SetJobScheduler(scheduler);
    const CrowdMemberParameters p = Parameters();
    NavMeshLayerFilter filter;
    for (int i = 0; i < kAgents; ++i)
    {
        int handle = -1;
        // An agent that cannot be added is left out along with its move request, so the run goes
        // on with fewer agents.
        if (!crowd.AddAgent(handle, Vector3f(&b.starts[3 * (size_t)i]), p))
            continue;
        PolygonRef target = 0;
        Vector3f nearest;
        // The move request needs a polygon and a point on it, so the raw target is first snapped
        // to the mesh.
        crowd.GetNavMeshQuery()->LocateNearestPolygon(&b.targets[3 * (size_t)i], crowd.GetQueryExtents().GetPtr(), &filter,
            &target, nearest.GetPtr());
        crowd.RequestMoveTarget(handle, target, nearest);
    }
    // The clock starts after all agents are placed and have their targets; only the updates are
    // measured.
    const Clock::time_point t0 = Clock::now();
    for (int u = 0; u < kUpdates; ++u)
        crowd.Update(kStep, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The loop covers slots rather than agents, hence the validity test. Summing final positions
    // makes the result depend on the whole simulation, so none of it can be dropped as unused.
    for (int i = 0; i < crowd.GetAgentCapacity(); ++i)
        if (crowd.IsValidHandle(i))
            *checksum += crowd.GetAgent(i)->position.x;
    return seconds;
}

// Detour's counterpart of RunOurs: same starts, targets and step, with setup again outside the
// timing.
double RunDetour(const CrowdBench& b, float* checksum)
{
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(kAgents, 0.5f, b.twins->detour);
    // Starting from a copy of profile 0 keeps Detour's defaults for the fields not assigned below.
    // The result is stored in slot 3, which obstacleAvoidanceType selects further down.
    dtObstacleAvoidanceParams params = *crowd->getObstacleAvoidanceParams(0);
    params.velBias = 0.7f;
    params.weightDesVel = 0.2f;
    params.weightCurVel = 0.1f;
    params.weightSide = 0.8f;
    params.weightToi = 1.0f;
    params.horizTime = 2.0f;
    params.adaptiveDivs = 7;
    params.adaptiveRings = 3;
    params.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(3, &params);
    // Zeroing the struct leaves the query filter type at 0, the same filter that getFilter(0)
    // supplies for snapping the targets.
    dtCrowdAgentParams ap = {};
    ap.radius = 0.5f;
    ap.height = 2.0f;
    ap.maxAcceleration = 8.0f;
    ap.maxSpeed = 3.5f;
    // Both ranges are multiples of the radius: 0.5 * 12 = 6 and 0.5 * 30 = 15. They have to follow
    // if the radius changes.
    ap.collisionQueryRange = 0.5f * 12.0f;
    ap.pathOptimizationRange = 0.5f * 30.0f;
    // separationWeight only takes effect because DT_CROWD_SEPARATION is among the flags.
    ap.updateFlags = DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    ap.obstacleAvoidanceType = 3;
    ap.separationWeight = 2.0f;
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    const float extents[3] = {10.0f, 7.5f, 10.0f};
    for (int i = 0; i < kAgents; ++i)
    {
        // Detour returns -1 when the agent cannot be added.
        const int index = crowd->addAgent(&b.starts[3 * (size_t)i], &ap);
        if (index < 0)
            continue;
        dtPolyRef target = 0;
        float nearest[3];
        query->findNearestPoly(&b.targets[3 * (size_t)i], extents, crowd->getFilter(0), &target, nearest);
        crowd->requestMoveTarget(index, target, nearest);
    }
    const Clock::time_point t0 = Clock::now();
    for (int u = 0; u < kUpdates; ++u)
        crowd->update(kStep, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // getAgentCount is the size of the agent pool, not the number in use, so inactive entries have
    // to be skipped.
    for (int i = 0; i < crowd->getAgentCount(); ++i)
        if (crowd->getAgent(i)->active)
            *checksum += crowd->getAgent(i)->npos[0];
    // Detour allocates the crowd with its own allocator, so it must go back through dtFreeCrowd
    // instead of delete.
    dtFreeCrowd(crowd);
    return seconds;
}

struct SchedulerDeleter
{
    void operator()(JobScheduler* s) const { delete s; }
};

// The three runs in turns within each iteration, so the machine's load falls on all alike.
void BM_CrowdWorkersAndDetour(benchmark::State& state)
{
    const CrowdBench& b = Bench();
    // Both schedulers are created before the loop, so starting threads is not timed, and they
    // outlive the crowds that RunOurs builds on them.
    std::unique_ptr<JobScheduler, SchedulerDeleter> none(new JobScheduler(0, JobScheduler::kGroupCount, -1));
    std::unique_ptr<JobScheduler, SchedulerDeleter> four(new JobScheduler(4, JobScheduler::kGroupCount, -1));
    double alone = 0.0, shared = 0.0, detour = 0.0;
    float ours = 0.0f, theirs = 0.0f;
    for (auto _ : state)
    {
        alone += RunOurs(b, none.get(), &ours);
        shared += RunOurs(b, four.get(), &ours);
        detour += RunDetour(b, &theirs);
    }
    benchmark::DoNotOptimize(ours + theirs);
    const double runs = (double)state.iterations(), agentUpdates = (double)kAgents * kUpdates;
    // A run of 1.5 s gives 1.5e6 / 300,000 = 5 microseconds per agent-update, or 5 ms per update
    // of all 1,000 agents.
    state.counters["us_per_agent_update_0_workers"] = 1e6 * alone / runs / agentUpdates;
    state.counters["us_per_agent_update_4_workers"] = 1e6 * shared / runs / agentUpdates;
    // Above 1 means the workers helped, while time_ratio_to_detour above 1 means this crowd is
    // slower than Detour's.
    state.counters["worker_speedup"] = alone / shared;
    state.counters["ms_per_update_ours_1_thread"] = 1e3 * alone / runs / kUpdates;
    state.counters["ms_per_update_detour"] = 1e3 * detour / runs / kUpdates;
    state.counters["time_ratio_to_detour"] = alone / detour;
}
// The iteration count is fixed because each iteration already simulates 900 crowd updates.
BENCHMARK(BM_CrowdWorkersAndDetour)->Unit(benchmark::kSecond)->Iterations(2);
} // namespace
