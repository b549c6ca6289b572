// Sub-emitters of particle system components updated by the frame cycle on worker threads: the
// death and birth triggers, the per-frame queue and its cap, the hand-off into the staging storage
// when the parent runs on the main thread, the lifetime chain of prewarming, references that do not
// name a particle system, and many systems (some colliding with a plane) on four workers, which
// the ThreadSanitizer build runs too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"

namespace
{
const bool s_ParticlesSubEmitterModule = (RegisterModule_Particles(), true);

// One simulation step a frame.
constexpr float kFrameDelta = 0.025f;
constexpr float kFixedDelta = 0.02f;

struct SystemSettings
{
    float lifetime = 10.0f;
    float speed = 0.0f;
    float rate = 0.0f;
    int burst = 0; // particles at time 0 of the cycle
    bool playOnAwake = true;
    bool looping = true;
    uint32_t maxParticles = 100000;
};

void Configure(ParticleSystem& system, const SystemSettings& s, uint32_t seed)
{
    ParticleSystemCore& core = system.GetCore();
    ParticleSystemReadOnlyState& ro = core.GetReadOnlyState();
    ro.randomSeed = seed;
    ro.playOnAwake = s.playOnAwake;
    ro.looping = s.looping;
    InitialModule& initial = core.GetInitialModule();
    initial.startLifetime.scalar = s.lifetime;
    initial.startSpeed.scalar = s.speed;
    initial.maxNumParticles = (int32_t)s.maxParticles;
    initial.startLifetime.BuildOptimizedForms();
    initial.startSpeed.BuildOptimizedForms();
    EmissionModule& emission = core.GetEmissionModule();
    emission.rate.scalar = s.rate;
    emission.rate.BuildOptimizedForms();
    emission.m_BurstCount = s.burst > 0 ? 1 : 0;
    emission.time[0] = 0.0f;
    emission.cnt[0] = (uint16_t)s.burst;
    // Particles start where the emitter (or the parent particle) is.
    system.GetShapeModule().SetEnabled(false);
}

class ParticleSubEmitters : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ParticlesSubEmitterModule);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        m_Time->SetFixedDeltaTime(kFixedDelta);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        ParticleSystemScheduling::SyncJobs();
        for (GameObject* go : m_Objects)
            DeleteGameObjectTree(go);
        EXPECT_TRUE(ParticleSystemCore::GetActiveSystems().empty());
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
        SetIsWorldPlaying(m_WasPlaying);
    }

    // A system on a new active game object; the attach is its activation (play on awake).
    ParticleSystem& AddSystem(const SystemSettings& settings, const std::function<void(ParticleSystem&)>& more = nullptr)
    {
        GameObject* go = NewGameObject("System");
        m_Objects.push_back(go);
        ParticleSystem* system = NewObject<ParticleSystem>();
        system->Reset();
        Configure(*system, settings, (uint32_t)m_Objects.size());
        if (more)
            more(*system);
        go->AttachComponent(*system);
        return *system;
    }

    void Frame()
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = kFrameDelta;
        inputs.scheduler = &m_Scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }

    JobScheduler m_Scheduler{4, JobScheduler::kGroupCount, -1};
    TimeManager* m_Time = nullptr;
    std::vector<GameObject*> m_Objects;

private:
    bool m_WasPlaying = false;
    Object* m_SavedTime = nullptr;
};

void SetSubEmitter(ParticleSystem& parent, int slot, ParticleSystem* sub)
{
    parent.subModule.SetEnabled(true);
    parent.subModule.subEmitters[slot] = sub;
}

bool Listed(ParticleSystem& system)
{
    const dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
    return std::find(list.begin(), list.end(), &system.GetCore()) != list.end();
}

constexpr int kBirthSlot = 0;
constexpr int kBirthSlot1 = 1;
constexpr int kDeathSlot = 4;
} // namespace

TEST_F(ParticleSubEmitters, ADeathSubEmitterWithABurstOfTenAddsTenParticlesWhereTheParentParticleDied)
{
    // One particle of lifetime 0.09 moving at 2 along z: born in the first step (a burst does not
    // move in its step), moved in the next three, dead in the fifth before moving: at z = 3 x 0.025 x 2.
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.09f;
    parentSettings.speed = 2.0f;
    parentSettings.burst = 1;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.burst = 10;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    ASSERT_EQ(1, parent.subModule.CountSubEmitters(kSubEmitterDeath));
    ASSERT_EQ(0, parent.subModule.CountSubEmitters(kSubEmitterBirth));

    for (int frame = 0; frame < 4; ++frame)
    {
        Frame();
        ASSERT_EQ(1u, parent.GetCore().GetParticles().array_size()) << frame;
        ASSERT_EQ(0u, sub.GetCore().GetParticles().array_size()) << frame;
    }
    EXPECT_NEAR(0.15f, parent.GetCore().GetParticles().position[0].z, 1e-5f);
    Frame();
    EXPECT_EQ(0u, parent.GetCore().GetParticles().array_size());
    const ParticleSystemParticles& born = sub.GetCore().GetParticles();
    ASSERT_EQ(10u, born.array_size());
    for (size_t i = 0; i < born.array_size(); ++i)
    {
        EXPECT_NEAR(0.0f, born.position[i].x, 1e-5f);
        EXPECT_NEAR(0.0f, born.position[i].y, 1e-5f);
        EXPECT_NEAR(0.15f, born.position[i].z, 1e-5f);
        EXPECT_FLOAT_EQ(10.0f, born.lifetime[i]); // the last step of the frame: nothing to catch up
    }
    // Emitted into while stopped: it plays until its particles are gone, but never by itself.
    const ParticleSystemState& st = sub.GetCore().GetState();
    EXPECT_TRUE(st.playing);
    EXPECT_TRUE(st.stopEmitting);
    EXPECT_TRUE(st.isSubEmitter);
    EXPECT_TRUE(Listed(sub));
    sub.GetCore().Stop();
    sub.GetCore().Play(sub.GetCore().jobState.environment, false);
    EXPECT_TRUE(sub.GetCore().GetState().stopEmitting); // Play was ignored
    Frame();
    EXPECT_EQ(10u, sub.GetCore().GetParticles().array_size());
}

TEST_F(ParticleSubEmitters, SubEmittedParticlesPointAlongTheParentVelocity)
{
    // The parent particle flies along x; the sub-emitter's start direction (its local z) turns
    // onto the parent's velocity.
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.04f;
    parentSettings.speed = 3.0f;
    parentSettings.burst = 1;
    ParticleSystem& parent = AddSystem(parentSettings, [](ParticleSystem& s) {
        // Tilted so that local z becomes world x; simulated in world space.
        s.GetCore().GetReadOnlyState().moveWithTransform = false;
    });
    Transform& transform = *parent.GetGameObject().QueryComponent<Transform>();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 3.14159265f * 0.5f));
    SystemSettings subSettings;
    subSettings.burst = 4;
    subSettings.speed = 1.5f;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(0u, parent.GetCore().GetParticles().array_size());
    const ParticleSystemParticles& born = sub.GetCore().GetParticles();
    ASSERT_EQ(4u, born.array_size());
    for (size_t i = 0; i < born.array_size(); ++i)
    {
        EXPECT_NEAR(1.5f, born.velocity[i].x, 1e-4f);
        EXPECT_NEAR(0.0f, born.velocity[i].y, 1e-4f);
        EXPECT_NEAR(0.0f, born.velocity[i].z, 1e-4f);
    }
}

TEST_F(ParticleSubEmitters, BirthSubEmissionFollowsTheParentParticlesAlongTheirPath)
{
    // One parent particle moving at 1 along z; the birth sub-emitter emits 100 per second of the
    // parent's age, each particle from where the parent was at its moment inside the step.
    SystemSettings parentSettings;
    parentSettings.speed = 1.0f;
    parentSettings.burst = 1;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.rate = 100.0f;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    // Only the second birth slot set: it is birth sub-emitter 0.
    SetSubEmitter(parent, kBirthSlot1, &sub);
    ParticleSystem* found[2];
    ASSERT_EQ(1, parent.subModule.GetSubEmitters(kSubEmitterBirth, found));
    EXPECT_EQ(&sub, found[0]);

    constexpr int kFrames = 40;
    for (int frame = 0; frame < kFrames; ++frame)
        Frame();
    const ParticleSystemParticles& p = parent.GetCore().GetParticles();
    ASSERT_EQ(1u, p.array_size());
    const float parentZ = p.position[0].z;
    const float age = p.startLifetime[0] - p.lifetime[0];
    EXPECT_NEAR((kFrames - 1) * kFrameDelta, age, 1e-4f);
    EXPECT_NEAR(age, parentZ, 1e-4f);

    const ParticleSystemParticles& born = sub.GetCore().GetParticles();
    EXPECT_NEAR(100.0 * age, (double)born.array_size(), 1.0);
    float lowest = 1e9f, highest = -1e9f;
    for (size_t i = 0; i < born.array_size(); ++i)
    {
        ASSERT_NEAR(0.0f, born.position[i].x, 1e-5f);
        ASSERT_NEAR(0.0f, born.position[i].y, 1e-5f);
        ASSERT_LE(born.position[i].z, parentZ + 1e-5f);
        ASSERT_GE(born.position[i].z, -1e-5f);
        lowest = std::min(lowest, born.position[i].z);
        highest = std::max(highest, born.position[i].z);
    }
    // Spread over the whole path: one particle every 0.01 of it.
    EXPECT_LT(lowest, 0.011f);
    EXPECT_GT(highest, parentZ - 0.011f);
    EXPECT_EQ(1, p.numEmitAccumulators);
}

TEST_F(ParticleSubEmitters, TheQueueOfOneFrameKeepsAtMost1024SubEmissions)
{
    // 2000 particles die in the same step, each asking for one particle.
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.01f;
    parentSettings.burst = 2000;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.burst = 1;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    Frame();
    ASSERT_EQ(2000u, parent.GetCore().GetParticles().array_size());
    Frame();
    EXPECT_EQ(0u, parent.GetCore().GetParticles().array_size());
    EXPECT_EQ(1024u, sub.GetCore().GetParticles().array_size());
}

TEST_F(ParticleSubEmitters, AParentSimulatedOnTheMainThreadHandsItsSubEmissionsToTheStagingStorage)
{
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.09f;
    parentSettings.playOnAwake = false;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.burst = 10;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    ParticleSystemCore& core = parent.GetCore();
    core.Emit(core.jobState.environment, 3);
    ASSERT_EQ(3u, core.GetParticles().array_size());
    core.Simulate(core.jobState.environment, 0.2f, false);
    EXPECT_EQ(0u, core.GetParticles().array_size());
    // Emitted at once, three times ten, waiting for the sub-emitter's next merge.
    EXPECT_EQ(0u, sub.GetCore().GetParticles().array_size());
    EXPECT_EQ(30u, sub.GetCore().GetStagingParticles().array_size());
    EXPECT_TRUE(Listed(sub));
    Frame();
    EXPECT_EQ(30u, sub.GetCore().GetParticles().array_size());
    EXPECT_EQ(0u, sub.GetCore().GetStagingParticles().array_size());
}

TEST_F(ParticleSubEmitters, TheLifetimeChainEndsAtSystemsAlreadyOnIt)
{
    SystemSettings a, b, c;
    a.lifetime = 3.0f;
    b.lifetime = 5.0f;
    c.lifetime = 7.0f;
    a.playOnAwake = b.playOnAwake = c.playOnAwake = false;
    ParticleSystem& A = AddSystem(a);
    ParticleSystem& B = AddSystem(b);
    ParticleSystem& C = AddSystem(c);

    // A <-> B.
    SetSubEmitter(A, kDeathSlot, &B);
    SetSubEmitter(B, kBirthSlot, &A);
    EXPECT_FLOAT_EQ(8.0f, A.GetCore().GetMaxSubEmitterLifetime(3.0f));
    EXPECT_FLOAT_EQ(8.0f, B.GetCore().GetMaxSubEmitterLifetime(5.0f));
    // Prewarming A goes back over both lifetimes.
    A.GetCore().GetReadOnlyState().prewarm = true;
    float prewarmTime = 0.0f;
    ASSERT_TRUE(A.GetCore().ComputePrewarmStart(prewarmTime, 0.0f, kFixedDelta));
    EXPECT_FLOAT_EQ(8.0f, prewarmTime);

    // A -> B -> C -> A, and a branch A -> C: the longest chain wins.
    SetSubEmitter(B, kBirthSlot, &C);
    SetSubEmitter(C, kDeathSlot, &A);
    SetSubEmitter(A, kBirthSlot, &C);
    EXPECT_FLOAT_EQ(1.0f + 5.0f + 7.0f, A.GetCore().GetMaxSubEmitterLifetime(1.0f));
    EXPECT_FLOAT_EQ(7.0f + 3.0f + 5.0f, C.GetCore().GetMaxSubEmitterLifetime(7.0f));

    // Sub-emitters rule out the procedural mode.
    EXPECT_FALSE(A.GetCore().CheckSupportsProcedural());
    A.subModule.SetEnabled(false);
    EXPECT_TRUE(A.GetCore().CheckSupportsProcedural());

    // Itself only: no sub-emitter.
    SystemSettings d;
    d.playOnAwake = false;
    ParticleSystem& D = AddSystem(d);
    SetSubEmitter(D, kDeathSlot, &D);
    EXPECT_FLOAT_EQ(0.0f, D.GetCore().GetMaxSubEmitterLifetime(2.0f));
}

TEST_F(ParticleSubEmitters, ManySystemsNamingEachOtherEndTheLifetimeSearch)
{
    // Twelve systems whose six slots all name others: the search is bounded, not every order.
    std::vector<ParticleSystem*> systems;
    SystemSettings s;
    s.playOnAwake = false;
    s.lifetime = 1.0f;
    for (int i = 0; i < 12; ++i)
        systems.push_back(&AddSystem(s));
    for (int i = 0; i < 12; ++i)
        for (int slot = 0; slot < SubModule::kSlots; ++slot)
            SetSubEmitter(*systems[i], slot, systems[(i + 1 + slot) % 12]);
    const float longest = systems[0]->GetCore().GetMaxSubEmitterLifetime(0.0f);
    EXPECT_GE(longest, 1.0f);
    EXPECT_LE(longest, 11.0f);
}

TEST_F(ParticleSubEmitters, AReferenceToAnObjectThatIsNoParticleSystemIsIgnored)
{
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.01f;
    parentSettings.burst = 5;
    ParticleSystem& parent = AddSystem(parentSettings);
    // A file may name any object in a slot typed for particle systems: a game object and its transform.
    GameObject& go = parent.GetGameObject();
    parent.subModule.SetEnabled(true);
    parent.subModule.subEmitters[kBirthSlot] = PPtr<ParticleSystem>(go.GetInstanceID());
    parent.subModule.subEmitters[kDeathSlot] = PPtr<ParticleSystem>(go.QueryComponent<Transform>()->GetInstanceID());
    parent.subModule.subEmitters[kDeathSlot + 1] = PPtr<ParticleSystem>(987654);
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
        EXPECT_EQ(0, parent.subModule.CountSubEmitters(kind)) << kind;
    ParticleSystem* all[SubModule::kSlots];
    EXPECT_EQ(0, parent.subModule.GetAllSubEmitters(all));
    EXPECT_EQ(0.0f, parent.GetCore().GetMaxSubEmitterLifetime(1.0f));
    Frame();
    Frame();
    EXPECT_EQ(0u, parent.GetCore().GetParticles().array_size());
    EXPECT_EQ(0, parent.GetCore().GetParticles().numEmitAccumulators);
}

TEST_F(ParticleSubEmitters, ThirtyTwoSystemsWithSubEmittersOnFourWorkers)
{
    // Sixteen parents, each with a birth and a death sub-emitter of its own, the subs of one parent
    // being the parents' neighbours' subs too: playback crosses systems in every direction.
    std::vector<ParticleSystem*> parents, subs;
    for (int i = 0; i < 16; ++i)
    {
        SystemSettings p;
        p.lifetime = 0.05f;
        p.speed = 1.0f;
        p.rate = 400.0f;
        parents.push_back(&AddSystem(p));
    }
    for (int i = 0; i < 16; ++i)
    {
        SystemSettings s;
        s.lifetime = 0.1f;
        s.rate = 50.0f;
        s.burst = 2;
        s.playOnAwake = false;
        subs.push_back(&AddSystem(s));
    }
    for (int i = 0; i < 16; ++i)
    {
        SetSubEmitter(*parents[i], kBirthSlot, subs[i]);
        SetSubEmitter(*parents[i], kDeathSlot, subs[(i + 1) % 16]);
    }
    for (int frame = 0; frame < 20; ++frame)
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = frame % 3 == 0 ? 0.05f : kFrameDelta;
        inputs.scheduler = &m_Scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        // Main-thread reads between the start and the completion wait for the jobs.
        if (frame % 4 == 1)
        {
            ParticleSystemScheduling::SyncJobs();
            EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
        }
        ParticleSystemScheduling::EndUpdateAll();
    }
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_GT(parents[i]->GetCore().GetParticles().array_size(), 0u) << i;
        EXPECT_GT(subs[i]->GetCore().GetParticles().array_size(), 0u) << i;
        EXPECT_TRUE(subs[i]->GetCore().GetState().isSubEmitter);
    }
}

TEST_F(ParticleSubEmitters, AParticleAScriptSetsDeadFiresTheDeathSubEmittersAtOnce)
{
    SystemSettings parentSettings;
    parentSettings.playOnAwake = false;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.burst = 10;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    ParticleSystemCore& core = parent.GetCore();
    core.Emit(core.jobState.environment, 2);
    ScriptParticle records[2];
    ASSERT_EQ(2u, core.GetParticles(records, 2));
    records[1].lifetime = -1.0f;
    records[1].position = Vector3f(4.0f, 5.0f, 6.0f);
    core.SetParticles(records, 2);
    EXPECT_EQ(1u, core.GetParticles().array_size());
    const ParticleSystemParticles& staged = sub.GetCore().GetStagingParticles();
    ASSERT_EQ(10u, staged.array_size());
    for (size_t i = 0; i < staged.array_size(); ++i)
    {
        EXPECT_NEAR(4.0f, staged.position[i].x, 1e-5f);
        EXPECT_NEAR(5.0f, staged.position[i].y, 1e-5f);
        EXPECT_NEAR(6.0f, staged.position[i].z, 1e-5f);
    }
    // Nothing of the snapshots stays behind for the next update.
    EXPECT_TRUE(core.GetState().deathSubEmitters.empty());
}

TEST_F(ParticleSubEmitters, TheCollisionEntryEmitsFromTheCollidingParticleOnce)
{
    // What the collision step calls for a hit: one emission per collision sub-emitter.
    SystemSettings parentSettings;
    parentSettings.playOnAwake = false;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings first, second;
    first.burst = 10;
    second.burst = 3;
    first.playOnAwake = second.playOnAwake = false;
    ParticleSystem& subA = AddSystem(first);
    ParticleSystem& subB = AddSystem(second);
    SetSubEmitter(parent, 2, &subA);
    SetSubEmitter(parent, 3, &subB);
    ParticleSystemCore& core = parent.GetCore();
    core.Emit(core.jobState.environment, 1);
    core.GetParticles().position[0] = Vector3f(1.0f, 0.0f, 0.0f);
    core.GetState().recordSubEmissions = false;
    core.PrepareForUpdate(core.jobState.environment, kFrameDelta, false);
    ASSERT_EQ(2u, core.GetState().collisionSubEmitters.size());
    EmitCollisionSubEmissions(core.GetReadOnlyState(), core.GetState(), core.GetParticles(), 0);
    core.FinishUpdate();
    EXPECT_EQ(10u, subA.GetCore().GetStagingParticles().array_size());
    EXPECT_EQ(3u, subB.GetCore().GetStagingParticles().array_size());
    EXPECT_NEAR(1.0f, subA.GetCore().GetStagingParticles().position[0].x, 1e-5f);
    EXPECT_EQ(1u, core.GetParticles().array_size());

    // On a worker the same hit is queued and played when the update finishes.
    core.GetState().recordSubEmissions = true;
    core.PrepareForUpdate(core.jobState.environment, kFrameDelta, false);
    ASSERT_GT(core.GetState().subEmissionCapacity, 0u);
    EmitCollisionSubEmissions(core.GetReadOnlyState(), core.GetState(), core.GetParticles(), 0);
    EXPECT_EQ(2u, core.GetState().subEmissions.size());
    EXPECT_EQ(10u, subA.GetCore().GetStagingParticles().array_size());
    core.FinishUpdate();
    EXPECT_EQ(20u, subA.GetCore().GetParticles().array_size() + subA.GetCore().GetStagingParticles().array_size());
    EXPECT_EQ(6u, subB.GetCore().GetParticles().array_size() + subB.GetCore().GetStagingParticles().array_size());
    core.RemoveFromList();
}

TEST_F(ParticleSubEmitters, ARecordThatWaitedCatchesUpInWholeFixedSteps)
{
    // A frame of 0.075 s is three steps of 0.025 s; the parent particle dies in the first, so its
    // record waits 0.05 s: with a fixed delta of 0.02 s the new particles take two steps of 0.02 s.
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.01f;
    parentSettings.burst = 1;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.burst = 5;
    subSettings.speed = 1.0f;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    Frame();
    ASSERT_EQ(1u, parent.GetCore().GetParticles().array_size());
    ParticleFrameInputs inputs;
    inputs.deltaTime = 0.075f;
    inputs.scheduler = &m_Scheduler;
    ParticleSystemScheduling::BeginUpdateAll(inputs);
    ParticleSystemScheduling::EndUpdateAll();
    EXPECT_EQ(0u, parent.GetCore().GetParticles().array_size());
    const ParticleSystemParticles& born = sub.GetCore().GetParticles();
    ASSERT_EQ(5u, born.array_size());
    for (size_t i = 0; i < born.array_size(); ++i)
    {
        EXPECT_NEAR(10.0f - 2.0f * kFixedDelta, born.lifetime[i], 1e-5f);
        // A still parent gives no direction: the sub-emitter's own z, at speed 1.
        EXPECT_NEAR(2.0f * kFixedDelta, born.position[i].z, 1e-5f);
    }
}

TEST_F(ParticleSubEmitters, ASubEmitterDestroyedWhileTheJobsRunDropsOutOfThePlayback)
{
    SystemSettings parentSettings;
    parentSettings.lifetime = 0.01f;
    parentSettings.rate = 400.0f;
    ParticleSystem& parent = AddSystem(parentSettings);
    SystemSettings subSettings;
    subSettings.burst = 2;
    subSettings.playOnAwake = false;
    ParticleSystem& sub = AddSystem(subSettings);
    SetSubEmitter(parent, kDeathSlot, &sub);
    Frame();
    Frame();
    ASSERT_GT(sub.GetCore().GetParticles().array_size(), 0u);
    ParticleFrameInputs inputs;
    inputs.deltaTime = kFrameDelta;
    inputs.scheduler = &m_Scheduler;
    ParticleSystemScheduling::BeginUpdateAll(inputs);
    GameObject* doomed = &sub.GetGameObject();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), doomed));
    DeleteGameObjectTree(doomed);
    ParticleSystemScheduling::EndUpdateAll();
    Frame();
    EXPECT_EQ(0, parent.subModule.CountSubEmitters(kSubEmitterDeath));
    EXPECT_GT(parent.GetCore().GetParticles().array_size(), 0u);
}

TEST_F(ParticleSubEmitters, TwoSystemsThatAreEachOthersDeathSubEmittersPassOneParticleBackAndForth)
{
    // Each death hands one particle to the other system: the hand-off never runs away and never
    // multiplies. (A particle that dies in its own catch-up, before its system was prepared in that
    // frame, has no snapshots to hand on: frames of one step keep the chain going.)
    SystemSettings aSettings, bSettings;
    aSettings.lifetime = bSettings.lifetime = 0.06f;
    aSettings.burst = bSettings.burst = 1;
    aSettings.looping = bSettings.looping = false;
    bSettings.playOnAwake = false;
    ParticleSystem& A = AddSystem(aSettings);
    ParticleSystem& B = AddSystem(bSettings);
    SetSubEmitter(A, kDeathSlot, &B);
    SetSubEmitter(B, kDeathSlot, &A);
    size_t seenInA = 0, seenInB = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = kFrameDelta;
        inputs.scheduler = &m_Scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
        const size_t a = A.GetCore().GetParticles().array_size() + A.GetCore().GetStagingParticles().array_size();
        const size_t b = B.GetCore().GetParticles().array_size() + B.GetCore().GetStagingParticles().array_size();
        ASSERT_LE(a + b, 1u) << frame;
        seenInA += a;
        seenInB += b;
    }
    // Back and forth all the time: about half of the frames each.
    EXPECT_GT(seenInA, 12u);
    EXPECT_GT(seenInB, 12u);
    EXPECT_TRUE(A.GetCore().GetState().isSubEmitter);
    EXPECT_TRUE(B.GetCore().GetState().isSubEmitter);
}

TEST_F(ParticleSubEmitters, ThirtyTwoCollidingSystemsKillOnThePlaneAndFireTheirSubEmittersOnFourWorkers)
{
    // Each parent fires a burst of five straight down at 4 onto a floor 0.3 below; losing all its
    // energy there, every particle fires its collision then its death sub-emitter. Each of the
    // sixteen subs (burst 2, long-lived, never emitting by itself) is the death sub of two parents
    // and the collision sub of two others: 4 parents x 5 kills x 2 particles.
    constexpr int kParents = 32, kSubs = 16, kBurst = 5, kSubBurst = 2;
    constexpr float kFloor = 0.3f;
    GameObject* floor = NewGameObject("Floor");
    m_Objects.push_back(floor);
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -kFloor, 0.0f));
    std::vector<ParticleSystem*> parents, subs;
    for (int i = 0; i < kParents; ++i)
    {
        SystemSettings p;
        p.speed = 4.0f;
        p.burst = kBurst;
        p.looping = false;
        ParticleSystem& parent = AddSystem(p, [&](ParticleSystem& s) {
            CollisionModule& collision = s.collisionModule;
            collision.SetEnabled(true);
            collision.type = 0;
            collision.planes[0] = floor->QueryComponent<Transform>();
            collision.bounce = 1.0f;
            collision.dampen = 0.0f;
            collision.energyLossOnCollision = 1.0f;
        });
        Transform& transform = *parent.GetGameObject().QueryComponent<Transform>();
        transform.SetPosition(Vector3f((float)i, 0.0f, 0.0f));
        // The start direction (local z) turned to point down.
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.14159265f * 0.5f));
        parents.push_back(&parent);
    }
    for (int i = 0; i < kSubs; ++i)
    {
        SystemSettings s;
        s.lifetime = 100.0f;
        s.burst = kSubBurst;
        s.playOnAwake = false;
        subs.push_back(&AddSystem(s));
    }
    for (int i = 0; i < kParents; ++i)
    {
        SetSubEmitter(*parents[i], 2, subs[(i + 5) % kSubs]); // collision
        SetSubEmitter(*parents[i], kDeathSlot, subs[i % kSubs]);
    }
    for (int frame = 0; frame < 16; ++frame)
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = frame % 3 == 0 ? 0.05f : kFrameDelta;
        inputs.scheduler = &m_Scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        if (frame % 4 == 1)
        {
            ParticleSystemScheduling::SyncJobs();
            EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
        }
        ParticleSystemScheduling::EndUpdateAll();
        // Nothing alive has passed the floor (local z is down).
        for (int i = 0; i < kParents; ++i)
        {
            const ParticleSystemParticles& ps = parents[i]->GetCore().GetParticles();
            for (size_t k = 0; k < ps.array_size(); ++k)
                ASSERT_LE(ps.position[k].z, kFloor + 1e-4f) << "frame " << frame << " system " << i;
        }
    }
    for (int i = 0; i < kParents; ++i)
        EXPECT_EQ(0u, parents[i]->GetCore().GetParticles().array_size()) << i;
    for (int i = 0; i < kSubs; ++i)
    {
        const ParticleSystemParticles& born = subs[i]->GetCore().GetParticles();
        EXPECT_EQ(4u * kBurst * kSubBurst, born.array_size() + subs[i]->GetCore().GetStagingParticles().array_size()) << i;
        // Born where a parent's particle met the floor: world y -0.3 under one of the four parents.
        for (size_t k = 0; k < born.array_size(); ++k)
        {
            const Vector3f p = subs[i]->GetGameObject().QueryComponent<Transform>()->TransformPoint(born.position[k]);
            EXPECT_NEAR(-kFloor, p.y, 0.11f) << i;
            const int column = (int)std::lround(p.x);
            EXPECT_TRUE(column % kSubs == i || (column + 5) % kSubs == i) << i << " " << p.x;
        }
    }
}
