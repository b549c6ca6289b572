// The NavMeshAgent component over the engine's navigation manager: stored values and their clamps,
// the parameters the crowd gets, joining and leaving the crowd, frames in which agents walk and
// their transforms follow, the heading limit, stopping distance, the operations' errors outside
// the crowd and their results inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Navigation/NavMeshAgentTestFloor.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Support/LogCapture.h"
#include "Support/TimeManagerDriver.h"

using namespace NavMeshTestTiles;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kHalfPi = 1.57079633f;

// Compares each component with an absolute tolerance. The default of 1e-5 suits values that should
// be nearly exact; callers pass 1e-4 or 1e-3 where many frames of walking or a link's end points
// add rounding.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The text is compared for equality, so it must match the logged error to the character, including
// the quotes around the operation's name. "Stop", for example, gives "Stop" in double quotes
// followed by the fixed sentence.
std::string OutsideError(const char* name)
{
    return std::string("\"") + name + "\" can only be called on an active agent that has been placed on a NavMesh.";
}

// The engine's manager bound to the floor, a clock of exact frames, and agents on game objects.
class AgentWorld : public ::testing::Test
{
protected:
    // The clock is installed first, then the mesh asset and settings, and the crowd is bound last.
    // The time and settings managers found in the context are remembered so that TearDown can put
    // them back, which keeps one test's clock and mesh out of the next.
    void SetUp() override
    {
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Frames = std::make_unique<TimeManagerDriver::ExactFrames>(*m_Time);
        // Fake time starts at zero and a first frame is run at 0.0, matching m_Now. The first call
        // of Frame(0.02) therefore sees a step of exactly 0.02 seconds.
        TimeManagerDriver::FakeNow() = 0.0;
        m_Time->ResetTime();
        m_Frames->FrameAt(0.0);
        ASSERT_NE(nullptr, GetNavMeshManager());
        // The scene's asset over the floor answers the agents' mesh queries; the crowd runs on it.
        m_Asset = NewObject<NavMesh>();
        m_Asset->SetMeshData(m_Set.data(), m_Set.size());
        // The tile's reference is the base of every polygon reference used below: m_Tile | 0 to
        // m_Tile | 3 are the floor's four squares in the order the test floor adds them, and
        // m_Tile | 4 is the island.
        m_Tile = m_Asset->GetTiledNavMesh()->FindTileRef(0, 0, 0);
        m_Settings = NewObject<NavMeshSettings>();
        m_Settings->SetNavMesh(m_Asset);
        m_SavedSettings = GetManagerPtrFromContext(ManagerContext::kNavMeshSettings);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, m_Settings);
        BindFloor();
        ASSERT_NE(nullptr, Crowd());
    }
    // Loads the asset's mesh into the manager. Tests call it again after an unload or after
    // binding another mesh, so it must work more than once in a fixture's life.
    void BindFloor() { GetNavMeshManager()->LoadNavMesh(m_Asset->GetTiledNavMesh(), nullptr); }
    void TearDown() override
    {
        // Objects go first, while the managers and the mesh they are registered with still exist,
        // so that agents and links leave through their normal path.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject, true);
        // The saved settings return to the context before the test's own are deleted, so the
        // context does not point at a freed object.
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, m_SavedSettings);
        DeleteObjectInternal(m_Settings);
        DeleteObjectInternal(m_Asset);
        GetNavMeshManager()->UnloadNavMesh();
        // The frame driver was built on m_Time, so it has to go before the time manager does.
        m_Frames.reset();
        DeleteObjectInternal(m_Time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
    }

    static NavMeshCrowd* Crowd() { return GetNavMeshManager()->GetCrowd(); }
    // Looks the member up anew at each use, so the result follows a handle that changed when the
    // agent rejoined. The callers dereference the result at once, so the agent must be in the
    // crowd.
    static const CrowdMember* Member(const NavMeshAgent& agent) { return Crowd()->GetAgent(agent.GetCrowdHandle()); }

    // An agent on a new active game object at position, enabled after configure ran.
    template<class Configure>
    NavMeshAgent* AddAgent(const Vector3f& position, Configure configure)
    {
        GameObject* gameObject = NewGameObject("Agent");
        m_Objects.push_back(gameObject);
        // The position is set before the agent is attached, because joining looks for the mesh
        // near where the transform stands at that moment.
        GetTransform(*gameObject)->SetPosition(position);
        NavMeshAgent* agent = NewObject<NavMeshAgent>();
        // Reset runs before configure, so a test's own values override the defaults, and both run
        // before the attachment, so the agent joins the crowd with its final values. With the
        // order changed, an offset of 1 on an object at height 1 would not yet count when the
        // agent is placed.
        agent->Reset();
        configure(*agent);
        gameObject->AttachComponent(*agent);
        agent->PostLoad(kPostLoadDefault);
        return agent;
    }
    NavMeshAgent* AddAgent(const Vector3f& position)
    {
        return AddAgent(position, [](NavMeshAgent&) {});
    }
    static Transform& TransformOf(NavMeshAgent& agent) { return *GetTransform(agent.GetGameObject()); }

    // One frame of step seconds through the navigation step.
    void Frame(double step = 0.02)
    {
        // FrameAt takes an absolute time, so the steps are summed in m_Now. The clock moves before
        // the manager updates, otherwise the crowd would still see the previous frame's step.
        m_Now += step;
        m_Frames->FrameAt(m_Now);
        GetNavMeshManager()->Update();
    }

    // A destination on the island, reached only over a link: true once the crowd's search has
    // given the agent a complete path of three polygons (its floor polygon, the link, the island).
    bool WalkAcrossTheLink(NavMeshAgent& agent)
    {
        // Only the planning is awaited here; walking to the link and over it is left to the
        // caller. It returns false at once if the destination is refused, and gives the search at
        // most ten frames.
        if (!agent.SetDestination(Vector3f(30, 0, 5)))
            return false;
        for (int i = 0; i < 10 && agent.PathPending(); ++i)
            Frame();
        NavMeshPathRecord path;
        agent.CopyPath(&path);
        // Both users start at (15, 0, 5) on square 1, so the expected path is square 1, the link,
        // then the island, whose reference is m_Tile | 4. A partial path, or one still pending,
        // counts as failure.
        return !agent.PathPending() && agent.HasPath() && path.status == NavMeshPathRecord::kComplete &&
            path.polygonCount == 3 && path.polygons[2] == (m_Tile | 4);
    }

    std::vector<uint8_t> m_Set = AgentFloorTileSet();
    TileRef m_Tile = 0;
    NavMesh* m_Asset = nullptr;
    NavMeshSettings* m_Settings = nullptr;
    Object* m_SavedSettings = nullptr;
    TimeManager* m_Time = nullptr;
    Object* m_SavedTime = nullptr;
    std::unique_ptr<TimeManagerDriver::ExactFrames> m_Frames;
    std::vector<GameObject*> m_Objects;
    double m_Now = 0.0;
};
} // namespace

// Checks a bare component without a game object: first the values it is made with, then the
// setters' clamps, then Reset. Without a transform there is no scale, so radius and height reach
// the crowd as stored.
TEST(NavMeshAgentComponent, DefaultsResetAndTheParametersTheCrowdGets)
{
    NavMeshAgent* agent = NewObject<NavMeshAgent>();
    EXPECT_EQ(Vector3f::infinityVec, agent->GetDestination());
    EXPECT_EQ(Vector3f::infinityVec, agent->GetRequestedDestination());
    // Handle and index use -1 for "none", since 0 is a valid crowd handle and registry index. The
    // requested polygon uses the same mark, cast to the reference type.
    EXPECT_EQ(-1, agent->GetCrowdHandle());
    EXPECT_EQ(-1, agent->GetManagerIndex());
    EXPECT_EQ((PolygonRef)-1, agent->GetRequestedTargetPolygon());
    EXPECT_EQ(NavMeshAgent::kUpdatePosition | NavMeshAgent::kUpdateRotation, agent->GetFlags());
    // Before a frame has run the yaw is infinite rather than zero, so it cannot be mistaken for a
    // real heading. The standing agent's test reads a finite one after its first frame.
    EXPECT_EQ(kInf, agent->GetYaw());

    agent->SetRadius(2.0f);
    agent->SetHeight(-1.0f);
    agent->SetSpeed(1e20f);
    agent->SetAvoidancePriority(150);
    agent->SetObstacleAvoidanceType(0);
    agent->SetAutoBraking(false);
    agent->SetStoppingDistance(3.0f);
    agent->SetWalkableMask(5);
    EXPECT_EQ(NavMeshAgent::kMinSize, agent->GetHeight());
    EXPECT_EQ(NavMeshAgent::kMaxSpeed, agent->GetSpeed());
    EXPECT_EQ(99, agent->GetAvoidancePriority());
    CrowdMemberParameters p = agent->GetCrowdParameters();
    EXPECT_EQ(2.0f, p.radius);
    // The crowd's priority runs the other way round: it gets 99 minus the stored value. Here 150
    // is clamped to 99 and becomes 0; the default of 50 becomes 49 further down.
    EXPECT_EQ(0, p.priority);
    EXPECT_EQ(5u, p.walkableMask);
    // Avoidance type 0 drops the obstacle avoidance flag and auto braking off drops the arrival
    // braking flag, so crossing links by itself is the one flag left. After Reset the three are
    // back together.
    EXPECT_EQ(CrowdMemberParameters::kAutoTraverseLinks, p.updateFlags);

    agent->Reset();
    EXPECT_EQ(0.5f, agent->GetRadius());
    EXPECT_EQ(2.0f, agent->GetHeight());
    EXPECT_EQ(3.5f, agent->GetSpeed());
    EXPECT_EQ(0.0f, agent->GetStoppingDistance());
    EXPECT_EQ(0xFFFFFFFFu, agent->GetWalkableMask());
    p = agent->GetCrowdParameters();
    EXPECT_EQ(0.5f, p.radius);
    EXPECT_EQ(2.0f, p.height);
    EXPECT_EQ(8.0f, p.maxAcceleration);
    EXPECT_EQ(3.5f, p.maxSpeed);
    EXPECT_EQ(49, p.priority);
    EXPECT_EQ(4, p.avoidanceType);
    EXPECT_EQ(CrowdMemberParameters::kObstacleAvoidance | CrowdMemberParameters::kAutoTraverseLinks |
                  CrowdMemberParameters::kArrivalBraking,
        p.updateFlags);

    // A type past the last set reaches the crowd as the finest one; the stored value stays.
    for (int type : {5, 7, 255, -1})
    {
        // Out-of-range types are mapped only on the way to the crowd, so the getter still returns
        // what was set. Even -1 becomes 4, the finest set, and keeps avoidance on; it is not
        // treated as 0, which means no avoidance.
        agent->SetObstacleAvoidanceType(type);
        EXPECT_EQ(type, agent->GetObstacleAvoidanceType());
        EXPECT_EQ(4, agent->GetCrowdParameters().avoidanceType) << type;
        EXPECT_NE(0, agent->GetCrowdParameters().updateFlags & CrowdMemberParameters::kObstacleAvoidance);
    }
    agent->SetObstacleAvoidanceType(2);
    EXPECT_EQ(2, agent->GetCrowdParameters().avoidanceType);
    DeleteObjectInternal(agent);
}

// The rows cover defaults that must pass unchanged, negatives, NaN, and zero or huge values. Sizes
// have a small positive floor, the other floats a floor of zero, and the priority is held to
// 0..99.
TEST(NavMeshAgentComponent, CheckConsistencyClampsEveryStoredValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // The first seven fields are the inputs; those starting with e are what the getters must
        // return for them, in the same order.
        float radius, height, speed, acceleration, angularSpeed, stopping;
        int priority;
        float eRadius, eHeight, eSpeed, eAcceleration, eAngular, eStopping;
        int ePriority;
    } cases[] = {
        {0.5f, 2.0f, 3.5f, 8.0f, 120.0f, 0.0f, 50, 0.5f, 2.0f, 3.5f, 8.0f, 120.0f, 0.0f, 50},
        {-1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -7, 1e-5f, 1e-5f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {nan, nan, nan, nan, nan, nan, 100, 1e-5f, 1e-5f, 0.0f, 0.0f, 0.0f, 0.0f, 99},
        {0.0f, 0.0f, 2e15f, kInf, kInf, kInf, 99, 1e-5f, 1e-5f, 1e15f, kInf, kInf, kInf, 99},
    };
    NavMeshAgent* agent = NewObject<NavMeshAgent>();
    for (const Case& c : cases)
    {
        // The priority serves as the row's label in a failure message, since it differs in each
        // row: 50, -7, 100 and 99.
        SCOPED_TRACE(c.priority);
        // Stored as a file would, then checked.
        agent->Reset();
        // Stored without a check; the setters below end with one.
        agent->SetStoppingDistance(c.stopping);
        agent->SetRadius(c.radius);
        agent->SetHeight(c.height);
        agent->SetSpeed(c.speed);
        agent->SetAcceleration(c.acceleration);
        agent->SetAngularSpeed(c.angularSpeed);
        agent->SetAvoidancePriority(c.priority);
        agent->CheckConsistency();
        // Exact equality is intended. NaN is equal to nothing, so a NaN that survived the clamp
        // would fail here, while infinity compares equal to itself. Speed is capped at 1e15, so
        // 2e15 comes back as 1e15, but infinite acceleration, angular speed and stopping distance
        // are kept.
        EXPECT_EQ(c.eRadius, agent->GetRadius());
        EXPECT_EQ(c.eHeight, agent->GetHeight());
        EXPECT_EQ(c.eSpeed, agent->GetSpeed());
        EXPECT_EQ(c.eAcceleration, agent->GetAcceleration());
        EXPECT_EQ(c.eAngular, agent->GetAngularSpeed());
        EXPECT_EQ(c.eStopping, agent->GetStoppingDistance());
        EXPECT_EQ(c.ePriority, agent->GetAvoidancePriority());
    }
    DeleteObjectInternal(agent);
}

TEST(NavMeshAgentComponent, SmartResetFitsTheAgentToTheObjectsBounds)
{
    // Attached to an active object it tries to join; no mesh is loaded.
    LogCapture log(LogCapture::kQuietConsole);
    GameObject* gameObject = NewGameObject("Body");
    NavMeshAgent* agent = NewObject<NavMeshAgent>();
    gameObject->AttachComponent(*agent);
    // Without bounds: the defaults.
    agent->SetRadius(3.0f);
    // The radius of 3 set just before gives the reset something to overwrite; with the default
    // still in place the next checks would pass even if nothing happened.
    agent->SmartReset();
    EXPECT_EQ(0.5f, agent->GetRadius());
    EXPECT_EQ(2.0f, agent->GetHeight());
    EXPECT_EQ(0.0f, agent->GetBaseOffset());
    // A mesh of centre (0.1, 1, 0) and extents (0.3, 1, 0.4): the wider side, twice the top, the top.
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetBounds(AABB(Vector3f(0.1f, 1.0f, 0.0f), Vector3f(0.3f, 1.0f, 0.4f)));
    MeshFilter* filter = NewObject<MeshFilter>();
    gameObject->AttachComponent(*filter);
    filter->SetSharedMesh(mesh);
    agent->SmartReset();
    // The z extent 0.4 is wider than the x extent 0.3 and gives the radius. The top lies at centre
    // 1 plus extent 1, so 2, which is the base offset, and the height is twice that, 4.
    EXPECT_FLOAT_EQ(0.4f, agent->GetRadius());
    EXPECT_FLOAT_EQ(4.0f, agent->GetHeight());
    EXPECT_FLOAT_EQ(2.0f, agent->GetBaseOffset());
    DestroyObjectHighLevel(gameObject, true);
    // The filter only shares the mesh, so destroying the game object does not free it. It is
    // deleted after the object, when nothing refers to it any more.
    DeleteObjectInternal(mesh);
    // The single warning comes from attaching the agent. Resetting it twice must not try to join
    // again and log more.
    EXPECT_EQ(1, log.Count(kAgentNoMeshWarning)) << log.Text();
}

TEST_F(AgentWorld, AStandingAgentKeepsItsHeadingWithoutPitchOrRoll)
{
    NavMeshAgent* agent = AddAgent(Vector3f(4, 0, 4));
    TransformOf(*agent).SetRotation(EulerToQuaternion(Vector3f(0.3f, 1.0f, 0.2f)));
    // The yaw is read back from the transform rather than taken as the 1.0 that was put in, so the
    // check does not depend on how the conversion between Euler angles and quaternions rounds.
    const float yaw = QuaternionToEuler(TransformOf(*agent).GetRotation()).y;
    Frame();
    const Quaternionf q = TransformOf(*agent).GetRotation();
    EXPECT_NEAR(0.0f, q.x, 1e-6f);
    EXPECT_NEAR(0.0f, q.z, 1e-6f);
    EXPECT_NEAR(yaw, agent->GetYaw(), 1e-5f);
    // A turn about the vertical axis alone is the quaternion (0, sin(yaw / 2), 0, cos(yaw / 2)).
    // The absolute values are compared because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(std::sin(0.5f * yaw)), std::fabs(q.y), 1e-5f);
    // Rotation updates off: the transform keeps what it was given.
    agent->SetUpdateRotation(false);
    const Quaternionf tilted = EulerToQuaternion(Vector3f(0.3f, 1.0f, 0.2f));
    TransformOf(*agent).SetRotation(tilted);
    Frame();
    // The x component is non-zero only because of the tilt. With rotation updates on, the frame
    // would have flattened it to 0, as seen above.
    EXPECT_NEAR(tilted.x, TransformOf(*agent).GetRotation().x, 1e-6f);
}

TEST_F(AgentWorld, AgentsJoinWhenAMeshLoadsAndLeaveWithIt)
{
    // SetUp already bound the floor, so it has to be unloaded for the agent to wake without a
    // mesh.
    GetNavMeshManager()->UnloadNavMesh();
    NavMeshAgent* early = nullptr;
    {
        LogCapture log(LogCapture::kQuietConsole);
        early = AddAgent(Vector3f(3, 0, 4));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(kAgentNoMeshWarning, log.Entries()[0].text);
        // This warning names no object, so its instance ID is 0, unlike the one for an agent too
        // far from the mesh, which carries the agent's ID.
        EXPECT_EQ(0, log.Entries()[0].instanceID);
        EXPECT_EQ(LogType::Warning, log.Entries()[0].Type());
    }
    EXPECT_FALSE(early->InCrowd());
    // Registry and crowd are separate: an agent that could not join is still registered, and that
    // is how the next loaded mesh finds it.
    EXPECT_EQ(0, early->GetManagerIndex());

    LogCapture log(LogCapture::kQuietConsole);
    BindFloor();
    ASSERT_TRUE(early->InCrowd());
    EXPECT_EQ(Vector3f(3, 0, 4), Member(*early)->position);
    // (3, 0, 4) lies on square 0. Joining makes the agent's own place its target, so its
    // destination is where it stands and no longer infinity.
    EXPECT_EQ(m_Tile | 0, early->GetRequestedTargetPolygon());
    EXPECT_EQ(Vector3f(3, 0, 4), early->GetDestination());

    // Far from every polygon: the second warning, with the agent's instance ID.
    NavMeshAgent* far = AddAgent(Vector3f(100, 0, 100));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kAgentTooFarWarning, log.Entries()[0].text);
    EXPECT_EQ(far->GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_FALSE(far->InCrowd());
    EXPECT_EQ(1, far->GetManagerIndex());

    // Disabled: out of the crowd and the registry; enabled again: back in both.
    early->SetEnabled(false);
    EXPECT_FALSE(early->InCrowd());
    EXPECT_EQ(-1, early->GetManagerIndex());
    // Removing index 0 moved the other agent from 1 to 0. A registry index is thus good only until
    // an agent leaves, and must not be kept.
    EXPECT_EQ(0, far->GetManagerIndex());
    early->SetEnabled(true);
    EXPECT_TRUE(early->InCrowd());

    // The mesh goes: every agent leaves the crowd first.
    GetNavMeshManager()->UnloadNavMesh();
    EXPECT_EQ(-1, early->GetCrowdHandle());
    EXPECT_FALSE(early->InCrowd());
    // Unloading empties the crowd but not the registry: both agents stay registered, including the
    // far one that never joined, and the next bind tries them again.
    EXPECT_EQ(2, GetNavMeshManager()->GetAgents().size());
    BindFloor();
    EXPECT_TRUE(early->InCrowd());
}

TEST_F(AgentWorld, AnAgentWalksToItsDestinationAndItsTransformFollows)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    // Facing -x, the destination lies along +x: a half turn.
    TransformOf(*agent).SetRotation(EulerToQuaternion(Vector3f(0, -kHalfPi, 0)));
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    // The search runs in the manager's update, so straight after the call the path is pending and
    // there is none yet. The destination is already the new one.
    EXPECT_TRUE(agent->PathPending());
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(Vector3f(18, 0, 5), agent->GetDestination());
    float yaw = QuaternionToEuler(TransformOf(*agent).GetRotation()).y;
    float turned = 0.0f;
    int frames = 0;
    // The first frame is forced, because before it there is no measured path to judge by. After
    // that the loop needs no pending search, no distance left and zero velocity, so the agent has
    // come to rest and not merely reached the end. 400 frames are 8 seconds, ample for 17 units at
    // 3.5 a second.
    for (; frames < 400 && (frames == 0 || agent->PathPending() || agent->GetRemainingDistance() > 0.0f ||
                               Member(*agent)->velocity != Vector3f::zero);
         ++frames)
    {
        Frame();
        ExpectNear(Member(*agent)->position, TransformOf(*agent).GetPosition(), 1e-4f);
        // At most 120 degrees a second.
        const float now = agent->GetYaw();
        // 120 degrees are 2.0944 radians, so at most 0.0419 a frame. The difference is taken
        // without wrapping, so a yaw that jumped by a full turn would fail here too.
        EXPECT_LE(std::fabs(now - yaw), 2.0944f * 0.02f + 1e-5f) << frames;
        turned += now - yaw;
        yaw = now;
        const Quaternionf q = TransformOf(*agent).GetRotation();
        EXPECT_NEAR(std::fabs(std::sin(0.5f * now)), std::fabs(q.y), 1e-4f);
        EXPECT_NEAR(0.0f, q.x, 1e-6f);
        EXPECT_NEAR(0.0f, q.z, 1e-6f);
    }
    EXPECT_LT(frames, 400);
    EXPECT_FALSE(agent->PathPending());
    // Arrived: no corner is left ahead.
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(0, agent->GetPathStatus());
    ExpectNear(Vector3f(18, 0, 5), TransformOf(*agent).GetPosition());
    EXPECT_EQ(Vector3f(18, 0, 5), agent->GetPathEndPosition());
    EXPECT_EQ(Vector3f(18, 0, 5), agent->GetDestination());
    // A half turn, at least 1.5 seconds long, now facing +x.
    EXPECT_NEAR(kHalfPi * 2.0f, std::fabs(turned), 0.02f);
    // The sine of the yaw is 1 only when facing +x. Comparing it rather than the angle accepts a
    // turn in either direction, which could end at a yaw a full turn apart.
    EXPECT_NEAR(1.0f, std::sin(agent->GetYaw()), 1e-3f);
}

TEST_F(AgentWorld, ThePausedFrameMovesNoAgent)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    for (int i = 0; i < 10; ++i)
        Frame();
    const Vector3f at = TransformOf(*agent).GetPosition();
    // Ten frames are 0.2 seconds; at an acceleration of 8 that is about 0.5 x 8 x 0.04 = 0.16
    // units. This proves the agent was moving, so the check that it stands still in the paused
    // frame means something.
    EXPECT_GT(at.x, 1.1f);
    m_Time->SetTimeScale(0.0f);
    Frame();
    // Frame still advances the real time by 0.02, but the scale of 0 makes the active clock's step
    // zero. The assertion makes sure this is the case being tested.
    ASSERT_EQ(0.0f, m_Time->GetActiveClock().delta);
    EXPECT_EQ(at, TransformOf(*agent).GetPosition());
    EXPECT_EQ(at, Member(*agent)->position);
}

TEST_F(AgentWorld, TheBaseOffsetLiftsTheTransformAboveTheMember)
{
    NavMeshAgent* agent = AddAgent(Vector3f(3, 1, 4), [](NavMeshAgent& a) { a.SetBaseOffset(1.0f); });
    ASSERT_TRUE(agent->InCrowd());
    // The object stands at height 1 with an offset of 1, so the member's base point is at 1 - 1 =
    // 0, on the floor.
    EXPECT_EQ(Vector3f(3, 0, 4), Member(*agent)->position);
    Frame();
    EXPECT_EQ(Vector3f(3, 1, 4), TransformOf(*agent).GetPosition());
    EXPECT_EQ(Vector3f(3, 1, 4), agent->GetNextPosition());
    // A new offset moves the transform, and the member stays on its point.
    agent->SetBaseOffset(2.0f);
    // No frame is needed: the setter itself writes the transform, as the member's height 0 plus
    // the new offset 2.
    EXPECT_EQ(Vector3f(3, 2, 4), TransformOf(*agent).GetPosition());
    EXPECT_EQ(Vector3f(3, 0, 4), Member(*agent)->position);
}

TEST_F(AgentWorld, TheWriteBackIsNotEchoedButOtherMovesReachTheMember)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    TestComponentA* listener = NewObject<TestComponentA>();
    agent->GetGameObject().AttachComponent(*listener);
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    for (int i = 0; i < 5; ++i)
        Frame();
    // The crowd measured the remaining distance; an echo would have reset it to be measured again.
    EXPECT_GE(Member(*agent)->remainingDistance, 0.0f);
    const std::vector<intptr_t> masks = ChangeMasks(*listener);
    ASSERT_FALSE(masks.empty());
    // Position and rotation arrive as one change with both bits set, so listeners are told once
    // per frame and never see the new position with the old heading.
    EXPECT_EQ(kPositionChanged | kRotationChanged, masks.back());

    // A script's move puts the member on the new base point.
    TransformOf(*agent).SetPosition(Vector3f(4, 0, 3));
    EXPECT_EQ(Vector3f(4, 0, 3), Member(*agent)->position);
    // -1 marks a distance not yet measured. Placing the member anew discards the old value, which
    // is what an echo of the agent's own write-back would have done each frame.
    EXPECT_EQ(-1.0f, Member(*agent)->remainingDistance);
    // A scale doubles the size the crowd uses; the stored fields stay.
    TransformOf(*agent).SetLocalScale(Vector3f(2, 2, 2));
    // The radius goes from 0.5 to 1 and the height from 2 to 4, as soon as the scale changes. The
    // scale is applied to the crowd's copy, so repeated changes do not pile up in the stored
    // values.
    EXPECT_EQ(1.0f, Member(*agent)->parameters.radius);
    EXPECT_EQ(4.0f, Member(*agent)->parameters.height);
    EXPECT_EQ(0.5f, agent->GetRadius());
}

TEST_F(AgentWorld, WithinTheStoppingDistanceTheMemberStopsButKeepsItsPath)
{
    // Beyond the two radii of arrival braking, which would otherwise bring it onto the end.
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5), [](NavMeshAgent& a) { a.SetStoppingDistance(3.0f); });
    ASSERT_TRUE(agent->SetDestination(Vector3f(8, 0, 5)));
    int frames = 0;
    for (; frames < 400 && (agent->GetFlags() & NavMeshAgent::kWithinStoppingDistance) == 0; ++frames)
        Frame();
    ASSERT_LT(frames, 400);
    EXPECT_LT(agent->GetRemainingDistance(), 3.0f);
    // At 3.5 units a second a frame covers 0.07, so the first frame below 3 can leave no less than
    // about 2.93. A lower value would mean the flag was set late.
    EXPECT_GT(agent->GetRemainingDistance(), 2.9f);
    EXPECT_EQ(1, Member(*agent)->stopped);
    EXPECT_TRUE(agent->HasPath());
    for (int i = 0; i < 100; ++i)
        Frame();
    // Slowed down at its acceleration limit: 3.5^2 / (2 x 8) beyond where it was told to stop.
    EXPECT_EQ(0.0f, Magnitude(Member(*agent)->velocity));
    // 3.5 x 3.5 / 16 is about 0.77, so the agent rests near 2.23. The tolerance of 0.1 takes in
    // the part of a frame by which the stop is noticed late and the braking in whole frames.
    EXPECT_NEAR(3.0f - 3.5f * 3.5f / 16.0f, agent->GetRemainingDistance(), 0.1f);
    EXPECT_TRUE(agent->HasPath());
    EXPECT_NE(0, agent->GetFlags() & NavMeshAgent::kWithinStoppingDistance);
    // A farther destination: it walks again.
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(0, Member(*agent)->stopped);
    EXPECT_GT(Magnitude(Member(*agent)->velocity), 0.0f);
}

TEST_F(AgentWorld, StopResumeAndANewDestinationOfAStoppedAgent)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    for (int i = 0; i < 20; ++i)
        Frame();
    // Passing true halts at once: the velocity is zeroed and position updates are switched off.
    // kStoppedUpdates records that the stop switched them off, and they are on again after the
    // next accepted destination.
    agent->Stop(true);
    EXPECT_EQ(Vector3f::zero, Member(*agent)->velocity);
    EXPECT_FALSE(agent->GetUpdatePosition());
    EXPECT_NE(0, agent->GetFlags() & NavMeshAgent::kStoppedUpdates);
    const Vector3f held = TransformOf(*agent).GetPosition();
    const Quaternionf heading = TransformOf(*agent).GetRotation();
    Frame();
    EXPECT_EQ(1, Member(*agent)->stopped);
    EXPECT_EQ(held, TransformOf(*agent).GetPosition());
    EXPECT_EQ(heading, TransformOf(*agent).GetRotation());
    // A new destination resumes it with position updates on.
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 8)));
    EXPECT_EQ(0, agent->GetFlags() & NavMeshAgent::kStopped);
    EXPECT_TRUE(agent->GetUpdatePosition());
    Frame();
    // The mark left by the stop is cleared by a frame, not by SetDestination, which is why a frame
    // runs before this check.
    EXPECT_EQ(0, agent->GetFlags() & NavMeshAgent::kStoppedUpdates);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(0, Member(*agent)->stopped);
    agent->Stop(false);
    // Stop(false) leaves position updates alone, so the transform goes on following the member.
    EXPECT_TRUE(agent->GetUpdatePosition());
    agent->Resume();
    EXPECT_EQ(0, agent->GetFlags() & NavMeshAgent::kStopped);
    agent->ResetPath();
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(0, agent->GetFlags() & NavMeshAgent::kHasDestination);
    // Resetting the path drops the destination as well, so the member has nothing to plan for and
    // goes idle.
    EXPECT_EQ(CrowdMember::kIdle, Member(*agent)->state);
}

TEST_F(AgentWorld, ASecondDestinationOnTheSamePolygonSlidesTheTarget)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent->SetDestination(Vector3f(15, 0, 5)));
    // A request is queued by SetDestination and served by the next update, so the queue can be
    // inspected only between the two.
    ASSERT_EQ(1, Crowd()->GetTargetRequestCount());
    EXPECT_EQ(CrowdTargetRequest::kWaiting, Crowd()->GetTargetRequest(0).state);
    Frame();
    ASSERT_EQ(0, Crowd()->GetTargetRequestCount());
    ASSERT_TRUE(agent->SetDestination(Vector3f(16, 0, 6)));
    ASSERT_EQ(1, Crowd()->GetTargetRequestCount());
    // (16, 0, 6) and (15, 0, 5) both lie on square 1, so the path's polygons still hold and only
    // its end moves. (5, 0, 15) below is on square 2 and needs a real search.
    EXPECT_EQ(CrowdTargetRequest::kAdjustOnly, Crowd()->GetTargetRequest(0).state);
    Frame();
    EXPECT_EQ(Vector3f(16, 0, 6), Member(*agent)->corridor.GetTarget());
    // Another polygon: a new search.
    ASSERT_TRUE(agent->SetDestination(Vector3f(5, 0, 15)));
    EXPECT_EQ(CrowdTargetRequest::kWaiting, Crowd()->GetTargetRequest(0).state);
    // Nowhere near the mesh: refused, the request stays as it was.
    EXPECT_FALSE(agent->SetDestination(Vector3f(200, 0, 200)));
    // The requested destination records even a refused point, while the destination stays the last
    // one accepted. Code that needs to know where the agent is going must read the latter.
    EXPECT_EQ(Vector3f(200, 0, 200), agent->GetRequestedDestination());
    EXPECT_EQ(Vector3f(5, 0, 15), agent->GetDestination());
}

TEST_F(AgentWorld, OperationsOutsideTheCrowdReportAndGiveNeutralResults)
{
    NavMeshAgent* agent = nullptr;
    {
        // Swallows the "too far" warning from the failed join; the loop below expects exactly one
        // entry per call, each in its own capture.
        LogCapture quiet(LogCapture::kQuietConsole);
        agent = AddAgent(Vector3f(100, 0, 100));
    }
    ASSERT_FALSE(agent->InCrowd());
    NavMeshHitRecord hit;
    NavMeshPathRecord path;
    // Filled with values that CopyPath must overwrite at the end: for an agent outside the crowd
    // the record becomes 0 polygons with status 2.
    path.polygonCount = 3;
    path.status = 0;
    struct Case
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"SetDestination", [&] { EXPECT_FALSE(agent->SetDestination(Vector3f(1, 0, 1))); }},
        {"GetRemainingDistance", [&] { EXPECT_EQ(kInf, agent->GetRemainingDistance()); }},
        {"ResetPath", [&] { agent->ResetPath(); }},
        {"CompleteOffMeshLink", [&] { agent->CompleteOffMeshLink(); }},
        {"SetLayerCost", [&] { agent->SetLayerCost(32, 1.0f); }},
        {"GetLayerCost", [&] { EXPECT_EQ(0.0f, agent->GetLayerCost(3)); }},
        {"Resume", [&] { agent->Resume(); }},
        {"Stop", [&] { agent->Stop(true); }},
        {"Move", [&] { agent->Move(Vector3f(1, 0, 0)); }},
        {"SetPath", [&] { EXPECT_FALSE(agent->SetPath(&path)); }},
        {"SamplePathPosition", [&] { EXPECT_FALSE(agent->SamplePathPosition(-1, 5.0f, hit)); }},
        {"Raycast", [&] { EXPECT_FALSE(agent->Raycast(Vector3f(1, 0, 1), hit)); }},
        {"DistanceToEdge", [&] { EXPECT_FALSE(agent->DistanceToEdge(hit)); }},
        {"CalculatePolygonPath", [&] { EXPECT_EQ(0, agent->CalculatePolygonPath(Vector3f(1, 0, 1), &path)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        c.call();
        // Exactly one entry also shows the order of checks: SetLayerCost is called with 32, an
        // invalid index, yet reports only that the agent is outside the crowd and not the bounds
        // error as well.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(OutsideError(c.name), log.Entries()[0].text);
        EXPECT_EQ(LogType::Error, log.Entries()[0].Type());
    }
    // From here on the calls must stay silent. Plain getters answer with the transform's position,
    // zero or false, and the setters have no effect to report; the empty log at the end proves it
    // for the whole group.
    LogCapture log(LogCapture::kQuietConsole);
    const Vector3f at = TransformOf(*agent).GetPosition();
    EXPECT_EQ(2, agent->GetPathStatus());
    EXPECT_EQ(at, agent->GetPathEndPosition());
    EXPECT_EQ(at, agent->GetSteeringTarget());
    EXPECT_EQ(at, agent->GetNextPosition());
    EXPECT_EQ(Vector3f::zero, agent->GetVelocity());
    EXPECT_EQ(Vector3f::zero, agent->GetDesiredVelocity());
    EXPECT_FALSE(agent->HasPath());
    EXPECT_FALSE(agent->PathPending());
    EXPECT_FALSE(agent->IsPathStale());
    EXPECT_FALSE(agent->IsOnOffMeshLink());
    // Starts out filled with ones, so the zeros checked afterwards must have been written by the
    // call even though it returned false.
    OffMeshLinkData data{1, 1, 1, 1, Vector3f(1, 1, 1), Vector3f(1, 1, 1)};
    EXPECT_FALSE(agent->GetNextOffMeshLinkData(data));
    EXPECT_EQ(0, data.valid);
    EXPECT_EQ(Vector3f::zero, data.end);
    EXPECT_FALSE(agent->GetCurrentOffMeshLinkData(data));
    agent->ActivateCurrentOffMeshLink(false);
    EXPECT_EQ(0, agent->GetCurrentLinkObject());
    agent->CopyPath(&path);
    EXPECT_EQ(0, path.polygonCount);
    EXPECT_EQ(2, path.status);
    agent->SetVelocity(Vector3f(1, 0, 0));
    agent->SetNextPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AgentWorld, TheLinkDataOfAnAgentCrossingToTheIslandAndItsActivation)
{
    // A link component from the floor's east edge to the island.
    GameObject* linkObject = NewGameObject("Link");
    m_Objects.push_back(linkObject);
    GameObject* from = NewGameObject("From");
    GameObject* to = NewGameObject("To");
    m_Objects.push_back(from);
    m_Objects.push_back(to);
    // The start lies on square 1, whose edge is at x 20, and the end on the island, which begins
    // at x 25. The gap between them has no mesh, so the link is the only way over.
    GetTransform(*from)->SetPosition(Vector3f(19, 0, 5));
    GetTransform(*to)->SetPosition(Vector3f(26, 0, 5));
    OffMeshLink* link = NewObject<OffMeshLink>();
    link->Reset();
    link->SetStartTransform(GetTransform(*from));
    link->SetEndTransform(GetTransform(*to));
    linkObject->AttachComponent(*link);
    link->PostLoad(kPostLoadDefault);
    link->UpdatePositions();
    // A non-zero reference means the component has put its link into the mesh. Without it the
    // destination on the island could not be planned.
    ASSERT_NE(0u, link->GetRuntimeLink());

    NavMeshAgent* agent = AddAgent(Vector3f(15, 0, 5));
    OffMeshLinkData data;
    // Without a path there is no next link, and the record is all zeros.
    data.valid = 9;
    data.start = Vector3f(1, 2, 3);
    EXPECT_FALSE(agent->GetNextOffMeshLinkData(data));
    EXPECT_EQ(0, data.valid);
    EXPECT_EQ(Vector3f::zero, data.start);
    EXPECT_FALSE(agent->GetCurrentOffMeshLinkData(data));

    ASSERT_TRUE(WalkAcrossTheLink(*agent));
    ASSERT_TRUE(agent->GetNextOffMeshLinkData(data));
    EXPECT_EQ(1, data.valid);
    EXPECT_EQ(1, data.activated);
    EXPECT_EQ(link->GetInstanceID(), data.instanceID);
    EXPECT_EQ(0, data.linkType);
    ExpectNear(Vector3f(19, 0, 5), data.start, 1e-3f);
    ExpectNear(Vector3f(26, 0, 5), data.end, 1e-3f);
    // The next link is known as soon as the path holds it, but it becomes the current one only
    // when the agent steps onto it.
    EXPECT_FALSE(agent->GetCurrentOffMeshLinkData(data));

    for (int i = 0; i < 300 && !agent->IsOnOffMeshLink(); ++i)
        Frame();
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    ASSERT_TRUE(agent->GetCurrentOffMeshLinkData(data));
    EXPECT_EQ(1, data.valid);
    EXPECT_EQ(1, data.activated);
    EXPECT_EQ(link->GetInstanceID(), data.instanceID);
    ExpectNear(Vector3f(19, 0, 5), data.start, 1e-3f);
    ExpectNear(Vector3f(26, 0, 5), data.end, 1e-3f);

    // Off while on it: the agent remembers the component, and on again restores that same one.
    agent->ActivateCurrentOffMeshLink(false);
    EXPECT_FALSE(link->GetActivated());
    // The agent keeps the component's ID while the link is switched off, because it needs it to
    // find the same link when switching on again. Once that is done the ID returns to 0.
    EXPECT_EQ(link->GetInstanceID(), agent->GetCurrentLinkObject());
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    agent->ActivateCurrentOffMeshLink(true);
    EXPECT_TRUE(link->GetActivated());
    EXPECT_EQ(0, agent->GetCurrentLinkObject());
    // Switching the link off and on under the agent must not strand it: it still has to finish the
    // crossing.
    for (int i = 0; i < 300 && agent->IsOnOffMeshLink(); ++i)
        Frame();
    EXPECT_FALSE(agent->IsOnOffMeshLink());
}

TEST_F(AgentWorld, ADestinationBeyondARunTimeLinkIsPlannedAndTheAgentCrossesIt)
{
    // Onto the island, whose one polygon the link lands on; and back from the island over a one-way
    // link to the floor's far corner, polygons past the one the link lands on.
    struct Case
    {
        // The first case gives square 1, the link and the island: 3 polygons. The second gives the
        // island, the link, square 1 where it lands, then a neighbouring square and square 2 with
        // the destination: 5.
        Vector3f from, linkStart, linkEnd, destination;
        int polygons;
    } cases[] = {
        {Vector3f(15, 0, 5), Vector3f(19, 0, 5), Vector3f(26, 0, 5), Vector3f(30, 0, 5), 3},
        {Vector3f(30, 0, 5), Vector3f(26, 0, 5), Vector3f(19, 0, 5), Vector3f(5, 0, 15), 5},
    };
    TiledNavMesh* mesh = m_Asset->GetTiledNavMesh();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.polygons);
        NavMeshAgent* agent = AddAgent(c.from);
        const PolygonRef link = mesh->AddRuntimeOffMeshLink(c.linkStart.GetPtr(), c.linkEnd.GetPtr(), 5, false, 0);
        ASSERT_NE(0u, link);
        // The link has just changed the mesh, so the manager runs once before the agent plans. The
        // clock is not moved, so this update adds no walking time.
        GetNavMeshManager()->Update();
        NavMeshPathRecord planned;
        // The asset's own path search gives the reference; the crowd's path is compared with it
        // polygon by polygon.
        ASSERT_EQ(c.polygons, m_Asset->CalculatePath(&planned, c.from, c.destination, NavMeshLayerFilter()));
        EXPECT_EQ(NavMeshPathRecord::kComplete, planned.status);

        ASSERT_TRUE(agent->SetDestination(c.destination));
        EXPECT_TRUE(agent->PathPending());
        Frame();
        // The crowd's search finds what the asset finds, and the path stays: no re-planning.
        ASSERT_FALSE(agent->PathPending());
        NavMeshPathRecord path;
        agent->CopyPath(&path);
        EXPECT_EQ(NavMeshPathRecord::kComplete, path.status);
        ASSERT_EQ(c.polygons, path.polygonCount);
        for (int i = 0; i < c.polygons; ++i)
            EXPECT_EQ(planned.polygons[i], path.polygons[i]) << i;
        EXPECT_EQ(link, path.polygons[1]);
        EXPECT_EQ(c.destination, agent->GetPathEndPosition());

        bool crossed = false;
        int frames = 0;
        // Zero distance alone does not end the loop; the agent must also have been seen on the
        // link, so arriving without crossing cannot pass. 900 frames are 18 seconds.
        for (; frames < 900 && !(crossed && agent->GetRemainingDistance() == 0.0f); ++frames)
        {
            Frame();
            if (agent->IsOnOffMeshLink())
                crossed = true;
            else
            {
                // Off the link, the path must stay planned and its status 0 in every frame. A
                // repeated search would show here as a pending path.
                EXPECT_FALSE(agent->PathPending()) << frames;
                EXPECT_EQ(0, agent->GetPathStatus()) << frames;
            }
        }
        EXPECT_TRUE(crossed);
        EXPECT_LT(frames, 900);
        EXPECT_FALSE(agent->IsOnOffMeshLink());
        ExpectNear(c.destination, TransformOf(*agent).GetPosition(), 1e-4f);
        // Both cases share one mesh, so the link is taken out and the agent disabled. Otherwise
        // the second path could run over the first link, or the two agents could get in each
        // other's way.
        mesh->RemoveRuntimeOffMeshLink(link);
        agent->SetEnabled(false);
    }
}

TEST_F(AgentWorld, ALinkWithoutAComponentIsSwitchedThroughTheSettings)
{
    NavMeshAgent* agent = AddAgent(Vector3f(15, 0, 5));
    const Vector3f start(19, 0, 5), end(26, 0, 5);
    TiledNavMesh* mesh = m_Asset->GetTiledNavMesh();
    // 77 is an ID given by hand that belongs to no object. It comes back as the link's instance
    // ID, just as a component's would.
    const PolygonRef link = mesh->AddRuntimeOffMeshLink(start.GetPtr(), end.GetPtr(), 77, true, 0);
    ASSERT_NE(0u, link);
    GetNavMeshManager()->Update();
    ASSERT_TRUE(WalkAcrossTheLink(*agent));
    OffMeshLinkData data;
    ASSERT_TRUE(agent->GetNextOffMeshLinkData(data));
    EXPECT_EQ(77, data.instanceID);
    for (int i = 0; i < 300 && !agent->IsOnOffMeshLink(); ++i)
        Frame();
    ASSERT_TRUE(agent->GetCurrentOffMeshLinkData(data));
    EXPECT_EQ(77, data.instanceID);
    // No object carries ID 77: the settings are asked, and the stored ID still comes back.
    agent->ActivateCurrentOffMeshLink(false);
    // The ID is remembered even though no component was found for it, so switching on again can
    // still name the link and then clear it.
    EXPECT_EQ(77, agent->GetCurrentLinkObject());
    agent->ActivateCurrentOffMeshLink(true);
    EXPECT_EQ(0, agent->GetCurrentLinkObject());
    mesh->RemoveRuntimeOffMeshLink(link);
}

TEST_F(AgentWorld, AHandleTheCrowdNoLongerHoldsCountsAsOutsideIt)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent->InCrowd());
    // The slot freed behind the agent's back.
    int handle = agent->GetCrowdHandle();
    // Removes the member directly, so the agent still holds its old handle. InCrowd must therefore
    // ask the crowd and not just compare the handle with -1.
    Crowd()->RemoveAgent(handle);
    EXPECT_FALSE(agent->InCrowd());
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(kInf, agent->GetRemainingDistance());
    EXPECT_EQ(OutsideError("GetRemainingDistance"), log.Entries().at(0).text);
    EXPECT_EQ(2, agent->GetPathStatus());
    // A frame with the stale handle still stored must pass without touching a member that is gone.
    Frame();
    // Re-enabled, it joins anew.
    agent->SetEnabled(false);
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->InCrowd());
}

TEST_F(AgentWorld, LayerCostsAndTheirBounds)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    LogCapture log(LogCapture::kQuietConsole);
    // Valid layers are 0 to 31, one for each bit of the 32-bit walkable mask, so 32 is the first
    // index refused. Inside the crowd it gives the bounds error instead of the one for agents
    // outside.
    agent->SetLayerCost(32, 1.0f);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Index out of bounds", log.Entries()[0].text);
    EXPECT_EQ(0.0f, agent->GetLayerCost(40));
    EXPECT_EQ(2u, log.Entries().size());
    agent->SetLayerCost(1, 4.0f);
    EXPECT_EQ(4.0f, agent->GetLayerCost(1));
    // The cost lives in the crowd's filter for this agent and not in the component, which is why
    // both calls need an agent in the crowd.
    EXPECT_EQ(4.0f, Crowd()->GetAgentFilter(agent->GetCrowdHandle())->layerCosts[1]);
    EXPECT_EQ(2u, log.Entries().size());
}

TEST_F(AgentWorld, GivenPathsAreTakenOnlyWhenTheyStartWhereTheAgentStands)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    // A path over the island ends where the corridor cannot reach.
    NavMeshPathRecord elsewhere;
    elsewhere.status = 0;
    elsewhere.polygonCount = 1;
    elsewhere.polygons[0] = m_Tile | 4;
    elsewhere.start = Vector3f(30, 0, 5);
    elsewhere.end = Vector3f(31, 0, 6);
    EXPECT_FALSE(agent->SetPath(&elsewhere));
    // After the refusal no polygon is requested, the same -1 a new agent has, so nothing of the
    // foreign path is kept.
    EXPECT_EQ((PolygonRef)-1, agent->GetRequestedTargetPolygon());
    // A damaged count is refused before it is read.
    elsewhere.polygonCount = 100000;
    EXPECT_FALSE(agent->SetPath(&elsewhere));

    NavMeshPathRecord path;
    // From (1, 0, 5) on square 0 to (15, 0, 5) on square 1: two polygons. The call only plans; the
    // agent does not move until the record is given back through SetPath.
    ASSERT_EQ(2, agent->CalculatePolygonPath(Vector3f(15, 0, 5), &path));
    EXPECT_EQ(0, path.status);
    ASSERT_TRUE(agent->SetPath(&path));
    EXPECT_EQ(m_Tile | 1, agent->GetRequestedTargetPolygon());
    // A given path sets a target polygon but no destination, so the two must not be taken for the
    // same thing.
    EXPECT_EQ(0, agent->GetFlags() & NavMeshAgent::kHasDestination);
    NavMeshPathRecord copy;
    agent->CopyPath(&copy);
    EXPECT_EQ(2, copy.polygonCount);
    EXPECT_EQ(m_Tile | 1, copy.polygons[1]);
    EXPECT_EQ(Vector3f(15, 0, 5), copy.end);
    EXPECT_EQ(Vector3f(1, 0, 5), copy.start);
    for (int i = 0; i < 300 && agent->GetRemainingDistance() > 0.0f; ++i)
        Frame();
    ExpectNear(Vector3f(15, 0, 5), TransformOf(*agent).GetPosition());
}

TEST_F(AgentWorld, QueriesFromWhereTheAgentStands)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    NavMeshHitRecord hit;
    EXPECT_TRUE(agent->DistanceToEdge(hit));
    // At x 1 the nearest border is the floor's west edge at x 0. Borders between squares do not
    // count as edges.
    EXPECT_NEAR(1.0f, hit.distance, 1e-5f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    Frame();
    ASSERT_GT(Member(*agent)->cornerCount, 0);
    // No distance: the member position and no hit.
    EXPECT_FALSE(agent->SamplePathPosition(-1, 0.0f, hit));
    EXPECT_EQ(Member(*agent)->position, hit.position);
    EXPECT_EQ(0, hit.hit);
    // An area mask without the agent's polygon: a hit where it stands.
    EXPECT_TRUE(agent->SamplePathPosition(~1, 5.0f, hit));
    // The mask ~1 leaves out area 0, on which the agent stands, so it is blocked after no distance
    // at all. The mask reported is 1, the bit of area 0.
    EXPECT_EQ(0.0f, hit.distance);
    EXPECT_EQ(1, hit.hit);
    EXPECT_EQ(1, hit.mask);
    // Along the path, 3 units ahead: still the first square.
    const Vector3f from = Member(*agent)->corridor.GetPosition();
    EXPECT_FALSE(agent->SamplePathPosition(-1, 3.0f, hit));
    // The first stretch runs straight along +x, so 3 units along the path are 3 units of x. From
    // just past 1 that ends near 4, well before the area border at 10.
    EXPECT_NEAR(from.x + 3.0f, hit.position.x, 1e-4f);
    EXPECT_EQ(3.0f, hit.distance);
    // Area 1 (the second square) excluded: blocked at its border, 10 - x ahead.
    EXPECT_TRUE(agent->SamplePathPosition(1, 15.0f, hit));
    // The mask 1 allows area 0 only, and square 1 is of area 1. Of the 15 units asked for, about 9
    // can be walked before x 10 blocks the path.
    EXPECT_NEAR(10.0f - from.x, hit.distance, 1e-3f);
    // Nothing in the way along the row; a wall across the floor's edge.
    EXPECT_FALSE(agent->Raycast(Vector3f(18, 0, 5), hit));
    EXPECT_EQ(0, hit.hit);
    EXPECT_TRUE(agent->Raycast(Vector3f(from.x, 0, -5), hit));
    // From z 5 towards z -5 the ray meets the floor's edge at z 0, so the distance is 5 and not
    // the full 10.
    EXPECT_NEAR(5.0f, hit.distance, 1e-3f);
}

TEST_F(AgentWorld, WarpingPlacesTheAgentAnewAndStandsItIdle)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 5)));
    Frame();
    EXPECT_TRUE(agent->Warp(Vector3f(15, 0, 15)));
    EXPECT_TRUE(agent->InCrowd());
    EXPECT_EQ(Vector3f(15, 0, 15), Member(*agent)->position);
    // A warp drops the earlier destination and path, so the agent does not set off again from its
    // new place.
    EXPECT_EQ(CrowdMember::kIdle, Member(*agent)->state);
    EXPECT_FALSE(agent->HasPath());
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(agent->Warp(Vector3f(100, 0, 100)));
    EXPECT_EQ(kAgentTooFarWarning, log.Entries().at(0).text);
    // A disabled agent moves but does not join.
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->Warp(Vector3f(5, 0, 5)));
    // False here means "not placed on the mesh", not "not moved": the transform has changed all
    // the same.
    EXPECT_EQ(Vector3f(5, 0, 5), TransformOf(*agent).GetPosition());
}

TEST_F(AgentWorld, AMeshChangeReseatsAgentsAndTheyPlanAgain)
{
    NavMeshAgent* agent = AddAgent(Vector3f(1, 0, 5));
    NavMeshAgent* idle = AddAgent(Vector3f(3, 0, 15));
    ASSERT_TRUE(agent->SetDestination(Vector3f(18, 0, 15)));
    for (int i = 0; i < 30; ++i)
        Frame();
    const Vector3f at = Member(*agent)->position;
    // The same polygons loaded again as a new mesh: both are re-seated where they stood.
    TiledNavMesh other;
    // The same bytes give the same polygons, but it is another mesh object, so the manager has to
    // treat it as a change and build its crowd on it.
    ASSERT_EQ(kNavMeshSuccess, other.LoadTileSet(m_Set.data(), m_Set.size()));
    GetNavMeshManager()->LoadNavMesh(&other, nullptr);
    ASSERT_TRUE(agent->InCrowd());
    ASSERT_TRUE(idle->InCrowd());
    EXPECT_EQ(at, Member(*agent)->position);
    // The path does not survive the change but the destination does: the agent searches again by
    // itself and arrives without a new SetDestination.
    EXPECT_TRUE(agent->PathPending());
    for (int i = 0; i < 400 && agent->GetRemainingDistance() > 0.0f; ++i)
        Frame();
    ExpectNear(Vector3f(18, 0, 15), TransformOf(*agent).GetPosition(), 1e-4f);
    ExpectNear(Vector3f(3, 0, 15), TransformOf(*idle).GetPosition(), 1e-4f);
    // The other mesh is a local of this test, so the manager must be bound back to the floor
    // before it goes out of scope.
    BindFloor();
}

TEST_F(AgentWorld, ManyAgentsWalkTheSameWhateverTheWorkerCount)
{
    // 150 agents crossing each other: three jobs of fifty on three workers, one job without workers.
    auto run = [&](JobScheduler* scheduler, int expectedJobs) {
        // A fresh crowd: reused slots would order the members otherwise.
        GetNavMeshManager()->UnloadNavMesh();
        BindFloor();
        std::vector<NavMeshAgent*> agents;
        // Places ten columns 1.9 apart and fifteen rows 1.25 apart, from (1, 1) to (18.1, 18.5),
        // inside the 20 x 20 floor. Each destination is the mirrored place, so agent 0 heads for
        // the far corner while agent 149 comes from it, and they have to avoid each other.
        for (int i = 0; i < 150; ++i)
            agents.push_back(AddAgent(Vector3f(1.0f + (float)(i % 10) * 1.9f, 0, 1.0f + (float)(i / 10) * 1.25f)));
        Crowd()->SetJobScheduler(scheduler);
        for (int i = 0; i < 150; ++i)
            EXPECT_TRUE(agents[i]->SetDestination(
                Vector3f(18.1f - (float)(i % 10) * 1.9f, 0, 18.5f - (float)(i / 10) * 1.25f)));
        for (int frame = 0; frame < 100; ++frame)
            Frame();
        // Makes sure the work really was split: 150 agents in groups of fifty are 3 jobs. If both
        // runs used one job, equal results would prove nothing.
        EXPECT_EQ(expectedJobs, Crowd()->GetLastJobCount());
        std::vector<Vector3f> out;
        for (NavMeshAgent* agent : agents)
            out.push_back(TransformOf(*agent).GetPosition());
        // The schedulers are locals of the test while the crowd outlives this run, so the pointer
        // is taken back before leaving.
        Crowd()->SetJobScheduler(nullptr);
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject, true);
        // Cleared so that TearDown does not destroy the same objects a second time, and so that
        // the next run starts with its own agents only.
        m_Objects.clear();
        return out;
    };
    JobScheduler none(0, JobScheduler::kGroupCount, -1);
    JobScheduler three(3, JobScheduler::kGroupCount, -1);
    const std::vector<Vector3f> alone = run(&none, 1);
    const std::vector<Vector3f> shared = run(&three, 3);
    // Compares the positions exactly, with no tolerance. How the members are divided among jobs
    // must not change even the last bit, so no job may read what another writes in the same step.
    EXPECT_EQ(alone, shared);
    // They moved.
    EXPECT_NE(Vector3f(1, 0, 1), alone[0]);
}
