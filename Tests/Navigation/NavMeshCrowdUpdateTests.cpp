// The crowd's frame before motion: the job split, served target requests, the one topology
// optimisation, neighbours by time to contact and priority, walls, and the same sensing whatever
// the number of workers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NavMeshPathTestMeshes.h"
#include "Navigation/NavMeshAgentTestFloor.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Support/CrowdTestParameters.h"

namespace
{
// Builds small navigation meshes by hand, runs a crowd over them and compares the resulting member
// state with values worked out on paper. The usual path is Init, SetNavMesh, AddAgent, then a
// target or a ready path for the returned handle, then one or more updates with a fixed step,
// mostly 0.02 seconds. The crowd receives the mesh by pointer, so the mesh is declared before the
// crowd and is destroyed after it. Polygons are named by or-ing an index into the tile reference.
// The later motion tests replay the same steps with their own arithmetic or watch the states that
// members pass through.
CrowdMemberParameters Walker(int priority = 49)
{
    return CrowdWalker(priority);
}

// A row of unit squares along x, each a polygon; a tile large enough for long searches.
struct Row
{
    std::vector<uint8_t> set;
    TiledNavMesh mesh;
    // Or-ing a polygon index into this reference names the polygon, so tile | 5 is the square from
    // x = 5 to x = 6.
    TileRef tile = 0;
    explicit Row(int count)
    {
        NavMeshTileBuilder b;
        // Neighbour numbers are one-based and 0 means no neighbour, in the edge order low x, high
        // z, high x, low z. With count 3, square 0 gets 2 on its right, square 1 gets 1 and 3, and
        // square 2 gets 2 on its left.
        for (int i = 0; i < count; ++i)
            Rect(b, (float)i, (float)i + 1, 0, 1, i > 0 ? (uint16_t)i : (uint16_t)0, 0,
                i + 1 < count ? (uint16_t)(i + 2) : (uint16_t)0, 0);
        set = BuildNavMeshTileSet(NavMeshTestTiles::GridParameters(1, 512), {{1u << 9, b.Build()}});
        // Googletest's ASSERT macros return from the enclosing function and can't be used in a
        // constructor, so a failed load is only recorded here and the test goes on.
        EXPECT_EQ(kNavMeshSuccess, mesh.LoadTileSet(set.data(), set.size()));
        tile = mesh.FindTileRef(0, 0, 0);
    }
};

// A 20 x 20 floor of one tile holding a 2 x 2 grid of 10 x 10 squares.
NavMeshTileBuilder Floor()
{
    NavMeshTileBuilder b;
    // Neighbours are one-based here too: 3 and 2 are polygon 2 across z = 10 and polygon 1 across
    // x = 10. The polygon index is therefore 1 for x >= 10 plus 2 for z >= 10, and later tests
    // compute it that way, so the order of these four calls matters.
    Rect(b, 0, 10, 0, 10, 0, 3, 2, 0);
    Rect(b, 10, 20, 0, 10, 1, 4, 0, 0);
    Rect(b, 0, 10, 10, 20, 0, 0, 4, 1);
    Rect(b, 10, 20, 10, 20, 3, 0, 0, 2);
    return b;
}

struct SchedulerDeleter
{
    void operator()(JobScheduler* s) const { delete s; }
};
} // namespace

// The expected count is the active members divided by 50, rounded down, but at least one: 149
// gives 2 and 0 gives 1. The worker count caps it: 1000 members would allow 20 jobs, yet three
// workers give 16, one gives 8 and none leaves a single job.
TEST(CrowdJobs, MembersAreSplitIntoJobsOfFiftyAtLeast)
{
    struct Case
    {
        int active, workers, jobs;
    } cases[] = {{49, 3, 1}, {50, 3, 1}, {100, 3, 2}, {1000, 3, 16}, {1000, 0, 1}, {1000, 1, 8}, {0, 3, 1}, {149, 3, 2}};
    for (const Case& k : cases)
        EXPECT_EQ(k.jobs, CrowdJobCount(k.active, k.workers)) << k.active << " with " << k.workers;
    int sizes[16];
    // The remainder goes to the last slices: 100 over 3 is 33 each with 1 left, so the third gets
    // 34.
    SplitCrowdSlices(100, 3, sizes);
    EXPECT_EQ(33, sizes[0]);
    EXPECT_EQ(33, sizes[1]);
    EXPECT_EQ(34, sizes[2]);
    SplitCrowdSlices(1000, 16, sizes);
    int total = 0;
    for (int k = 0; k < 16; ++k)
    {
        // 16 x 62 is 992, which leaves 8 members over. With sizes that never decrease and a total
        // of 1000, the only split that passes is eight slices of 62 followed by eight of 63.
        EXPECT_TRUE(sizes[k] == 62 || sizes[k] == 63) << k;
        if (k > 0)
        {
            EXPECT_GE(sizes[k], sizes[k - 1]);
        }
        total += sizes[k];
    }
    EXPECT_EQ(1000, total);
}

TEST(CrowdUpdate, RequestsAreSearchedWithinTheBudgetAndJoinTheCorridor)
{
    Row row(260);
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&row.mesh, 5.0f));
    TimingContext timing;
    crowd.Update(0.02f, &timing);
    // An empty crowd reports 0 jobs although CrowdJobCount gives 1 for no members, so this also
    // tells that the update ended before any split.
    EXPECT_EQ(0, crowd.GetLastJobCount());

    // A near target is found in the first update.
    int near = -1;
    ASSERT_TRUE(crowd.AddAgent(near, Vector3f(0.5f, 0, 0.5f), Walker()));
    ASSERT_TRUE(crowd.RequestMoveTarget(near, row.tile | 5, Vector3f(5.5f, 0, 0.5f)));
    crowd.Update(0.02f, &timing);
    EXPECT_EQ(1, crowd.GetLastJobCount());
    EXPECT_EQ(0, crowd.GetTargetRequestCount());
    // This pointer is not used after the next AddAgent below; members are fetched again by handle
    // from there on.
    const CrowdMember* member = crowd.GetAgent(near);
    EXPECT_EQ(0, member->requestPending);
    EXPECT_EQ(CrowdMember::kWalking, member->state);
    // The corridor includes both ends: squares 0 to 5 make six polygons.
    ASSERT_EQ(6, member->corridor.GetPathCount());
    EXPECT_EQ(row.tile | 5, member->corridor.GetLastPolygon());
    EXPECT_EQ(Vector3f(5.5f, 0, 0.5f), member->corridor.GetTarget());
    EXPECT_FALSE(member->corridor.IsStale());
    EXPECT_TRUE(member->corridor.IsValid());
    ASSERT_GE(member->cornerCount, 1);
    EXPECT_NE(0, member->cornerFlags[member->cornerCount - 1] & kCornerEnd);

    // A far one takes more than the budget; meanwhile the member stands on its polygon. When the
    // result no longer starts where the member's corridor ends, the request fails and goes.
    int far = -1;
    ASSERT_TRUE(crowd.AddAgent(far, Vector3f(0.5f, 0, 0.5f), Walker()));
    // The path would run through 241 squares. The near member's request is already gone, so the
    // single request left after the next update belongs to this member.
    ASSERT_TRUE(crowd.RequestMoveTarget(far, row.tile | 240, Vector3f(240.5f, 0, 0.5f)));
    crowd.Update(0.02f, &timing);
    ASSERT_EQ(1, crowd.GetTargetRequestCount());
    EXPECT_EQ(CrowdTargetRequest::kSearching, crowd.GetTargetRequest(0).state);
    EXPECT_EQ(1, crowd.GetAgent(far)->corridor.GetPathCount());
    // The search began at square 0. With the corridor now ending on square 3, the finished path
    // has nothing to join. The position moves along with it so that member and corridor agree.
    crowd.GetAgent(far)->corridor.Reset(row.tile | 3, Vector3f(3.5f, 0, 0.5f));
    crowd.GetAgent(far)->position = Vector3f(3.5f, 0, 0.5f);
    // The bound turns a request that never ends into a failed count below instead of an endless
    // loop.
    for (int i = 0; i < 10 && crowd.GetTargetRequestCount() > 0; ++i)
        crowd.Update(0.02f, &timing);
    EXPECT_EQ(0, crowd.GetTargetRequestCount());
    // A failed request must clear the pending mark as well, and the corridor must stay the single
    // polygon it was reset to rather than take part of the rejected path.
    EXPECT_EQ(0, crowd.GetAgent(far)->requestPending);
    EXPECT_EQ(1, crowd.GetAgent(far)->corridor.GetPathCount());
    EXPECT_EQ(row.tile | 3, crowd.GetAgent(far)->corridor.GetFirstPolygon());
}

// Records the crowd's timer calls as +label and -label.
class RecordingTiming : public TimingContext
{
public:
    // The sign is what tells a start from a stop, so the record is only unambiguous for labels
    // other than 0.
    void StartTimer(int label) override { calls.push_back(label); }
    void StopTimer(int label) override { calls.push_back(-label); }
    std::vector<int> calls;
};

TEST(CrowdUpdate, RequestsAndTopologyAreTimedAsSixAndTheGridAsFour)
{
    Row row(8);
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&row.mesh, 5.0f));
    RecordingTiming timing;
    timing.timerEnabled = 1;
    // No member: the preparation stops before any timer.
    crowd.Update(0.02f, &timing);
    EXPECT_TRUE(timing.calls.empty());
    int handle = -1;
    ASSERT_TRUE(crowd.AddAgent(handle, Vector3f(0.5f, 0, 0.5f), Walker()));
    ASSERT_TRUE(crowd.RequestMoveTarget(handle, row.tile | 5, Vector3f(5.5f, 0, 0.5f)));
    crowd.Update(0.02f, &timing);
    // The empty update before recorded nothing, so these four entries belong to one update. Timer
    // 6 must stop before 4 starts: the two spans follow each other and don't nest.
    EXPECT_EQ(std::vector<int>({6, -6, 4, -4}), timing.calls);
    // With the timer flag clear the context hears nothing.
    timing.calls.clear();
    timing.timerEnabled = 0;
    crowd.Update(0.02f, &timing);
    EXPECT_TRUE(timing.calls.empty());
    // A null context is accepted as well; the check is simply that the call returns.
    crowd.Update(0.02f, nullptr);
}

TEST(CrowdUpdate, AFullQueueLeavesLaterRequestsWaiting)
{
    Row row(260);
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&row.mesh, 5.0f));
    // Nine members go into a crowd initialised with 4, so that number is no upper limit on
    // members. Nine is one more than the eight searches that can be under way at once.
    int handles[9];
    for (int& h : handles)
    {
        ASSERT_TRUE(crowd.AddAgent(h, Vector3f(0.5f, 0, 0.5f), Walker()));
        // All nine share the same long route, so none of the first eight can finish in the first
        // update and free a place for the ninth.
        ASSERT_TRUE(crowd.RequestMoveTarget(h, row.tile | 250, Vector3f(250.5f, 0, 0.5f)));
    }
    crowd.Update(0.02f, nullptr);
    ASSERT_EQ(9, crowd.GetTargetRequestCount());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CrowdTargetRequest::kSearching, crowd.GetTargetRequest(i).state) << i;
    EXPECT_EQ(CrowdTargetRequest::kWaiting, crowd.GetTargetRequest(8).state);
    for (int i = 0; i < 200 && crowd.GetTargetRequestCount() > 0; ++i)
        crowd.Update(0.02f, nullptr);
    EXPECT_EQ(0, crowd.GetTargetRequestCount());
    // The last handle is the one that had to wait; its corridor must end on the target like the
    // others.
    for (int h : handles)
        EXPECT_EQ(row.tile | 250, crowd.GetAgent(h)->corridor.GetLastPolygon()) << h;
}

// The step of 0.2 is added to both timers first, then the longest waiting member is served and its
// timer returns to 0. From 0.4 and 0.45 they reach 0.6 and 0.65, so b is served and a keeps 0.6.
// On a tie at 0.6 the second member wins. In the last case 0.3 and 0.4 are both too short a wait,
// so neither is reset.
TEST(CrowdUpdate, OnlyTheLongestWaitingMemberGetsATopologyPass)
{
    Row row(12);
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&row.mesh, 5.0f));
    const PolygonRef three[] = {row.tile | 0, row.tile | 1, row.tile | 2};
    const PolygonRef five[] = {row.tile | 0, row.tile | 1, row.tile | 2, row.tile | 3, row.tile | 4};
    int a = -1, b = -1;
    ASSERT_TRUE(crowd.AddAgent(a, Vector3f(0.5f, 0, 0.5f), Walker()));
    ASSERT_TRUE(crowd.AddAgent(b, Vector3f(0.5f, 0, 0.5f), Walker()));
    struct Case
    {
        float a, b;
        float afterA, afterB;
    } cases[] = {{0.4f, 0.45f, 0.6f, 0.0f}, {0.45f, 0.4f, 0.0f, 0.6f}, {0.4f, 0.4f, 0.0f, 0.6f}, {0.1f, 0.2f, 0.3f, 0.4f}};
    for (const Case& k : cases)
    {
        crowd.SetAgentPath(a, Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 0.5f), three, 3, false);
        crowd.SetAgentPath(b, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), five, 5, false);
        // The timers are written after the paths, right before the call, so that each case starts
        // from exactly its own values whatever the previous round left.
        crowd.GetAgent(a)->topologyTimer = k.a;
        crowd.GetAgent(b)->topologyTimer = k.b;
        crowd.PrepareUpdate(0.2f, nullptr);
        EXPECT_FLOAT_EQ(k.afterA, crowd.GetAgent(a)->topologyTimer) << k.a << " " << k.b;
        EXPECT_FLOAT_EQ(k.afterB, crowd.GetAgent(b)->topologyTimer) << k.a << " " << k.b;
    }
}

// Each walker has radius 0.5, so the gap is the distance less 1. In the case that is too far, a
// distance of 7 leaves a gap of 6, closed at 1.2 per second: contact after 5 seconds, beyond the
// limit of two. In the priority case the member with 60 ignores the one with 40, while the one
// with 40 still sees the one with 60; equal numbers see each other.
TEST(CrowdUpdate, NeighboursAreThoseThatApproachWithinTwoSecondsAndMatter)
{
    PathMesh m({Floor()});
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
    struct Case
    {
        const char* name;
        Vector3f pa, va, pb, vb;
        int priorityA, priorityB;
        int neighboursOfA, neighboursOfB;
        float contact;
    } cases[] = {
        {"moving apart", {5, 0, 5}, {-1, 0, 0}, {6.5f, 0, 5}, {1, 0, 0}, 49, 49, 0, 0, 0.0f},
        {"overlapping", {5, 0, 5}, {0, 0, 0}, {5.5f, 0, 5}, {0, 0, 0}, 49, 49, 1, 1, 0.0f},
        // gap 2, closing speed 2 along the line of centres: d x gap / (closing x d) = 1 second.
        {"approaching", {5, 0, 5}, {1, 0, 0}, {8, 0, 5}, {-1, 0, 0}, 49, 49, 1, 1, 1.0f},
        {"too far to meet in two seconds", {2, 0, 5}, {1, 0, 0}, {9, 0, 5}, {-0.2f, 0, 0}, 49, 49, 0, 0, 0.0f},
        {"a less important one is ignored", {5, 0, 5}, {0, 0, 0}, {5.5f, 0, 5}, {0, 0, 0}, 60, 40, 0, 1, 0.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        int a = -1, b = -1;
        ASSERT_TRUE(crowd.AddAgent(a, k.pa, Walker(k.priorityA)));
        ASSERT_TRUE(crowd.AddAgent(b, k.pb, Walker(k.priorityB)));
        crowd.SetAgentVelocity(a, k.va);
        crowd.SetAgentVelocity(b, k.vb);
        crowd.Update(0.02f, nullptr);
        EXPECT_EQ(k.neighboursOfA, crowd.GetAgent(a)->neighbourCount);
        EXPECT_EQ(k.neighboursOfB, crowd.GetAgent(b)->neighbourCount);
        // Without a neighbour there is no entry to read, and the case's contact value is then just
        // a filler.
        if (k.neighboursOfB > 0)
        {
            EXPECT_NEAR(k.contact, crowd.GetAgent(b)->neighbours[0].timeToContact, 1e-5f);
        }
        // Both are removed so that the next case starts without members that could be counted as
        // extra neighbours.
        crowd.RemoveAgent(a);
        crowd.RemoveAgent(b);
    }

    // Obstacles are neighbours whatever their priority; eight at most, soonest first.
    int watcher = -1;
    ASSERT_TRUE(crowd.AddAgent(watcher, Vector3f(10, 0, 10), Walker(99)));
    for (int i = 0; i < 10; ++i)
    {
        int obstacle = -1;
        ASSERT_TRUE(crowd.AddObstacle(obstacle));
        // The obstacles come in from far to near, from x = 11 down to 10.1. Even the first is no
        // farther than the two radii of 0.5 together, so all ten are in contact range and only the
        // limit on the list can drop some.
        crowd.SetObstaclePosition(obstacle, Vector3f(10.0f + 0.1f * (float)(10 - i), 0, 10));
        crowd.SetObstacleSize(obstacle, 0.5f, 2.0f);
    }
    crowd.Update(0.02f, nullptr);
    const CrowdMember* w = crowd.GetAgent(watcher);
    EXPECT_EQ(CrowdMember::kMaxNeighbours, w->neighbourCount);
    for (int i = 0; i < w->neighbourCount; ++i)
        EXPECT_GE((int)w->neighbours[i].id, 1);
}

TEST(CrowdUpdate, WallsAroundAWalkingMemberAreKeptNearestFirst)
{
    PathMesh m({LCorridor()});
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
    int a = -1;
    ASSERT_TRUE(crowd.AddAgent(a, Vector3f(5, 0, 1), Walker()));
    crowd.RequestMoveTarget(a, m.tile | 4, Vector3f(9, 0, 9));
    crowd.SetAgentVelocity(a, Vector3f(1, 0, 0));
    crowd.Update(0.02f, nullptr);
    const CrowdMember* member = crowd.GetAgent(a);
    // The wall checks are meant for a member under way, so a path of more than one polygon is
    // required before they count.
    ASSERT_GT(member->corridor.GetPathCount(), 1);
    // The centre is the position with which the update began, although the member has a velocity:
    // walls are collected before motion.
    EXPECT_EQ(Vector3f(5, 0, 1), member->boundary.center);
    // Range 2 x 1 + 0.5: the corridor's long walls at z 0 and 2, one away each.
    ASSERT_GE(member->boundary.segmentCount, 2);
    for (int i = 0; i < member->boundary.segmentCount; ++i)
    {
        EXPECT_LE(member->boundary.segments[i].distanceSquared, 2.5f * 2.5f);
        if (i > 0)
        {
            EXPECT_GE(member->boundary.segments[i].distanceSquared, member->boundary.segments[i - 1].distanceSquared);
        }
    }
    EXPECT_FLOAT_EQ(1.0f, member->boundary.segments[0].distanceSquared);

    // Insertion keeps eight at most, in order.
    CrowdBoundary boundary;
    boundary.Reset();
    const float segment[6] = {0, 0, 0, 1, 0, 0};
    const float distances[] = {5, 3, 9, 1, 7, 2, 8, 4, 6, 0.5f, 10};
    for (float d : distances)
        boundary.AddSegment(d, segment);
    ASSERT_EQ(8, boundary.segmentCount);
    const float expected[] = {0.5f, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], boundary.segments[i].distanceSquared);
}

TEST(CrowdUpdate, AnExcludedPolygonAheadInvalidatesThePath)
{
    PathMesh m({LCorridor()});
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
    int a = -1;
    ASSERT_TRUE(crowd.AddAgent(a, Vector3f(1, 0, 1), Walker()));
    const PolygonRef path[] = {m.tile | 0, m.tile | 1, m.tile | 2};
    crowd.SetAgentPath(a, Vector3f(1, 0, 1), Vector3f(9, 0, 1), path, 3, false);
    crowd.Update(0.02f, nullptr);
    EXPECT_TRUE(crowd.GetAgent(a)->corridor.IsValid());
    CrowdMember* member = crowd.GetAgent(a);
    EXPECT_TRUE(CheckPathValidity(*member, crowd.GetNavMeshQuery(), crowd.GetAgentFilter(a)));
    NavMeshLayerFilter none;
    // A zero mask lets no layer through. The mesh and the path are unchanged, so the different
    // answer comes from the filter alone.
    none.walkableMask = 0;
    EXPECT_FALSE(CheckPathValidity(*member, crowd.GetNavMeshQuery(), &none));
}

TEST(CrowdUpdate, APathOverARunTimeLinkStaysValidWhileTheLinkIsThere)
{
    const std::vector<uint8_t> set = AgentFloorTileSet();
    TiledNavMesh mesh;
    ASSERT_EQ(kNavMeshSuccess, mesh.LoadTileSet(set.data(), set.size()));
    const TileRef tile = mesh.FindTileRef(0, 0, 0);
    const float from[] = {19, 0, 5}, to[] = {26, 0, 5};
    const PolygonRef link = mesh.AddRuntimeOffMeshLink(from, to, 0, true, 0);
    // A reference of 0 means that the link was not added; the path below would then hold no usable
    // middle step.
    ASSERT_NE(0u, link);
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&mesh, 5.0f));
    int a = -1;
    ASSERT_TRUE(crowd.AddAgent(a, Vector3f(16, 0, 5), Walker()));
    const PolygonRef path[] = {tile | 1, link, tile | 4};
    crowd.SetAgentPath(a, Vector3f(16, 0, 5), Vector3f(30, 0, 5), path, 3, false);
    crowd.Update(0.02f, nullptr);
    const CrowdMember* member = crowd.GetAgent(a);
    ASSERT_GE(member->cornerCount, 1);
    // The member's first corner is where it must enter the link, so the corner carries the link's
    // reference and not that of a floor polygon.
    EXPECT_EQ(link, member->cornerPolygons[0]);
    EXPECT_TRUE(member->corridor.IsValid());
    EXPECT_TRUE(CheckPathValidity(*member, crowd.GetNavMeshQuery(), crowd.GetAgentFilter(a)));
    // Removed, the link no longer leads on from the floor polygon: the path goes invalid.
    mesh.RemoveRuntimeOffMeshLink(link);
    // The path is tested directly first, while the corridor still holds the removed link's
    // reference. The flag stored in the corridor is looked at only after a further update.
    EXPECT_FALSE(CheckPathValidity(*member, crowd.GetNavMeshQuery(), crowd.GetAgentFilter(a)));
    crowd.Update(0.02f, nullptr);
    EXPECT_FALSE(crowd.GetAgent(a)->corridor.IsValid());
}

TEST(CrowdUpdate, HundredUpdatesEndTheSameWhateverTheWorkerCount)
{
    PathMesh m({Floor()});
    // The results come back through reference parameters because ASSERT macros need a function
    // that returns void.
    auto run = [&](JobScheduler* scheduler, std::vector<float>& out, int& jobs) {
        NavMeshCrowd crowd;
        ASSERT_TRUE(crowd.Init(4, 100));
        ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
        crowd.SetJobScheduler(scheduler);
        for (int i = 0; i < 400; ++i)
        {
            int h = -1;
            // Twenty columns and rows 0.95 apart, from 0.5 to 18.55. That is less than two radii,
            // so members overlap their neighbours from the start and the crowd is dense enough to
            // show any effect of processing order.
            const float x = 0.5f + (float)(i % 20) * 0.95f, z = 0.5f + (float)(i / 20) * 0.95f;
            ASSERT_TRUE(crowd.AddAgent(h, Vector3f(x, 0, z), Walker(i % 7)));
            crowd.SetAgentVelocity(h, Vector3f((float)((i * 7) % 5) - 2.0f, 0, (float)((i * 3) % 5) - 2.0f));
            // 13 and 400 have no common factor, so every member gets a different target. Member 1,
            // for example, gets point 13 at x = 12.85, z = 0.5, which lies in polygon 1.
            const int target = (i * 13) % 400;
            const Vector3f point(0.5f + (float)(target % 20) * 0.95f, 0, 0.5f + (float)(target / 20) * 0.95f);
            const PolygonRef quadrant = m.tile | (uint32_t)((point.x >= 10 ? 1 : 0) + (point.z >= 10 ? 2 : 0));
            crowd.RequestMoveTarget(h, quadrant, point);
        }
        for (int u = 0; u < 100; ++u)
            crowd.Update(0.02f, nullptr);
        jobs = crowd.GetLastJobCount();
        // Reading by index relies on a new crowd giving out the handles 0 to 399.
        for (int i = 0; i < 400; ++i)
        {
            const CrowdMember* member = crowd.GetAgent(i);
            // Each count goes in before its entries, so a list of a different length shows up as a
            // difference too.
            out.push_back((float)member->neighbourCount);
            for (int k = 0; k < member->neighbourCount; ++k)
                out.push_back(member->neighbours[k].timeToContact + (float)member->neighbours[k].id);
            out.push_back((float)member->boundary.segmentCount);
            out.push_back((float)member->cornerCount);
            for (int k = 0; k < member->cornerCount; ++k)
                out.push_back(member->corners[k].x + 100.0f * member->corners[k].z);
            for (int k = 0; k < 3; ++k)
                out.push_back(member->position[k]);
            for (int k = 0; k < 3; ++k)
                out.push_back(member->velocity[k]);
        }
    };
    std::unique_ptr<JobScheduler, SchedulerDeleter> none(new JobScheduler(0, JobScheduler::kGroupCount, -1));
    std::unique_ptr<JobScheduler, SchedulerDeleter> three(new JobScheduler(3, JobScheduler::kGroupCount, -1));
    std::vector<float> alone, shared;
    int jobsAlone = 0, jobsShared = 0;
    run(none.get(), alone, jobsAlone);
    run(three.get(), shared, jobsShared);
    EXPECT_EQ(1, jobsAlone);
    EXPECT_EQ(8, jobsShared);
    // The floats are compared exactly, with no tolerance. A job must therefore not depend on how
    // far another job has come, nor on the slice a member falls into.
    EXPECT_EQ(alone, shared);
}

namespace
{
// One walker on the 20 x 20 floor without avoidance, so its motion follows the formulas.
struct FloorWalk
{
    PathMesh m{{Floor()}};
    NavMeshCrowd crowd;
    int handle = -1;
    FloorWalk(const Vector3f& from, const Vector3f& to, uint8_t flags)
    {
        EXPECT_TRUE(crowd.Init(4, 100));
        EXPECT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
        CrowdMemberParameters p = Walker();
        // This replaces the walker's flags entirely, so only the behaviours passed in are active.
        p.updateFlags = flags;
        EXPECT_TRUE(crowd.AddAgent(handle, from, p));
        const PolygonRef quadrant = m.tile | (uint32_t)((to.x >= 10 ? 1 : 0) + (to.z >= 10 ? 2 : 0));
        EXPECT_TRUE(crowd.RequestMoveTarget(handle, quadrant, to));
    }
};
} // namespace

TEST(CrowdMotion, AcceleratesAtItsLimitUpToFullSpeedThenBrakesOntoTheTarget)
{
    const float dt = 0.02f;
    FloorWalk walk(Vector3f(1, 0, 5), Vector3f(19, 0, 5), CrowdMemberParameters::kArrivalBraking);
    const CrowdMember* member = walk.crowd.GetAgent(walk.handle);
    float expectedX = 1.0f, speed = 0.0f;
    bool braked = false;
    int step = 0;
    // A member at rest before its first step also has zero velocity, hence the conditions on step
    // and position. Covering 18 units at 3.5 per second, with the run-up, takes roughly 270 steps,
    // so 400 leaves room for braking.
    for (; step < 400 && !(member->velocity == Vector3f::zero && step > 0 && member->position.x > 18.0f); ++step)
    {
        walk.crowd.Update(dt, nullptr);
        // From the first braking step on, the formulas for free acceleration no longer apply, and
        // only the final state is checked.
        if (member->braking || braked)
        {
            if (!braked)
            {
                EXPECT_EQ(1, member->braking);
                // Braking begins within two radii of the end.
                EXPECT_LE(19.0f - member->position.x, 1.0f + speed * dt + 1e-3f) << step;
                EXPECT_GT(19.0f - member->position.x, 0.5f) << step;
            }
            braked = true;
            continue;
        }
        // Position moves with the velocity from before each step's change.
        expectedX += speed * dt;
        // Each step adds 0.16: 21 steps give 3.36 and the 22nd would give 3.52, so it is cut to
        // 3.5.
        speed = std::min(speed + 8.0f * dt, 3.5f);
        ASSERT_NEAR(expectedX, member->position.x, 2e-4f) << step;
        ASSERT_NEAR(speed, Magnitude(member->velocity), 1e-4f) << step;
        EXPECT_NEAR(5.0f, member->position.z, 1e-5f);
        const float t = (float)(step + 1) * dt;
        if (t <= 3.5f / 8.0f)
        {
            // Stepwise motion lags behind the continuous formula by half of the tolerance. After
            // 10 steps, t = 0.2, the formula gives 0.16 and the steps 0.144; the tolerance is
            // 0.032.
            EXPECT_NEAR(0.5f * 8.0f * t * t, member->position.x - 1.0f, 8.0f * t * dt);
        }
    }
    EXPECT_TRUE(braked);
    EXPECT_LT(step, 400);
    // The comparison is exact, so the member has to be set on the target and stopped, not merely
    // come close to it.
    EXPECT_EQ(Vector3f(19, 0, 5), member->position);
    EXPECT_EQ(Vector3f::zero, member->velocity);
    EXPECT_FLOAT_EQ(0.0f, walk.crowd.GetRemainingDistance(walk.handle));
}

TEST(CrowdMotion, WithoutBrakingItKeepsFullSpeedTowardsTheTarget)
{
    FloorWalk walk(Vector3f(1, 0, 5), Vector3f(19, 0, 5), 0);
    const CrowdMember* member = walk.crowd.GetAgent(walk.handle);
    for (int step = 0; step < 200 && member->position.x < 17.5f; ++step)
        walk.crowd.Update(0.02f, nullptr);
    walk.crowd.Update(0.02f, nullptr);
    EXPECT_EQ(0, member->braking);
    EXPECT_NEAR(3.5f, Magnitude(member->desiredVelocity), 1e-4f);
}

TEST(CrowdMotion, ALinkOfLengthFourAtSpeedTwoTakesOneSecondAndTheNextMemberWaits)
{
    // The two floors have no common edge and lie 2 units apart, so the link from x = 3 to x = 7 is
    // the only way across.
    NavMeshTileBuilder b;
    Rect(b, 0, 4, 0, 10, 0, 0, 0, 0);
    Rect(b, 6, 10, 0, 10, 0, 0, 0, 0);
    b.offMeshLinks = {{{3, 0, 5}, {7, 0, 5}}};
    PathMesh m({b});
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
    CrowdMemberParameters p = Walker();
    p.maxSpeed = 2.0f;
    p.updateFlags = CrowdMemberParameters::kAutoTraverseLinks;
    int first = -1, second = -1;
    ASSERT_TRUE(crowd.AddAgent(first, Vector3f(2.5f, 0, 5), p));
    ASSERT_TRUE(crowd.AddAgent(second, Vector3f(1.0f, 0, 5), p));
    ASSERT_TRUE(crowd.RequestMoveTarget(first, m.tile | 1, Vector3f(9, 0, 5)));
    ASSERT_TRUE(crowd.RequestMoveTarget(second, m.tile | 1, Vector3f(9, 0, 5)));
    // The link is numbered after the two floor polygons, hence index 2.
    const PolygonRef link = m.tile | 2;
    int onLink = 0, firstLeft = -1, secondTook = -1;
    bool secondWaited = false;
    // The loop runs until the second member has entered the link, since the last check needs both
    // moments.
    for (int step = 0; step < 400 && secondTook < 0; ++step)
    {
        crowd.Update(0.02f, nullptr);
        const CrowdMember* a = crowd.GetAgent(first);
        const CrowdMember* c = crowd.GetAgent(second);
        if (a->state == CrowdMember::kTraversingLink)
            ++onLink;
        else if (onLink > 0 && firstLeft < 0)
        {
            firstLeft = step;
            // Placed once more with the elapsed that passed the end: a little beyond it.
            EXPECT_NEAR(7.0f, a->position.x, 0.1f);
        }
        if (a->state == CrowdMember::kTraversingLink)
        {
            EXPECT_TRUE(crowd.IsLinkOccupied(link));
        }
        if (c->state == CrowdMember::kWaitingAtLink)
        {
            secondWaited = true;
            // A member waiting at the link must want no speed at all, or it would press on while
            // the link is taken.
            EXPECT_EQ(0.0f, c->desiredSpeed);
        }
        if (c->state == CrowdMember::kTraversingLink)
            secondTook = step;
    }
    // Elapsed grows by 2 x 2 x 0.02 a step: 4 units in 50 steps, done in the step that passes 4.
    EXPECT_NEAR(50, onLink, 1);
    EXPECT_TRUE(secondWaited);
    // The link can't change hands within one update: the second member enters it in the update
    // after the first one has left.
    EXPECT_EQ(firstLeft + 1, secondTook);
}

TEST(CrowdMotion, HeadOnMembersPassWithoutOverlapping)
{
    NavMeshTileBuilder b;
    Rect(b, 0, 10, 0, 4, 0, 0, 0, 0);
    PathMesh m({b});
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
    int a = -1, c = -1;
    ASSERT_TRUE(crowd.AddAgent(a, Vector3f(0.6f, 0, 2), Walker()));
    ASSERT_TRUE(crowd.AddAgent(c, Vector3f(9.4f, 0, 2), Walker()));
    ASSERT_TRUE(crowd.RequestMoveTarget(a, m.tile, Vector3f(9.4f, 0, 2)));
    ASSERT_TRUE(crowd.RequestMoveTarget(c, m.tile, Vector3f(0.6f, 0, 2)));
    // The distance is checked in every step because the meeting happens midway and the final
    // positions would not reveal an overlap. Two radii make 1; 0.01 is allowed for. The 500 steps
    // are 10 seconds, ample for 8.8 units and a detour.
    for (int step = 0; step < 500; ++step)
    {
        crowd.Update(0.02f, nullptr);
        const Vector3f d = crowd.GetAgent(a)->position - crowd.GetAgent(c)->position;
        ASSERT_GE(std::sqrt(d.x * d.x + d.z * d.z), 1.0f - 0.01f) << step;
    }
    EXPECT_LT(Magnitude(crowd.GetAgent(a)->position - Vector3f(9.4f, 0, 2)), 0.05f);
    EXPECT_LT(Magnitude(crowd.GetAgent(c)->position - Vector3f(0.6f, 0, 2)), 0.05f);
}

TEST(CrowdMotion, MembersOnOnePointArePushedApartSideways)
{
    PathMesh m({Floor()});
    NavMeshCrowd crowd;
    ASSERT_TRUE(crowd.Init(4, 100));
    ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
    CrowdMemberParameters p = Walker();
    p.updateFlags = CrowdMemberParameters::kObstacleAvoidance;
    int a = -1, c = -1;
    ASSERT_TRUE(crowd.AddAgent(a, Vector3f(5, 0, 5), p));
    ASSERT_TRUE(crowd.AddAgent(c, Vector3f(5, 0, 5), p));
    ASSERT_TRUE(crowd.RequestMoveTarget(a, m.tile | 1, Vector3f(15, 0, 5)));
    ASSERT_TRUE(crowd.RequestMoveTarget(c, m.tile | 1, Vector3f(15, 0, 5)));
    crowd.Update(0.02f, nullptr);
    ASSERT_EQ(1, crowd.GetAgent(a)->neighbourCount);
    EXPECT_EQ(0.0f, crowd.GetAgent(a)->neighbours[0].timeToContact);
    // The lower slot goes to the right of its desired velocity (+x), the other to the left.
    const float za = crowd.GetAgent(a)->position.z, zc = crowd.GetAgent(c)->position.z;
    EXPECT_LT(za, 5.0f);
    EXPECT_GT(zc, 5.0f);
    // Both shifts must be equal and opposite, so the sum of the two z values stays 10. Both
    // started at rest, and position moves with the velocity held before the step, so the shift
    // after one update comes from the separation.
    EXPECT_NEAR(10.0f, za + zc, 1e-4f);
}
