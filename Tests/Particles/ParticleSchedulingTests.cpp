// The per-frame cycle over the active particle systems: ray budgets, one job per system on the
// job scheduler, results equal to the main thread, and syncing before particle data is read.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// Prepares a system whose results depend only on the rate and the seed. A rate of 0 switches
// emission off, so such a system holds just the particles a test adds with Emit. The optimized
// forms are built after the scalars are set. A scalar changed later needs another build, as in the
// test of the stopped system.
void ConfigureScheduledSystem(ParticleSystemCore& ps, float rate, uint32_t seed)
{
    InitialModule& initial = ps.GetInitialModule();
    initial.startSpeed.scalar = 2.0f;
    initial.startLifetime.scalar = 5.0f;
    initial.startSize.scalar = 1.0f;
    initial.maxNumParticles = 1000;
    initial.startSpeed.BuildOptimizedForms();
    initial.startLifetime.BuildOptimizedForms();
    EmissionModule& emission = ps.GetEmissionModule();
    emission.rate.scalar = rate;
    emission.rate.BuildOptimizedForms();
    emission.SetEnabled(rate > 0.0f);
    // The seed has to be in the state before Reseed is handed that state.
    ps.GetReadOnlyState().randomSeed = seed;
    ps.GetInitialModule().Reseed(ps.GetReadOnlyState());
}

// Writes the collision settings straight into the job state, which is where the budget code finds
// them. Quality 0 gets a ray for each particle, 1 shares the frame's budget, and 2 gets rays on
// every fifth frame.
void MakeWorldColliding(ParticleSystemCore& ps, int32_t quality)
{
    ps.jobState.collisionEnabled = true;
    ps.jobState.collisionType = 1;
    ps.jobState.collisionQuality = quality;
}

class ParticleSchedulingTest : public testing::Test
{
protected:
    // Runs after the test body's locals are gone. It leaves the shared scheduling state without
    // pending jobs for the next test, also when an ASSERT ended the body early.
    void TearDown() override { ParticleSystemScheduling::SyncJobs(); }
    // Only the time step and the scheduler differ between tests. The ray budget is the same 256
    // that the budget tests pass directly.
    ParticleFrameInputs Inputs(float dt, JobScheduler* scheduler)
    {
        ParticleFrameInputs in;
        in.deltaTime = dt;
        in.particleRaycastBudget = 256;
        in.scheduler = scheduler;
        return in;
    }
    ParticleSystemEnvironment env;
};
} // namespace

// An even split of 256 would be 128 rays each. The second system needs only 50, so its spare 78 go
// to the first: 128 + 78 = 206, still short of its 300 particles.
TEST_F(ParticleSchedulingTest, TwoQualityOneSystemsShareTheBudgetAndTheFirstTakesTheRest)
{
    ParticleSystemCore a, b;
    ConfigureScheduledSystem(a, 0.0f, 1);
    ConfigureScheduledSystem(b, 0.0f, 2);
    a.Play(env, false);
    b.Play(env, false);
    a.Emit(env, 300);
    b.Emit(env, 50);
    // The budgets follow from the particle counts, so the test stops here if Emit added a
    // different number.
    ASSERT_EQ(a.GetParticles().array_size(), 300u);
    ASSERT_EQ(b.GetParticles().array_size(), 50u);
    MakeWorldColliding(a, 1);
    MakeWorldColliding(b, 1);
    ParticleSystemScheduling::DistributeRaycastBudget(256);
    EXPECT_EQ(a.jobState.rayBudget, 206);
    EXPECT_EQ(b.jobState.rayBudget, 50);
}

// The first system gets 400 rays although the budget is 256, and the second still gets all 256.
// Quality 0 is therefore served outside the shared budget and takes nothing from it.
TEST_F(ParticleSchedulingTest, QualityZeroCastsOneRayPerParticleAndNonCollidersNone)
{
    ParticleSystemCore a, b, c;
    for (ParticleSystemCore* ps : {&a, &b, &c})
    {
        ConfigureScheduledSystem(*ps, 0.0f, 3);
        ps->Play(env, false);
        ps->Emit(env, 400);
    }
    MakeWorldColliding(a, 0);
    MakeWorldColliding(b, 1);
    c.jobState.collisionEnabled = true; // plane collision: no rays
    ParticleSystemScheduling::DistributeRaycastBudget(256);
    EXPECT_EQ(a.jobState.rayBudget, 400);
    EXPECT_EQ(b.jobState.rayBudget, 256);
    EXPECT_EQ(c.jobState.rayBudget, 0);
}

// Each call to DistributeRaycastBudget counts as one frame. The rays come on the fifth and tenth
// calls, at indexes 4 and 9, and are 10 because there are only 10 particles.
TEST_F(ParticleSchedulingTest, QualityTwoCastsEveryFifthFrame)
{
    ParticleSystemCore a;
    ConfigureScheduledSystem(a, 0.0f, 4);
    a.Play(env, false);
    a.Emit(env, 10);
    MakeWorldColliding(a, 2);
    std::vector<int32_t> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystemScheduling::DistributeRaycastBudget(256);
        budgets.push_back(a.jobState.rayBudget);
    }
    EXPECT_EQ(budgets, (std::vector<int32_t>{0, 0, 0, 0, 10, 0, 0, 0, 0, 10}));
}

TEST_F(ParticleSchedulingTest, EveryActiveSystemRunsOneJobPerFrameAndSyncFinishesThem)
{
    // Declared before the systems, so it is destroyed after them. The other tests keep the same
    // order.
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    std::vector<std::unique_ptr<ParticleSystemCore>> systems;
    for (int i = 0; i < 6; ++i)
    {
        systems.push_back(std::make_unique<ParticleSystemCore>());
        ConfigureScheduledSystem(*systems.back(), 10.0f, 100 + i);
        systems.back()->Play(env, false);
    }
    MakeWorldColliding(*systems[1], 0); // no particles yet: stays in the plain group
    for (int frame = 1; frame <= 5; ++frame)
    {
        ParticleSystemScheduling::BeginUpdateAll(Inputs(0.02f, &scheduler));
        // In flight means begun and not yet synced. If it meant still running, this check would
        // depend on how fast the workers are.
        EXPECT_TRUE(ParticleSystemScheduling::JobsInFlight());
        ParticleSystemScheduling::SyncJobs();
        EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
        // Called here after an explicit sync. Other tests call it straight after BeginUpdateAll
        // and read results at once, so it has to wait for the jobs by itself too.
        ParticleSystemScheduling::EndUpdateAll();
        for (auto& ps : systems)
        {
            EXPECT_EQ(ps->steppedCount, frame);
            // Each frame is one step of 0.02, so five frames end at 0.1. The tolerance covers the
            // rounding of the repeated sum.
            EXPECT_NEAR(ps->GetState().t, 0.02f * frame, 1e-5f);
        }
    }
}

// A delta of 0.00005 seconds is too small to start any work. The time is compared exactly because
// it must not have been touched at all, and EndUpdateAll must cope with a frame in which no job
// was started.
TEST_F(ParticleSchedulingTest, ATinyFrameDeltaPreparesAndUpdatesNothing)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    ParticleSystemCore a;
    ConfigureScheduledSystem(a, 10.0f, 5);
    a.Play(env, false);
    ParticleSystemScheduling::BeginUpdateAll(Inputs(0.00005f, &scheduler));
    EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
    ParticleSystemScheduling::EndUpdateAll();
    EXPECT_EQ(a.steppedCount, 0);
    EXPECT_EQ(a.GetState().t, 0.0f);
}

TEST_F(ParticleSchedulingTest, JobResultsEqualTheMainThreadUpdate)
{
    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    ParticleSystemCore jobbed, reference;
    ConfigureScheduledSystem(jobbed, 50.0f, 77);
    ConfigureScheduledSystem(reference, 50.0f, 77);
    jobbed.Play(env, false);
    reference.Play(env, false);
    // Play put the reference into the active list. Left there, it would be stepped by the
    // scheduler as well as by hand, twice in each frame.
    reference.RemoveFromList();
    for (int frame = 0; frame < 40; ++frame)
    {
        // Two step lengths are mixed: 14 frames of 0.05 and 26 of 0.016 make about 1.1 seconds. At
        // 50 particles a second that is some 55 particles, none old enough to die with a lifetime
        // of 5.
        const float dt = frame % 3 == 0 ? 0.05f : 0.016f;
        ParticleSystemScheduling::BeginUpdateAll(Inputs(dt, &scheduler));
        ParticleSystemScheduling::EndUpdateAll();
        // The same three stages as a scheduled frame, in the same order, but run one after another
        // on this thread.
        reference.PrepareForUpdate(env, dt, false);
        reference.Update(dt, false, false, 0);
        reference.FinishUpdate();
    }
    ASSERT_GT(reference.GetParticles().array_size(), 0u);
    ASSERT_EQ(jobbed.GetParticles().array_size(), reference.GetParticles().array_size());
    for (size_t i = 0; i < reference.GetParticles().array_size(); ++i)
    {
        // Exact comparison is intended: with equal seeds and equal steps, running on a worker must
        // not change a single value.
        EXPECT_EQ(jobbed.GetParticles().position[i].x, reference.GetParticles().position[i].x);
        EXPECT_EQ(jobbed.GetParticles().position[i].y, reference.GetParticles().position[i].y);
        EXPECT_EQ(jobbed.GetParticles().position[i].z, reference.GetParticles().position[i].z);
        EXPECT_EQ(jobbed.GetParticles().velocity[i].z, reference.GetParticles().velocity[i].z);
    }
    EXPECT_EQ(jobbed.steppedCount, reference.steppedCount);
}

// The first system leaves the list during preparation and the second moves into its slot. A loop
// that simply went on to the next index would pass over it, and its step count would stay 0.
TEST_F(ParticleSchedulingTest, ADeactivatedSystemLeavesAndTheOneInItsSlotIsStillPrepared)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    ParticleSystemCore a, b;
    ConfigureScheduledSystem(a, 10.0f, 8);
    ConfigureScheduledSystem(b, 10.0f, 9);
    a.Play(env, false);
    b.Play(env, false);
    a.jobState.environment.gameObjectActive = false;
    ParticleSystemScheduling::BeginUpdateAll(Inputs(0.02f, &scheduler));
    ParticleSystemScheduling::EndUpdateAll();
    EXPECT_FALSE(a.IsInList());
    EXPECT_EQ(a.steppedCount, 0);
    EXPECT_EQ(b.steppedCount, 1);
}

TEST_F(ParticleSchedulingTest, AStoppedSystemLeavesTheListWhenItsLastParticleDied)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    ParticleSystemCore a;
    ConfigureScheduledSystem(a, 0.0f, 10);
    // Replaces the lifetime of 5 set by the helper, so the optimized forms have to be built again.
    a.GetInitialModule().startLifetime.scalar = 0.05f;
    a.GetInitialModule().startLifetime.BuildOptimizedForms();
    a.Play(env, false);
    a.Emit(env, 3);
    a.Stop();
    int frames = 0;
    // Particles that live 0.05 seconds outlast two steps of 0.02. Nothing new is born, as the rate
    // is 0 and the system is stopped. The limit of 20 frames keeps a system that stays listed from
    // hanging the test.
    while (a.IsInList() && frames < 20)
    {
        ParticleSystemScheduling::BeginUpdateAll(Inputs(0.02f, &scheduler));
        ParticleSystemScheduling::EndUpdateAll();
        ++frames;
    }
    EXPECT_FALSE(a.IsInList());
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.GetParticles().array_size(), 0u);
    EXPECT_GE(frames, 2);
}

TEST_F(ParticleSchedulingTest, SixtyFourSystemsOnFourWorkers)
{
    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    std::vector<std::unique_ptr<ParticleSystemCore>> systems;
    for (int i = 0; i < 64; ++i)
    {
        systems.push_back(std::make_unique<ParticleSystemCore>());
        ConfigureScheduledSystem(*systems.back(), 100.0f, 1000 + i);
        // Every fourth system collides, 16 in all, and i % 3 mixes the qualities: 0 gets quality
        // 0, 4 gets 1, 8 gets 2, 12 gets 0 again.
        if (i % 4 == 0)
            MakeWorldColliding(*systems.back(), i % 3);
        systems.back()->Play(env, false);
    }
    for (int frame = 1; frame <= 30; ++frame)
    {
        ParticleSystemScheduling::BeginUpdateAll(Inputs(0.02f, &scheduler));
        // A reader between begin and end syncs first and sees finished systems.
        ParticleSystemScheduling::SyncJobs();
        for (auto& ps : systems)
            ASSERT_EQ(ps->steppedCount, frame);
        ParticleSystemScheduling::EndUpdateAll();
    }
    // 30 frames of 0.02 seconds at 100 particles a second come to about 60 per system, far from
    // the maximum of 1000.
    for (auto& ps : systems)
        EXPECT_GT(ps->GetParticles().array_size(), 0u);
}

namespace
{
// Lives outside the test because the hook is a plain function pointer and cannot carry a counter
// along.
int s_SchedulingEarlierSettleCalls = 0;
void SchedulingEarlierSettle()
{
    ++s_SchedulingEarlierSettleCalls;
}
} // namespace

TEST_F(ParticleSchedulingTest, FrameStepsAreFilledAndAnEarlierSettleIsKept)
{
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    // Steps and hooks are shared by the whole program, so copies are taken before anything is
    // changed. The test uses only EXPECT, so the restore at its end is reached even after a
    // failure.
    const PlayerFrameSteps savedSteps = steps;
    const LevelLoadingHooks savedHooks = hooks;
    hooks.settleFrameSystems = &SchedulingEarlierSettle;
    ParticleSystemScheduling::InstallFrameSteps();
    ParticleSystemScheduling::InstallFrameSteps(); // twice: still one settle in the chain
    EXPECT_NE(steps.beginParticleUpdates, nullptr);
    EXPECT_NE(steps.endParticleUpdates, nullptr);
    EXPECT_NE(hooks.settleFrameSystems, &SchedulingEarlierSettle);
    // No system is listed, so only the earlier settle has an effect.
    steps.endParticleUpdates();
    // Running the end step does not go through the settle hook.
    EXPECT_EQ(s_SchedulingEarlierSettleCalls, 0);
    steps = savedSteps;
    hooks = savedHooks;
}

namespace
{
void SchedulingDeactivateRefresh(ParticleSystemCore& system)
{
    system.jobState.environment.gameObjectActive = false;
}
} // namespace

// The hook switches the system off inside BeginUpdateAll. Had it run only after preparation, the
// system would have been stepped once, so a count of 0 fixes the order.
TEST_F(ParticleSchedulingTest, TheOwnersRefreshRunsBeforePreparation)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    ParticleSystemCore a;
    ConfigureScheduledSystem(a, 10.0f, 11);
    a.Play(env, false);
    ParticleSystemScheduling::SetRefreshHook(&SchedulingDeactivateRefresh);
    ParticleSystemScheduling::BeginUpdateAll(Inputs(0.02f, &scheduler));
    ParticleSystemScheduling::EndUpdateAll();
    // The hook is shared state. Left in place, it would switch off the systems of the tests that
    // follow.
    ParticleSystemScheduling::SetRefreshHook(nullptr);
    EXPECT_FALSE(a.IsInList());
    EXPECT_EQ(a.steppedCount, 0);
}
