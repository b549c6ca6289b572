// Particle systems in a level written by the data writer, loaded as the player loads a level and run
// through the player's frames (batch mode, null device) with the particle jobs on the process-wide
// job scheduler: play on awake, emission at the stored rate, deactivation and destruction in the
// middle of a frame, emission in world and local space, the collision messages, and a legacy
// emitter of the tests' own updated in the frame's legacy slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Particles/Legacy/TestLegacyEmitter.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/ConsoleOnStandardOutput.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/LogCapture.h"
#include "Support/TimeManagerDriver.h"

namespace
{
// The module's class callbacks and frame steps, before the test environment starts the object model.
const bool s_ParticlesPlayerModule = (RegisterModule_Particles(), RegisterTestLegacyEmitterClass());

constexpr double kFrame = 0.025;

struct StoredSystem
{
    const char* name;
    float rate = 20.0f;
    bool playOnAwake = true;
    bool worldSpace = false;
    bool collisionMessages = false;
};

// A cone of the smallest radius whose particles start still and outlive every test.
ParticleSystem& AttachSystem(GameObject& go, const StoredSystem& stored)
{
    ParticleSystem* system = NewObject<ParticleSystem>();
    system->Reset();
    ParticleSystemCore& core = system->GetCore();
    core.GetReadOnlyState().playOnAwake = stored.playOnAwake;
    core.GetReadOnlyState().moveWithTransform = !stored.worldSpace;
    core.GetReadOnlyState().randomSeed = 11;
    InitialModule& initial = core.GetInitialModule();
    initial.startLifetime.scalar = 1000.0f;
    initial.startSpeed.scalar = 0.0f;
    initial.maxNumParticles = 100000;
    core.GetEmissionModule().rate.scalar = stored.rate;
    ShapeModule& shape = system->GetShapeModule();
    shape.type = kShapeCone;
    shape.radius = 0.01f;
    system->collisionModule.collisionMessages = stored.collisionMessages;
    go.AttachComponent(*system);
    return *system;
}

// The game objects that "OnParticleCollision" brought to the listener, in order.
std::vector<intptr_t> CollisionsHeard(const TestScriptLike& listener)
{
    std::vector<intptr_t> data;
    for (size_t i = 0; i < listener.received.size(); ++i)
        if (listener.received[i] == kOnParticleCollision.messageID)
            data.push_back(listener.receivedData[i]);
    return data;
}

bool Listed(ParticleSystem& system)
{
    const dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
    return std::find(list.begin(), list.end(), &system.GetCore()) != list.end();
}

class ParticleSystemPlayer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ParticlesPlayerModule);
        KeepConsoleOnStandardOutput();
        CreateJobScheduler();
        ASSERT_NE(nullptr, GetJobScheduler());
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        TimeManagerDriver::FakeNow() = 1000.0;
        TimeManager::SetRealTimeSourceForTests(&TimeManagerDriver::FakeRealTime);
        const int slots[] = {ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager,
                                                 ManagerContext::kInputManager, ManagerContext::kBuildSettings,
                                                 ManagerContext::kQualitySettings};
        for (int slot : slots)
            m_Saved.push_back({slot, GetManagerPtrFromContext(slot)});
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        m_Calls = NewObject<DelayedCallManager>();
        m_Input = NewObject<InputManager>();
        m_Build = NewObject<BuildSettings>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        m_Time->ResetTime();
        SetGfxDevice(&Device());
        SetScreenManager(&m_Screen);
        ResetPlayerLoopStateForTests();
        m_SavedMidFrame = GetPlayerFrameSteps().updateLegacyParticleEmitters;
        s_LegacyStep = m_SavedMidFrame;
        GetPlayerFrameSteps().updateLegacyParticleEmitters = &MidFrameStep;
    }
    void TearDown() override
    {
        GetPlayerFrameSteps().updateLegacyParticleEmitters = m_SavedMidFrame;
        s_MidFrame = nullptr;
        std::vector<int32_t> ids = LoadedIDs(ClassID_GameObject);
        for (int32_t id : ids)
            if (Object* go = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(go, true);
        ShutdownPreloadManager();
        EXPECT_TRUE(ParticleSystemCore::GetActiveSystems().empty());
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
        m_Calls->ClearAll();
        for (const auto& [slot, manager] : m_Saved)
            SetManagerPtrInContext(slot, manager);
        DeleteObjectInternal(m_Build);
        DeleteObjectInternal(m_Input);
        DeleteObjectInternal(m_Calls);
        DeleteObjectInternal(m_Time);
        TimeManager::SetRealTimeSourceForTests(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        ResetPlayerLoopStateForTests();
        DestroyJobScheduler();
    }

    static std::vector<int32_t> LoadedIDs(int32_t classID)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjects(classID, &ids, false);
        return std::vector<int32_t>(ids.begin(), ids.end());
    }

    // Writes one game object per stored system (at the given positions) and loads the level;
    // prepare may change them and add more objects, edit may change the systems, before they are
    // written.
    void LoadLevel(const std::vector<StoredSystem>& systems,
        const std::function<void(std::vector<GameObject*>&)>& prepare = nullptr,
        const std::function<void(const std::vector<ParticleSystem*>&)>& edit = nullptr)
    {
        std::vector<GameObject*> objects;
        std::vector<ParticleSystem*> attached;
        for (const StoredSystem& stored : systems)
        {
            GameObject* go = NewGameObject(stored.name);
            attached.push_back(&AttachSystem(*go, stored));
            objects.push_back(go);
        }
        if (prepare)
            prepare(objects);
        if (edit)
            edit(attached);
        const std::string path = m_Data.Path("particle-level");
        const bool written = WriteGameObjectLevel(path, objects);
        for (GameObject* go : objects)
            DeleteGameObjectTree(go);
        ASSERT_TRUE(written);
        ASSERT_TRUE(ParticleSystemCore::GetActiveSystems().empty());
        LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelSingle, true);
        ASSERT_NE(nullptr, operation);
        Frame();
        const bool done = operation->IsDone() && operation->Succeeded();
        operation->Release();
        ASSERT_TRUE(done);
        // The frame after a load stands still; the one after it is a default step.
        Frame();
        Frame();
    }

    static ParticleSystem* Find(const char* name)
    {
        for (int32_t id : LoadedIDs(ClassID_ParticleSystem))
        {
            ParticleSystem* system = static_cast<ParticleSystem*>(Object::IDToPointerNoLoad(id));
            if (system != nullptr && system->GetGameObjectPtr() != nullptr &&
                std::string(system->GetGameObject().GetName()) == name)
                return system;
        }
        return nullptr;
    }

    // One batch-mode frame kFrame seconds after the previous one.
    void Frame()
    {
        TimeManagerDriver::FakeNow() += kFrame;
        EXPECT_TRUE(PlayerLoop(true, true, nullptr));
    }
    // Frames until the frame clock has advanced `seconds` more; returns the time advanced.
    double Run(double seconds)
    {
        const double start = m_Time->GetFrameClock().currentTime;
        while (m_Time->GetFrameClock().currentTime - start < seconds - 1e-6)
            Frame();
        return m_Time->GetFrameClock().currentTime - start;
    }

    // Runs inside the frame between the start and the completion of the particle updates (the
    // slot of the legacy emitters, after the scripts' LateUpdate).
    static void MidFrameStep()
    {
        // The slot's own step (the legacy emitters' update) still runs first.
        if (s_LegacyStep != nullptr)
            s_LegacyStep();
        if (s_MidFrame)
            s_MidFrame();
    }
    static std::function<void()> s_MidFrame;
    static inline PlayerFrameSteps::Step* s_LegacyStep = nullptr;

    ScopedDataFiles m_Data;
    TimeManager* m_Time = nullptr;

private:
    // One device for the whole program, as in the player: the global shader properties keep
    // pointers to the device's built-in vectors, so a device of each test would leave them dangling.
    static GfxNullDevice& Device()
    {
        static GfxNullDevice device;
        return device;
    }
    ScreenManager m_Screen;
    bool m_WasPlaying = false;
    DelayedCallManager* m_Calls = nullptr;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
    std::vector<std::pair<int, Object*>> m_Saved;
    PlayerFrameSteps::Step* m_SavedMidFrame = nullptr;
};
std::function<void()> ParticleSystemPlayer::s_MidFrame;
} // namespace

TEST_F(ParticleSystemPlayer, APlayOnAwakeSystemPlaysAfterTheLoadAndEmitsAtItsRate)
{
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Sparks", 20.0f, true}, {"Idle", 20.0f, false}}));
    ParticleSystem* sparks = Find("Sparks");
    ParticleSystem* idle = Find("Idle");
    ASSERT_NE(nullptr, sparks);
    ASSERT_NE(nullptr, idle);
    EXPECT_TRUE(sparks->GetCore().IsPlaying());
    EXPECT_TRUE(Listed(*sparks));
    EXPECT_GT(sparks->GetCore().steppedCount, 0);

    // Without deaths the count grows by the rate times the time that passed.
    const size_t before = sparks->GetCore().GetParticles().array_size();
    const double seconds = Run(1.5);
    const size_t after = sparks->GetCore().GetParticles().array_size();
    EXPECT_NEAR(20.0 * seconds, (double)(after - before), 1.0);

    // Play on awake off: loaded stopped and empty, never updated.
    EXPECT_TRUE(idle->GetCore().IsStopped());
    EXPECT_FALSE(Listed(*idle));
    EXPECT_EQ(0u, idle->GetCore().GetParticles().array_size());
    EXPECT_EQ(0, idle->GetCore().steppedCount);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(ParticleSystemPlayer, DeactivatingTheGameObjectMidFrameStopsItsUpdatesAndReactivatingPlaysAgain)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Sparks"}, {"Other"}}));
    ParticleSystem* sparks = Find("Sparks");
    ParticleSystem* other = Find("Other");
    ASSERT_NE(nullptr, sparks);
    ASSERT_NE(nullptr, other);
    Run(0.25);
    bool inFlightBefore = false, inFlightAfter = true;
    s_MidFrame = [&] {
        inFlightBefore = ParticleSystemScheduling::JobsInFlight();
        sparks->GetGameObject().SetActive(false);
        inFlightAfter = ParticleSystemScheduling::JobsInFlight();
    };
    Frame();
    s_MidFrame = nullptr;
    EXPECT_TRUE(inFlightBefore);
    EXPECT_FALSE(inFlightAfter); // the deactivation waited for the jobs
    EXPECT_FALSE(Listed(*sparks));
    const int stepped = sparks->GetCore().steppedCount;
    const size_t count = sparks->GetCore().GetParticles().array_size();
    const int otherStepped = other->GetCore().steppedCount;
    Run(0.5);
    EXPECT_EQ(stepped, sparks->GetCore().steppedCount); // no job ran on it
    EXPECT_EQ(count, sparks->GetCore().GetParticles().array_size());
    EXPECT_GT(other->GetCore().steppedCount, otherStepped);

    // The activation is a post-load of its own: play on awake restarts the system.
    sparks->GetGameObject().SetActive(true);
    EXPECT_TRUE(Listed(*sparks));
    Run(0.25);
    EXPECT_GT(sparks->GetCore().steppedCount, stepped);
}

TEST_F(ParticleSystemPlayer, DestroyingASystemMidFrameIsSafe)
{
    struct Case
    {
        const char* what;
        bool wholeGameObject;
    };
    for (const Case& c : {Case{"the component", false}, Case{"its game object", true}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Doomed"}, {"Kept"}, {"Third"}}));
        ParticleSystem* doomed = Find("Doomed");
        ParticleSystem* kept = Find("Kept");
        ASSERT_NE(nullptr, doomed);
        ASSERT_NE(nullptr, kept);
        ASSERT_EQ(3u, ParticleSystemCore::GetActiveSystems().size());
        const ParticleSystemCore* doomedCore = &doomed->GetCore();
        const int32_t doomedID = doomed->GetInstanceID();
        s_MidFrame = [&] {
            EXPECT_TRUE(ParticleSystemScheduling::JobsInFlight());
            DestroyObjectHighLevel(c.wholeGameObject ? static_cast<Object*>(&doomed->GetGameObject()) : doomed, true);
        };
        Frame();
        s_MidFrame = nullptr;
        EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(doomedID));
        const dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
        EXPECT_EQ(2u, list.size());
        EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), doomedCore));
        const size_t count = kept->GetCore().GetParticles().array_size();
        Run(0.25);
        EXPECT_GT(kept->GetCore().GetParticles().array_size(), count);
        for (int32_t id : LoadedIDs(ClassID_GameObject))
            if (Object* go = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(go, true);
        EXPECT_TRUE(ParticleSystemCore::GetActiveSystems().empty());
    }
}

TEST_F(ParticleSystemPlayer, AMovedTransformMovesNewParticlesInWorldSpaceOnly)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"World", 40.0f, true, true}, {"Local", 40.0f, true, false}}));
    ParticleSystem* world = Find("World");
    ParticleSystem* local = Find("Local");
    ASSERT_NE(nullptr, world);
    ASSERT_NE(nullptr, local);
    Run(0.25);
    for (ParticleSystem* system : {world, local})
        system->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(10.0f, 0.0f, -4.0f));
    // The frame of the move spreads its particles along the emitter's path; the ones after it
    // start at the new place.
    Frame();
    const size_t worldFirst = world->GetCore().GetParticles().array_size();
    const size_t localFirst = local->GetCore().GetParticles().array_size();
    Run(0.25);
    struct Case
    {
        ParticleSystem* system;
        size_t first;
        Vector3f expected; // in the system's simulation space
    };
    for (const Case& c : {Case{world, worldFirst, Vector3f(10.0f, 0.0f, -4.0f)}, Case{local, localFirst, Vector3f(0, 0, 0)}})
    {
        SCOPED_TRACE(c.system->GetGameObject().GetName());
        const ParticleSystemParticles& ps = c.system->GetCore().GetParticles();
        ASSERT_GT(ps.array_size(), c.first + 5);
        for (size_t i = c.first; i < ps.array_size(); ++i)
        {
            EXPECT_NEAR(c.expected.x, ps.position[i].x, 0.02f) << i;
            EXPECT_NEAR(c.expected.y, ps.position[i].y, 0.02f) << i;
            EXPECT_NEAR(c.expected.z, ps.position[i].z, 0.02f) << i;
        }
        // The ones before the move stayed where they were born.
        EXPECT_NEAR(0.0f, ps.position[0].x, 0.02f);
    }
}

TEST_F(ParticleSystemPlayer, CollisionEventsSendOnParticleCollisionToBothGameObjectsOncePerBody)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Hose", 20.0f, true, false, true}, {"Quiet", 20.0f, true, false, false}}));
    ParticleSystem* hose = Find("Hose");
    ParticleSystem* quiet = Find("Quiet");
    ASSERT_NE(nullptr, hose);
    ASSERT_NE(nullptr, quiet);
    GameObject* wallObject = NewGameObject("Wall");
    GameObject* floorObject = NewGameObject("Floor");
    auto listen = [](GameObject& go) {
        TestScriptLike* listener = NewObject<TestScriptLike>();
        listener->Reset();
        go.AttachComponent(*listener);
        return listener;
    };
    TestScriptLike* hoseEars = listen(hose->GetGameObject());
    TestScriptLike* quietEars = listen(quiet->GetGameObject());
    TestScriptLike* wall = listen(*wallObject);
    TestScriptLike* floor = listen(*floorObject);
    // A body without a game object is skipped.
    TestScriptLike* loose = NewObject<TestScriptLike>();

    auto event = [](int32_t body) {
        ParticleCollisionEvent e{};
        e.colliderInstanceID = body;
        e.bodyInstanceID = body;
        return e;
    };
    // Sorted by body as the collision step leaves them: two of the wall, one gone, one loose, one floor.
    const int32_t bodies[] = {wall->GetInstanceID(), wall->GetInstanceID(), 987654321, loose->GetInstanceID(),
                              floor->GetInstanceID()};
    for (ParticleSystem* system : {hose, quiet})
    {
        ParticleSystemParticles& ps = system->GetCore().GetParticles();
        for (int32_t body : bodies)
            ps.collisionEvents[ps.currentCollisionEventList].push_back(event(body));
    }
    const int hoseList = hose->GetCore().GetParticles().currentCollisionEventList;
    Frame();
    const std::vector<intptr_t> toHose = {(intptr_t)wallObject, (intptr_t)floorObject};
    EXPECT_EQ(toHose, CollisionsHeard(*hoseEars));
    EXPECT_EQ(std::vector<intptr_t>{(intptr_t)&hose->GetGameObject()}, CollisionsHeard(*wall));
    EXPECT_EQ(std::vector<intptr_t>{(intptr_t)&hose->GetGameObject()}, CollisionsHeard(*floor));
    EXPECT_TRUE(CollisionsHeard(*quietEars).empty()); // its module asks for no messages
    // The delivered list stays readable until the next swap; the other one takes the new events.
    const ParticleSystemParticles& ps = hose->GetCore().GetParticles();
    EXPECT_EQ(1 - hoseList, ps.currentCollisionEventList);
    EXPECT_EQ(5u, ps.collisionEvents[hoseList].size());
    EXPECT_TRUE(ps.collisionEvents[1 - hoseList].empty());
    // Nothing new: the next frame delivers nothing.
    Frame();
    EXPECT_EQ(2u, CollisionsHeard(*hoseEars).size());
    EXPECT_EQ(hoseList, ps.currentCollisionEventList);
    DeleteObjectInternal(loose);
}

TEST_F(ParticleSystemPlayer, AListenerThatDestroysItsSystemStopsThatDeliveryOnly)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Hose", 20.0f, true, false, true}, {"Other", 20.0f, true, false, true}}));
    ParticleSystem* hose = Find("Hose");
    ParticleSystem* other = Find("Other");
    ASSERT_NE(nullptr, hose);
    ASSERT_NE(nullptr, other);
    // The destroyed system is first in the list; the one that takes its slot still delivers.
    ASSERT_EQ(&hose->GetCore(), ParticleSystemCore::GetActiveSystems()[0]);
    GameObject* wallObject = NewGameObject("Wall");
    GameObject* floorObject = NewGameObject("Floor");
    TestScriptLike* ears = NewObject<TestScriptLike>();
    ears->Reset();
    hose->GetGameObject().AttachComponent(*ears);
    TestScriptLike* wall = NewObject<TestScriptLike>();
    wall->Reset();
    wallObject->AttachComponent(*wall);
    TestScriptLike* floor = NewObject<TestScriptLike>();
    floor->Reset();
    floorObject->AttachComponent(*floor);
    GameObject* hoseObject = &hose->GetGameObject();
    ears->onMessage = [hoseObject](int32_t messageID) {
        if (messageID == kOnParticleCollision.messageID)
            DestroyObjectHighLevel(hoseObject, true);
    };
    TestScriptLike* otherEars = NewObject<TestScriptLike>();
    otherEars->Reset();
    other->GetGameObject().AttachComponent(*otherEars);
    for (ParticleSystem* system : {hose, other})
    {
        ParticleSystemParticles& ps = system->GetCore().GetParticles();
        for (int32_t body : {wall->GetInstanceID(), floor->GetInstanceID()})
        {
            ParticleCollisionEvent e{};
            e.bodyInstanceID = body;
            ps.collisionEvents[ps.currentCollisionEventList].push_back(e);
        }
    }
    const ParticleSystemCore* otherCore = &other->GetCore();
    Frame();
    ASSERT_EQ(1u, ParticleSystemCore::GetActiveSystems().size());
    EXPECT_EQ(otherCore, ParticleSystemCore::GetActiveSystems()[0]);
    const std::vector<intptr_t> bothBodies = {(intptr_t)wallObject, (intptr_t)floorObject};
    EXPECT_EQ(bothBodies, CollisionsHeard(*otherEars));
    // The walls hear of the other system only.
    const std::vector<intptr_t> fromOther = {(intptr_t)&other->GetGameObject()};
    EXPECT_EQ(fromOther, CollisionsHeard(*wall));
    EXPECT_EQ(fromOther, CollisionsHeard(*floor));
    Frame();
}

// A collision plane stored with the level: the particles of a world-space system, shot down at 5
// units a second from 1 above the plane's game object, bounce off it and fly back up.
TEST_F(ParticleSystemPlayer, AStoredCollisionPlaneBouncesTheParticles)
{
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Fountain", 20.0f, true, true}}, [](std::vector<GameObject*>& objects) {
        GameObject* ground = NewGameObject("Ground");
        ground->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -1.0f, 0.0f));
        objects.push_back(ground);
        GameObject& fountain = *objects[0];
        // The cone's axis (+z) turned to point down.
        fountain.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
        ParticleSystem& system = *fountain.QueryComponent<ParticleSystem>();
        system.GetCore().GetInitialModule().startSpeed.scalar = 5.0f;
        system.collisionModule.SetEnabled(true);
        system.collisionModule.type = 0;
        system.collisionModule.planes[0] = ground->QueryComponent<Transform>();
    }));
    ParticleSystem* fountain = Find("Fountain");
    ASSERT_NE(nullptr, fountain);
    ASSERT_TRUE(fountain->collisionModule.GetEnabled());
    ASSERT_NE(nullptr, (Transform*)fountain->collisionModule.planes[0]);
    EXPECT_EQ(std::string("Ground"), fountain->collisionModule.planes[0]->GetGameObject().GetName());
    Run(1.0);
    ParticleSystemParticles& ps = fountain->GetCore().GetParticles();
    ASSERT_GT(ps.array_size(), 10u);
    size_t rising = 0;
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        // Never past the plane.
        EXPECT_GE(ps.position[i].y, -1.0f) << i;
        // A mirror reflection keeps the speed.
        EXPECT_NEAR(Magnitude(ps.velocity[i]), 5.0f, 1e-3f) << i;
        if (ps.velocity[i].y > 0.0f)
            ++rising;
    }
    // Those emitted more than 0.25 s ago have bounced (the cone's widest path is 1 / cos 25 long):
    // a second at 20 a second, less the youngest.
    EXPECT_GE(rising, 12u);
    EXPECT_LT(rising, ps.array_size());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(ParticleSystemPlayer, StoredSubEmittersEmitFromTheParentParticlesInThePlayerFrames)
{
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NO_FATAL_FAILURE(LoadLevel({{"Fountain", 20.0f, true}, {"Sparks", 0.0f, false}, {"Trail", 50.0f, false}}, nullptr,
                                      [](const std::vector<ParticleSystem*>& systems) {
                                          ParticleSystem& fountain = *systems[0];
                                          fountain.GetCore().GetInitialModule().startLifetime.scalar = 0.1f;
                                          fountain.GetCore().GetInitialModule().startSpeed.scalar = 1.0f;
                                          SubModule& sub = fountain.subModule;
                                          sub.SetEnabled(true);
                                          sub.subEmitters[0] = systems[2];
                                          // A slot naming the game object, not a system: stored, then cleared.
                                          sub.subEmitters[1] = PPtr<ParticleSystem>(fountain.GetGameObject().GetInstanceID());
                                          sub.subEmitters[4] = systems[1];
                                          // Sparks: ten at once for every death.
                                          EmissionModule& burst = systems[1]->GetCore().GetEmissionModule();
                                          burst.m_BurstCount = 1;
                                          burst.time[0] = 0.0f;
                                          burst.cnt[0] = 10;
                                      }));
    ParticleSystem* fountain = Find("Fountain");
    ParticleSystem* sparks = Find("Sparks");
    ParticleSystem* trail = Find("Trail");
    ASSERT_NE(nullptr, fountain);
    ASSERT_NE(nullptr, sparks);
    ASSERT_NE(nullptr, trail);
    ParticleSystem* found[2];
    ASSERT_EQ(1, fountain->subModule.GetSubEmitters(kSubEmitterBirth, found));
    EXPECT_EQ(trail, found[0]);
    ASSERT_EQ(1, fountain->subModule.GetSubEmitters(kSubEmitterDeath, found));
    EXPECT_EQ(sparks, found[0]);
    // The slot that named the game object was cleared at the load, with one error.
    EXPECT_EQ(0, fountain->subModule.subEmitters[1].GetInstanceID());
    EXPECT_EQ(1, log.Count(LogType::Error)) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("'Fountain' names an object that is no particle system as a sub-emitter")) << log.Text();

    const double seconds = Run(1.0);
    // Every fountain particle lives 0.1 s: about 20 a second have died, each giving ten sparks.
    const size_t sparkCount = sparks->GetCore().GetParticles().array_size();
    EXPECT_EQ(0u, sparkCount % 10) << sparkCount;
    EXPECT_NEAR(20.0 * seconds, (double)(sparkCount / 10), 3.0);
    // The trail: 50 a second of each fountain particle's life of 0.1 s, less the part of the step it
    // dies in and the carry it dies with: 3 to 5 from each, and the two that still live.
    const size_t trailCount = trail->GetCore().GetParticles().array_size();
    const size_t deaths = sparkCount / 10;
    EXPECT_GE(trailCount, 3 * deaths);
    EXPECT_LE(trailCount, 5 * (deaths + 2));
    // Neither plays by itself: their own rate and burst never fire.
    EXPECT_TRUE(sparks->GetCore().GetState().isSubEmitter);
    EXPECT_TRUE(trail->GetCore().GetState().isSubEmitter);
    EXPECT_TRUE(sparks->GetCore().GetState().stopEmitting);
    EXPECT_TRUE(Listed(*sparks));
    EXPECT_EQ(1, log.Count(LogType::Error)) << log.Text();
}

TEST_F(ParticleSystemPlayer, ALegacyEmitterInALoadedLevelEmitsInThePlayersFrames)
{
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NO_FATAL_FAILURE(LoadLevel({}, [](std::vector<GameObject*>& objects) {
        GameObject* go = NewGameObject("Legacy");
        TestLegacyEmitter* emitter = NewObject<TestLegacyEmitter>();
        emitter->m_MinEmission = emitter->m_MaxEmission = 40.0f;
        emitter->m_MinEnergy = emitter->m_MaxEnergy = 1000.0f;
        go->AttachComponent(*emitter);
        objects.push_back(go);
    }));
    std::vector<int32_t> ids = LoadedIDs(kTestLegacyEmitterClassID);
    ASSERT_EQ(1u, ids.size());
    TestLegacyEmitter* emitter = static_cast<TestLegacyEmitter*>(Object::IDToPointerNoLoad(ids[0]));
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(40.0f, emitter->m_MaxEmission);
    EXPECT_TRUE(emitter->IsListed());
    EXPECT_EQ(emitter, ParticleEmitter::GetFirstListedEmitter());
    const size_t before = emitter->GetParticles().size();
    const double seconds = Run(1.0);
    EXPECT_NEAR(40.0 * seconds, (double)(emitter->GetParticles().size() - before), 1.0);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

// A legacy effect stored with the level (a one-shot emitter, an autodestructing animator, a world
// collider) loads with its companions' fields, and the player's frames age the burst away and then
// destroy the game object through the delayed calls.
TEST_F(ParticleSystemPlayer, ALoadedLegacyEffectAgesItsBurstAndDestroysItselfInThePlayersFrames)
{
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NO_FATAL_FAILURE(LoadLevel({}, [](std::vector<GameObject*>& objects) {
        GameObject* go = NewGameObject("Puff");
        TestLegacyEmitter* emitter = NewObject<TestLegacyEmitter>();
        emitter->m_OneShot = true;
        emitter->m_MinEmission = emitter->m_MaxEmission = 5.0f;
        emitter->m_MinEnergy = emitter->m_MaxEnergy = 0.2f;
        go->AttachComponent(*emitter);
        ParticleAnimator* animator = NewObject<ParticleAnimator>();
        animator->SetAutodestruct(true);
        animator->SetSizeGrow(1.0f);
        animator->SetDamping(0.5f);
        go->AttachComponent(*animator);
        WorldParticleCollider* collider = NewObject<WorldParticleCollider>();
        collider->Reset();
        collider->SetBounceFactor(0.25f);
        collider->SetCollidesWith(0x0000FF00u);
        go->AttachComponent(*collider);
        objects.push_back(go);
    }));
    std::vector<int32_t> animators = LoadedIDs(ClassID_ParticleAnimator);
    std::vector<int32_t> colliders = LoadedIDs(ClassID_WorldParticleCollider);
    ASSERT_EQ(1u, animators.size());
    ASSERT_EQ(1u, colliders.size());
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(Object::IDToPointerNoLoad(animators[0]));
    WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(Object::IDToPointerNoLoad(colliders[0]));
    ASSERT_NE(nullptr, animator->GetGameObjectPtr());
    const int32_t goID = animator->GetGameObject().GetInstanceID();
    EXPECT_EQ(collider->GetGameObjectPtr(), animator->GetGameObjectPtr());
    EXPECT_EQ(1.0f, animator->GetSizeGrow());
    EXPECT_EQ(0.5f, animator->GetDamping());
    EXPECT_EQ(0.25f, collider->GetBounceFactor());
    EXPECT_EQ(0x0000FF00u, collider->GetCollidesWith());
    // The two frames of the load have already burst and aged: the animator is armed.
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
    TestLegacyEmitter* emitter = static_cast<TestLegacyEmitter*>(animator->GetGameObject().QueryComponent(kTestLegacyEmitterClassID));
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(5u, emitter->GetParticles().size());
    // 0.2 s of life is 8 frames of 0.025 s; a few more and the object is gone.
    for (int f = 0; f < 20 && Object::IDToPointerNoLoad(goID) != nullptr; ++f)
        Frame();
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(goID));
    EXPECT_TRUE(LoadedIDs(ClassID_ParticleAnimator).empty());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}
