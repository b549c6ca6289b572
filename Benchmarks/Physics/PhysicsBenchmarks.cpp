// One scene throughout: 1,000 unit boxes dropped in a 10 x 10 x 10 grid onto a floor, 300 steps of
// 0.02 s from the same start.
// - The player's frame in batch mode with that scene and 10,000 C# Updates (a trivial body), one
//   fixed step per frame, side by side with Godot 3.2 running the same scene headless with 10,000
//   scripted _process calls (Benchmarks/Physics/GodotPeer): ms per frame of each and their ratio.
// - The engine's fixed step alone (the kit over Bullet, then every moving body's pose written into
//   its Transform with physics' own notices off) against Bullet stepping the same boxes bare, with
//   the same solver iterations and sleeping: each alone, and their ratio from runs taken in turn.
// The program starts the script runtime the way the player does (the engine assembly and one game
// assembly from a data folder's "Managed").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/EngineBenchmarkMain.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
constexpr int kBoxSide = 10;
constexpr int kBoxes = kBoxSide * kBoxSide * kBoxSide;
constexpr int kScripted = 10000;
constexpr int kPlayerFrames = 300;
constexpr int kSteps = 300;
constexpr int kFrameRate = 50;

MonoManager* s_Manager = nullptr;

template<class T>
T* NewManager()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// The managers the frame uses; the script runtime is up already.
void StartManagers()
{
    TimeManager* time = NewManager<TimeManager>();
    time->Reset();
    time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, NewManager<DelayedCallManager>());
    PhysicsManager* physics = NewManager<PhysicsManager>();
    physics->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->PostLoad(kPostLoadDefault);
    // A screen without a display, as batch mode has.
    static ScreenManager screen;
    SetScreenManager(&screen);
    SetIsWorldPlaying(true);
}

Vector3f GridPosition(int i)
{
    return Vector3f((float)(i % kBoxSide) * 1.5f, 1.0f + (float)(i / (kBoxSide * kBoxSide)) * 1.5f,
                    (float)((i / kBoxSide) % kBoxSide) * 1.5f);
}

const Vector3f kFloorPosition(7, -0.5f, 7);
const Vector3f kFloorSize(100, 1, 100);

GameObject* MakeBox(const Vector3f& position, bool body, const Vector3f& size)
{
    GameObject* go = CreateGameObjectWithHideFlags("Box", true, 0, "Transform", nullptr);
    go->QueryComponent<Transform>()->SetPosition(position);
    AddComponent<BoxCollider>(*go)->SetSize(size);
    if (body)
        AddComponent<Rigidbody>(*go);
    return go;
}

// The floor and the boxes, made through the object model.
std::vector<GameObject*> MakeBoxScene()
{
    std::vector<GameObject*> objects;
    objects.push_back(MakeBox(kFloorPosition, false, kFloorSize));
    for (int i = 0; i < kBoxes; ++i)
        objects.push_back(MakeBox(GridPosition(i), true, Vector3f::one));
    return objects;
}

void DestroyAll(std::vector<GameObject*>& objects)
{
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    objects.clear();
}

struct GodotPeerResult
{
    bool ran = false;
    double msPerFrame = 0.0;
    double physicsSteps = 0.0;
};

// Runs the Godot peer as a child process and reads its one result line.
GodotPeerResult RunGodotPeer()
{
    GodotPeerResult result;
    const std::string command = std::string("'") + KAVRA_GODOT_PHYSICS_PEER_SCRIPT + "' " + std::to_string(kBoxes) +
                                " " + std::to_string(kScripted) + " " + std::to_string(kPlayerFrames);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        fprintf(stderr, "The Godot peer could not be started: the Godot side is skipped\n");
        return result;
    }
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        double ms = 0.0, steps = 0.0;
        int boxes = 0, scripted = 0, frames = 0, ticks = 0;
        if (sscanf(line, "godot_frame_ms=%lf boxes=%d scripted=%d frames=%d ticks=%d physics_steps=%lf", &ms,
                   &boxes, &scripted, &frames, &ticks, &steps) == 6)
        {
            result.ran = boxes == kBoxes && scripted == kScripted && frames == kPlayerFrames && ms > 0.0;
            result.msPerFrame = ms;
            result.physicsSteps = steps;
        }
    }
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        fprintf(stderr, "godot3-server is not installed: the Godot side is skipped\n");
    else if (!result.ran)
        fprintf(stderr, "The Godot peer gave no result: the Godot side is skipped\n");
    return result;
}

MonoScript* TickerScript()
{
    MonoClass* klass = s_Manager != nullptr ? s_Manager->FindClass("KavraPhysicsBench", "Ticker") : nullptr;
    return klass != nullptr ? MonoScript::CreateForClass(klass) : nullptr;
}

// The Ticker's frame count.
int32_t TickCount(MonoBehaviour& ticker)
{
    MonoClassField* field = mono_class_get_field_from_name(ticker.GetClass(), "count");
    int32_t count = -1;
    if (field != nullptr && ticker.GetInstance() != nullptr)
        mono_field_get_value(ticker.GetInstance(), field, &count);
    return count;
}

void BM_PlayerFrame_1000Boxes_10000ScriptUpdates(benchmark::State& state)
{
    // Godot first and alone: the two never share the machine.
    const GodotPeerResult godot = RunGodotPeer();

    MonoScript* script = TickerScript();
    if (script == nullptr)
    {
        state.SkipWithError("the Ticker script did not load");
        return;
    }
    std::vector<GameObject*> objects = MakeBoxScene();
    MonoBehaviour* lastTicker = nullptr;
    for (int i = 0; i < kScripted; ++i)
    {
        GameObject* go = CreateGameObjectWithHideFlags("Ticker", true, 0, "Transform", nullptr);
        objects.push_back(go);
        lastTicker = static_cast<MonoBehaviour*>(AddComponent(*go, ClassID_MonoBehaviour, script));
        if (lastTicker == nullptr)
        {
            DestroyAll(objects);
            state.SkipWithError("the Ticker could not be added");
            return;
        }
    }

    // Frames of exactly one fixed step, whatever the real time; the first (start-up: Start, the
    // update bindings, the first compile) is not measured, as on the Godot side.
    TimeManager& time = GetTimeManager();
    time.SetFixedDeltaTime(1.0f / (float)kFrameRate);
    time.ResetTime();
    time.SetCaptureFrameRate(kFrameRate);
    PlayerLoop(true, true, nullptr);

    int64_t fixedSteps = 0;
    // The loop's own accounting (raw nanoseconds, summed over the frames) splits the frame.
    const PlayerLoopProfile before = GetPlayerLoopProfile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        PlayerLoop(true, true, nullptr);
        fixedSteps += GetPlayerLoopProfile().fixedStepCount;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double engineMs = seconds * 1000.0 / (double)state.iterations();
    const PlayerLoopProfile& after = GetPlayerLoopProfile();
    const double nsToMsPerFrame = 1e-6 / (double)state.iterations();

    state.counters["engine_ms_per_frame"] = engineMs;
    state.counters["physics_ms_per_frame"] = (double)(after.physics - before.physics) * nsToMsPerFrame;
    state.counters["updates_ms_per_frame"] = (double)(after.behaviourUpdate - before.behaviourUpdate) * nsToMsPerFrame;
    state.counters["fixed_steps_per_frame"] = (double)fixedSteps / (double)state.iterations();
    // Every Update ran every frame, the unmeasured one too.
    state.counters["updates_per_ticker"] = (double)TickCount(*lastTicker);
    if (godot.ran)
    {
        state.counters["godot_ms_per_frame"] = godot.msPerFrame;
        state.counters["godot_physics_steps_per_frame"] = godot.physicsSteps / kPlayerFrames;
        state.counters["godot_over_engine"] = godot.msPerFrame / engineMs;
    }
    time.SetCaptureFrameRate(0);
    DestroyAll(objects);
}
BENCHMARK(BM_PlayerFrame_1000Boxes_10000ScriptUpdates)->Iterations(kPlayerFrames)->Unit(benchmark::kMillisecond);

// One timed run of the scene's steps: seconds, and the bodies asleep at the end.
struct StepRun
{
    double seconds = 0.0;
    int asleep = 0;
};

StepRun RunEngineSteps()
{
    std::vector<GameObject*> objects = MakeBoxScene();
    StepRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        GetPlayerLoopHooks().physicsFixedUpdate();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (GameObject* go : objects)
        if (Rigidbody* body = go->QueryComponent<Rigidbody>())
            run.asleep += body->IsSleeping() ? 1 : 0;
    DestroyAll(objects);
    return run;
}

// The same boxes in a bare Bullet world with the kit's world settings (solver iterations, sleep
// thresholds) and its sleeping: besides Bullet's own island deactivation, a body that stayed below
// both sleep thresholds for its wake counter (0.4 s) is stopped and sent to sleep after the step.
// One world for every run, as the engine has its one dynamics scene: the boxes and the floor are
// added and removed again.
struct BareWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

StepRun RunBareSteps()
{
    static BareWorld* bare = new BareWorld();
    btDiscreteDynamicsWorld& world = bare->world;
    PhysicsManager& physics = GetPhysicsManager();
    const float linearSleep = physics.GetSleepVelocity();
    const float angularSleep = physics.GetSleepAngularVelocity();
    const float dt = 0.02f;
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = physics.GetSolverIterationCount();

    btBoxShape floorShape(btVector3(kFloorSize.x * 0.5f, kFloorSize.y * 0.5f, kFloorSize.z * 0.5f));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setCollisionFlags(floor.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    floor.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(kFloorPosition.x, kFloorPosition.y, kFloorPosition.z)));
    world.addCollisionObject(&floor);
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        const Vector3f p = GridPosition(i);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        info.m_linearSleepingThreshold = linearSleep;
        info.m_angularSleepingThreshold = angularSleep;
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
    }
    std::vector<float> wakeCounters(bodies.size(), 0.4f);

    StepRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
    {
        world.stepSimulation(dt, 0, dt);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            btRigidBody& body = *bodies[i];
            if (body.getActivationState() == ISLAND_SLEEPING)
                continue;
            if (body.getLinearVelocity().length2() < linearSleep * linearSleep &&
                body.getAngularVelocity().length2() < angularSleep * angularSleep)
            {
                wakeCounters[i] -= dt;
                if (wakeCounters[i] <= 0.0f)
                {
                    body.setLinearVelocity(btVector3(0, 0, 0));
                    body.setAngularVelocity(btVector3(0, 0, 0));
                    body.forceActivationState(ISLAND_SLEEPING);
                    wakeCounters[i] = 0.0f;
                }
            }
            else
                wakeCounters[i] = std::max(wakeCounters[i], 0.4f);
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& body : bodies)
    {
        run.asleep += body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        world.removeRigidBody(body.get());
    }
    world.removeCollisionObject(&floor);
    return run;
}

// Each iteration is one run of the 300 steps; only the stepping is timed.
void ReportSteps(benchmark::State& state, StepRun (*runSteps)())
{
    double seconds = 0.0;
    int asleep = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const StepRun run = runSteps();
        seconds += run.seconds;
        asleep = run.asleep;
        state.SetIterationTime(run.seconds);
        state.ResumeTiming();
    }
    state.counters["ms_per_step"] = seconds * 1000.0 / (double)(state.iterations() * kSteps);
    state.counters["asleep_at_end"] = asleep;
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_EngineFixedStep_1000Boxes(benchmark::State& state)
{
    ReportSteps(state, &RunEngineSteps);
}
BENCHMARK(BM_EngineFixedStep_1000Boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_BareBulletStep_1000Boxes(benchmark::State& state)
{
    ReportSteps(state, &RunBareSteps);
}
BENCHMARK(BM_BareBulletStep_1000Boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The ratio, from engine and bare runs taken in turn so that both see the same load on a shared
// machine: the median of the pairs' ratios. Each iteration is one pair.
void BM_EngineOverBareBullet_1000Boxes(benchmark::State& state)
{
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const StepRun engine = RunEngineSteps();
        const StepRun bare = RunBareSteps();
        ratios.push_back(engine.seconds / bare.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["engine_over_bullet"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_EngineOverBareBullet_1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(9);

bool StartEngine(int argc, char** argv, const std::string& dataFolder)
{
    s_Manager = StartEngineWithGameAssembly(argc, argv, dataFolder, "PhysicsBenchScripts.dll");
    if (s_Manager == nullptr)
        return false;
    StartManagers();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    return RunEngineBenchmarks(argc, argv,
        MakeBenchmarkDataFolder("physics", "Managed", {KAVRA_BENCH_ENGINE_ASSEMBLY, KAVRA_BENCH_GAME_ASSEMBLY}), &StartEngine,
        "The engine or the script runtime did not start");
}
