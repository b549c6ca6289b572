// The particle system update and playback on the engine-independent core: time steps, emission,
// movement under gravity, kills, bounds, prewarm and the procedural replay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/GravityOnlyPhysics.h"
#include "Support/LogCapture.h"

namespace
{
// Runs the core without engine objects: gravity comes from a stand-alone physics interface and
// everything else from env, which a test changes to move the emitter, advance the clock or
// describe a renderer.
class ParticleUpdateTest : public testing::Test
{
protected:
    void SetUp() override { SetPhysicsModuleInterface(&physics); }
    // The registered pointer is global and aims at a member of this fixture, so it is withdrawn
    // before the fixture goes.
    void TearDown() override { SetPhysicsModuleInterface(nullptr); }

    // Shape off (no shape module yet), speed 2, lifetime 5, size 1, seed 1234.
    static void Configure(ParticleSystemCore& ps, float rate, float gravityModifier)
    {
        InitialModule& initial = ps.GetInitialModule();
        initial.startSpeed.scalar = 2.0f;
        initial.startLifetime.scalar = 5.0f;
        initial.startSize.scalar = 1.0f;
        initial.gravityModifier = gravityModifier;
        // The scalars above are written straight into the curves, which does not refresh the fast
        // forms, so they are rebuilt by hand; otherwise the system could go on using the old
        // values.
        initial.startSpeed.BuildOptimizedForms();
        initial.startLifetime.BuildOptimizedForms();
        EmissionModule& emission = ps.GetEmissionModule();
        emission.rate.scalar = rate;
        emission.rate.BuildOptimizedForms();
        // A rate of 0 turns emission off, which leaves Emit and SetParticles as the only sources
        // of particles.
        emission.SetEnabled(rate > 0.0f);
        ps.GetReadOnlyState().randomSeed = 1234;
        // Reseed takes the seed from the state, so it has to follow the assignment.
        ps.GetInitialModule().Reseed(ps.GetReadOnlyState());
    }

    // One whole frame on the calling thread. The order is fixed: preparing takes in the
    // environment and the time, the update steps, and finishing closes the frame. Tests that call
    // SimulateStep directly have to prepare by themselves.
    static void Frame(ParticleSystemCore& ps, const ParticleSystemEnvironment& env, float dt, bool fixedStep = false)
    {
        ps.PrepareForUpdate(env, dt, fixedStep);
        ps.Update(dt, fixedStep, false, 0);
        ps.FinishUpdate();
    }

    GravityOnlyPhysics physics;
    ParticleSystemEnvironment env;
};
} // namespace

TEST_F(ParticleUpdateTest, PositionsFollowTheSemiImplicitSumUnderGravity)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 1.0f);
    ps.Play(env, false);
    ps.Emit(env, 1);
    ASSERT_EQ(ps.GetParticles().array_size(), 1u);

    // The particle leaves the origin along z at the start speed of 2.
    Vector3f v(0.0f, 0.0f, 2.0f), p(0.0f, 0.0f, 0.0f);
    const float dt = 0.02f;
    // The 25 frames make 0.5 s. Taking the velocity first gives y = -9.81 * 0.0004 * 325 =
    // -1.27530, whereas moving first would sum only to 300 and end at -1.1772, well outside the
    // tolerance.
    for (int frame = 0; frame < 25; ++frame)
    {
        Frame(ps, env, dt);
        v = v + Vector3f(0.0f, -9.81f, 0.0f) * dt;
        p = p + v * dt;
        ASSERT_EQ(ps.GetParticles().array_size(), 1u);
        EXPECT_NEAR(ps.GetParticles().position[0].x, p.x, 1e-5f);
        EXPECT_NEAR(ps.GetParticles().position[0].y, p.y, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(ps.GetParticles().position[0].z, p.z, 1e-5f);
        EXPECT_NEAR(ps.GetParticles().velocity[0].y, v.y, 1e-5f);
    }
    // Semi-implicit: 0.5 s of 0.02 s steps falls 9.81 * dt^2 * n(n+1)/2.
    EXPECT_NEAR(p.y, -9.81f * dt * dt * 25.0f * 26.0f / 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
}

// The update walks the arrays four particles at a time and does the rest one by one: every count
// (whole groups and remainders) and a start past the first particle get exactly the scalar step.
TEST_F(ParticleUpdateTest, EveryParticleGetsTheScalarStepWhateverTheCountAndTheStart)
{
    struct Case
    {
        size_t count;
        size_t first;
    };
    // 4 is one whole group, 5 a group and one left over, 3 a remainder alone. A start of 1 or 6 in
    // 13 leaves 12 or 7 particles, three groups or one and three over, none of them beginning on a
    // multiple of four.
    const Case cases[] = {{1, 0}, {3, 0}, {4, 0}, {5, 0}, {9, 0}, {13, 0}, {13, 1}, {13, 6}};
    const float dt = 0.02f;
    const Vector3f d = Vector3f(0.0f, -9.81f, 0.0f) * dt;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", first " + std::to_string(c.first));
        ParticleSystemCore ps;
        Configure(ps, 0.0f, 1.0f);
        ps.Play(env, false);
        // The steps below bypass Frame, so the preparation it would do is done here.
        ps.PrepareForUpdate(env, dt, false);
        std::vector<ScriptParticle> records(c.count);
        std::vector<Vector3f> p(c.count), v(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            const float f = (float)i;
            ScriptParticle& r = records[i];
            r = ScriptParticle();
            // Each particle has its own position and velocity, so a value written to a neighbour's
            // slot shows up.
            r.position = p[i] = Vector3f(f, -2.0f * f, 0.5f * f + 0.1f);
            r.velocity = v[i] = Vector3f(0.25f * f, 1.0f + f, -0.5f * f);
            r.animatedVelocity = Vector3f(3.0f, 3.0f, 3.0f); // cleared before the move
            r.size = 1.0f;
            // Three steps use up only 0.06 of these 10 seconds: nothing dies, so the count and the
            // order stay as set.
            r.lifetime = r.startLifetime = 10.0f;
        }
        ps.SetParticles(records.data(), records.size());
        for (int step = 0; step < 3; ++step)
        {
            ps.SimulateStep(c.first, dt);
            for (size_t i = c.first; i < c.count; ++i)
            {
                v[i] = v[i] + d;
                // The zero vector takes the place of the animated velocity: the (3,3,3) in the
                // record must not reach the position.
                p[i] = p[i] + (v[i] + Vector3f(0.0f, 0.0f, 0.0f)) * dt;
            }
        }
        const ParticleSystemParticles& out = ps.GetParticles();
        ASSERT_EQ(out.array_size(), c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            SCOPED_TRACE("particle " + std::to_string(i));
            // Exact comparison: the grouped path has to round like the scalar one, so a reordered
            // or fused operation would fail here.
            EXPECT_EQ(out.position[i].x, p[i].x);
            EXPECT_EQ(out.position[i].y, p[i].y);
            EXPECT_EQ(out.position[i].z, p[i].z);
            EXPECT_EQ(out.velocity[i].x, v[i].x);
            EXPECT_EQ(out.velocity[i].y, v[i].y);
            EXPECT_EQ(out.velocity[i].z, v[i].z);
            // Particles before the start are not aged either, just as they were not moved.
            EXPECT_FLOAT_EQ(out.lifetime[i], i < c.first ? 10.0f : 10.0f - 3.0f * dt);
        }
    }
}

TEST_F(ParticleUpdateTest, RateTenWithStepsOfFiftyMillisecondsEmitsZeroOneZeroOne)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    // Matches the frame time passed below with the fixed flag set, so a frame is one step that
    // earns 10 * 0.05 = 0.5 of a particle.
    env.fixedDeltaTime = 0.05f;
    ps.Play(env, false);
    std::vector<size_t> emitted;
    size_t last = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame(ps, env, 0.05f, true);
        emitted.push_back(ps.GetParticles().array_size() - last);
        last = ps.GetParticles().array_size();
    }
    EXPECT_EQ(emitted, (std::vector<size_t>{0, 1, 0, 1}));
}

TEST_F(ParticleUpdateTest, AFrameOfATenthGivesFourSteps)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 1.0f);
    ps.Play(env, false);
    ps.Emit(env, 1);
    Frame(ps, env, 0.1f);
    // The 0.1 s are cut into four steps of 0.025 s. The difference shows in the height too: a
    // single large step would fall further, because it moves with the final velocity throughout.
    EXPECT_EQ(ps.steppedCount, 4);
    EXPECT_NEAR(ps.GetState().t, 0.1f, 1e-6f);
    Vector3f v(0.0f, 0.0f, 2.0f), p(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        v = v + Vector3f(0.0f, -9.81f, 0.0f) * 0.025f;
        p = p + v * 0.025f;
    }
    EXPECT_NEAR(ps.GetParticles().position[0].y, p.y, 1e-6f);

    Frame(ps, env, 0.03f);
    // A frame of 0.03 s adds just one step to the four.
    EXPECT_EQ(ps.steppedCount, 5);
}

TEST_F(ParticleUpdateTest, ZeroSpeedDoesNothingAtAll)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    ps.GetReadOnlyState().speed = 0.0f;
    ps.Play(env, false);
    Frame(ps, env, 0.5f);
    EXPECT_EQ(ps.steppedCount, 0);
    EXPECT_EQ(ps.GetState().t, 0.0f);
    // No time may be saved up either, or raising the speed later would release it all at once.
    EXPECT_EQ(ps.GetState().accumulatedDt, 0.0f);
}

TEST_F(ParticleUpdateTest, StartDelayHoldsEverythingBack)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    ps.GetReadOnlyState().startDelay = 1.0f;
    ps.Play(env, false);
    // Four frames of 0.25 s use up the delay of 1 s exactly, 0.25 having no rounding error in
    // binary. No step runs until the fifth frame, which then counts in full: the clock reads 0.25.
    for (int frame = 0; frame < 4; ++frame)
        Frame(ps, env, 0.25f);
    EXPECT_EQ(ps.steppedCount, 0);
    EXPECT_EQ(ps.GetState().t, 0.0f);
    Frame(ps, env, 0.25f);
    EXPECT_GT(ps.steppedCount, 0);
    EXPECT_NEAR(ps.GetState().t, 0.25f, 1e-5f);
}

// The ages are taken four at a time before the kills: the survivors, their order and their times
// are those of ageing one particle and moving the last into its slot when it dies, for runs of
// deaths at the start, in the middle, at the end (a dying last particle moved into a dying slot) and
// for starts past the first particle.
TEST_F(ParticleUpdateTest, KillsLeaveTheOrderOfAgeingAndKillingOneAtATime)
{
    struct Case
    {
        const char* lives; // a particle per letter: 'd' dies in the step, 'a' lives
        size_t first;
    };
    // In adaaadda, slot 1 dies and takes particle 7, then slot 5 dies and takes particle 6, which
    // dies there as well. The survivors are 0, 7, 2, 3, 4 in that order. In the case of nine
    // deaths starting at 5, the first five are left alone.
    const Case cases[] = {{"a", 0}, {"d", 0}, {"dddd", 0}, {"adaaadda", 0}, {"ddaaaaaaad", 0}, {"aaaaddddaaaad", 0},
        {"daadaaadddadaaaaadd", 0}, {"daadaaadddadaaaaadd", 3}, {"ddddddddd", 5}, {"aaaaaaaaaaaaaaaaaaaaaaa", 2}};
    const float dt = 0.02f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.lives) + ", first " + std::to_string(c.first));
        const size_t count = strlen(c.lives);
        ParticleSystemCore ps;
        Configure(ps, 0.0f, 0.0f);
        ps.Play(env, false);
        ps.PrepareForUpdate(env, dt, false);
        std::vector<ScriptParticle> records(count);
        std::vector<float> life(count);
        std::vector<float> tag(count);
        for (size_t i = 0; i < count; ++i)
        {
            ScriptParticle& r = records[i];
            r = ScriptParticle();
            r.position = Vector3f((float)i, 0.0f, 0.0f);
            r.size = 1.0f;
            r.startLifetime = 10.0f;
            // Just above or below one step, so the kills come from the subtraction itself.
            r.lifetime = life[i] = c.lives[i] == 'd' ? 0.5f * dt : dt + 0.001f * (float)(i + 1);
            tag[i] = (float)i;
        }
        ps.SetParticles(records.data(), records.size());
        ps.SimulateStep(c.first, dt);
        // One at a time: age, and a dead one takes the last particle, which is looked at next.
        size_t n = count;
        // The index stays where it is after a kill, because the particle moved in has not been
        // aged yet. Ageing it on the next turn gives it the single step that it is due.
        for (size_t i = c.first; i < n;)
        {
            life[i] -= dt;
            if (life[i] < 0.0f)
            {
                --n;
                life[i] = life[n];
                tag[i] = tag[n];
                continue;
            }
            ++i;
        }
        const ParticleSystemParticles& out = ps.GetParticles();
        ASSERT_EQ(out.array_size(), n);
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(out.position[i].x, tag[i]) << "slot " << i;
            // Compared exactly, since both sides take one float dt from the same number.
            EXPECT_EQ(out.lifetime[i], life[i]) << "slot " << i;
        }
    }
}

TEST_F(ParticleUpdateTest, ParticlesDieAndANonLoopingCycleEnds)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    ps.GetInitialModule().startLifetime.scalar = 0.5f;
    ps.GetReadOnlyState().looping = false;
    ps.GetReadOnlyState().lengthInSec = 1.0f;
    ps.Play(env, false);
    int frames = 0;
    // The limit of 60 ends the loop even if the cycle never does, so a failure is reported instead
    // of hanging.
    while (!ps.GetState().stopEmitting && frames < 60)
    {
        Frame(ps, env, 0.02f);
        ++frames;
    }
    // 1 s in steps of 0.02 s is 50 frames; float rounding of the sum may call for one more.
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 51);
    EXPECT_TRUE(ps.GetState().stopEmitting);
    EXPECT_TRUE(ps.GetState().needRestart);
    // The end of the cycle only stops emission. The system goes on playing so that the particles
    // already out can live to their end.
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_NEAR(ps.GetState().t, 1.0f, 1e-6f);
    // Rate 10 with lifetime 0.5: about five alive.
    EXPECT_GE(ps.GetParticles().array_size(), 4u);
    EXPECT_LE(ps.GetParticles().array_size(), 6u);
    // 0.6 s more is longer than the lifetime of 0.5 s, so the last particle emitted is gone too.
    for (int frame = 0; frame < 30; ++frame)
        Frame(ps, env, 0.02f);
    EXPECT_EQ(ps.GetParticles().array_size(), 0u);
    EXPECT_TRUE(ps.IsAlive()); // playing until the scheduling stops it
}

TEST_F(ParticleUpdateTest, LoopingSubtractsTheCycleOnce)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 0.0f);
    ps.GetReadOnlyState().lengthInSec = 0.1f;
    ps.Play(env, false);
    for (int frame = 0; frame < 6; ++frame)
        Frame(ps, env, 0.02f);
    // Six frames make 0.12 s in a cycle of 0.1 s: one loop is counted and the 0.02 s left over is
    // kept, not reset to 0.
    EXPECT_EQ(ps.GetState().numLoops, 1);
    EXPECT_NEAR(ps.GetState().t, 0.02f, 1e-5f);
}

TEST_F(ParticleUpdateTest, CatchUpSpreadsRateParticlesInsideTheStep)
{
    ParticleSystemCore ps;
    Configure(ps, 100.0f, 0.0f); // two per 0.02 s step
    ps.Play(env, false);
    Frame(ps, env, 0.02f);
    ASSERT_EQ(ps.GetParticles().array_size(), 2u);
    // Read after the frame, so it holds the spacing and the remainder that the emission of this
    // step used.
    const ParticleSystemEmissionState& e = ps.GetState().emissionState;
    for (size_t j = 0; j < 2; ++j)
    {
        // f is the part of the step that a particle has already lived through, held to 0..1. It
        // has moved on by that share, 2 * f * 0.02 along z, and has lost f * 0.02 of its 5
        // seconds, so the two do not sit on top of each other.
        const float f = std::fmin(std::fmax((e.m_ToEmitAccumulator + (float)j) * e.m_ParticleSpacing, 0.0f), 1.0f);
        EXPECT_NEAR(ps.GetParticles().position[j].z, 2.0f * f * 0.02f, 1e-6f);
        EXPECT_NEAR(ps.GetParticles().lifetime[j], 5.0f - f * 0.02f, 1e-6f);
    }
}

TEST_F(ParticleUpdateTest, WorldSpaceEmitterInheritsVelocityAndSpreadsAlongItsPath)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 0.0f);
    ps.GetReadOnlyState().moveWithTransform = false;
    ps.GetInitialModule().inheritVelocity = 0.5f;
    ps.Play(env, false);
    // The first frame only records where the emitter is; a velocity needs two positions.
    Frame(ps, env, 0.02f);
    env.transformTR.SetTranslate(Vector3f(0.1f, 0.0f, 0.0f));
    // The move of 0.1 in 0.02 s gives 5 units a second, and the particle takes on half of it, 2.5,
    // through inheritVelocity.
    ps.PrepareForUpdate(env, 0.02f, false);
    EXPECT_NEAR(ps.GetState().emitterVelocity.x, 5.0f, 1e-4f);
    ps.Emit(env, 1);
    ASSERT_EQ(ps.GetParticles().array_size(), 1u);
    EXPECT_NEAR(ps.GetParticles().velocity[0].x, 2.5f, 1e-4f);
    // A world-space particle starts at the emitter's new place, not at the world's origin.
    EXPECT_NEAR(ps.GetParticles().position[0].x, 0.1f, 1e-5f);
}

TEST_F(ParticleUpdateTest, NegativeCapIsStoredAsZeroAndEmitsNothing)
{
    ParticleSystemCore ps;
    Configure(ps, 100.0f, 0.0f);
    ps.SetMaxNumParticles(-1);
    EXPECT_EQ(ps.GetInitialModule().maxNumParticles, 0);
    // The cap is unsigned. A negative number converted to it would become a huge limit, which is
    // why the setter stops at 0.
    EXPECT_EQ(ps.GetParticleCap(), 0u);
    ps.Play(env, false);
    ps.Emit(env, 10);
    for (int frame = 0; frame < 10; ++frame)
        Frame(ps, env, 0.02f);
    EXPECT_EQ(ps.GetParticles().array_size(), 0u);
}

TEST_F(ParticleUpdateTest, HugeRateIsBoundByTheCapBeforeResizing)
{
    ParticleSystemCore ps;
    // One step asks for 2e28 particles, far beyond an integer or any memory, so the request has to
    // be cut to the free room before it is converted or used as a size.
    Configure(ps, 1e30f, 0.0f);
    ps.SetMaxNumParticles(100);
    ps.Play(env, false);
    Frame(ps, env, 0.02f);
    EXPECT_EQ(ps.GetParticles().array_size(), 100u);
    // With the cap reached there is no room left, and the second frame must neither add nor drop
    // any.
    Frame(ps, env, 0.02f);
    EXPECT_EQ(ps.GetParticles().array_size(), 100u);
    // A cap lowered below the count truncates at the next time emission.
    ps.SetMaxNumParticles(30);
    Frame(ps, env, 0.02f);
    EXPECT_EQ(ps.GetParticles().array_size(), 30u);
}

TEST_F(ParticleUpdateTest, BoundsEnclosePositionsWithTheSizeMargin)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 0.0f);
    // An empty system gets a box of zero size at the origin, not an inverted one made from start
    // values.
    ps.UpdateBounds();
    EXPECT_EQ(ps.GetState().minMaxAABB.m_Min, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ps.GetState().minMaxAABB.m_Max, Vector3f(0.0f, 0.0f, 0.0f));

    ScriptParticle records[2] = {};
    records[0].position = Vector3f(1.0f, 2.0f, 3.0f);
    records[1].position = Vector3f(-1.0f, 0.0f, 5.0f);
    for (ScriptParticle& r : records)
    {
        r.lifetime = r.startLifetime = 1.0f;
        r.size = 0.5f;
    }
    ps.SetParticles(records, 2); // not playing: the bounds follow at once, from the positions
    const MinMaxAABB& b = ps.GetState().minMaxAABB;
    // The margin is 0.71 on every side: the lowest x of -1 gives -1.71 and the highest z of 5
    // gives 5.71. It is larger than the size of 0.5, so it decides here.
    EXPECT_NEAR(b.m_Min.x, -1.71f, 1e-6f);
    EXPECT_NEAR(b.m_Min.y, -0.71f, 1e-6f);
    EXPECT_NEAR(b.m_Min.z, 2.29f, 1e-6f);
    EXPECT_NEAR(b.m_Max.x, 1.71f, 1e-6f);
    EXPECT_NEAR(b.m_Max.y, 2.71f, 1e-6f);
    EXPECT_NEAR(b.m_Max.z, 5.71f, 1e-6f);

    // A script size above the margin wins.
    records[0].size = 3.0f;
    ps.SetParticles(records, 2);
    // The size of 3 belongs to the particle at z = 3, yet the top is 5 + 3 = 8: the largest size
    // widens the box around all positions.
    EXPECT_NEAR(ps.GetState().minMaxAABB.m_Max.z, 8.0f, 1e-6f);

    // Stretched particles also enclose their tails.
    ParticleSystemCore stretched;
    Configure(stretched, 0.0f, 0.0f);
    ParticleSystemEnvironment stretchEnv;
    stretchEnv.renderer.present = true;
    stretchEnv.renderer.renderMode = 1;
    stretchEnv.renderer.velocityScale = 1.0f;
    stretchEnv.renderer.lengthScale = 2.0f;
    // The core knows the renderer only from the environment given here, so this has to come before
    // SetParticles works out the bounds.
    stretched.PrepareForUpdate(stretchEnv, 0.02f, false);
    records[0].velocity = Vector3f(0.0f, 0.0f, 1.0f);
    records[0].size = 0.5f;
    stretched.SetParticles(records, 1);
    // tail = (1, 2, 3) - (0, 0, 1) - (0, 0, 1) * 2 * 0.5 = (1, 2, 1)
    EXPECT_NEAR(stretched.GetState().minMaxAABB.m_Min.z, 1.0f - 0.71f, 1e-6f);
}

TEST_F(ParticleUpdateTest, ProceduralBoundsCoverTheWholeLifetime)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 1.0f);
    // Decides from the settings whether the closed form may be used, so it follows Configure and
    // comes before Play.
    ps.CheckSupportsProcedural();
    ps.Play(env, false); // clears invalidateProcedural
    ps.Emit(env, 1);
    ps.UpdateBounds();
    const MinMaxAABB& b = ps.GetState().minMaxAABB;
    // T = 5, speed 2: z up to 10; gravity falls 9.81 * 25 / 2.
    EXPECT_NEAR(b.m_Min.x, -0.71f, 1e-5f);
    // The box covers the path from birth to death although no step has run yet: the fall is 9.81 *
    // 12.5 = 122.625, and the margin brings it to -123.335.
    EXPECT_NEAR(b.m_Min.y, -9.81f * 12.5f - 0.71f, 1e-3f);
    EXPECT_NEAR(b.m_Min.z, -0.71f, 1e-5f);
    EXPECT_NEAR(b.m_Max.y, 0.71f, 1e-5f);
    EXPECT_NEAR(b.m_Max.z, 10.71f, 1e-5f);
}

TEST_F(ParticleUpdateTest, PlaybackFlagsFollowTheTransitions)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    EXPECT_TRUE(ps.IsStopped());
    EXPECT_FALSE(ps.IsAlive());
    ps.Play(env, false);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_TRUE(ps.IsInList());
    for (int frame = 0; frame < 10; ++frame)
        Frame(ps, env, 0.02f);
    const float t = ps.GetState().t;
    ps.Pause();
    EXPECT_TRUE(ps.IsPaused());
    // Pausing takes the system off the active list but keeps its clock and its particles, which is
    // why the next Play can go on from t.
    EXPECT_FALSE(ps.IsInList());
    ps.Play(env, false);
    EXPECT_EQ(ps.GetState().t, t); // a pause resumes
    ps.Stop();
    EXPECT_TRUE(ps.GetState().stopEmitting);
    // Stopping with particles out ends only the emission; it takes the Clear further down to reach
    // the stopped state.
    EXPECT_TRUE(ps.IsPlaying());
    ps.Play(env, false);
    EXPECT_EQ(ps.GetState().t, 0.0f); // a stop restarts
    ps.Stop();
    ps.Clear(true);
    EXPECT_EQ(ps.GetParticles().array_size(), 0u);
    EXPECT_TRUE(ps.IsStopped());
    EXPECT_FALSE(ps.IsInList());
    EXPECT_FALSE(ps.IsAlive());

    // Emit stops the system's own emission.
    ps.Play(env, false);
    ps.Emit(env, 5);
    EXPECT_EQ(ps.GetParticles().array_size(), 5u);
    // The system is playing so that the five particles move and age, but it adds none of its own.
    EXPECT_TRUE(ps.GetState().stopEmitting);
    ps.Clear(false);

    // An inactive game object plays nothing.
    ParticleSystemCore inactive;
    ParticleSystemEnvironment off;
    off.gameObjectActive = false;
    inactive.Play(off, false);
    EXPECT_FALSE(inactive.IsPlaying());
}

TEST_F(ParticleUpdateTest, SimulateWithRestartReplaysLikeTheSteppedSystem)
{
    struct Case
    {
        float time;
        bool prewarm;
        float lifetime;
    };
    // The times are no whole multiples of the emission interval of 0.1 s. The middle case also
    // prewarms, with a lifetime short enough that particles have died before the end.
    const Case cases[] = {{1.3f, false, 5.0f}, {2.73f, true, 1.5f}, {0.44f, false, 5.0f}};
    for (const Case& c : cases)
    {
        ParticleSystemCore replayed, stepped;
        ParticleSystemEnvironment replayEnv, stepEnv;
        // A stretched renderer rules the procedural mode out: the same call then steps.
        stepEnv.renderer.present = true;
        // Both cores get the same settings and differ only in their environment, so the way of
        // computing is the one thing compared.
        stepEnv.renderer.renderMode = 1;
        for (ParticleSystemCore* ps : {&replayed, &stepped})
        {
            Configure(*ps, 10.0f, 0.0f);
            ps->GetInitialModule().startLifetime.scalar = c.lifetime;
            ps->GetReadOnlyState().prewarm = c.prewarm;
            ps->CheckSupportsProcedural();
        }
        replayed.Simulate(replayEnv, c.time, true);
        stepped.Simulate(stepEnv, c.time, true);
        EXPECT_EQ(replayed.steppedCount, stepped.steppedCount);
        // A recorded emission marks the procedural way. Checking both cores makes sure that two
        // ways really were compared and not one with itself.
        EXPECT_FALSE(replayed.GetState().proceduralEmissions.empty());
        EXPECT_TRUE(stepped.GetState().proceduralEmissions.empty());
        // Simulate leaves the system paused and unlisted, so that the frame update does not move
        // it on from the requested time.
        EXPECT_TRUE(replayed.IsPaused());
        EXPECT_FALSE(replayed.IsInList());
        EXPECT_NEAR(replayed.GetState().t, stepped.GetState().t, 1e-6f);

        const ParticleSystemParticles& a = replayed.GetParticles();
        const ParticleSystemParticles& b = stepped.GetParticles();
        ASSERT_EQ(a.array_size(), b.array_size()) << "time " << c.time;
        ASSERT_GT(a.array_size(), 0u);
        // Dropping a dead record moves the last one into its slot: match particles by seed.
        for (size_t i = 0; i < a.array_size(); ++i)
        {
            size_t k = 0;
            // Ends at the array's size when no seed matches, and the assertion below turns that
            // into a failure before the index is used.
            while (k < b.array_size() && b.randomSeed[k] != a.randomSeed[i])
                ++k;
            ASSERT_LT(k, b.array_size()) << "particle " << i << " time " << c.time;
            // Near and not equal: one side evaluates a formula, the other adds up steps, and their
            // rounding differs.
            EXPECT_NEAR(a.position[i].x, b.position[k].x, 1e-4f);
            EXPECT_NEAR(a.position[i].y, b.position[k].y, 1e-4f);
            EXPECT_NEAR(a.position[i].z, b.position[k].z, 1e-4f) << "particle " << i << " time " << c.time;
            EXPECT_NEAR(a.lifetime[i], b.lifetime[k], 1e-4f);
            EXPECT_NEAR(a.velocity[i].z, b.velocity[k].z, 1e-5f);
        }
    }
}

TEST_F(ParticleUpdateTest, PrewarmStartWithoutPrewarmIsClampedToTheRequestedTime)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    float prewarmTime = 0.0f;
    EXPECT_TRUE(ps.ComputePrewarmStart(prewarmTime, 1.5f, 0.02f));
    // Without prewarm nothing from before time 0 can matter, so the run goes back just as far as
    // was asked and starts the clock at 0.
    EXPECT_FLOAT_EQ(prewarmTime, 1.5f);
    EXPECT_EQ(ps.GetState().t, 0.0f);

    // Not looping and everything dead by then.
    ps.GetReadOnlyState().looping = false;
    // One cycle of 5 s and a lifetime of 5 s are over after 10 s, so at 20 s there is nothing to
    // compute and the answer is false.
    EXPECT_FALSE(ps.ComputePrewarmStart(prewarmTime, 20.0f, 0.02f));
}

TEST_F(ParticleUpdateTest, HugeStartLifetimeLogsThePrecisionMessage)
{
    for (float lifetime : {1e7f, 1e9f})
    {
        ParticleSystemCore ps;
        // Given so that the log entry can be traced to this system; it is compared below.
        ps.instanceID = 77;
        Configure(ps, 10.0f, 0.0f);
        ps.GetReadOnlyState().prewarm = true;
        ps.GetInitialModule().startLifetime.scalar = lifetime; // as a script sets it, past validation
        LogCapture log(LogCapture::kQuietConsole);
        // 1e9 used to add the cycle length to the start until the sum stopped changing: forever.
        ps.Simulate(env, 0.0f, true);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        // Exactly one message: the failure must not be logged for each cycle tried.
        ASSERT_EQ(errors.size(), 1u) << lifetime;
        EXPECT_NE(errors[0].find("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."),
            std::string::npos);
        EXPECT_EQ(log.Entries()[0].instanceID, 77);
        // A prewarm that gives up leaves the system stopped, empty and unlisted, not halfway
        // through its start.
        EXPECT_TRUE(ps.IsStopped());
        EXPECT_EQ(ps.GetParticles().array_size(), 0u);
        EXPECT_FALSE(ps.IsInList());
    }
}

TEST_F(ParticleUpdateTest, CulledSystemIsRebuiltAtTheTimeItWouldHaveReached)
{
    ParticleSystemCore ps, reference;
    // The renderer is present and registered, and the procedural check has passed: the conditions
    // under which this test has its system culled and rebuilt.
    env.renderer.present = true;
    env.renderer.registeredInScene = true;
    for (ParticleSystemCore* p : {&ps, &reference})
    {
        Configure(*p, 10.0f, 0.0f);
        p->CheckSupportsProcedural();
    }
    ps.Play(env, false);
    for (int frame = 0; frame < 10; ++frame)
        Frame(ps, env, 0.02f);
    env.time = 10.0;
    // Being hidden drops the particles and the place in the list, so the system costs no steps
    // until it is seen. The time of 10.0 is what the later return is measured from.
    ps.BecameInvisible(env);
    EXPECT_TRUE(ps.GetState().culled);
    EXPECT_EQ(ps.GetParticles().array_size(), 0u);
    EXPECT_FALSE(ps.IsInList());
    env.time = 13.0;
    // About 0.2 s played before the culling plus the 3 s hidden make 3.2 s.
    const float expected = ps.GetState().t + 3.0f;
    ps.BecameVisible(env);
    EXPECT_FALSE(ps.GetState().culled);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_TRUE(ps.IsInList());
    // The clock wraps at the cycle of 5 s. The tolerance leaves room for about one step of 0.02 s.
    EXPECT_NEAR(ps.GetState().t, std::fmod(expected, 5.0f), 0.03f);

    // A system simulated to the same time from the start has to hold as many particles as the
    // rebuilt one.
    reference.Simulate(env, expected, true);
    EXPECT_EQ(ps.GetParticles().array_size(), reference.GetParticles().array_size());
    ps.RemoveFromList();
}

TEST_F(ParticleUpdateTest, ActiveListRemovalMovesTheLastSystem)
{
    ParticleSystemCore a, b, c;
    // The list is shared by all systems in the program, so sizes and positions are taken relative
    // to what is already there.
    const size_t before = ParticleSystemCore::GetActiveSystems().size();
    a.AddToList();
    b.AddToList();
    c.AddToList();
    // Adding twice must not create a second entry: one removal could not take both out, and the
    // list would keep a stale pointer.
    a.AddToList(); // already in
    EXPECT_EQ(ParticleSystemCore::GetActiveSystems().size(), before + 3);
    a.RemoveFromList();
    // The last system fills the gap, so removal shifts nothing, but the order changes from a, b, c
    // to c, b. The moved system's own record of its place has to follow, or its removal below
    // would take out the wrong one.
    EXPECT_EQ(ParticleSystemCore::GetActiveSystems()[before], &c);
    EXPECT_FALSE(a.IsInList());
    b.RemoveFromList();
    c.RemoveFromList();
    EXPECT_EQ(ParticleSystemCore::GetActiveSystems().size(), before);
}

TEST_F(ParticleUpdateTest, RenderValuesCopyColoursAndSizes)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 0.0f);
    ps.Play(env, false);
    ps.Emit(env, 3);
    ColorRGBA32 colors[3];
    float sizes[3] = {0.0f, 0.0f, 0.0f};
    float frames[3] = {5.0f, 5.0f, 5.0f};
    ParticleRenderValues values;
    values.colors = colors;
    values.sizes = sizes;
    values.sheetFrames = frames;
    values.capacity = 3;
    // Fills the half-open range from 1 to 3: entry 0 keeps its 0 and its 5, which shows that
    // nothing before the start is written.
    ps.ComputeRenderValues(ps.GetParticles(), values, 1, 3);
    EXPECT_EQ(sizes[0], 0.0f);
    EXPECT_EQ(sizes[1], 1.0f);
    EXPECT_EQ(frames[0], 5.0f);
    // With a sheet of one tile by one there is just frame 0, written over the 5.
    EXPECT_EQ(frames[2], 0.0f);
    int tx = 0, ty = 0;
    ps.GetNumTiles(tx, ty);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(ty, 1);
}

TEST_F(ParticleUpdateTest, SimulateOfAHugeTimeFinishes)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    ps.Play(env, false);
    ps.Simulate(env, 1e30f, false);
    // Stepping through 1e30 s would never end, so the time has to be bounded first, and none of it
    // may be left over for the next frame.
    EXPECT_LE(ps.steppedCount, 2);
    EXPECT_EQ(ps.GetState().accumulatedDt, 0.0f);
    EXPECT_TRUE(ps.IsPaused());
    EXPECT_LE(ps.GetParticles().array_size(), 1000u);
}

TEST_F(ParticleUpdateTest, ScriptParticlesAreClampedKilledAndReadBack)
{
    ParticleSystemCore ps;
    Configure(ps, 0.0f, 0.0f);
    ScriptParticle records[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        records[i].position = Vector3f((float)i, 0.0f, 0.0f);
        records[i].startLifetime = 2.0f;
        records[i].lifetime = 5.0f; // above the start lifetime: clamped
        records[i].size = 1.0f;
    }
    records[1].lifetime = -1.0f; // dies at once
    ps.SetParticles(records, 3);
    EXPECT_TRUE(ps.GetState().invalidateProcedural);
    // Of the three records one dies at once, and the others have their 5 s cut to the start
    // lifetime of 2 s.
    ASSERT_EQ(ps.GetParticles().array_size(), 2u);
    ScriptParticle out[4] = {};
    // The buffer has room for four, but the return value is the number of particles copied, here
    // two.
    ASSERT_EQ(ps.GetParticles(out, 4), 2u);
    EXPECT_EQ(out[0].lifetime, 2.0f);
    EXPECT_EQ(out[1].position.x, 2.0f); // the last one took the dead one's slot

    ScriptParticle one = records[0];
    one.size = 4.0f;
    ps.EmitParticle(env, one);
    EXPECT_EQ(ps.GetParticles().array_size(), 3u);
    // A particle larger than those before it has to raise the stored maximum, which the bounds use
    // as their margin.
    EXPECT_EQ(ps.GetState().maxSize, 4.0f);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_TRUE(ps.GetState().stopEmitting);
    one.lifetime = 0.0f;
    // A lifetime of 0 is refused like a negative one, so the count stays at 3.
    ps.EmitParticle(env, one); // nothing left to live
    EXPECT_EQ(ps.GetParticles().array_size(), 3u);
    ps.RemoveFromList();
}

TEST_F(ParticleUpdateTest, PlayOnAPlayingSystemRestartsIt)
{
    ParticleSystemCore ps;
    Configure(ps, 10.0f, 0.0f);
    ps.Play(env, false);
    for (int frame = 0; frame < 5; ++frame)
        Frame(ps, env, 0.02f);
    EXPECT_GT(ps.GetState().t, 0.0f);
    ps.Play(env, false);
    // Unlike a paused system, which goes on from its time, one that is already playing starts
    // again from 0.
    EXPECT_EQ(ps.GetState().t, 0.0f);
    ps.RemoveFromList();
}
