// A chain of 30 hinged links (the first hinged to the world) swinging down from the horizontal:
// the engine's fixed step with HingeJoint components against the same btHingeConstraints in a bare
// Bullet world, 200 steps of 0.02 s from the same start each time.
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
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
// Both chains take their length from here; the benchmark names repeat the 30 as text.
const int kLinks = 30;
const int kChainSteps = 200;
const float kRadius = 0.2f;

// The object gets its instance ID here, before the caller resets and registers it. T must supply
// the Factory that makes a T, as the downcast is not checked.
template<class T>
T* NewChainManager()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// Once per process, whichever physics benchmark comes first.
void StartChainEngine()
{
    if (GetDynamicsScene() != nullptr)
        return;
    ExecuteInitializations();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    TimeManager* time = NewChainManager<TimeManager>();
    time->Reset();
    time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    PhysicsManager* physics = NewChainManager<PhysicsManager>();
    physics->Reset();
    // Registered before PostLoad, unlike the time manager above, so code reached from that
    // PostLoad can already find the physics manager through the context.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->PostLoad(kPostLoadDefault);
}

// Rebuilds the chain with the clock paused for each iteration, then calls the physics hook
// directly, so the timed loop holds nothing but fixed steps.
void BM_EngineFixedStep_HingeChain30(benchmark::State& state)
{
    StartChainEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> links;
        for (int i = 0; i < kLinks; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("Link", true, 0, "Transform", nullptr);
            go->QueryComponent<Transform>()->SetPosition(Vector3f((float)(i + 1), 0.0f, 0.0f));
            AddComponent<SphereCollider>(*go)->SetRadius(kRadius);
            AddComponent<Rigidbody>(*go);
            HingeJoint* hinge = AddComponent<HingeJoint>(*go);
            // Link i sits at x = i + 1, so its anchor is at i + 0.5, halfway to the link before
            // it. Link 3 at x = 4 hinges at 3.5. The z axis lets the chain swing in the x-y plane.
            hinge->SetAnchor(Vector3f(-0.5f, 0.0f, 0.0f));
            hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
            // The first link gets no connected body, which leaves it hinged to the world.
            if (!links.empty())
                hinge->SetConnectedBody(links.back()->QueryComponent<Rigidbody>());
            links.push_back(go);
        }
        state.ResumeTiming();
        for (int step = 0; step < kChainSteps; ++step)
            GetPlayerLoopHooks().physicsFixedUpdate();
        state.PauseTiming();
        benchmark::DoNotOptimize(links.back()->QueryComponent<Transform>()->GetPosition());
        // Last link first: each hinge refers to the body of the link before it, so it is gone
        // before that body is destroyed.
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChainSteps);
}
// The fixed count gives 20 * 200 = 4000 steps in all, the same as the bare Bullet run.
BENCHMARK(BM_EngineFixedStep_HingeChain30)->Unit(benchmark::kMillisecond)->Iterations(20);

// Mass, damping, anchors and step length are set by hand here; a change to the engine chain has to
// be repeated in this function for the two to stay comparable.
void BM_BareBulletStep_HingeChain30(benchmark::State& state)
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
        // The engine's solver iterations (the physics settings' default).
        world.getSolverInfo().m_numIterations = 6;
        btSphereShape shape(kRadius);
        btVector3 inertia;
        // For a solid sphere this is 0.4 * 1 * 0.2 * 0.2 = 0.016 on each axis. Left at zero,
        // Bullet would give the links no angular response.
        shape.calculateLocalInertia(1.0f, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<std::unique_ptr<btHingeConstraint>> hinges;
        // Bullet hinges turn about the z axis of their frame, so the identity rotation gives the
        // same axis as SetAxis in the engine chain.
        btTransform frame(btQuaternion::getIdentity(), btVector3(-0.5f, 0, 0));
        for (int i = 0; i < kLinks; ++i)
        {
            // Without a motion state the body starts from m_startWorldTransform, and its pose is
            // read back from the body itself. All links share one shape, declared before them so
            // that it outlives them.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3((float)(i + 1), 0, 0));
            info.m_angularDamping = 0.05f;
            bodies.emplace_back(new btRigidBody(info));
            world.addRigidBody(bodies.back().get());
            btRigidBody& other = i == 0 ? btTypedConstraint::getFixedBody() : *bodies[i - 1];
            // The world's frame is world space: the first anchor lies at x = 0.5, like each later one.
            const btTransform otherFrame(btQuaternion::getIdentity(), btVector3(0.5f, 0, 0));
            hinges.emplace_back(new btHingeConstraint(*bodies.back(), other, frame, otherFrame));
            // The flag turns off collisions between the two hinged bodies. Bullet does this by
            // recording the constraint on both of them.
            world.addConstraint(hinges.back().get(), true);
        }
        state.ResumeTiming();
        for (int step = 0; step < kChainSteps; ++step)
            world.stepSimulation(0.02f, 0, 0.02f);
        state.PauseTiming();
        benchmark::DoNotOptimize(bodies.back()->getWorldTransform().getOrigin().y());
        // Constraints come out before the bodies, since removal clears the references recorded on
        // each body, the shared fixed one included. A btRigidBody asserts on destruction that none
        // are left.
        for (auto& hinge : hinges)
            world.removeConstraint(hinge.get());
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChainSteps);
}
// Items are steps, so items per second compares directly with the engine benchmark, while the time
// shown is for 200 steps.
BENCHMARK(BM_BareBulletStep_HingeChain30)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
