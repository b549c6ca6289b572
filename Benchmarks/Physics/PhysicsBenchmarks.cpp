// The engine's fixed step (the kit over Bullet, then every moving body's pose written into its
// Transform with physics' own notices off) against Bullet stepping the same bodies bare: 1,000 boxes
// dropped in a 10 x 10 x 10 grid onto a floor, 60 steps of 0.02 s from the same start each time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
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

namespace
{
const int kSide = 10;
const int kSteps = 60;

template<class T>
T* NewManager()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Another file's benchmark may have started it already.
    if (GetDynamicsScene() != nullptr)
        return;
    ExecuteInitializations();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    TimeManager* time = NewManager<TimeManager>();
    time->Reset();
    time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    PhysicsManager* physics = NewManager<PhysicsManager>();
    physics->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->PostLoad(kPostLoadDefault);
}

Vector3f GridPosition(int i)
{
    return Vector3f((float)(i % kSide) * 1.5f, 1.0f + (float)(i / (kSide * kSide)) * 1.5f,
                    (float)((i / kSide) % kSide) * 1.5f);
}

GameObject* MakeBox(const Vector3f& position, bool body, const Vector3f& size)
{
    GameObject* go = CreateGameObjectWithHideFlags("Box", true, 0, "Transform", nullptr);
    go->QueryComponent<Transform>()->SetPosition(position);
    AddComponent<BoxCollider>(*go)->SetSize(size);
    if (body)
        AddComponent<Rigidbody>(*go);
    return go;
}

void BM_EngineFixedStep_1000Boxes(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects;
        objects.push_back(MakeBox(Vector3f(7, -0.5f, 7), false, Vector3f(100, 1, 100)));
        for (int i = 0; i < kSide * kSide * kSide; ++i)
            objects.push_back(MakeBox(GridPosition(i), true, Vector3f::one));
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            GetPlayerLoopHooks().physicsFixedUpdate();
        state.PauseTiming();
        benchmark::DoNotOptimize(objects.back()->QueryComponent<Transform>()->GetPosition());
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_EngineFixedStep_1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareBulletStep_1000Boxes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        btBoxShape floorShape(btVector3(50, 0.5f, 50));
        btCollisionObject floor;
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(7, -0.5f, 7)));
        world.addCollisionObject(&floor);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            const Vector3f p = GridPosition(i);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            bodies.emplace_back(new btRigidBody(info));
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.stepSimulation(0.02f, 0, 0.02f);
        state.PauseTiming();
        benchmark::DoNotOptimize(bodies.back()->getWorldTransform().getOrigin().y());
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&floor);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_BareBulletStep_1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
