// The navigation manager: registries with their swap-removal, the binding of a mesh and its
// release, the avoidance presets and the timing context.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/CrowdTestParameters.h"
#include "Support/NavMeshTestTiles.h"
#include "Support/TimeManagerDriver.h"
#include "Support/TestGameObjects.h"

using namespace NavMeshTestTiles;

TEST(NavMeshManager, UnregisteringTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    NavMeshManager manager;
    // A Fake is no real agent, so registering and unregistering have to manage with the address
    // and the index alone.
    struct Fake
    {
        // The value is neither a slot nor the -1 of an unregistered entry, so the test sees that
        // registering wrote it.
        int index = -7;
    } fakes[3];
    auto agent = [&](int i) { return reinterpret_cast<NavMeshAgent*>(&fakes[i]); };
    for (int i = 0; i < 3; ++i)
        manager.RegisterAgent(agent(i), fakes[i].index);
    EXPECT_EQ(0, fakes[0].index);
    EXPECT_EQ(2, fakes[2].index);
    // The registry goes from 0, 1, 2 to 2, 1. Filling the gap with the last entry avoids shifting
    // the others, but it means that the order is not kept.
    manager.UnregisterAgent(fakes[0].index);
    EXPECT_EQ(-1, fakes[0].index);
    ASSERT_EQ(2, manager.GetAgents().size());
    EXPECT_EQ(agent(2), manager.GetAgents()[0]);
    // The index of the moved agent changes without a call for that agent, because the registry
    // writes through the reference given when it was registered. That variable must therefore live
    // as long as the registration.
    EXPECT_EQ(0, fakes[2].index);
    EXPECT_EQ(agent(1), manager.GetAgents()[1]);
    EXPECT_EQ(1, fakes[1].index);
    // The last one goes without a move.
    manager.UnregisterAgent(fakes[1].index);
    EXPECT_EQ(-1, fakes[1].index);
    EXPECT_EQ(0, fakes[2].index);
    // The other registries work alike.
    int link = -1, obstacle = -1;
    manager.RegisterOffMeshLink(reinterpret_cast<OffMeshLink*>(&fakes[0]), link);
    manager.RegisterObstacle(reinterpret_cast<NavMeshObstacle*>(&fakes[1]), obstacle);
    EXPECT_EQ(0, link);
    EXPECT_EQ(0, obstacle);
    manager.UnregisterOffMeshLink(link);
    manager.UnregisterObstacle(obstacle);
    // Sizes are not negative, so a sum of 0 means that both registries are empty.
    EXPECT_EQ(0, manager.GetOffMeshLinks().size() + manager.GetObstacles().size());
    EXPECT_EQ(-1, link);
}

TEST(NavMeshManager, MeshesAreBoundAndLetGoOf)
{
    NavMeshManager manager;
    const std::vector<uint8_t> set = GridTileSet(2, 1);
    TiledNavMesh mesh, other;
    ASSERT_EQ(kNavMeshSuccess, mesh.LoadTileSet(set.data(), set.size()));
    ASSERT_EQ(kNavMeshSuccess, other.LoadTileSet(set.data(), set.size()));
    manager.LoadNavMesh(&mesh, nullptr);
    EXPECT_EQ(&mesh, manager.GetBoundNavMesh());
    // The crowd's query over it for the agents.
    ASSERT_NE(nullptr, manager.GetNavMeshQuery());
    EXPECT_EQ(&mesh, manager.GetNavMesh());
    // The cleanup of a mesh that is not bound leaves the binding alone.
    manager.OnNavMeshCleanup(&other);
    EXPECT_EQ(&mesh, manager.GetBoundNavMesh());
    manager.OnNavMeshCleanup(&mesh);
    EXPECT_EQ(nullptr, manager.GetBoundNavMesh());
    // The crowd goes together with the mesh it was working on.
    EXPECT_EQ(nullptr, manager.GetCrowd());

    // A mesh whose first slot holds no tile unloads.
    const std::vector<uint8_t> second =
        BuildNavMeshTileSet(GridParameters(4), {{0, {}}, {(1u << 8) | (1u << 6), GridTile(0, 0, 1, 1).Build()}});
    TiledNavMesh late;
    ASSERT_EQ(kNavMeshSuccess, late.LoadTileSet(second.data(), second.size()));
    // The case depends on this: the set loads, yet slot 0 stays without a tile and the only tile
    // is in the next slot.
    ASSERT_EQ(nullptr, late.GetTile(0)->header);
    // A good mesh is bound first, so that the null below shows that it was really let go of and
    // not merely that nothing was bound.
    manager.LoadNavMesh(&mesh, nullptr);
    manager.LoadNavMesh(&late, nullptr);
    EXPECT_EQ(nullptr, manager.GetBoundNavMesh());
    manager.LoadNavMesh(nullptr, nullptr);
    EXPECT_EQ(nullptr, manager.GetBoundNavMesh());
    // With no mesh there is no crowd, and the update has to cope with that.
    manager.Update();

    // The asset over that set: unit extents and no sampler.
    NavMesh* asset = NewObject<NavMesh>();
    asset->SetMeshData(second.data(), second.size());
    ASSERT_NE(nullptr, asset->GetQuery());
    // These extents belong to the case without a tile in the first slot, although the asset still
    // makes a query.
    EXPECT_EQ(Vector3f(1, 1, 1), asset->GetQueryExtents());
    EXPECT_EQ(nullptr, asset->GetHeightmapSampler());
    DeleteObjectInternal(asset);
}

TEST(NavMeshManager, AvoidancePresetsRunFromTheCheapestToTheFinest)
{
    AvoidanceParams sets[5];
    // The first set is the template: its bias and horizon time must come out in all five, while
    // its sampling values are overwritten.
    sets[0].velocityBias = 0.4f;
    sets[0].horizonTime = 3.0f;
    NavMeshManager::MakeAvoidancePresets(sets);
    // Sets 1 to 4 rise from 5, 2, 1 to 7, 3, 3. Set 0 gets the same values as the finest one.
    const uint8_t expected[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i][0], sets[i].divisions);
        EXPECT_EQ(expected[i][1], sets[i].rings);
        EXPECT_EQ(expected[i][2], sets[i].depth);
        EXPECT_EQ(0.4f, sets[i].velocityBias);
        EXPECT_EQ(3.0f, sets[i].horizonTime);
    }
}

TEST(NavMeshManager, TheTimingContextMeasuresNothing)
{
    NavMeshManager manager;
    TimingContext* timing = manager.GetTimingContext();
    ASSERT_NE(nullptr, timing);
    EXPECT_EQ(1, timing->logEnabled);
    EXPECT_EQ(1, timing->timerEnabled);
    timing->StartTimer(6);
    timing->StopTimer(6);
    // Even after a start and a stop the answer is -1, so callers cannot take it for a duration.
    EXPECT_EQ(-1, timing->GetAccumulatedTime(6));
    TimingContext base;
    // A plain context has its timer off, so the 1 above was set for the manager's own context.
    EXPECT_EQ(0, base.timerEnabled);
}

TEST(NavMeshManager, TheCrowdMovesInFramesWithTime)
{
    // The manager reads the time from the global context, so the old time manager is kept and put
    // back at the end.
    Object* savedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = NewObject<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    {
        NavMeshManager manager;
        const std::vector<uint8_t> set = GridTileSet(2, 1);
        TiledNavMesh mesh;
        ASSERT_EQ(kNavMeshSuccess, mesh.LoadTileSet(set.data(), set.size()));
        manager.LoadNavMesh(&mesh, nullptr);
        NavMeshCrowd* crowd = manager.GetCrowd();
        ASSERT_NE(nullptr, crowd);
        CrowdMemberParameters p = CrowdWalker();
        p.updateFlags = CrowdMemberParameters::kArrivalBraking;
        int handle = -1;
        ASSERT_TRUE(crowd->AddAgent(handle, Vector3f(1, 0, 5), p));
        PolygonRef target = 0;
        Vector3f nearest;
        // The goal is first snapped to the mesh, because the request takes a polygon and a point
        // on it. The agent's own filter and the crowd's extents are used for this.
        const Vector3f at(18, 0, 5);
        crowd->GetNavMeshQuery()->LocateNearestPolygon(at.GetPtr(), crowd->GetQueryExtents().GetPtr(), crowd->GetAgentFilter(handle),
            &target, nearest.GetPtr());
        ASSERT_TRUE(crowd->RequestMoveTarget(handle, target, nearest));

        TimeManagerDriver::ExactFrames frames(*time);
        TimeManagerDriver::FakeNow() = 0.0;
        time->ResetTime();
        frames.FrameAt(0.0);
        // Ten frames of 0.02 seconds, each with one update after the clock has moved.
        for (int i = 1; i <= 10; ++i)
        {
            frames.FrameAt(0.02 * i);
            manager.Update();
        }
        const float x = crowd->GetAgent(handle)->position.x;
        // The agent started at x = 1, and the bound is loose because the exact distance depends on
        // its acceleration.
        EXPECT_GT(x, 1.1f);
        // Time scale 0: a paused frame moves nobody.
        time->SetTimeScale(0.0f);
        frames.FrameAt(0.24);
        // Real time went on from 0.2 to 0.24, so this makes sure that the scaled step is 0 before
        // the position is compared.
        ASSERT_EQ(0.0f, time->GetActiveClock().delta);
        manager.Update();
        // The comparison is exact: a frame without time may not shift the agent even slightly.
        EXPECT_EQ(x, crowd->GetAgent(handle)->position.x);
    }
    DeleteObjectInternal(time);
    SetManagerPtrInContext(ManagerContext::kTimeManager, savedTime);
}
