// The crowd's records and its operations between updates: slots, growth and reuse, parameters and
// filters, target requests, given paths, positions, relocation, remaining distance, links and
// obstacles, on hand-made meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NavMeshPathTestMeshes.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Support/CrowdTestParameters.h"

namespace
{
// Floor A [0, 4] x [0, 10] beside B [4, 6] x [0, 10], and a separate floor C [8, 10] x [0, 10]
// (area 3) reached by a link from (5, 5) to (9, 5) (polygon 3).
NavMeshTileBuilder Floors()
{
    NavMeshTileBuilder b;
    // The four numbers after the bounds name the neighbour across each edge, counted from one,
    // with 0 for none: A is polygon 0 and holds a 2 for B, and B is polygon 1 and holds a 1 for A.
    // C holds four zeros, so only the link reaches it. The order of these calls fixes the indices
    // that SetUp builds its references from.
    Rect(b, 0, 4, 0, 10, 0, 0, 2, 0);
    Rect(b, 4, 6, 0, 10, 1, 0, 0, 0);
    Rect(b, 8, 10, 0, 10, 0, 0, 0, 0, 3);
    b.offMeshLinks = {{{5, 0, 5}, {9, 0, 5}}};
    return b;
}

// With no mask given, all 32 layer bits are set, so C's area 3 is walkable unless a test clears
// its bit.
CrowdMemberParameters Parameters(uint32_t mask = 0xFFFFFFFFu)
{
    return CrowdWalker(49, mask);
}

// Fixture for the tests of a single crowd on the floors above. GoogleTest makes a new one for each
// test, so handles start from 0 again.
struct CrowdOnFloors : ::testing::Test
{
    // Declared before the crowd, so it is destroyed after it: the crowd holds a pointer to this
    // mesh and must not outlive it.
    PathMesh m{{Floors()}};
    NavMeshCrowd crowd;
    // These stay 0, the value for no polygon, until SetUp has the tile's reference.
    PolygonRef a = 0, b = 0, c = 0, link = 0;

    void SetUp() override
    {
        // Four slots keep growth cheap to reach: the fifth agent forces it. The 100 is the path
        // iteration count that the first test reads back.
        ASSERT_TRUE(crowd.Init(4, 100));
        ASSERT_TRUE(crowd.SetNavMesh(&m.mesh, 5.0f));
        // A polygon reference is the tile's reference with the polygon's index in its low bits.
        // The link was added to the same tile and is numbered after the three floors, so it is
        // index 3.
        a = m.tile | 0;
        b = m.tile | 1;
        c = m.tile | 2;
        link = m.tile | 3;
    }
    // Adds an agent and returns its handle. A failure is recorded with EXPECT, because ASSERT
    // cannot be used in a function that returns a value; the caller then goes on with whatever
    // handle AddAgent left.
    int Add(const Vector3f& at, uint32_t mask = 0xFFFFFFFFu)
    {
        int handle = -1;
        EXPECT_TRUE(crowd.AddAgent(handle, at, Parameters(mask)));
        return handle;
    }
};
} // namespace

TEST_F(CrowdOnFloors, SlotsGrowByDoublingAndFreedOnesAreReusedLastFirst)
{
    EXPECT_EQ(4, crowd.GetAgentCapacity());
    EXPECT_EQ(100, crowd.GetPathIterations());
    // The extents follow from the 5 given to SetNavMesh: twice that across the floor and one and a
    // half times in height.
    EXPECT_EQ(Vector3f(10, 7.5f, 10), crowd.GetQueryExtents());
    ASSERT_NE(nullptr, crowd.GetNavMeshQuery());
    for (int i = 0; i < NavMeshCrowd::kJobQueryCount; ++i)
    {
        // The job queries are reached through the class and not through a crowd, so they are
        // shared state. Binding the mesh must point each of them at it, and they have no node pool
        // of their own.
        ASSERT_NE(nullptr, NavMeshCrowd::GetJobQuery(i));
        EXPECT_EQ(&m.mesh, NavMeshCrowd::GetJobQuery(i)->GetMesh());
        EXPECT_EQ(nullptr, NavMeshCrowd::GetJobQuery(i)->GetNodePool());
    }

    // No polygon within the box: no handle, and the slot stays the next one given.
    int none = 7;
    // The floors end at z = 10, so z = 100 is 90 away while the search box reaches 10. The handle
    // starts at 7 to show that a refused add overwrites it with -1.
    EXPECT_FALSE(crowd.AddAgent(none, Vector3f(5, 0, 100), Parameters()));
    EXPECT_EQ(-1, none);
    EXPECT_EQ(0, crowd.GetFirstFreeSlot());

    std::vector<int> handles;
    // Capacity after each add: the fifth agent finds 4 slots full and doubles them to 8, the ninth
    // doubles 8 to 16.
    const int expectedCapacity[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        // Added 0.3 above the floor; the member must end up on it, at height 0, as the loop below
        // checks.
        handles.push_back(Add(Vector3f(2, 0.3f, 0.5f + (float)i)));
        EXPECT_EQ(i, handles.back());
        EXPECT_EQ(expectedCapacity[i], crowd.GetAgentCapacity()) << i;
    }
    // Every earlier member survived the moves of the arrays.
    for (int i = 0; i < 9; ++i)
    {
        // Fetched after all the adds, since growth moves the records and a pointer taken earlier
        // would dangle.
        const CrowdMember* member = crowd.GetAgent(i);
        EXPECT_EQ(Vector3f(2, 0, 0.5f + (float)i), member->position);
        EXPECT_EQ(a, member->corridor.GetFirstPolygon());
        EXPECT_EQ(CrowdMember::kIdle, member->state);
        EXPECT_EQ(-1.0f, member->remainingDistance);
        EXPECT_TRUE(crowd.IsValidHandle(i));
    }
    // Slot 9 exists but is free, 16 is one past the capacity and -1 is the handle of no agent; all
    // three must be refused.
    EXPECT_FALSE(crowd.IsValidHandle(9));
    EXPECT_FALSE(crowd.IsValidHandle(16));
    EXPECT_FALSE(crowd.IsValidHandle(-1));

    // RemoveAgent takes the handle by reference and sets it to -1, so copies are passed.
    int h2 = handles[2], h5 = handles[5];
    crowd.RemoveAgent(h2);
    crowd.RemoveAgent(h5);
    EXPECT_EQ(-1, h2);
    // A stale handle removes nothing more.
    int stale = 2;
    // Slot 2 is already free. Were it freed again, it would enter the free list twice and could
    // later be handed to two agents.
    crowd.RemoveAgent(stale);
    EXPECT_EQ(-1, stale);
    EXPECT_FALSE(crowd.IsValidHandle(2));
    // Slot 5 was freed last and comes back first, then 2, and then 9, which no agent has used yet.
    EXPECT_EQ(5, Add(Vector3f(3, 0, 3)));
    EXPECT_EQ(2, Add(Vector3f(3, 0, 3)));
    EXPECT_EQ(9, Add(Vector3f(3, 0, 3)));

    // Purging also clears the shared job queries, not just this crowd's own arrays and query.
    crowd.Purge();
    EXPECT_EQ(0, crowd.GetAgentCapacity());
    EXPECT_EQ(nullptr, crowd.GetNavMeshQuery());
    EXPECT_EQ(nullptr, NavMeshCrowd::GetJobQuery(0));
}

TEST_F(CrowdOnFloors, AvoidanceSetsStartAlikeAndTypesPastTheLastCountAsIt)
{
    for (int i = 0; i < NavMeshCrowd::kAvoidanceSets; ++i)
    {
        const AvoidanceParams* set = crowd.GetAvoidanceParameters(i);
        EXPECT_FLOAT_EQ(0.7f, set->velocityBias);
        EXPECT_FLOAT_EQ(0.2f, set->desiredVelocityWeight);
        EXPECT_FLOAT_EQ(0.1f, set->currentVelocityWeight);
        EXPECT_FLOAT_EQ(0.8f, set->sideWeight);
        EXPECT_FLOAT_EQ(1.0f, set->timeOfImpactWeight);
        EXPECT_FLOAT_EQ(2.0f, set->horizonTime);
        EXPECT_EQ(7, set->divisions);
        EXPECT_EQ(3, set->rings);
        EXPECT_EQ(3, set->depth);
    }
    // Differs from a default set in its divisions, which is enough to tell where the write lands.
    AvoidanceParams coarse;
    coarse.divisions = 5;
    // Index 4 is the last set, so a write to 7 lands there, and reading 4 or 255 gives the same
    // address.
    crowd.SetAvoidanceParameters(7, coarse);
    EXPECT_EQ(5, crowd.GetAvoidanceParameters(4)->divisions);
    EXPECT_EQ(crowd.GetAvoidanceParameters(4), crowd.GetAvoidanceParameters(255));

    // The member's copy of a stored type 7 selects set 4.
    const int handle = Add(Vector3f(2, 0, 2));
    CrowdMemberParameters p = Parameters();
    // Pairs of the type asked for and the type the member must hold; 255 is the largest value a
    // uint8_t can carry.
    const uint8_t types[][2] = {{0, 0}, {3, 3}, {4, 4}, {5, 4}, {7, 4}, {255, 4}};
    for (const auto& t : types)
    {
        p.avoidanceType = t[0];
        crowd.UpdateAgentParameters(handle, p);
        // The cast makes a failure print the type as a number, as a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(t[1], crowd.GetAgent(handle)->parameters.avoidanceType) << (int)t[0];
    }
}

TEST_F(CrowdOnFloors, FilterChangesMakeOnlyLongerPathsStale)
{
    // A one-polygon corridor stays fresh whatever changes.
    const int alone = Add(Vector3f(2, 0, 2));
    // Both the cost and the mask really change here, and the filter must show the new values even
    // though the corridor stays fresh.
    crowd.SetAgentLayerCost(alone, 3, 4.0f);
    crowd.UpdateAgentParameters(alone, Parameters(1u));
    EXPECT_FALSE(crowd.GetAgent(alone)->corridor.IsStale());
    EXPECT_FLOAT_EQ(4.0f, crowd.GetAgentFilter(alone)->layerCosts[3]);
    EXPECT_EQ(1u, crowd.GetAgentFilter(alone)->walkableMask);

    // Two neighbouring polygons, the shortest path that a filter change can make stale.
    const PolygonRef path[] = {a, b};
    struct Case
    {
        // Each case sets a cost and a mask. The first repeats the values the agent already has, so
        // calling the setters is not enough to stale a path; a value has to differ.
        const char* name;
        int layer;
        float cost;
        uint32_t mask;
        bool stale;
    } cases[] = {
        {"nothing changed", 3, 1.0f, 0xFFFFFFFFu, false},
        {"a cost changed", 3, 2.0f, 0xFFFFFFFFu, true},
        {"the mask changed", 3, 1.0f, 1u, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A new agent for each case, so that a corridor made stale by one cannot hide the result
        // of the next.
        const int handle = Add(Vector3f(2, 0, 2));
        crowd.SetAgentPath(handle, Vector3f(2, 0, 2), Vector3f(5, 0, 5), path, 2, false);
        ASSERT_EQ(2, crowd.GetAgent(handle)->corridor.GetPathCount());
        // Checked before the setters run, so that staleness seen afterwards can come only from
        // them.
        ASSERT_FALSE(crowd.GetAgent(handle)->corridor.IsStale());
        crowd.SetAgentLayerCost(handle, k.layer, k.cost);
        crowd.UpdateAgentParameters(handle, Parameters(k.mask));
        EXPECT_EQ(k.stale, crowd.GetAgent(handle)->corridor.IsStale());
    }

    // All agents, free slots included; the cost list is cut at 32 and stales nothing.
    crowd.SetLayerCostForAllAgents(5, 9.0f);
    for (int i = 0; i < crowd.GetAgentCapacity(); ++i)
        EXPECT_FLOAT_EQ(9.0f, crowd.GetAgentFilter(i)->layerCosts[5]);
    const int handle = Add(Vector3f(2, 0, 2));
    crowd.SetAgentPath(handle, Vector3f(2, 0, 2), Vector3f(5, 0, 5), path, 2, false);
    float costs[40];
    // Entry i costs 2 + i, so the last layer kept, 31, must read 33. Entries 32 to 39 have no
    // layer, and writing them would run past the filter's array.
    for (int i = 0; i < 40; ++i)
        costs[i] = 2.0f + (float)i;
    crowd.SetAgentLayerCosts(handle, costs, 40);
    EXPECT_FLOAT_EQ(33.0f, crowd.GetAgentFilter(handle)->layerCosts[31]);
    // Unlike SetAgentLayerCost, which staled the same two-polygon path above, setting the whole
    // list leaves it fresh.
    EXPECT_FALSE(crowd.GetAgent(handle)->corridor.IsStale());
}

TEST_F(CrowdOnFloors, TargetRequestsKeepOnePerMemberWithTheLastTarget)
{
    const int first = Add(Vector3f(2, 0, 2));
    const int second = Add(Vector3f(3, 0, 2));
    ASSERT_TRUE(crowd.RequestMoveTarget(first, b, Vector3f(5, 0, 5)));
    // Replaces the target inside the waiting request, so the count stays at 1 and B is forgotten.
    ASSERT_TRUE(crowd.RequestMoveTarget(first, a, Vector3f(1, 0, 8)));
    ASSERT_EQ(1, crowd.GetTargetRequestCount());
    const CrowdTargetRequest& request = crowd.GetTargetRequest(0);
    EXPECT_EQ(first, request.slot);
    EXPECT_EQ(CrowdTargetRequest::kWaiting, request.state);
    EXPECT_EQ(a, request.target);
    EXPECT_EQ(Vector3f(1, 0, 8), request.targetPoint);
    // Zero means the request has not been handed to the path queue yet; that does not happen
    // between updates.
    EXPECT_EQ(0u, request.queueHandle);
    ASSERT_EQ(1, request.trailCount);
    // A is both the new target and the polygon under the member.
    EXPECT_EQ(a, request.trail[0]);
    EXPECT_EQ(CrowdMember::kWalking, crowd.GetAgent(first)->state);
    EXPECT_EQ(1, crowd.GetAgent(first)->requestPending);

    // An adjustment alone is a request of its own kind; one for a member with a request joins it.
    ASSERT_TRUE(crowd.AdjustMoveTarget(second, a, Vector3f(4, 0, 4)));
    // The point (12, 12) lies on no floor, yet it must be kept as given: an adjustment is stored
    // here, not snapped. It sits beside the target, and the request's state stays waiting.
    ASSERT_TRUE(crowd.AdjustMoveTarget(first, b, Vector3f(12, 0, 12)));
    ASSERT_EQ(2, crowd.GetTargetRequestCount());
    EXPECT_EQ(CrowdTargetRequest::kAdjustOnly, crowd.GetTargetRequest(1).state);
    EXPECT_EQ(a, crowd.GetTargetRequest(1).adjustment);
    EXPECT_EQ(CrowdTargetRequest::kWaiting, crowd.GetTargetRequest(0).state);
    EXPECT_EQ(b, crowd.GetTargetRequest(0).adjustment);
    EXPECT_EQ(Vector3f(12, 0, 12), crowd.GetTargetRequest(0).adjustmentPoint);

    // A member on a link stays on it.
    crowd.GetAgent(second)->state = CrowdMember::kTraversingLink;
    ASSERT_TRUE(crowd.RequestMoveTarget(second, c, Vector3f(9, 0, 5)));
    EXPECT_EQ(CrowdMember::kTraversingLink, crowd.GetAgent(second)->state);

    crowd.ResetAgentPath(first);
    // Dropping the path also clears the pending mark, so the member is not left waiting for an
    // answer.
    EXPECT_EQ(0, crowd.GetAgent(first)->requestPending);
    EXPECT_EQ(CrowdMember::kIdle, crowd.GetAgent(first)->state);
}

TEST_F(CrowdOnFloors, GivenPathsAreTakenFromTheMembersPolygonOrRefused)
{
    // The mask clears bit 3, the area of floor C, so a path that ends on C holds a polygon this
    // agent may not enter.
    const int handle = Add(Vector3f(2, 0, 2), ~(1u << 3));
    // The pointer may be kept: this test adds four agents in all, which fit the four slots, so the
    // records do not move.
    CrowdMember* member = crowd.GetAgent(handle);
    const PolygonRef acrossLink[] = {a, b, link, c};
    const PolygonRef walkable[] = {a, b};
    const PolygonRef fromB[] = {b, a};
    struct Case
    {
        // A refused path leaves an idle member with an invalid corridor of one polygon, the one it
        // stands on. In the last case the list is B, A and the member is on A, so B is dropped and
        // one polygon remains, but the path is valid.
        const char* name;
        const PolygonRef* path;
        int count;
        uint8_t state;
        bool valid;
        int corridorCount;
    } cases[] = {
        {"empty", walkable, 0, CrowdMember::kIdle, false, 1},
        {"excluded polygon", acrossLink, 4, CrowdMember::kIdle, false, 1},
        {"from the member's polygon", walkable, 2, CrowdMember::kWalking, true, 2},
        {"member's polygon later in the list", fromB, 2, CrowdMember::kWalking, true, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Puts the member back to idle with no path, so a refused case cannot pass on the state
        // left by the case before it.
        crowd.ResetAgentPath(handle);
        crowd.SetAgentPath(handle, Vector3f(2, 0, 2), Vector3f(3, 0, 8), k.path, k.count, false);
        EXPECT_EQ(k.state, member->state);
        EXPECT_EQ(k.valid, member->corridor.IsValid());
        EXPECT_EQ(k.corridorCount, member->corridor.GetPathCount());
        EXPECT_EQ(a, member->corridor.GetFirstPolygon());
        EXPECT_EQ(-1.0f, member->remainingDistance);
    }

    // Across the link: the corners stop at its start.
    const int walker = Add(Vector3f(2, 0, 5));
    crowd.SetAgentPath(walker, Vector3f(2, 0, 5), Vector3f(9.5f, 0, 5), acrossLink, 4, false);
    const CrowdMember* w = crowd.GetAgent(walker);
    EXPECT_EQ(CrowdMember::kWalking, w->state);
    ASSERT_GE(w->cornerCount, 1);
    // The goal lies past the link at x = 9.5, but corners are laid out only as far as the link's
    // start at (5, 5), and the last one is flagged so that the member knows to cross there.
    EXPECT_NE(0, w->cornerFlags[w->cornerCount - 1] & kCornerOffMeshLink);
    EXPECT_EQ(Vector3f(5, 0, 5), w->corners[w->cornerCount - 1]);

    // A list without the member's polygon is entered at the given start and walked to the member:
    // reaching it, the walked polygons lead the corridor; ending elsewhere, the path is refused.
    const int onB = Add(Vector3f(5, 0, 5));
    const PolygonRef onA[] = {a};
    // The member is on B and the list holds only A. The walk starts at (2, 5) on A and crosses the
    // shared edge to the member at (5, 5), so the corridor becomes B, then A.
    crowd.SetAgentPath(onB, Vector3f(2, 0, 5), Vector3f(1, 0, 5), onA, 1, false);
    EXPECT_EQ(CrowdMember::kWalking, crowd.GetAgent(onB)->state);
    ASSERT_EQ(2, crowd.GetAgent(onB)->corridor.GetPathCount());
    EXPECT_EQ(b, crowd.GetAgent(onB)->corridor.GetPath()[0]);
    EXPECT_EQ(a, crowd.GetAgent(onB)->corridor.GetPath()[1]);
    const int onC = Add(Vector3f(9, 0, 5));
    // The same list for a member on C. No edge joins A to C, so the walk cannot end at the member
    // and the path is refused; the corridor falls back to C alone.
    crowd.SetAgentPath(onC, Vector3f(2, 0, 5), Vector3f(1, 0, 5), onA, 1, false);
    EXPECT_EQ(CrowdMember::kIdle, crowd.GetAgent(onC)->state);
    EXPECT_FALSE(crowd.GetAgent(onC)->corridor.IsValid());
    EXPECT_EQ(c, crowd.GetAgent(onC)->corridor.GetFirstPolygon());
}

TEST_F(CrowdOnFloors, RemainingDistanceFromCornersOrTheTarget)
{
    const int handle = Add(Vector3f(2, 0, 2));
    CrowdMember* member = crowd.GetAgent(handle);
    const PolygonRef path[] = {a, b};
    crowd.SetAgentPath(handle, Vector3f(2, 0, 2), Vector3f(5, 0, 2), path, 2, false);
    // The way is straight along x, from 2 to 5.
    EXPECT_FLOAT_EQ(3.0f, crowd.GetRemainingDistance(handle));
    crowd.MoveAgent(handle, Vector3f(4.5f, 0, 2));
    EXPECT_EQ(Vector3f(4.5f, 0, 2), member->position);
    EXPECT_FLOAT_EQ(0.5f, crowd.GetRemainingDistance(handle));
    // A stored distance of zero or more is returned as it is; -1 means none is stored and the
    // corners are measured. It is put back to -1 so that the later checks measure again.
    member->remainingDistance = 1.25f;
    EXPECT_FLOAT_EQ(1.25f, crowd.GetRemainingDistance(handle));
    member->remainingDistance = -1.0f;

    Vector3f steering;
    // With no corners, steering falls back to the corridor's target.
    member->cornerCount = 0;
    crowd.GetSteeringTarget(steering, *member);
    EXPECT_EQ(Vector3f(5, 0, 2), steering);

    // On a link the distance is unknown.
    crowd.GetAgentLinkTraversal(handle)->link = link;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), crowd.GetRemainingDistance(handle));
    crowd.GetAgentLinkTraversal(handle)->link = 0;

    // The measure itself.
    const float inf = std::numeric_limits<float>::infinity();
    AgentCorridor one, two;
    ASSERT_TRUE(one.Init(&m.mesh, 4));
    ASSERT_TRUE(two.Init(&m.mesh, 4));
    // Two corridors to the same target that differ in length: one polygon, where the straight line
    // is the path, and two, where it need not be.
    one.Reset(a, Vector3f(0, 0, 0));
    one.SetCorridor(Vector3f(3, 4, 0), path, 1, false);
    two.SetCorridor(Vector3f(3, 4, 0), path, 2, false);
    // From the origin the first corner is 5 away (3 and 4 along the axes) and the second 6 further
    // on, 11 in all. Unless the last corner is flagged as the end, more path may follow, so the
    // length is infinite.
    const Vector3f corners[] = {Vector3f(3, 0, 4), Vector3f(3, 0, 10)};
    const uint8_t ending[] = {0, kCornerEnd};
    const uint8_t open[] = {0, 0};
    EXPECT_FLOAT_EQ(11.0f, CornerPathLength(Vector3f::zero, corners, ending, 2, two));
    EXPECT_EQ(inf, CornerPathLength(Vector3f::zero, corners, open, 2, two));
    // No corners are passed. Inside a single polygon the straight distance to (3, 4, 0) is used,
    // which is 5 with the height counted; with two polygons it stays unknown.
    EXPECT_FLOAT_EQ(5.0f, CornerPathLength(Vector3f::zero, corners, ending, 0, one));
    EXPECT_EQ(inf, CornerPathLength(Vector3f::zero, corners, ending, 0, two));
}

TEST_F(CrowdOnFloors, PositionsOfIdleMembersReseatTheirCorridor)
{
    const int handle = Add(Vector3f(2, 0, 2));
    CrowdMember* member = crowd.GetAgent(handle);
    // The member has no path, so the move from A to B can reset its corridor to the polygon now
    // under it.
    crowd.UpdateAgentPosition(handle, Vector3f(5, 0, 3));
    EXPECT_EQ(b, member->corridor.GetFirstPolygon());
    EXPECT_EQ(1, member->corridor.GetPathCount());
    EXPECT_EQ(Vector3f(5, 0, 3), member->position);

    // A walking member takes the position; its corridor catches up in the update.
    const PolygonRef path[] = {b, a};
    crowd.SetAgentPath(handle, Vector3f(5, 0, 3), Vector3f(2, 0, 3), path, 2, false);
    crowd.UpdateAgentPosition(handle, Vector3f(3, 0, 3));
    EXPECT_EQ(Vector3f(3, 0, 3), member->position);
    // Position and corridor differ on purpose here: resetting the corridor would throw away the
    // path, so it keeps (5, 3) until an update moves it along.
    EXPECT_EQ(Vector3f(5, 0, 3), member->corridor.GetPosition());

    crowd.SetAgentVelocity(handle, Vector3f(1, 0, 0));
    crowd.SetAgentStopped(handle, true);
    EXPECT_EQ(Vector3f(1, 0, 0), member->velocity);
    EXPECT_EQ(1, member->stopped);
}

TEST_F(CrowdOnFloors, RelocationReseatsOnTheNearestPolygonOrDropsThePath)
{
    const int handle = Add(Vector3f(2, 0, 2));
    CrowdMember* member = crowd.GetAgent(handle);
    const PolygonRef path[] = {a, b};
    // The line from (2, 2) to (5, 9) meets x = 4 at z of about 6.67, inside the edge A and B
    // share, so nothing bends the path before its goal.
    crowd.SetAgentPath(handle, Vector3f(2, 0, 2), Vector3f(5, 0, 9), path, 2, false);
    ASSERT_GE(member->cornerCount, 1);
    // Copied by value, because relocation rewrites the member's corners.
    const Vector3f corner = member->corners[0];
    ASSERT_TRUE(crowd.RelocateAgent(handle));
    // Marked stale and partial, so the old path serves as a stopgap until a new one is planned.
    // The single corner gives the member something to walk to meanwhile.
    EXPECT_TRUE(member->corridor.IsStale());
    EXPECT_TRUE(member->corridor.IsPartial());
    ASSERT_EQ(1, member->cornerCount);
    EXPECT_EQ(kCornerEnd, member->cornerFlags[0]);
    // The ray towards the old first corner crosses A and B unblocked.
    EXPECT_NEAR(corner.x, member->corners[0].x, 1e-4f);
    EXPECT_NEAR(corner.z, member->corners[0].z, 1e-4f);
    EXPECT_EQ(b, member->cornerPolygons[0]);
    EXPECT_EQ(2, member->corridor.GetPathCount());

    // A mesh with nothing near the member: the path goes and the member idles.
    PathMesh far({[] {
        NavMeshTileBuilder t;
        t.x = 5;
        t.y = 5;
        Rect(t, 50, 60, 50, 60, 0, 0, 0, 0);
        return t;
    }()});
    // Binding another mesh keeps the members and their slots, so the handle and the pointer still
    // hold, but the old references mean nothing on it until the agent is relocated.
    ASSERT_TRUE(crowd.SetNavMesh(&far.mesh, 5.0f));
    EXPECT_FALSE(crowd.RelocateAgent(handle));
    EXPECT_EQ(CrowdMember::kIdle, member->state);
    EXPECT_FALSE(member->corridor.IsValid());
    EXPECT_EQ(0, member->cornerCount);
}

TEST_F(CrowdOnFloors, RemovingAMemberOnALinkFreesTheLink)
{
    const int handle = Add(Vector3f(5, 0, 5));
    CrowdLinkTraversal* traversal = crowd.GetAgentLinkTraversal(handle);
    // A traversal is built by hand from its parts: the link and its ends in the traversal record,
    // the member's state, and the link marked as taken. All of them must agree, as removal undoes
    // them together.
    traversal->link = link;
    traversal->linkStart = Vector3f(5, 0, 5);
    traversal->linkEnd = Vector3f(9, 0, 5);
    crowd.GetAgent(handle)->state = CrowdMember::kTraversingLink;
    crowd.OccupyLink(link);
    ASSERT_TRUE(crowd.IsLinkOccupied(link));

    // Growing the arrays keeps the link taken.
    for (int i = 0; i < 6; ++i)
        Add(Vector3f(2, 0, 2));
    // Seven members by now, so the arrays have grown once from 4 to 8.
    ASSERT_EQ(8, crowd.GetAgentCapacity());
    EXPECT_TRUE(crowd.IsLinkOccupied(link));

    // A copy, as removal sets its argument to -1 and the slot number is still needed to read the
    // record.
    int removed = handle;
    crowd.RemoveAgent(removed);
    EXPECT_FALSE(crowd.IsLinkOccupied(link));
    // The freed slot's record can still be read and shows that removal finished the crossing
    // first: link cleared, member at the far end and walking.
    EXPECT_EQ(0u, crowd.GetAgentLinkTraversal(handle)->link);
    EXPECT_EQ(Vector3f(9, 0, 5), crowd.GetAgent(handle)->position);
    EXPECT_EQ(CrowdMember::kWalking, crowd.GetAgent(handle)->state);

    // Completing a traversal ends it the same way; with none it does nothing.
    const int other = Add(Vector3f(5, 0, 5));
    crowd.GetAgentLinkTraversal(other)->link = link;
    crowd.GetAgentLinkTraversal(other)->linkEnd = Vector3f(9, 0, 6);
    crowd.OccupyLink(link);
    crowd.CompleteLinkTraversal(other);
    EXPECT_FALSE(crowd.IsLinkOccupied(link));
    EXPECT_EQ(Vector3f(9, 0, 6), crowd.GetAgent(other)->position);
    // Moved away from the link's end, so that a second completion with no link set would show
    // itself by pulling the member back to (9, 6).
    crowd.GetAgent(other)->position = Vector3f(1, 0, 1);
    crowd.CompleteLinkTraversal(other);
    EXPECT_EQ(Vector3f(1, 0, 1), crowd.GetAgent(other)->position);
}

TEST_F(CrowdOnFloors, ObstaclesTakeTheLowestFreeSlotAndGrowByDoubling)
{
    EXPECT_EQ(4, crowd.GetObstacleCapacity());
    int handles[5];
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(crowd.AddObstacle(handles[i]));
        EXPECT_EQ(i, handles[i]);
    }
    // The fifth obstacle finds four slots full and doubles them.
    EXPECT_EQ(8, crowd.GetObstacleCapacity());
    EXPECT_EQ(5, crowd.GetObstaclesInUse());
    // Slot 4 is the first one in the grown part of the array.
    crowd.SetObstaclePosition(4, Vector3f(1, 2, 3));
    crowd.SetObstacleVelocity(4, Vector3f(0, 0, 1));
    crowd.SetObstacleSize(4, 0.75f, 2.5f);
    EXPECT_EQ(Vector3f(1, 2, 3), crowd.GetObstacle(4)->position);
    EXPECT_EQ(0.75f, crowd.GetObstacle(4)->radius);
    crowd.RemoveObstacle(handles[3]);
    crowd.RemoveObstacle(handles[1]);
    EXPECT_EQ(-1, handles[1]);
    int again = -1;
    ASSERT_TRUE(crowd.AddObstacle(again));
    EXPECT_EQ(1, again);
    // Five were added, two removed and one added again, which leaves four; the capacity is not
    // what is counted.
    EXPECT_EQ(4, crowd.GetObstaclesInUse());
}

TEST(NavMeshManagerCrowd, LoadingAMeshMakesTheCrowdWithThePresets)
{
    PathMesh m({Floors()});
    NavMeshManager manager;
    // The first load creates the crowd and the query; before it the manager has no mesh to bind
    // them to.
    manager.LoadNavMesh(&m.mesh, nullptr);
    NavMeshCrowd* crowd = manager.GetCrowd();
    ASSERT_NE(nullptr, crowd);
    EXPECT_EQ(4, crowd->GetAgentCapacity());
    ASSERT_NE(nullptr, manager.GetNavMeshQuery());
    EXPECT_EQ(&m.mesh, manager.GetNavMesh());
    // The writer's tiles record an agent radius of 0.5: a box 20 radii wide and 15 high.
    EXPECT_EQ(Vector3f(10, 7.5f, 10), crowd->GetQueryExtents());
    // Columns are divisions, rings and depth. A bare crowd starts with 7, 3, 3 in all five sets,
    // so rows 1 to 3 show that the manager has written its presets.
    const uint8_t presets[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(presets[i][0], crowd->GetAvoidanceParameters(i)->divisions) << i;
        EXPECT_EQ(presets[i][1], crowd->GetAvoidanceParameters(i)->rings) << i;
        EXPECT_EQ(presets[i][2], crowd->GetAvoidanceParameters(i)->depth) << i;
    }
    int handle = -1;
    ASSERT_TRUE(crowd->AddAgent(handle, Vector3f(2, 0, 2), Parameters()));
    // A cost set on the manager must reach the filters of agents that already exist.
    manager.SetLayerCost(6, 3.0f);
    EXPECT_FLOAT_EQ(3.0f, crowd->GetAgentFilter(handle)->layerCosts[6]);

    // Re-bound to another mesh, the crowd keeps its members.
    PathMesh other({Floors()});
    manager.LoadNavMesh(&other.mesh, nullptr);
    EXPECT_EQ(crowd, manager.GetCrowd());
    EXPECT_TRUE(crowd->IsValidHandle(handle));
    EXPECT_EQ(&other.mesh, manager.GetNavMesh());
    // Cleaning up a mesh the manager no longer uses must leave the crowd alone, or deleting an old
    // level's mesh would take the new level's agents with it.
    manager.OnNavMeshCleanup(&m.mesh);
    EXPECT_NE(nullptr, manager.GetCrowd());
    // Cleaning up the mesh in use drops both the crowd and the query, since each points into it.
    manager.OnNavMeshCleanup(&other.mesh);
    EXPECT_EQ(nullptr, manager.GetCrowd());
    EXPECT_EQ(nullptr, manager.GetNavMeshQuery());
}
