// KavraEngine's navigation classes on the real script runtime, over the agents' floor (four
// polygons of 20 x 20 and an island): the agent's properties and calls with their errors outside the
// crowd, the NavMesh statics and paths, link and obstacle properties, and the exceptions of null
// paths and missing components.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Navigation/NavMeshAgentTestFloor.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"

namespace
{
// Initialised while the program loads, before gtest runs a test, so the navigation module is
// already registered when the first SetUp starts; SetUp asserts the result.
const bool s_NavigationModuleAdded = AddBehaviourTestModule(&RegisterModule_Navigation);

// Gives the complete message, quotation marks included, because the test compares whole strings:
// "Move" yields "\"Move\" can only be called on an active agent" and so on.
std::string OutsideError(const char* name)
{
    return std::string("\"") + name + "\" can only be called on an active agent that has been placed on a NavMesh.";
}

MonoObject* Wrapper(Object& object)
{
    return GetScriptingWrapperForInstanceID(object.GetInstanceID(), object.GetClassID());
}

// Calls a static method of the script class NavigationProbe and returns its result as one line of
// text. The probe does many operations and joins what it saw with spaces, so an expected string
// depends on the order of operations in the script, and a mismatch shows every value at once.
std::string Probe(const char* method, std::vector<MonoObject*> arguments = {})
{
    // The call takes an array of untyped pointers, so the references are copied into one that
    // lives until the call returns. With no arguments a null pointer is passed, since data() of an
    // empty vector need not be null.
    std::vector<void*> raw(arguments.begin(), arguments.end());
    return ManagedText(CallStatic("NavigationProbe", method, raw.empty() ? nullptr : raw.data()));
}

// Gives each test its own mesh asset and settings object and puts the settings in the manager
// context for the test's duration. The mesh is not bound at first: a test that needs the floor
// calls BindFloor before it adds agents or links, and the others run with no mesh loaded.
class NavigationScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_NavigationModuleAdded);
        ASSERT_NE(nullptr, GetNavMeshManager());
        m_Asset = NewObject<NavMesh>();
        m_Asset->SetMeshData(m_Set.data(), m_Set.size());
        m_Settings = NewObject<NavMeshSettings>();
        // The previous settings pointer is read before the next line replaces it, so that TearDown
        // can put it back.
        m_SavedSettings = GetManagerPtrFromContext(ManagerContext::kNavMeshSettings);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, m_Settings);
    }
    // Binds the asset in two places: the settings name it as the scene's mesh, and the manager
    // loads its tiled mesh. Agents added afterwards on the floor are in the crowd, which the
    // walking tests assert before going on.
    void BindFloor()
    {
        m_Settings->SetNavMesh(m_Asset);
        GetNavMeshManager()->LoadNavMesh(m_Asset->GetTiledNavMesh(), nullptr);
    }
    void TearDown() override
    {
        // Teardown runs from users to owners: components go while the mesh is still loaded, the
        // manager lets go of the tiled mesh before its asset is deleted, and the context gets its
        // old settings back before the temporary ones are deleted.
        DestroyAllGameObjects();
        GetNavMeshManager()->UnloadNavMesh();
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, m_SavedSettings);
        DeleteObjectInternal(m_Settings);
        DeleteObjectInternal(m_Asset);
        BehaviourTest::TearDown();
    }

    // Creates a game object of its own for each component. The position is set before the
    // component is attached and loaded, so a component that reads its place on loading finds the
    // requested one and not the origin.
    template<class T>
    T* AddComponent(const Vector3f& position)
    {
        GameObject* gameObject = NewGameObject("Navigation");
        GetTransform(*gameObject)->SetPosition(position);
        T* component = NewObject<T>();
        // Defaults are filled in before the component is attached, and PostLoad comes last, when
        // the values and the owner are both in place.
        component->Reset();
        gameObject->AttachComponent(*component);
        component->PostLoad(kPostLoadDefault);
        return component;
    }

    // A link component from the floor's east edge at (19, 0, 5) to the island at (26, 0, 5).
    OffMeshLink* AddLinkToTheIsland()
    {
        GameObject* from = NewGameObject("From");
        GameObject* to = NewGameObject("To");
        GetTransform(*from)->SetPosition(Vector3f(19, 0, 5));
        GetTransform(*to)->SetPosition(Vector3f(26, 0, 5));
        GameObject* linkObject = NewGameObject("Link");
        OffMeshLink* link = NewObject<OffMeshLink>();
        link->Reset();
        // Both ends are set before PostLoad and UpdatePositions, so the link has its two
        // transforms when it is placed. The floor must be bound by then; callers check that
        // GetRuntimeLink is not 0 before relying on the link.
        link->SetStartTransform(GetTransform(*from));
        link->SetEndTransform(GetTransform(*to));
        linkObject->AttachComponent(*link);
        link->PostLoad(kPostLoadDefault);
        link->UpdatePositions();
        return link;
    }

    // gtest builds a new fixture for each test, so each one starts from fresh tile data. The bytes
    // also outlive the asset, which TearDown deletes before the fixture's members are destroyed.
    std::vector<uint8_t> m_Set = AgentFloorTileSet();
    NavMesh* m_Asset = nullptr;
    NavMeshSettings* m_Settings = nullptr;
    Object* m_SavedSettings = nullptr;
};
} // namespace

TEST_F(NavigationScripts, AgentPropertiesRoundTripThroughTheComponent)
{
    LogCapture log(LogCapture::kQuietConsole);
    NavMeshAgent* agent = AddComponent<NavMeshAgent>(Vector3f(1, 0, 5));
    // Setting one update bit leaves the other.
    EXPECT_EQ("1.5 0.25 2 90 4 0.75 1.5 20 1 5 False False False False/True True/False",
        Probe("AgentProperties", {Wrapper(*agent)}));
    // The probe's text shows what the script reads back; these getters show that the same values
    // reached the C++ component and were not merely kept on the script side.
    EXPECT_EQ(1.5f, agent->GetStoppingDistance());
    EXPECT_EQ(2.0f, agent->GetSpeed());
    EXPECT_EQ(0.75f, agent->GetRadius());
    EXPECT_EQ(20, agent->GetAvoidancePriority());
    EXPECT_EQ(1, agent->GetObstacleAvoidanceType());
    // The mask 5 has bits 0 and 2 set, so layers 0 and 2 are walkable and layer 1 is not.
    EXPECT_EQ(5u, agent->GetWalkableMask());
    EXPECT_FALSE(agent->GetAutoRepath());
    EXPECT_TRUE(agent->GetUpdatePosition());
    EXPECT_TRUE(agent->GetUpdateRotation());
}

TEST_F(NavigationScripts, AnAgentOutsideTheCrowdLogsTheOperationsNamesAndGivesNeutralResults)
{
    // The agent is created inside a capture of its own, so anything logged while it fails to join
    // the crowd stays out of the list of errors checked below.
    NavMeshAgent* agent = nullptr;
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        agent = AddComponent<NavMeshAgent>(Vector3f(1, 0, 5));
    }
    ASSERT_FALSE(agent->InCrowd());
    LogCapture log(LogCapture::kQuietConsole);
    // Each refused call still returns a value: false, zero, or Infinity for a distance. Positions
    // read as the transform's own, 1,0,5.
    EXPECT_EQ("False Infinity False False False False False 0 | 2 False False False False 0,0,0 0,0,0 1,0,5 1,0,5 1,0,5 "
              "False 0,0,0 0,0,0 True 2 0",
        Probe("AgentOutside", {Wrapper(*agent)}));
    // The names in the errors are the operations', not the script's.
    const char* expected[] = {"SetDestination", "SetDestination", "GetRemainingDistance", "Move", "Stop", "Resume", "ResetPath",
        "CompleteOffMeshLink", "SetPath", "DistanceToEdge", "Raycast", "CalculatePolygonPath", "SamplePathPosition",
        "SetLayerCost", "GetLayerCost"};
    // Only errors are kept, in the order they were logged, so the comparison checks the sequence
    // of calls as well as their names.
    std::vector<std::string> errors;
    for (const auto& entry : log.Entries())
        if (entry.Type() == LogType::Error)
            errors.push_back(entry.text);
    // Stops the test when the counts differ, since the loop below indexes the expected names by
    // the number of errors found.
    ASSERT_EQ(std::size(expected), errors.size());
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(OutsideError(expected[i]), errors[i]) << i;
    // Being outside the crowd is reported through the log alone; no call may raise into the
    // script.
    EXPECT_EQ(0, log.Count(LogType::Exception));
}

TEST_F(NavigationScripts, AnAgentOnTheFloorWalksItsPathAndAnswersItsQueries)
{
    BindFloor();
    LogCapture log(LogCapture::kQuietConsole);
    NavMeshAgent* agent = AddComponent<NavMeshAgent>(Vector3f(5, 0, 5));
    ASSERT_TRUE(agent->InCrowd());
    // The path keeps its record across a collection; the edge is 5 away; a ray north leaves the floor.
    EXPECT_EQ("True 5,0,15 True True 0 2 5,0,15 True 5 True True 0 4", Probe("AgentWalk", {Wrapper(*agent)}));
    std::vector<std::string> errors;
    for (const auto& entry : log.Entries())
        errors.push_back(entry.text);
    // Entries of every type are collected here, so the two index errors must be the only output
    // since before the agent was added.
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ("Index out of bounds", errors[0]);
    EXPECT_EQ("Index out of bounds", errors[1]);
    // One simulated step is a script frame followed by the manager's update. The walking tests
    // keep this pairing and order.
    for (int i = 0; i < 20; ++i)
    {
        RunFrame();
        GetNavMeshManager()->Update();
    }
    EXPECT_EQ("True 0 0 True True True False", Probe("AgentAfterWalk", {Wrapper(*agent)}));
}

TEST_F(NavigationScripts, TheLinkAheadOfAGivenPathAndItsComponent)
{
    BindFloor();
    LogCapture log(LogCapture::kQuietConsole);
    OffMeshLink* link = AddLinkToTheIsland();
    // Without a link in the mesh the agent could not reach the island, and the later mismatch
    // would hide the cause.
    ASSERT_NE(0u, link->GetRuntimeLink());
    NavMeshAgent* agent = AddComponent<NavMeshAgent>(Vector3f(15, 0, 5));
    ASSERT_TRUE(agent->InCrowd());
    // The pair 19,0,5 and 26,0,5 is the link's start and end, matching the two transforms given to
    // the component.
    EXPECT_EQ("True True True True 0 19,0,5 26,0,5 True False 0 4", Probe("LinkAhead", {Wrapper(*agent), Wrapper(*link)}));
    // Counts cannot be negative, so a sum of 0 means that there were neither errors nor
    // exceptions.
    EXPECT_EQ(0, log.Count(LogType::Error) + log.Count(LogType::Exception));
}

TEST_F(NavigationScripts, ADestinationSetBeyondALinkIsPlannedAndWalked)
{
    BindFloor();
    LogCapture log(LogCapture::kQuietConsole);
    OffMeshLink* link = AddLinkToTheIsland();
    ASSERT_NE(0u, link->GetRuntimeLink());
    NavMeshAgent* agent = AddComponent<NavMeshAgent>(Vector3f(15, 0, 5));
    ASSERT_TRUE(agent->InCrowd());
    EXPECT_EQ("True 30,0,5", Probe("DestinationAcrossLink", {Wrapper(*agent)}));
    // One step separates setting the destination from reading the outcome, so the second probe
    // sees the state after the manager has updated once.
    RunFrame();
    GetNavMeshManager()->Update();
    EXPECT_EQ("False True 0 True True 26,0,5 0 30,0,5", Probe("AfterDestinationAcrossLink", {Wrapper(*agent), Wrapper(*link)}));
    // Four units to the link, seven across it at twice the speed, four on: well within 300 frames.
    for (int i = 0; i < 300 && !(agent->GetRemainingDistance() < 0.1f); ++i)
    {
        // The loop condition is written as a negated "less than", so an Infinity or NaN distance
        // keeps the agent walking instead of ending the loop as if it had arrived.
        RunFrame();
        GetNavMeshManager()->Update();
    }
    EXPECT_EQ("False True False", Probe("Arrived", {Wrapper(*agent)}));
    // Stopped as the scripts stop waiting: within 0.1 of the destination.
    const Vector3f position = GetTransform(agent->GetGameObject())->GetPosition();
    EXPECT_NEAR(30.0f, position.x, 0.1f);
    EXPECT_NEAR(5.0f, position.z, 0.1f);
    EXPECT_EQ(0, log.Count(LogType::Error) + log.Count(LogType::Exception));
}

TEST_F(NavigationScripts, NullPathsAndMissingComponentsRaise)
{
    LogCapture log(LogCapture::kQuietConsole);
    NavMeshAgent* agent = AddComponent<NavMeshAgent>(Vector3f(1, 0, 5));
    NavMeshAgent* gone = AddComponent<NavMeshAgent>(Vector3f(2, 0, 5));
    OffMeshLink* link = AddComponent<OffMeshLink>(Vector3f(3, 0, 5));
    NavMeshObstacle* obstacle = AddComponent<NavMeshObstacle>(Vector3f(4, 0, 5));
    // Wrappers are fetched while the components exist, because Wrapper reads the object's IDs.
    // After the destruction below, the script still holds these references to components that are
    // gone.
    MonoObject* goneAgent = Wrapper(*gone);
    MonoObject* goneLink = Wrapper(*link);
    MonoObject* goneObstacle = Wrapper(*obstacle);
    DestroyGameObject(&gone->GetGameObject());
    DestroyGameObject(&link->GetGameObject());
    DestroyGameObject(&obstacle->GetGameObject());
    // A null path is reported first, even on a destroyed agent; the path setter and a null C#
    // reference fail in managed code.
    EXPECT_EQ("NRE:(null) NRE! NRE:(null) NRE:(null) NRE NRE NRE NRE:(null) NRE NRE NRE!",
        Probe("Faults", {Wrapper(*agent), goneAgent, goneLink, goneObstacle}));
}

TEST_F(NavigationScripts, TheNavMeshStaticsQueryTheScenesMesh)
{
    // The floor must be bound here, because the statics take no mesh argument and answer from the
    // scene's mesh. The diagonal path from 5,0,5 to 15,0,15 needs no bend, so it has just 2
    // corners.
    BindFloor();
    LogCapture log(LogCapture::kQuietConsole);
    // A path record starts invalid with no corners; clearing the corners keeps the status.
    EXPECT_EQ("True 5,0,5 True | False Infinity,Infinity,Infinity Infinity | True 1 | True 5,0,20 | 2 0 | True 0 2 5,0,5 15,0,15 "
              "0 0 | True 1 | 20 30 10",
        Probe("MeshQueries"));
    EXPECT_EQ(0, log.Count(LogType::Error) + log.Count(LogType::Exception));
}

TEST_F(NavigationScripts, PathCornersAcrossTheLCorridorAreTheComputedOnes)
{
    // The scene's mesh is the L: an arm along x at z 0..2 turning up along z at x 8..10, its inner
    // corner at (8, 2).
    const std::vector<uint8_t> set =
        BuildNavMeshTileSet(NavMeshTestTiles::GridParameters(16), {{1u << 10, NavMeshPathTestMeshes::LCorridor().Build()}});
    // The test brings its own asset in place of the fixture's floor, so it repeats BindFloor's two
    // steps with this mesh and must undo them itself.
    NavMesh* l = NewObject<NavMesh>();
    l->SetMeshData(set.data(), set.size());
    m_Settings->SetNavMesh(l);
    GetNavMeshManager()->LoadNavMesh(l->GetTiledNavMesh(), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    // The text has one group per query, split by '|': whether a path was found, its status, then
    // three numbers for each corner.
    const std::string text = Probe("LCorners");
    EXPECT_EQ(0, log.Count(LogType::Error) + log.Count(LogType::Exception));

    // The second query reverses the first, so the corners must come back reversed. The third stays
    // within the first arm, z from 1 to 1.5, and so has no bend.
    const Vector3f ends[3][2] = {{Vector3f(1, 0, 1), Vector3f(9, 0, 9)}, {Vector3f(9, 0, 9), Vector3f(1, 0, 1)},
        {Vector3f(1, 0, 1), Vector3f(7, 0, 1.5f)}};
    const std::vector<std::vector<Vector3f>> computed = {{Vector3f(1, 0, 1), Vector3f(8, 0, 2), Vector3f(9, 0, 9)},
        {Vector3f(9, 0, 9), Vector3f(8, 0, 2), Vector3f(1, 0, 1)}, {Vector3f(1, 0, 1), Vector3f(7, 0, 1.5f)}};
    size_t begin = 0;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const size_t end = text.find('|', begin);
        // The last group has no '|' after it, so the rest of the text is taken.
        std::istringstream in(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        // After the last group end is npos and this sum wraps to 0, but the loop is then over and
        // begin is not read again.
        begin = end + 1;
        std::string found;
        int status = -1;
        in >> found >> status;
        EXPECT_EQ("True", found);
        EXPECT_EQ(0, status);
        std::vector<Vector3f> corners;
        // Reads corners until a complete triple can no longer be read, which is the end of the
        // group.
        for (Vector3f c; in >> c.x >> c.y >> c.z;)
            corners.push_back(c);
        // The same query in C++ through the asset gives the same corners.
        NavMeshPathRecord path;
        ASSERT_GT(l->CalculatePath(&path, ends[i][0], ends[i][1], NavMeshLayerFilter()), 0);
        // Room for 8 corners, well above the longest expected path of 3, so the count is not cut
        // short by the buffer.
        Vector3f native[8];
        const int count = l->CalculatePathCorners(native, 8, path);
        // Both sizes are settled before the loop, which uses one index for the computed, script
        // and native corners.
        ASSERT_EQ(computed[i].size(), corners.size());
        ASSERT_EQ((int)corners.size(), count);
        for (size_t k = 0; k < corners.size(); ++k)
        {
            EXPECT_NEAR(computed[i][k].x, corners[k].x, 1e-4f) << k;
            EXPECT_NEAR(computed[i][k].y, corners[k].y, 1e-4f) << k;
            EXPECT_NEAR(computed[i][k].z, corners[k].z, 1e-4f) << k;
            // The hand-worked corners allow a tolerance of 1e-4, but script and C++ must agree by
            // plain equality, since both describe the same query on the same mesh.
            EXPECT_EQ(native[k], corners[k]) << k;
        }
    }
    // The manager and the settings let go of the mesh before it is deleted. TearDown unloads again
    // afterwards, with nothing loaded by then.
    GetNavMeshManager()->UnloadNavMesh();
    m_Settings->SetNavMesh(nullptr);
    DeleteObjectInternal(l);
}

TEST_F(NavigationScripts, WithoutASceneMeshEveryQueryMisses)
{
    LogCapture log(LogCapture::kQuietConsole);
    // BindFloor is left out, so the settings have no mesh although the fixture's asset exists.
    // Queries answer with false, Infinity or 0, and nothing is logged.
    EXPECT_EQ("False Infinity Infinity False Infinity False Infinity False 2 0 2 5 0 0 0", Probe("NoMesh"));
    EXPECT_EQ(0, log.Count(LogType::Error) + log.Count(LogType::Exception));
}

TEST_F(NavigationScripts, TheLayerTableByNameAndCost)
{
    NavMeshLayers* layers = NewObject<NavMeshLayers>();
    layers->Reset();
    // The layer table in the context is replaced by a fresh one and restored before that one is
    // deleted, so costs changed by the script do not reach later tests.
    Object* saved = GetManagerPtrFromContext(ManagerContext::kNavMeshLayers);
    SetManagerPtrInContext(ManagerContext::kNavMeshLayers, layers);
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ("1 -1 2.5 0", Probe("Layers"));
        // The 2.5 that the script reads back is also found in the C++ table, under layer 3.
        EXPECT_EQ(2.5f, layers->GetLayerCost(3));
        ASSERT_EQ(2, log.Count(LogType::Error));
        EXPECT_EQ("Index out of bounds", log.Entries()[0].text);
    }
    SetManagerPtrInContext(ManagerContext::kNavMeshLayers, saved);
    DeleteObjectInternal(layers);
}

TEST_F(NavigationScripts, LinkAndObstaclePropertiesRoundTrip)
{
    LogCapture log(LogCapture::kQuietConsole);
    OffMeshLink* link = AddComponent<OffMeshLink>(Vector3f(3, 0, 5));
    GameObject* start = NewGameObject("Start");
    EXPECT_EQ("2.5 False 3 True True True False True False True",
        Probe("LinkProperties", {Wrapper(*link), Wrapper(*GetTransform(*start))}));
    EXPECT_EQ(2.5f, link->GetCostOverride());
    EXPECT_FALSE(link->GetBiDirectional());
    EXPECT_EQ(3u, link->GetNavMeshLayer());
    // The script was given the Start transform, yet the link ends without one: the probe's last
    // assignment clears it, and C++ sees a null pointer.
    EXPECT_EQ(nullptr, link->GetStartTransform());

    NavMeshObstacle* obstacle = AddComponent<NavMeshObstacle>(Vector3f(4, 0, 5));
    EXPECT_EQ("3 0.75 1,0,2 True 0.25", Probe("ObstacleProperties", {Wrapper(*obstacle)}));
    EXPECT_EQ(3.0f, obstacle->GetHeight());
    EXPECT_TRUE(obstacle->GetCarving());
    EXPECT_EQ(Vector3f(1, 0, 2), obstacle->GetVelocity());
}
