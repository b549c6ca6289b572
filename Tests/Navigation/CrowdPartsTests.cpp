// The crowd's building blocks on hand-made meshes: the agent corridor (splices, moves, corners,
// shortcuts, off-mesh links, staleness), the path request queue (slots, budget, keep-alive,
// handles), the avoidance sampler (pattern, limits, side choice, walls) and the agent spatial hash
// with the link reference set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Navigation/NavMeshPathTestMeshes.h"
#include "Runtime/Navigation/AgentCorridor.h"
#include "Runtime/Navigation/AgentSpatialHash.h"
#include "Runtime/Navigation/AvoidanceSampler.h"
#include "Runtime/Navigation/PathRequestQueue.h"

namespace
{
std::vector<PolygonRef> Path(const AgentCorridor& corridor)
{
    return std::vector<PolygonRef>(corridor.GetPath(), corridor.GetPath() + corridor.GetPathCount());
}
} // namespace

TEST(AgentCorridor, SplicesKeepTheListWithinItsCapacity)
{
    struct Case
    {
        const char* name;
        int kind; // 0 visited at start, 1 visited at end, 2 shortcut at start
        std::vector<PolygonRef> path, other;
        int capacity;
        std::vector<PolygonRef> expected;
    } cases[] = {
        {"moved one on", 0, {1, 2, 3, 4}, {1, 2}, 8, {2, 3, 4}},
        {"moved off the path", 0, {1, 2, 3, 4}, {1, 6}, 8, {6, 1, 2, 3, 4}},
        {"moved off, cut", 0, {1, 2, 3, 4}, {1, 6}, 4, {6, 1, 2, 3}},
        {"nothing shared", 0, {1, 2, 3}, {7, 8}, 8, {1, 2, 3}},
        {"no visits", 0, {1, 2, 3}, {}, 8, {1, 2, 3}},
        {"target moved on", 1, {1, 2, 3}, {3, 7, 8}, 8, {1, 2, 3, 7, 8}},
        {"target moved on, cut", 1, {1, 2, 3}, {3, 7, 8}, 4, {1, 2, 3, 7}},
        {"target moved back", 1, {1, 2, 3}, {2, 9}, 8, {1, 2, 9}},
        {"shortcut", 2, {1, 2, 3, 4, 5}, {1, 9, 4}, 8, {1, 9, 4, 5}},
        {"shortcut at its start only", 2, {1, 2, 3}, {1, 9}, 8, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<PolygonRef> path = c.path;
        path.resize(16);
        int count = 0;
        if (c.kind == 0)
            count = SpliceVisitedAtStart(path.data(), (int)c.path.size(), c.capacity, c.other.data(), (int)c.other.size());
        else if (c.kind == 1)
            count = SpliceVisitedAtEnd(path.data(), (int)c.path.size(), c.capacity, c.other.data(), (int)c.other.size());
        else
            count = SpliceShortcutAtStart(path.data(), (int)c.path.size(), c.capacity, c.other.data(), (int)c.other.size());
        path.resize((size_t)count);
        EXPECT_EQ(c.expected, path);
    }
}

TEST(AgentCorridor, MovesAcrossBordersSpliceThePolygonsLeftBehind)
{
    PathMesh m({LCorridor()});
    const PolygonRef t = m.tile;
    AgentCorridor corridor;
    ASSERT_TRUE(corridor.Init(&m.mesh, 16));
    corridor.Reset(t | 0, Vector3f(1, 0, 1));
    const PolygonRef all[] = {t | 0, t | 1, t | 2, t | 3, t | 4};
    corridor.SetCorridor(Vector3f(9, 0, 9), all, 5, false);
    EXPECT_EQ(AgentCorridor::kValid, corridor.GetFlags());

    // Two borders crossed: P0 and P1 leave the front.
    corridor.MovePosition(Vector3f(9, 0, 1), m.query.get(), &m.filter);
    EXPECT_EQ(std::vector<PolygonRef>({t | 2, t | 3, t | 4}), Path(corridor));
    EXPECT_EQ(Vector3f(9, 0, 1), corridor.GetPosition());
    // Within the same polygon: the list stays.
    corridor.MovePosition(Vector3f(9.5f, 3, 1.5f), m.query.get(), &m.filter);
    EXPECT_EQ(std::vector<PolygonRef>({t | 2, t | 3, t | 4}), Path(corridor));
    EXPECT_EQ(Vector3f(9.5f, 0, 1.5f), corridor.GetPosition());
    EXPECT_TRUE(corridor.IsValid());

    // The target moved back along the corridor: the list ends at its new polygon.
    corridor.MoveTargetPosition(Vector3f(9, 0, 3), m.query.get(), &m.filter);
    EXPECT_EQ(std::vector<PolygonRef>({t | 2, t | 3}), Path(corridor));
    EXPECT_EQ(Vector3f(9, 0, 3), corridor.GetTarget());

    // A failed move (from a stale polygon) clears the valid bit and changes nothing else.
    corridor.Reset(0x7FFFFFFFu, Vector3f(1, 0, 1));
    corridor.MovePosition(Vector3f(2, 0, 1), m.query.get(), &m.filter);
    EXPECT_FALSE(corridor.IsValid());
    EXPECT_EQ(Vector3f(1, 0, 1), corridor.GetPosition());

    // Staleness follows the mesh's change stamp.
    corridor.Reset(t | 0, Vector3f(1, 0, 1));
    EXPECT_FALSE(corridor.IsStale());
    ++m.mesh.m_ChangeStamp;
    EXPECT_TRUE(corridor.IsStale());
    corridor.SetStale(false);
    EXPECT_FALSE(corridor.IsStale());
    corridor.SetStale(true);
    EXPECT_EQ(0u, corridor.GetStamp());
    corridor.SetCorridor(Vector3f(9, 0, 9), all, 0, true);
    EXPECT_EQ(AgentCorridor::kPartial, corridor.GetFlags());
}

TEST(AgentCorridor, FindCornersDropsCornersTheAgentStandsOn)
{
    PathMesh m({LCorridor()});
    const PolygonRef t = m.tile;
    const PolygonRef rest[] = {t | 1, t | 2, t | 3, t | 4};
    struct Case
    {
        Vector3f position;
        int count;
    } cases[] = {{Vector3f(7.995f, 0, 1.995f), 1}, {Vector3f(7.98f, 0, 1.98f), 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        AgentCorridor corridor;
        ASSERT_TRUE(corridor.Init(&m.mesh, 16));
        corridor.Reset(t | 1, c.position);
        corridor.SetCorridor(Vector3f(9, 0, 9), rest, 4, false);
        Vector3f corners[8];
        uint8_t flags[8];
        PolygonRef refs[8];
        int count = -1;
        EXPECT_EQ(kNavMeshSuccess, corridor.FindCorners(corners, flags, refs, &count, 8, m.query.get()));
        ASSERT_EQ(c.count, count);
        EXPECT_EQ(Vector3f(9, 0, 9), corners[count - 1]);
        if (count == 2)
        {
            EXPECT_EQ(Vector3f(8, 0, 2), corners[0]);
        }
    }
}

TEST(AgentCorridor, TakingAnOffMeshLinkCutsTheCorridorToItsFarSide)
{
    // Two floors and a link from (3, 5) to (7, 5): polygons A, B and the link (2).
    NavMeshTileBuilder b;
    Rect(b, 0, 4, 0, 10, 0, 0, 0, 0);
    Rect(b, 6, 10, 0, 10, 0, 0, 0, 0);
    b.offMeshLinks = {{{3, 0, 5}, {7, 0, 5}}};
    PathMesh m({b});
    const PolygonRef t = m.tile;
    const PolygonRef path[] = {t | 0, t | 2, t | 1};
    AgentCorridor corridor;
    ASSERT_TRUE(corridor.Init(&m.mesh, 16));
    corridor.Reset(t | 0, Vector3f(1, 0, 5));
    corridor.SetCorridor(Vector3f(9, 0, 5), path, 3, false);

    // The corners stop at the link.
    Vector3f corners[8];
    uint8_t flags[8];
    PolygonRef refs[8];
    int count = 0;
    corridor.FindCorners(corners, flags, refs, &count, 8, m.query.get());
    ASSERT_EQ(1, count);
    EXPECT_EQ(kCornerOffMeshLink, flags[0]);
    EXPECT_EQ(Vector3f(3, 0, 5), corners[0]);

    // The last polygon is no link to take.
    Vector3f start, end;
    EXPECT_FALSE(corridor.TraverseOffMeshLink(t | 1, &start, &end, m.query.get()));
    EXPECT_EQ(3, corridor.GetPathCount());
    ASSERT_TRUE(corridor.TraverseOffMeshLink(t | 2, &start, &end, m.query.get()));
    EXPECT_EQ(Vector3f(3, 0, 5), start);
    EXPECT_EQ(Vector3f(7, 0, 5), end);
    EXPECT_EQ(std::vector<PolygonRef>({t | 1}), Path(corridor));
    EXPECT_EQ(Vector3f(7, 0, 5), corridor.GetPosition());
}

TEST(AgentCorridor, VisibilityAndTopologyShortcuts)
{
    // The L's arm walked the long way round: P0, P1, then back and forth is not possible on the L,
    // so the shortcut is checked on a grid where a detour can be straightened.
    PathMesh m({NavMeshTestTiles::GridTile(0, 0, 1, 1)});
    const PolygonRef t = m.tile;
    AgentCorridor corridor;
    ASSERT_TRUE(corridor.Init(&m.mesh, 16));
    corridor.Reset(t | 0, Vector3f(1, 0, 5));
    const PolygonRef path[] = {t | 0, t | 1};
    corridor.SetCorridor(Vector3f(9, 0, 5), path, 2, false);
    // A ray that reaches the next corner keeps a corridor that is already straight.
    corridor.OptimizeVisibility(Vector3f(9, 0, 5), m.query.get(), &m.filter);
    EXPECT_EQ(std::vector<PolygonRef>({t | 0, t | 1}), Path(corridor));
    // Fewer than three polygons: no local search.
    EXPECT_FALSE(corridor.OptimizeTopology(m.query.get(), &m.filter));
    // A target within 0.01: nothing to do.
    corridor.OptimizeVisibilityInRange(Vector3f(1.005f, 0, 5), 5.0f, m.query.get(), &m.filter);
    EXPECT_EQ(2, corridor.GetPathCount());
}

namespace
{
// A strip of rectangles along x, each 1 x 1, linked to its neighbours.
NavMeshTileBuilder Strip(int count)
{
    NavMeshTileBuilder b;
    for (int i = 0; i < count; ++i)
        Rect(b, (float)i, (float)i + 1, 0, 1, i > 0 ? (uint16_t)i : (uint16_t)0, 0,
            i + 1 < count ? (uint16_t)(i + 2) : (uint16_t)0, 0);
    return b;
}

struct StripMesh
{
    std::vector<uint8_t> set;
    TiledNavMesh mesh;
    TileRef tile = 0;
    explicit StripMesh(int count)
    {
        TileGridParameters p = NavMeshTestTiles::GridParameters(1, 512);
        set = BuildNavMeshTileSet(p, {{1u << 9, Strip(count).Build()}});
        EXPECT_EQ(kNavMeshSuccess, mesh.LoadTileSet(set.data(), set.size()));
        tile = mesh.FindTileRef(0, 0, 0);
    }
};
} // namespace

TEST(PathRequestQueue, EightSlotsAndHandlesThatSkipZero)
{
    PathMesh m({LCorridor()});
    const PolygonRef t = m.tile;
    PathRequestQueue queue;
    ASSERT_TRUE(queue.Init(256, 4096, &m.mesh));
    const float a[] = {1, 0, 1}, b[] = {9, 0, 9};
    queue.SetNextHandle(0xFFFFFFFEu);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 9; ++i)
        handles.push_back(queue.Request(t | 0, t | 4, a, b, &m.filter));
    EXPECT_EQ(0xFFFFFFFEu, handles[0]);
    EXPECT_EQ(0xFFFFFFFFu, handles[1]);
    EXPECT_EQ(1u, handles[2]);
    EXPECT_EQ(0u, handles[8]);
    EXPECT_EQ(0u, queue.GetStatus(handles[3]));
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(0));
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(12345));

    // One update with room for all: every path found; results taken in part.
    queue.Update(10000);
    EXPECT_EQ(kNavMeshSuccess, queue.GetStatus(handles[0]));
    PolygonRef out[8];
    int count = 0;
    uint32_t stamp = 0;
    EXPECT_EQ(kNavMeshSuccess, queue.TakeResult(handles[0], out, &count, &stamp, 3));
    EXPECT_EQ(3, count);
    EXPECT_EQ(t | 0, out[0]);
    EXPECT_EQ(t | 2, out[2]);
    EXPECT_EQ(m.mesh.m_ChangeStamp, stamp);
    EXPECT_EQ(kNavMeshFailure, queue.TakeResult(handles[0], out, &count, &stamp, 3));
    // The slot is free again.
    EXPECT_NE(0u, queue.Request(t | 0, t | 4, a, b, &m.filter));
}

TEST(PathRequestQueue, TheBudgetHoldsTheHeadAndResultsLiveTwoUpdates)
{
    // Find a strip whose search needs between 200 and 300 iterations.
    StripMesh strip(260);
    const float a[] = {0.5f, 0, 0.5f}, b[] = {240.5f, 0, 0.5f};
    NavMeshLayerFilter filter;
    int needed = 0;
    {
        NavMeshQuery* query = NavMeshQuery::Create(&strip.mesh, 4096);
        ASSERT_NE(nullptr, query);
        query->InitPathSearch(strip.tile | 0, strip.tile | 240, a, b, &filter);
        EXPECT_EQ(kNavMeshSuccess, query->ContinuePathSearch(100000, &needed));
        NavMeshQuery::Destroy(query);
    }
    ASSERT_GT(needed, 200);
    ASSERT_LE(needed, 300);

    PathRequestQueue queue;
    ASSERT_TRUE(queue.Init(256, 4096, &strip.mesh));
    const uint32_t first = queue.Request(strip.tile | 0, strip.tile | 240, a, b, &filter);
    const uint32_t second = queue.Request(strip.tile | 0, strip.tile | 3, a, a, &filter);
    for (int update = 1; update <= 2; ++update)
    {
        SCOPED_TRACE(update);
        queue.Update(100);
        EXPECT_EQ(kNavMeshInProgress, queue.GetStatus(first) & (kNavMeshInProgress | kNavMeshSuccess));
        EXPECT_EQ(0u, queue.GetStatus(second));
        EXPECT_EQ(0u, queue.GetQueueHead());
    }
    queue.Update(100);
    EXPECT_EQ(kNavMeshSuccess, queue.GetStatus(first));
    EXPECT_EQ(241, queue.GetSlot(0).pathCount);
    // The second search ran in the same update on what was left of the budget.
    EXPECT_EQ(kNavMeshSuccess, queue.GetStatus(second));
    // Not taken: still there in the two following updates, gone in the third.
    queue.Update(100);
    queue.Update(100);
    EXPECT_EQ(kNavMeshSuccess, queue.GetStatus(first));
    queue.Update(100);
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(first));

    // Invalid references finish at once with the parameter bit.
    const uint32_t bad = queue.Request(0, strip.tile | 1, a, b, &filter);
    queue.Update(100);
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, queue.GetStatus(bad));
    // A search in progress flagged stale keeps a stamp of 0 for its result.
    const uint32_t stale = queue.Request(strip.tile | 0, strip.tile | 240, a, b, &filter);
    queue.Update(50);
    queue.FlagStale(stale);
    queue.Update(1000);
    PolygonRef out[256];
    int count = 0;
    uint32_t stamp = 1;
    EXPECT_EQ(kNavMeshSuccess, queue.TakeResult(stale, out, &count, &stamp, 256));
    EXPECT_EQ(0u, stamp);

    // Taking a result does not wait for the search (callers ask for the status first): one still
    // running is freed with no path, and the next request is searched from its own start.
    const uint32_t early = queue.Request(strip.tile | 0, strip.tile | 240, a, b, &filter);
    queue.Update(50);
    ASSERT_EQ(kNavMeshInProgress, queue.GetStatus(early) & kNavMeshInProgress);
    count = -1;
    EXPECT_EQ(kNavMeshSuccess, queue.TakeResult(early, out, &count, &stamp, 256));
    EXPECT_EQ(0, count);
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(early));
    const uint32_t next = queue.Request(strip.tile | 0, strip.tile | 240, a, b, &filter);
    queue.Update(1000);
    EXPECT_EQ(kNavMeshSuccess, queue.GetStatus(next));
    EXPECT_EQ(kNavMeshSuccess, queue.TakeResult(next, out, &count, &stamp, 256));
    EXPECT_EQ(241, count);
}

TEST(AvoidanceSampler, LimitsPatternAndCandidateCount)
{
    AvoidanceSampler* sampler = AvoidanceSampler::Create();
    ASSERT_NE(nullptr, sampler);
    const AvoidanceParams params;
    Vector3f out;
    // Nothing near: the desired velocity itself, y included.
    EXPECT_EQ(0, sampler->SampleVelocity(Vector3f::zero, 0.5f, 2.0f, Vector3f::zero, Vector3f(1, 0.5f, 0), &out, params));
    EXPECT_EQ(Vector3f(1, 0.5f, 0), out);
    sampler->AddCircle(Vector3f(20, 0, 0), 0.5f, 0.5f, Vector3f::zero, Vector3f::zero);
    // No speed: standing still.
    EXPECT_EQ(0, sampler->SampleVelocity(Vector3f::zero, 0.5f, 0.0f, Vector3f::zero, Vector3f(1, 0, 0), &out, params));
    EXPECT_EQ(Vector3f::zero, out);
    // 1 + 7 x 3 points, three passes, all within the speed for a desired velocity of zero.
    EXPECT_EQ(66, sampler->SampleVelocity(Vector3f::zero, 0.5f, 2.0f, Vector3f::zero, Vector3f::zero, &out, params));
    AvoidanceParams coarse = params;
    coarse.divisions = 0;
    coarse.rings = 0;
    coarse.depth = 2;
    EXPECT_EQ(4, sampler->SampleVelocity(Vector3f::zero, 0.5f, 2.0f, Vector3f::zero, Vector3f::zero, &out, coarse));
    AvoidanceParams none = params;
    none.depth = 0;
    // No pass: the biased start itself.
    EXPECT_EQ(0, sampler->SampleVelocity(Vector3f::zero, 0.5f, 2.0f, Vector3f::zero, Vector3f(1, 0, 0), &out, none));
    EXPECT_EQ(Vector3f(0.7f, 0, 0), out);
    // A ninth circle or segment is ignored.
    for (int i = 0; i < 9; ++i)
    {
        sampler->AddCircle(Vector3f(30, 0, (float)i), 0.5f, 0.5f, Vector3f::zero, Vector3f::zero);
        sampler->AddSegment(Vector3f(0, 0, 40), Vector3f(1, 0, 40));
    }
    EXPECT_EQ(8, sampler->GetCircleCount());
    EXPECT_EQ(8, sampler->GetSegmentCount());
    EXPECT_EQ(Vector3f(20, 0, 0), sampler->GetCircle(0).position);
    sampler->Reset();
    EXPECT_EQ(0, sampler->GetCircleCount() + sampler->GetSegmentCount());
    AvoidanceSampler::Destroy(sampler);
    AvoidanceSampler::Destroy(nullptr);
}

TEST(AvoidanceSampler, AnOncomingNeighbourIsPassedOnItsSideNormal)
{
    AvoidanceSampler* sampler = AvoidanceSampler::Create();
    const AvoidanceParams params;
    sampler->AddCircle(Vector3f(2, 0, 0), 0.5f, 1.0f, Vector3f(-1, 0, 0), Vector3f(-1, 0, 0));
    Vector3f out;
    sampler->SampleVelocity(Vector3f::zero, 0.5f, 1.0f, Vector3f(1, 0, 0), Vector3f(1, 0, 0), &out, params);
    // A neighbour of higher priority (weight 1: the agent does all the avoiding) met head on;
    // slowing down does not help. dv x direction is 0: the side
    // normal is (-direction.z, direction.x) = +z, and the side term counts against velocities along it.
    EXPECT_EQ(Vector3f(0, 0, 1), sampler->GetCircle(0).sideNormal);
    EXPECT_LT(out.z, -0.1f);
    EXPECT_GT(out.x, 0.0f);
    EXPECT_EQ(0.0f, out.y);
    // Mirrored desired velocities flip the normal and the turn.
    sampler->Reset();
    sampler->AddCircle(Vector3f(2, 0, 0), 0.5f, 1.0f, Vector3f(-1, 0, 0), Vector3f(-1, 0, -1));
    sampler->SampleVelocity(Vector3f::zero, 0.5f, 1.0f, Vector3f(1, 0, 0), Vector3f(1, 0, 0), &out, params);
    EXPECT_EQ(Vector3f(0, 0, -1), sampler->GetCircle(0).sideNormal);
    EXPECT_GT(out.z, 0.1f);
    AvoidanceSampler::Destroy(sampler);
}

TEST(AvoidanceSampler, OnePassChoosesTheLowestScoredPatternPoint)
{
    AvoidanceSampler* sampler = AvoidanceSampler::Create();
    AvoidanceParams params;
    params.depth = 1;
    const Vector3f position(0.5f, 0, -0.25f), velocity(0.6f, 0, 0.3f), desired(1.2f, 0, 0.4f);
    const float radius = 0.4f, maxSpeed = 1.5f;
    sampler->AddCircle(Vector3f(2, 0, 0.2f), 0.5f, 0.5f, Vector3f(-0.8f, 0, 0), Vector3f(-1, 0, 0));
    sampler->AddCircle(Vector3f(1.5f, 0, 1.5f), 0.3f, 1.0f, Vector3f(0, 0, -1), Vector3f(0, 0, -1));
    sampler->AddSegment(Vector3f(-3, 0, -1), Vector3f(3, 0, -1));
    Vector3f chosen;
    const int scored = sampler->SampleVelocity(position, radius, maxSpeed, velocity, desired, &chosen, params);
    // The pattern as the rules give it, around the biased desired velocity, every point scored fully.
    const float a0 = std::atan2(desired.z, desired.x), step = 6.2831855f / 7.0f, cr = maxSpeed * (1.0f - params.velocityBias);
    std::vector<Vector3f> candidates = {Vector3f(desired.x * 0.7f, 0, desired.z * 0.7f)};
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 7; ++m)
        {
            const float angle = a0 + ((k & 1) ? 0.5f * step : 0.0f) + (float)m * step, r = (float)(3 - k) / 3.0f;
            candidates.push_back(Vector3f(candidates[0].x + std::cos(angle) * r * cr, 0, candidates[0].z + std::sin(angle) * r * cr));
        }
    float best = 3.4e38f;
    Vector3f expected;
    int within = 0;
    for (const Vector3f& c : candidates)
    {
        if (c.x * c.x + c.z * c.z > (maxSpeed + 0.001f) * (maxSpeed + 0.001f))
            continue;
        ++within;
        const float penalty = sampler->ScoreSample(c, position, radius, velocity, desired);
        if (penalty < best)
        {
            best = penalty;
            expected = c;
        }
    }
    EXPECT_EQ(within, scored);
    EXPECT_NEAR(expected.x, chosen.x, 1e-5f);
    EXPECT_NEAR(expected.z, chosen.z, 1e-5f);
    AvoidanceSampler::Destroy(sampler);
}

TEST(AvoidanceSampler, AWallTheAgentTouchesStopsVelocitiesIntoIt)
{
    AvoidanceSampler* sampler = AvoidanceSampler::Create();
    const AvoidanceParams params;
    const Vector3f into(0, 0, 1), away(0, 0, -1);
    sampler->Prepare(Vector3f::zero, Vector3f::zero, 1.0f, params);
    const float free = sampler->ScoreSample(into, Vector3f::zero, 0.5f, Vector3f::zero, Vector3f::zero);
    sampler->AddSegment(Vector3f(-5, 0, 0), Vector3f(5, 0, 0));
    sampler->Prepare(Vector3f::zero, Vector3f::zero, 1.0f, params);
    EXPECT_EQ(1, sampler->GetSegment(0).touching);
    // Time of impact 0: the term is weight / 0.1 instead of weight / (1 + 0.1).
    EXPECT_NEAR(10.0f - 1.0f / 1.1f, sampler->ScoreSample(into, Vector3f::zero, 0.5f, Vector3f::zero, Vector3f::zero) - free, 1e-4f);
    EXPECT_NEAR(free, sampler->ScoreSample(away, Vector3f::zero, 0.5f, Vector3f::zero, Vector3f::zero), 1e-5f);
    // A wall 1 ahead, not touching: reached at t = 1, counted twice the time.
    sampler->Reset();
    sampler->AddSegment(Vector3f(-5, 0, 1), Vector3f(5, 0, 1));
    sampler->Prepare(Vector3f::zero, Vector3f::zero, 1.0f, params);
    EXPECT_EQ(0, sampler->GetSegment(0).touching);
    EXPECT_NEAR(free - 1.0f / 1.1f + 1.0f / 1.1f,
        sampler->ScoreSample(into, Vector3f::zero, 0.5f, Vector3f::zero, Vector3f::zero), 1e-5f);
    const Vector3f fast(0, 0, 2);
    // At speed 2 the wall is reached at 0.5: t = 1, term 1 / (0.5 + 0.1).
    const float fastFree = 0.2f * 2.0f + 0.1f * 2.0f + 1.0f / 1.1f;
    EXPECT_NEAR(fastFree - 1.0f / 1.1f + 1.0f / 0.6f,
        sampler->ScoreSample(fast, Vector3f::zero, 0.5f, Vector3f::zero, Vector3f::zero), 1e-5f);
    AvoidanceSampler::Destroy(sampler);
}

TEST(AgentSpatialHash, QueriesCellsInOrderAndOnce)
{
    AgentSpatialHash* grid = AgentSpatialHash::Create();
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->Init(100));
    EXPECT_EQ(128, grid->GetBucketCount());
    uint16_t ids[16];
    EXPECT_EQ(0, grid->QueryItems(-10, -10, 10, 10, ids, 16, 0));
    grid->Clear(2.0f, 2.0f);
    // Item 1 spans cells (0, 0) to (1, 1); items 2 and 3 share cell (0, 0); item 4 is in (3, 0).
    grid->AddItem(1, 1.0f, 1.0f, 3.0f, 3.0f);
    grid->AddItem(2, 0.5f, 0.5f, 0.7f, 0.7f);
    grid->AddItem(3, 0.2f, 0.2f, 0.4f, 0.4f);
    grid->AddItem(4, 6.5f, 0.5f, 6.6f, 0.6f);
    EXPECT_EQ(7, grid->GetItemCount());
    // One cell: newest first.
    ASSERT_EQ(3, grid->QueryItems(0.1f, 0.1f, 0.3f, 0.3f, ids, 16, 0));
    EXPECT_EQ(std::vector<uint16_t>({3, 2, 1}), std::vector<uint16_t>(ids, ids + 3));
    struct Case
    {
        int flags;
        std::vector<uint16_t> expected;
    } cases[] = {{0, {3, 2, 1, 4}}, {1, {4, 1, 3, 2}}, {2, {1, 3, 2, 4}}, {3, {1, 4, 3, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        const int n = grid->QueryItems(0.0f, 0.0f, 7.9f, 3.9f, ids, 16, c.flags);
        EXPECT_EQ(c.expected, std::vector<uint16_t>(ids, ids + n));
    }
    // A full output stops the query.
    EXPECT_EQ(2, grid->QueryItems(0.0f, 0.0f, 7.9f, 3.9f, ids, 2, 0));
    AgentSpatialHash::Destroy(grid);
}

TEST(AgentSpatialHash, AFullPoolStopsSilentlyAndNoItemsStillHashes)
{
    AgentSpatialHash* grid = AgentSpatialHash::Create();
    ASSERT_TRUE(grid->Init(3));
    EXPECT_EQ(4, grid->GetBucketCount());
    grid->Clear(1.0f, 1.0f);
    grid->AddItem(1, 0.5f, 0.5f, 3.5f, 0.5f); // four cells, three fit
    grid->AddItem(2, 5.5f, 5.5f, 5.5f, 5.5f);
    EXPECT_EQ(3, grid->GetItemCount());
    uint16_t ids[8];
    EXPECT_EQ(0, grid->QueryItems(3.2f, 0.2f, 3.4f, 0.4f, ids, 8, 0));
    EXPECT_EQ(1, grid->QueryItems(2.2f, 0.2f, 2.4f, 0.4f, ids, 8, 0));
    EXPECT_EQ(0, grid->QueryItems(5.2f, 5.2f, 5.4f, 5.4f, ids, 8, 0));
    // No items: one bucket, so the hash stays a mask and every query finds nothing.
    ASSERT_TRUE(grid->Init(0));
    EXPECT_EQ(1, grid->GetBucketCount());
    grid->AddItem(1, 0, 0, 1, 1);
    EXPECT_EQ(0, grid->QueryItems(0, 0, 1, 1, ids, 8, 0));
    AgentSpatialHash::Destroy(grid);
    AgentSpatialHash::Destroy(nullptr);
}

TEST(PolyRefSet, ValuesOnceAndRemovalByTheLast)
{
    PolyRefSet set;
    set.Add(5);
    EXPECT_FALSE(set.Contains(5));
    set.Reset(3);
    for (uint32_t v : {5u, 6u, 5u, 7u, 8u})
        set.Add(v);
    ASSERT_EQ(3, set.GetCount());
    EXPECT_FALSE(set.Contains(8));
    set.Remove(5);
    ASSERT_EQ(2, set.GetCount());
    EXPECT_EQ(7u, set[0]);
    EXPECT_EQ(6u, set[1]);
    set.Remove(99);
    EXPECT_EQ(2, set.GetCount());
    set.Reset(2);
    EXPECT_EQ(0, set.GetCount());
    EXPECT_EQ(3, set.GetCapacity());
    set.Release();
    EXPECT_FALSE(set.Contains(6));
}
