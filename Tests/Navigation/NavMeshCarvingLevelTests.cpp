// A level written by the data writer and loaded through the asset file manager: a door obstacle
// that carves its box at load and again when it moves, an agent (driven through the crowd, its
// phases on four workers) that plans around it and never crosses its box, and a run-time off-mesh
// link between two transforms that carries an agent across a gap no polygon edge spans.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Support/CrowdTestParameters.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/LevelLoading.h"
#include "Support/LogCapture.h"
#include "Support/NavMeshTestTiles.h"
#include "Support/TestGameObjects.h"

using namespace NavMeshTestTiles;

namespace
{
// Row 0: three tiles over x 0..30, z 0..10; tile (0, 1) above the first, walled off from it.
std::vector<uint8_t> DoorAndGapTileSet()
{
    std::vector<NavMeshTileSetEntry> tiles;
    for (int tx = 0; tx < 3; ++tx)
        tiles.push_back({(1u << 9) | ((uint32_t)tx << 6), GridTile(tx, 0, 3, 1).Build()});
    NavMeshTileBuilder above = GridTile(0, 1, 1, 2);
    for (auto& p : above.polygons)
        for (auto& n : p.neighbours)
            if (n & kNavMeshExternalLink)
                n = 0;
    tiles.push_back({(1u << 9) | (3u << 6), above.Build()});
    return BuildNavMeshTileSet(GridParameters(8), tiles);
}

class CarvingLevel : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A loaded level's objects are no longer mapped to its file, so the deletion by path misses
        // them: its game objects go as the next level's load would take them, its mesh asset by
        // class (left alive, it was what the next test's level found under its mesh's ID).
        UnloadPreviousLevel();
        if (Object* settings = GetManagerPtrFromContext(ManagerContext::kNavMeshSettings))
            DestroyObjectHighLevel(settings, true);
        dynamic_array<int32_t> meshes(kMemTempAlloc);
        Object::FindAllDerivedObjects(ClassID_NavMesh, &meshes, false);
        for (int32_t id : meshes)
            if (Object* mesh = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(mesh, true);
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        ShutdownPreloadManager();
    }

    // Writes the level (mesh, settings, a carving door at doorPosition, a link from linkFrom to
    // linkTo) from objects made in memory, deletes those and loads the file.
    bool WriteAndLoad(const Vector3f& doorPosition, const Vector3f& linkFrom, const Vector3f& linkTo)
    {
        NavMesh* mesh = NewObject<NavMesh>();
        const std::vector<uint8_t> set = DoorAndGapTileSet();
        mesh->SetMeshData(set.data(), set.size());
        NavMeshSettings* settings = NewObject<NavMeshSettings>();
        settings->SetNavMesh(mesh);

        GameObject* door = NewGameObject("door");
        GetTransform(*door)->SetPosition(doorPosition);
        NavMeshObstacle* obstacle = NewObject<NavMeshObstacle>();
        obstacle->SetRadius(1.0f);
        obstacle->SetHeight(1.0f);
        door->AttachComponent(*obstacle);
        obstacle->SetCarving(true);
        GameObject* from = NewGameObject("from");
        GetTransform(*from)->SetPosition(linkFrom);
        GameObject* to = NewGameObject("to");
        GetTransform(*to)->SetPosition(linkTo);
        GameObject* bridge = NewGameObject("bridge");
        OffMeshLink* link = NewObject<OffMeshLink>();
        link->SetStartTransform(GetTransform(*from));
        link->SetEndTransform(GetTransform(*to));
        bridge->AttachComponent(*link);

        const std::string path = m_Data.Path("carving-level-" + std::to_string(m_Paths.size()));
        const bool written = WriteGameObjectLevel(path, {door, from, to, bridge}, {mesh, settings});
        for (GameObject* go : {door, from, to, bridge})
            DeleteGameObjectTree(go);
        DeleteObjectInternal(settings);
        DeleteObjectInternal(mesh);
        if (!written)
            return false;
        m_Paths.push_back(path);
        return LoadLevelNow(path);
    }

    template<class T>
    static T* Loaded(int32_t classID)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjects(classID, &ids, false);
        return ids.empty() ? nullptr : static_cast<T*>(Object::IDToPointerNoLoad(ids[0]));
    }
    static TiledNavMesh* Mesh() { return GetNavMeshSettings()->GetTiledNavMesh(); }

    // An agent of the manager's crowd at from, sent to to.
    int SendAgent(const Vector3f& from, const Vector3f& to)
    {
        NavMeshCrowd* crowd = GetNavMeshManager()->GetCrowd();
        int handle = -1;
        EXPECT_TRUE(crowd->AddAgent(handle, from, CrowdWalker()));
        m_Agents.push_back({handle, to});
        Send(handle, to);
        return handle;
    }
    static void Send(int handle, const Vector3f& to)
    {
        NavMeshCrowd* crowd = GetNavMeshManager()->GetCrowd();
        const float extents[] = {1, 2, 1};
        NavMeshLayerFilter filter;
        PolygonRef target = 0;
        float nearest[3];
        GetNavMeshManager()->GetNavMeshQuery()->LocateNearestPolygon(to.GetPtr(), extents, &filter, &target, nearest);
        EXPECT_NE(0u, target);
        EXPECT_TRUE(crowd->RequestMoveTarget(handle, target, Vector3f(nearest[0], nearest[1], nearest[2])));
    }
    // One frame: the navigation step (carving, links), then the crowd. Agents are told of a
    // carving change as their components would be: re-seated and sent on to their destinations.
    void Frame()
    {
        NavMeshManager* manager = GetNavMeshManager();
        std::vector<uint32_t> salts;
        for (int i = 0; i < Mesh()->GetMaxTiles(); ++i)
            salts.push_back(Mesh()->GetTile(i)->salt);
        manager->Update();
        bool changed = false;
        for (int i = 0; i < Mesh()->GetMaxTiles(); ++i)
            changed = changed || salts[(size_t)i] != Mesh()->GetTile(i)->salt;
        if (changed)
            for (const auto& agent : m_Agents)
                if (manager->GetCrowd()->RelocateAgent(agent.first))
                    Send(agent.first, agent.second);
        manager->GetCrowd()->Update(0.05f, manager->GetTimingContext());
    }

    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<std::pair<int, Vector3f>> m_Agents;
};

bool InsideBox(const Vector3f& p, const Vector3f& centre, float half)
{
    return std::fabs(p.x - centre.x) < half && std::fabs(p.z - centre.z) < half;
}
} // namespace

TEST_F(CarvingLevel, DoorCarvesAtLoadAgentsWalkAroundItAsItMovesAndALinkCarriesAcrossTheGap)
{
    LogCapture log(LogCapture::kQuietConsole);
    const Vector3f door(15, 0, 5), from(2, 0, 9.8f), to(2, 0, 10.3f);
    ASSERT_TRUE(WriteAndLoad(door, from, to)) << log.Text();
    ASSERT_NE(nullptr, Mesh());
    NavMeshObstacle* obstacle = Loaded<NavMeshObstacle>(ClassID_NavMeshObstacle);
    OffMeshLink* link = Loaded<OffMeshLink>(ClassID_OffMeshLink);
    ASSERT_NE(nullptr, obstacle);
    ASSERT_NE(nullptr, link);
    EXPECT_TRUE(obstacle->GetCarving());
    EXPECT_EQ(1.0f, obstacle->GetRadius());
    EXPECT_NE(-1, obstacle->GetCarvingHandle());
    EXPECT_NE(-1, link->GetManagerIndex());

    // The first frame cuts the door's tile and places the link.
    Frame();
    EXPECT_GT(Mesh()->GetTileAt(1, 0, 0)->header->polygonCount, 2);
    EXPECT_EQ(2, Mesh()->GetTileAt(0, 0, 0)->header->polygonCount);
    ASSERT_NE(0u, link->GetRuntimeLink());

    // The crowd's phases run as jobs on four workers while the door moves.
    JobScheduler workers(4, JobScheduler::kGroupCount, -1);
    struct SchedulerScope
    {
        ~SchedulerScope()
        {
            if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && manager->GetCrowd() != nullptr)
                manager->GetCrowd()->SetJobScheduler(nullptr);
        }
    } scope;
    GetNavMeshManager()->GetCrowd()->SetJobScheduler(&workers);
    const int walker = SendAgent(Vector3f(2, 0, 5), Vector3f(28, 0, 5));
    const int jumper = SendAgent(Vector3f(2, 0, 2), Vector3f(2, 0, 18));
    NavMeshCrowd* crowd = GetNavMeshManager()->GetCrowd();
    Vector3f doorAt = door;
    // The box grown by the agent radius: half size 1.5 around the door.
    const float keepOut = 1.0f + 0.5f - 0.05f;
    bool crossedGap = false;
    for (int frame = 0; frame < 300; ++frame)
    {
        if (frame == 40)
        {
            // The door slides across the walker's way; the navigation step cuts it again.
            doorAt = Vector3f(25, 0, 5);
            GetTransform(*obstacle->GetGameObjectPtr())->SetPosition(doorAt);
        }
        Frame();
        const CrowdMember* w = crowd->GetAgent(walker);
        EXPECT_FALSE(InsideBox(w->position, doorAt, keepOut)) << "frame " << frame;
        for (int c = 0; c < w->cornerCount; ++c)
        {
            const Vector3f& corner = w->corners[c];
            EXPECT_FALSE(InsideBox(corner, doorAt, keepOut)) << "corner at frame " << frame;
        }
        crossedGap = crossedGap || crowd->GetAgent(jumper)->position.z > 12.0f;
    }
    EXPECT_GT(Mesh()->GetTileAt(2, 0, 0)->header->polygonCount, 2);
    EXPECT_EQ(2, Mesh()->GetTileAt(1, 0, 0)->header->polygonCount);
    EXPECT_NEAR(28.0f, crowd->GetAgent(walker)->position.x, 0.5f);
    EXPECT_NEAR(5.0f, crowd->GetAgent(walker)->position.z, 0.5f);
    EXPECT_TRUE(crossedGap);
    EXPECT_NEAR(18.0f, crowd->GetAgent(jumper)->position.z, 0.5f);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

// A level whose baked off-mesh link follows its transforms (auto update) while switched off: once
// the baked polygon is off, the frames leave the mesh's change stamp alone (it moved every frame,
// so every agent's path went stale every frame). Switched on, a run-time link takes over; switched
// off again and moved past its radius, that link goes and the stamp stays still again.
TEST_F(CarvingLevel, AnInactiveLinkThatFollowsItsTransformsLeavesTheMeshAlone)
{
    // Tile (0, 0) of a 1 x 1 grid carries a baked link as polygon 2.
    NavMeshTileBuilder tile = GridTile(0, 0, 1, 1);
    tile.offMeshLinks.push_back({{2, 0, 5}, {8, 0, 5}});
    const std::vector<uint8_t> set = BuildNavMeshTileSet(GridParameters(4), {{(1u << 8) | 0u, tile.Build()}});
    NavMesh* mesh = NewObject<NavMesh>();
    mesh->SetMeshData(set.data(), set.size());
    const PolygonRef baked = mesh->GetTiledNavMesh()->FindTileRef(0, 0, 0) | 2;
    NavMeshSettings* settings = NewObject<NavMeshSettings>();
    settings->SetNavMesh(mesh);
    GameObject* from = NewGameObject("from");
    GetTransform(*from)->SetPosition(Vector3f(1, 0, 1));
    GameObject* to = NewGameObject("to");
    GetTransform(*to)->SetPosition(Vector3f(9, 0, 9));
    GameObject* bridge = NewGameObject("bridge");
    OffMeshLink* stored = NewObject<OffMeshLink>();
    stored->SetStartTransform(GetTransform(*from));
    stored->SetEndTransform(GetTransform(*to));
    stored->SetBakedPolygonRef(baked);
    stored->SetAutoUpdatePositions(true);
    stored->SetActivated(false);
    bridge->AttachComponent(*stored);
    const std::string path = m_Data.Path("inactive-link-level");
    ASSERT_TRUE(WriteGameObjectLevel(path, {from, to, bridge}, {mesh, settings}));
    for (GameObject* go : {from, to, bridge})
        DeleteGameObjectTree(go);
    DeleteObjectInternal(settings);
    DeleteObjectInternal(mesh);
    m_Paths.push_back(path);

    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(LoadLevelNow(path)) << log.Text();
    ASSERT_NE(nullptr, Mesh());
    OffMeshLink* link = Loaded<OffMeshLink>(ClassID_OffMeshLink);
    ASSERT_NE(nullptr, link);
    EXPECT_FALSE(link->GetActivated());
    NavMeshPolygon* polygon = nullptr;
    ASSERT_TRUE(Mesh()->GetTileOffMeshLink(baked, nullptr, &polygon));
    // The first frame switches the baked polygon off; no run-time link comes while the link is off.
    Frame();
    EXPECT_EQ(0u, polygon->flags);
    EXPECT_EQ(0u, link->GetRuntimeLink());
    const auto stillFor20Frames = [&](const char* when) {
        const uint32_t stamp = Mesh()->m_ChangeStamp;
        for (int frame = 0; frame < 20; ++frame)
            Frame();
        EXPECT_EQ(stamp, Mesh()->m_ChangeStamp) << when;
    };
    stillFor20Frames("stored off");

    // On: the run-time link is placed at the next frame and the baked polygon stays off.
    link->SetActivated(true);
    Frame();
    EXPECT_NE(0u, link->GetRuntimeLink());
    EXPECT_EQ(0u, polygon->flags);
    stillFor20Frames("on");
    // Off again, then the end moves past the radius: the run-time link goes, nothing comes back.
    link->SetActivated(false);
    link->GetEndTransform()->SetPosition(Vector3f(9, 0, 7));
    Frame();
    EXPECT_EQ(0u, link->GetRuntimeLink());
    EXPECT_EQ(0u, polygon->flags);
    stillFor20Frames("switched off and moved");
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}
