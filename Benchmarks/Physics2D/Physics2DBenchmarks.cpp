// One scene throughout: 1,000 unit boxes in 25 columns of 40, dropped onto a floor, 300 steps of
// 0.02 s from the same start.
// - The engine's 2D fixed step through the frame loop's hook (interpolation records, the Box2D
//   step, every awake body's pose written into its Transform with the 2D notices off, the contact
//   messages) against Box2D stepping the same boxes bare with an empty contact listener, the same
//   iteration counts and the library's sleeping: each alone, and their ratio from runs taken in
//   turn (the goal is 1.3 at most).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr int kBoxes = kColumns * kRows;
constexpr int kSteps = 300;
constexpr float kDelta = 0.02f;
constexpr float kFloorWidth = 40.0f;

template<class T>
T* NewManager()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

void StartManagers()
{
    TimeManager* time = NewManager<TimeManager>();
    time->Reset();
    time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    Physics2DSettings* settings = NewManager<Physics2DSettings>();
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->PostLoad(kPostLoadDefault);
}

b2Vec2 GridPosition(int i)
{
    return b2Vec2(-15.0f + 1.25f * (float)(i % kColumns), 1.0f + 1.25f * (float)(i / kColumns));
}

GameObject* MakeObject(const char* name, const b2Vec2& position)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(position.x, position.y, 0.0f));
    return gameObject;
}

// One timed run of the scene's steps: seconds, and the bodies asleep at the end.
struct StepRun
{
    double seconds = 0.0;
    int asleep = 0;
};

StepRun RunEngineSteps()
{
    std::vector<GameObject*> objects;
    GameObject* floor = MakeObject("Floor", b2Vec2(0.0f, -0.5f));
    AddComponent<BoxCollider2D>(*floor)->SetSize(Vector2f(kFloorWidth, 1.0f));
    objects.push_back(floor);
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject* box = MakeObject("Box", GridPosition(i));
        AddComponent<BoxCollider2D>(*box);
        AddComponent<Rigidbody2D>(*box);
        objects.push_back(box);
    }
    StepRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        GetPlayerLoopHooks().physics2DFixedUpdate();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (GameObject* go : objects)
        if (Rigidbody2D* body = go->QueryComponent<Rigidbody2D>())
            run.asleep += body->IsSleeping() ? 1 : 0;
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    return run;
}

class EmptyListener : public b2ContactListener
{
};

// One bare world for every run, as the engine has its one world: the boxes and the floor are added
// and removed again, so both allocators see the same history.
struct BareWorld
{
    EmptyListener listener;
    b2World world{b2Vec2(0.0f, -9.81f)};
    BareWorld() { world.SetContactListener(&listener); }
};

StepRun RunBareSteps()
{
    static BareWorld* bare = new BareWorld();
    b2World& world = bare->world;
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(kFloorWidth * 0.5f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    b2FixtureDef floorDef;
    floorDef.shape = &floorShape;
    floorDef.friction = 0.4f;
    ground->CreateFixture(&floorDef);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(0.5f, 0.5f);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = GridPosition(i);
        def.angularDamping = 0.05f;
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = &boxShape;
        fixture.density = 1.0f;
        fixture.friction = 0.4f;
        body->CreateFixture(&fixture);
        bodies.push_back(body);
    }
    StepRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        world.Step(kDelta, 8, 3);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (b2Body* body : bodies)
    {
        run.asleep += body->IsAwake() ? 0 : 1;
        world.DestroyBody(body);
    }
    world.DestroyBody(ground);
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

void BM_Engine2DFixedStep_1000Boxes(benchmark::State& state)
{
    ReportSteps(state, &RunEngineSteps);
}
BENCHMARK(BM_Engine2DFixedStep_1000Boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_BareBox2DStep_1000Boxes(benchmark::State& state)
{
    ReportSteps(state, &RunBareSteps);
}
BENCHMARK(BM_BareBox2DStep_1000Boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The ratio, from engine and bare runs taken in turn so that both see the same load on a shared
// machine: the median of the pairs' ratios. Each iteration is one pair.
void BM_EngineOverBareBox2D_1000Boxes(benchmark::State& state)
{
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const StepRun engine = RunEngineSteps();
        const StepRun bare = RunBareSteps();
        ratios.push_back(engine.seconds / bare.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["engine_over_box2d"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_EngineOverBareBox2D_1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(9);
} // namespace

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    InitializeObjectModel();
    FinishObjectModelInitialization();
    if (GetPhysics2DWorld() == nullptr)
    {
        fprintf(stderr, "The 2D physics world did not start\n");
        return 1;
    }
    StartManagers();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExecuteCleanup();
    return 0;
}
