// Agents in levels written by the data writer and loaded through the asset file manager: they join
// the crowd when a level's mesh loads (the ones woken before any with the "no valid NavMesh"
// warning and kept into the next level, the one far from it with the second warning and its
// instance ID), damaged stored values
// load clamped with a warning, and the player loop's navigation step walks them every frame with
// time, not in a paused frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Navigation/Fuzz/NavMeshAgentSeeds.h"
#include "Navigation/NavMeshAgentTestFloor.h"
#include "Support/LevelLoading.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TimeManagerDriver.h"

namespace
{

class AgentLevel : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The level's game objects (all of them carry agents) leave through the engine's destroy
        // path first; loading took them out of their file's mapping.
        std::vector<GameObject*> objects = m_Kept;
        const auto& agents = GetNavMeshManager()->GetAgents();
        for (int i = 0; i < agents.size(); ++i)
            if (std::find(objects.begin(), objects.end(), &agents[i]->GetGameObject()) == objects.end())
                objects.push_back(&agents[i]->GetGameObject());
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject, true);
        if (NavMeshSettings* settings = GetNavMeshSettings())
        {
            Object* mesh = Object::IDToPointerNoLoad(settings->GetNavMeshInstanceID());
            DestroyObjectHighLevel(settings, true);
            if (mesh != nullptr)
                DeleteObjectInternal(mesh);
        }
        ShutdownPreloadManager();
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
    }
    // The level's time manager (made from code when the level holds none), as the player loop reads it.
    static TimeManager& Time()
    {
        TimeManager* time = GetTimeManagerPtr();
        EXPECT_NE(nullptr, time);
        return *time;
    }

    std::string Write(const std::vector<NavMeshAgentSeeds::StoredAgentObject>& agents, bool withMesh = true)
    {
        // Names of their own: the asset file manager keeps what it read of a path.
        static int s_Count = 0;
        const std::string path = m_Data.Path("agents-" + std::to_string(++s_Count));
        m_Paths.push_back(path);
        EXPECT_TRUE(NavMeshAgentSeeds::WriteAgentLevel(path, agents, withMesh ? AgentFloorTileSet() : std::vector<uint8_t>(),
            withMesh));
        return path;
    }
    static bool Load(const std::string& path) { return LoadLevelNow(path); }
    static NavMeshAgent* Agent(const char* name)
    {
        const auto& agents = GetNavMeshManager()->GetAgents();
        for (int i = 0; i < agents.size(); ++i)
            if (std::string(agents[i]->GetGameObject().GetName()) == name)
                return agents[i];
        return nullptr;
    }
    static Transform& TransformOf(NavMeshAgent& agent) { return *GetTransform(agent.GetGameObject()); }

    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<GameObject*> m_Kept;
};
} // namespace

TEST_F(AgentLevel, AgentsJoinWhenTheLevelsMeshLoadsAndWalkInThePlayersFrames)
{
    NavMeshAgentSeeds::StoredAgentObject walker("Walker", Vector3f(1, 0, 5));
    NavMeshAgentSeeds::StoredAgentObject lifted("Lifted", Vector3f(3, 1, 15));
    lifted.agent.baseOffset = 1.0f;
    NavMeshAgentSeeds::StoredAgentObject far("Far", Vector3f(100, 0, 100));
    const std::string agents = Write({walker, lifted, far}, false);
    const std::string mesh = Write({});
    LogCapture log(LogCapture::kQuietConsole);
    // The agents wake while the level has no mesh.
    ASSERT_TRUE(Load(agents));
    NavMeshAgent* a = Agent("Walker");
    NavMeshAgent* b = Agent("Lifted");
    NavMeshAgent* c = Agent("Far");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3, log.Count(kAgentNoMeshWarning)) << log.Text();
    EXPECT_FALSE(a->InCrowd());
    EXPECT_EQ(0, log.Count(kAgentTooFarWarning)) << log.Text();
    // Kept through a change to a level with a mesh: they join when it binds, the far one with the
    // second warning.
    for (NavMeshAgent* agent : {a, b, c})
    {
        m_Kept.push_back(&agent->GetGameObject());
        DontDestroyOnLoad(agent->GetGameObject().GetInstanceID());
    }
    ASSERT_TRUE(Load(mesh));
    ASSERT_EQ(3, GetNavMeshManager()->GetAgents().size());
    ASSERT_EQ(1, log.Count(kAgentTooFarWarning)) << log.Text();
    for (const LogEntry& entry : log.Entries())
    {
        if (entry.text == kAgentTooFarWarning)
        {
            EXPECT_EQ(c->GetInstanceID(), entry.instanceID);
        }
    }
    EXPECT_TRUE(a->InCrowd());
    EXPECT_TRUE(b->InCrowd());
    EXPECT_FALSE(c->InCrowd());
    EXPECT_EQ(1.0f, b->GetBaseOffset());
    EXPECT_EQ(Vector3f(3, 0, 15), GetNavMeshManager()->GetCrowd()->GetAgent(b->GetCrowdHandle())->position);

    // Destinations set from here; the player loop's navigation step moves them.
    ASSERT_TRUE(a->SetDestination(Vector3f(18, 0, 5)));
    ASSERT_TRUE(b->SetDestination(Vector3f(15, 0, 15)));
    ASSERT_NE(nullptr, GetPlayerLoopHooks().navigationUpdate);
    TimeManagerDriver::ExactFrames frames(Time());
    TimeManagerDriver::FakeNow() = 0.0;
    Time().ResetTime();
    frames.FrameAt(0.0);
    double now = 0.0;
    for (int i = 0; i < 400 && (i < 2 || a->GetRemainingDistance() > 0.0f || b->GetRemainingDistance() > 0.0f); ++i)
    {
        now += 0.02;
        frames.FrameAt(now);
        GetPlayerLoopHooks().navigationUpdate();
    }
    EXPECT_NEAR(18.0f, TransformOf(*a).GetPosition().x, 1e-4f);
    EXPECT_NEAR(5.0f, TransformOf(*a).GetPosition().z, 1e-4f);
    EXPECT_NEAR(15.0f, TransformOf(*b).GetPosition().x, 1e-4f);
    EXPECT_NEAR(1.0f, TransformOf(*b).GetPosition().y, 1e-4f);

    // A paused frame moves nobody.
    ASSERT_TRUE(a->SetDestination(Vector3f(2, 0, 5)));
    now += 0.02;
    frames.FrameAt(now);
    GetPlayerLoopHooks().navigationUpdate();
    const Vector3f moving = TransformOf(*a).GetPosition();
    Time().SetTimeScale(0.0f);
    now += 0.02;
    frames.FrameAt(now);
    GetPlayerLoopHooks().navigationUpdate();
    EXPECT_EQ(moving, TransformOf(*a).GetPosition());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(AgentLevel, DamagedStoredValuesLoadClampedAndTheOthersKeepWalking)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NavMeshAgentSeeds::StoredAgentObject bad("Bad", Vector3f(5, 0, 15));
    bad.agent.radius = nan;
    bad.agent.height = -3.0f;
    bad.agent.speed = -1.0f;
    bad.agent.acceleration = nan;
    bad.agent.angularSpeed = -5.0f;
    bad.agent.priority = 300;
    bad.agent.avoidanceType = 255;
    bad.agent.baseOffset = std::numeric_limits<float>::infinity();
    NavMeshAgentSeeds::StoredAgentObject good("Good", Vector3f(1, 0, 5));
    const std::string path = Write({bad, good});
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(Load(path));
    NavMeshAgent* b = Agent("Bad");
    NavMeshAgent* g = Agent("Good");
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, g);
    int warnings = 0;
    for (const LogEntry& entry : log.Entries())
    {
        if (entry.text.find("stored values out of range") != std::string::npos)
        {
            ++warnings;
            EXPECT_EQ(b->GetInstanceID(), entry.instanceID);
        }
    }
    EXPECT_EQ(1, warnings) << log.Text();
    EXPECT_EQ(NavMeshAgent::kMinSize, b->GetRadius());
    EXPECT_EQ(NavMeshAgent::kMinSize, b->GetHeight());
    EXPECT_EQ(0.0f, b->GetSpeed());
    EXPECT_EQ(0.0f, b->GetAcceleration());
    EXPECT_EQ(0.0f, b->GetAngularSpeed());
    EXPECT_EQ(0.0f, b->GetBaseOffset());
    EXPECT_EQ(99, b->GetAvoidancePriority());
    // The stored type stays; the crowd uses the finest set.
    EXPECT_EQ(255, b->GetObstacleAvoidanceType());
    ASSERT_TRUE(b->InCrowd());
    const CrowdMember* member = GetNavMeshManager()->GetCrowd()->GetAgent(b->GetCrowdHandle());
    EXPECT_EQ(4, member->parameters.avoidanceType);
    EXPECT_EQ(0, member->parameters.priority);

    ASSERT_TRUE(g->SetDestination(Vector3f(18, 0, 5)));
    ASSERT_TRUE(b->SetDestination(Vector3f(18, 0, 15)));
    TimeManagerDriver::ExactFrames frames(Time());
    TimeManagerDriver::FakeNow() = 0.0;
    Time().ResetTime();
    frames.FrameAt(0.0);
    for (int i = 1; i <= 300; ++i)
    {
        frames.FrameAt(0.02 * i);
        GetPlayerLoopHooks().navigationUpdate();
    }
    EXPECT_NEAR(18.0f, TransformOf(*g).GetPosition().x, 1e-4f);
    // Speed 0: it stays where it stood, its transform finite.
    const Vector3f stood = TransformOf(*b).GetPosition();
    EXPECT_NEAR(5.0f, stood.x, 1e-4f);
    EXPECT_TRUE(std::isfinite(stood.y));
}

TEST_F(AgentLevel, ALevelWithoutAMeshLeavesItsAgentsOutsideTheCrowd)
{
    const std::string path = Write({NavMeshAgentSeeds::StoredAgentObject("Alone", Vector3f(1, 0, 5))}, false);
    const std::string next = Write({NavMeshAgentSeeds::StoredAgentObject("Next", Vector3f(1, 0, 5))});
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(Load(path));
    NavMeshAgent* agent = Agent("Alone");
    ASSERT_NE(nullptr, agent);
    EXPECT_FALSE(agent->InCrowd());
    EXPECT_EQ(1, log.Count(kAgentNoMeshWarning)) << log.Text();
    EXPECT_FALSE(agent->SetDestination(Vector3f(2, 0, 5)));
    GetPlayerLoopHooks().navigationUpdate();
    EXPECT_EQ(Vector3f(1, 0, 5), TransformOf(*agent).GetPosition());
    // The next level, with its mesh bound first: its agent joins without a warning.
    ASSERT_TRUE(Load(next));
    NavMeshAgent* joined = Agent("Next");
    ASSERT_NE(nullptr, joined);
    EXPECT_TRUE(joined->InCrowd());
    EXPECT_EQ(1, log.Count(kAgentNoMeshWarning)) << log.Text();
    EXPECT_EQ(1, GetNavMeshManager()->GetAgents().size());
}
