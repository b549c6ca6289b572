// The cost of world particle collision: 10 particle systems of 1,000 live particles each, bouncing
// under gravity on a static Bullet box floor, collision quality 1 (the frame's ray budget of 256
// shared among them, the plane cache for the rest), a frame of 1/60 s through the particle frame
// cycle (BeginUpdateAll / EndUpdateAll) on two workers and on the main thread alone. Against the
// same frames with collision off, for the collision's share. Runs in the physics benchmark program,
// whose main starts the engine with its physics world.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
constexpr int kCollidingSystems = 10;
constexpr int kParticlesEach = 1000;
constexpr int32_t kRayBudget = 256;
constexpr float kFrame = 1.0f / 60.0f;
// Away from the other benchmarks' boxes.
const Vector3f kFloorCentre(200.0f, -0.5f, 0.0f);

void EnsureParticleFloor()
{
    static GameObject* s_Floor = nullptr;
    if (s_Floor != nullptr)
        return;
    s_Floor = CreateGameObjectWithHideFlags("ParticleFloor", true, 0, "Transform", nullptr);
    s_Floor->QueryComponent<Transform>()->SetPosition(kFloorCentre);
    AddComponent<BoxCollider>(*s_Floor)->SetSize(Vector3f(60.0f, 1.0f, 60.0f));
}

struct CollidingSystem
{
    ParticleSystemCore core;
    CollisionModule collision;
};

std::vector<std::unique_ptr<CollidingSystem>> MakeSystems(bool colliding)
{
    std::vector<std::unique_ptr<CollidingSystem>> systems;
    uint32_t seed = 12345u;
    auto random01 = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    for (int s = 0; s < kCollidingSystems; ++s)
    {
        auto system = std::make_unique<CollidingSystem>();
        ParticleSystemCore& core = system->core;
        system->collision.SetEnabled(colliding);
        system->collision.type = 1;
        system->collision.quality = 1;
        core.SetCollisionModule(&system->collision);
        core.GetEmissionModule().SetEnabled(false);
        core.GetInitialModule().gravityModifier = 1.0f;
        core.GetInitialModule().maxNumParticles = kParticlesEach;
        ParticleSystemEnvironment env;
        core.Play(env, false);
        std::vector<ScriptParticle> records(kParticlesEach);
        for (ScriptParticle& r : records)
        {
            r = ScriptParticle{};
            r.position = kFloorCentre + Vector3f(-20.0f + 40.0f * random01(), 0.6f + 3.0f * random01(), -20.0f + 40.0f * random01());
            r.velocity = Vector3f(random01() - 0.5f, -2.0f * random01(), random01() - 0.5f);
            r.size = 1.0f;
            r.lifetime = r.startLifetime = 1e6f;
        }
        core.SetParticles(records.data(), records.size());
        core.jobState.environment = env;
        core.jobState.collisionEnabled = colliding;
        core.jobState.collisionType = 1;
        core.jobState.collisionQuality = 1;
        core.AddToList();
        systems.push_back(std::move(system));
    }
    return systems;
}

void BM_ParticleWorldCollision_10Systems(benchmark::State& state)
{
    if (GetRaycastInterface() == nullptr)
    {
        state.SkipWithError("no physics queries");
        return;
    }
    EnsureParticleFloor();
    const bool colliding = state.range(1) != 0;
    std::vector<std::unique_ptr<CollidingSystem>> systems = MakeSystems(colliding);
    std::unique_ptr<JobScheduler> scheduler;
    if (state.range(0) > 0)
        scheduler = std::make_unique<JobScheduler>((int)state.range(0), JobScheduler::kGroupCount, -1);
    ParticleFrameInputs inputs;
    inputs.deltaTime = kFrame;
    inputs.particleRaycastBudget = kRayBudget;
    inputs.scheduler = scheduler.get();
    // The cache fills over the first frames.
    for (int i = 0; i < 60; ++i)
    {
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
    for (auto _ : state)
    {
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
    size_t alive = 0;
    for (const auto& system : systems)
        alive += system->core.GetParticles().array_size();
    state.counters["particles"] = (double)alive;
    systems.clear();
}
BENCHMARK(BM_ParticleWorldCollision_10Systems)
    ->ArgNames({"workers", "colliding"})
    ->Args({2, 1})
    ->Args({0, 1})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
} // namespace
