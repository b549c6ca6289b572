/*
 * Checks how particles get their starting values, both when newly emitted and when replayed from a
 * record, and how gravity and the per-step resets act on them afterwards. The random tests run a
 * second generator with the same seed beside the module's and draw from it in the same order, so
 * they fix the number and order of draws as well as the values. Gravity comes from a globally
 * installed physics interface, which one fixture sets and removes around its test, while the other
 * tests run without it.
 */
#include <gtest/gtest.h>

#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/GravityOnlyPhysics.h"

namespace
{
// Makes a curve that picks between two constants: both curves are flat, so the time of evaluation
// does not matter and only the random factor does. The optimized forms are rebuilt here because
// the caller does not run Validate before using the curves.
void SetTwoConstants(MinMaxCurve& curve, float lo, float hi)
{
    curve.minMaxState = kMinMaxCurveTwoScalars;
    curve.scalar = 1.0f;
    const Keyframe max[2] = {Keyframe(0.0f, hi), Keyframe(1.0f, hi)};
    const Keyframe min[2] = {Keyframe(0.0f, lo), Keyframe(1.0f, lo)};
    curve.maxCurve.Assign(max, max + 2);
    curve.minCurve.Assign(min, min + 2);
    curve.BuildOptimizedForms();
}
} // namespace

TEST(InitialModuleTests, DefaultsAndConstructionSeed)
{
    InitialModule module;
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_EQ(module.maxNumParticles, 1000);
    EXPECT_EQ(module.gravityModifier, 0.0f);
    EXPECT_EQ(module.startLifetime.scalar, 1.0f);
    // A new module already has a fixed generator state, so particles created before a Reseed are
    // repeatable too.
    EXPECT_EQ(module.GetRandom().s0, 0u);
    EXPECT_EQ(module.GetRandom().s1, 1u);
    EXPECT_EQ(module.GetRandom().s2, 0x6C078966u);
    EXPECT_EQ(module.GetRandom().s3, 0x714ACB3Fu);
}

TEST(InitialModuleTests, ValidationClampsLifetimeSizeAndCap)
{
    InitialModule module;
    module.startLifetime.scalar = 0.0f;
    module.startSize.scalar = -2.0f;
    module.startSpeed.scalar = -3.0f;
    module.startRotation.scalar = -4.0f;
    module.maxNumParticles = -5;
    module.Validate();
    // The lifetime is held between 0.05 and 100000, and size and particle cap are raised to at
    // least 0. Speed and rotation keep their sign, since negative values are valid for them.
    EXPECT_EQ(module.startLifetime.scalar, 0.05f);
    EXPECT_EQ(module.startSize.scalar, 0.0f);
    EXPECT_EQ(module.startSpeed.scalar, -3.0f);
    EXPECT_EQ(module.startRotation.scalar, -4.0f);
    EXPECT_EQ(module.maxNumParticles, 0);
    // Validate also rebuilds the curve's optimized form, so no separate call is needed after it.
    EXPECT_TRUE(module.startLifetime.IsOptimized());
    module.startLifetime.scalar = 1e6f;
    module.Validate();
    EXPECT_EQ(module.startLifetime.scalar, 100000.0f);
}

TEST(InitialModuleTests, ReseedTakesTheSystemSeed)
{
    InitialModule module;
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 7;
    module.Reseed(roState);
    XorShiftRandom expected;
    expected.Seed(7);
    // One state word is compared before drawing, because Draw advances the generator.
    EXPECT_EQ(module.GetRandom().s3, expected.s3);
    EXPECT_EQ(module.GetRandom().Draw(), expected.Draw());
}

TEST(InitialModuleTests, EachNewParticleTakesTwoDraws)
{
    InitialModule module;
    SetTwoConstants(module.startLifetime, 1.0f, 3.0f);
    SetTwoConstants(module.startSize, 0.5f, 1.5f);
    SetTwoConstants(module.startRotation, -1.0f, 1.0f);
    module.startColor.minMaxState = kMinMaxGradientTwoColors;
    module.startColor.minColor = ColorRGBA32(0, 0, 0, 0);
    module.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 99;
    module.Reseed(roState);
    ParticleSystemState state;
    ParticleSystemParticles ps;
    ps.SetUsesRotationalSpeed();
    ps.SetUsesAxisOfRotation();
    ps.SetNumEmitAccumulators(1);
    ps.Resize(2);
    // The second Resize adds particles 2 to 5 behind two existing ones. Initialization starts at
    // index 2, so the first two use up no draws.
    ps.Resize(6);
    Matrix4x4f emission;
    emission.SetIdentity();
    emission.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    module.InitNewParticles(roState, state, ps, emission, 2, 2.5f);

    XorShiftRandom expected;
    expected.Seed(99);
    for (size_t i = 2; i < 6; ++i)
    {
        // The first draw of a particle sets its lifetime, size, rotation and color together, so
        // these values are correlated. A factor f of 0.25 gives lifetime 1.5, size 0.75 and
        // rotation -0.5.
        const uint32_t r = expected.Draw();
        const float f = XorShiftRandom::BitsToFloat01(r);
        // The color blends with eight bits of the same draw, taken from bit 15 up, instead of the
        // float factor.
        const uint32_t b = (r >> 15) & 0xFFu;
        EXPECT_FLOAT_EQ(ps.lifetime[i], 3.0f * f + 1.0f * (1.0f - f)) << i;
        EXPECT_EQ(ps.startLifetime[i], ps.lifetime[i]);
        EXPECT_FLOAT_EQ(ps.size[i], 1.5f * f + 0.5f * (1.0f - f));
        EXPECT_FLOAT_EQ(ps.rotation[i], 1.0f * f - 1.0f * (1.0f - f));
        EXPECT_EQ(ps.color[i], Lerp8(ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), b));
        // The second draw becomes the particle's own seed. It must be taken exactly once in each
        // pass, after r, or the expected values of all later particles shift.
        EXPECT_EQ(ps.randomSeed[i], expected.Draw());
        EXPECT_EQ(ps.position[i].z, 3.0f);
        // The emission matrix has no rotation, so the velocity points along its z axis.
        EXPECT_EQ(ps.velocity[i].z, 1.0f);
        EXPECT_EQ(ps.velocity[i].x, 0.0f);
        EXPECT_EQ(ps.animatedVelocity[i].y, 0.0f);
        EXPECT_EQ(ps.rotationalSpeed[i], 0.0f);
        EXPECT_EQ(ps.axisOfRotation[i].z, 1.0f);
        EXPECT_EQ(ps.emitAccumulator[0][i], 0.0f);
    }
}

TEST(InitialModuleTests, NegativeLifetimeAndSizeBecomeZero)
{
    InitialModule module;
    module.startLifetime.scalar = -2.0f; // as a script could set it
    module.startSize.scalar = -1.0f;
    module.startRotation.scalar = -0.5f;
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    ps.Resize(1);
    Matrix4x4f emission;
    emission.SetIdentity();
    // Validate has not run, so initialization itself must stop negative values. It raises lifetime
    // and size to 0, not to the 0.05 that Validate uses, and leaves rotation negative.
    module.InitNewParticles(roState, state, ps, emission, 0, 0.0f);
    EXPECT_EQ(ps.lifetime[0], 0.0f);
    EXPECT_EQ(ps.startLifetime[0], 0.0f);
    EXPECT_EQ(ps.size[0], 0.0f);
    EXPECT_EQ(ps.rotation[0], -0.5f);
}

TEST(InitialModuleTests, ReplayedEmissionDropsDeadParticlesButConsumesTheirDraw)
{
    InitialModule module;
    module.startLifetime.scalar = 2.0f;
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 5;
    module.Reseed(roState);
    ParticleSystemState state;
    ParticleSystemParticles ps;
    // Five rate particles spaced 0.5 s apart, 0.2 s old: the fourth and fifth would be dead.
    ProceduralEmissionRecord record{1.0f, 0.2f, 0.0f, 0.5f, 5, 5};
    // The ages are 0.2, 0.7, 1.2, 1.7 and 2.2 s against a lifetime of 2 s, so only the last
    // particle has run out.
    module.InitReplayedParticles(roState, state, ps, record);
    ASSERT_EQ(ps.array_size(), 4u); // remaining 1.8, 1.3, 0.8, 0.3; the fifth -0.2
    EXPECT_FLOAT_EQ(ps.lifetime[0], 1.8f);
    EXPECT_FLOAT_EQ(ps.lifetime[3], 0.3f);
    // The starting lifetime stays whole; only the remaining lifetime is reduced by the age.
    EXPECT_EQ(ps.startLifetime[3], 2.0f);
    XorShiftRandom expected;
    expected.Seed(5);
    for (int i = 0; i < 4; ++i)
    {
        expected.Draw();
        EXPECT_EQ(ps.randomSeed[i], expected.Draw());
    }
    // A particle found dead after its first draw gets no seed draw. Taking two draws here, or
    // none, would change the values of everything emitted later.
    expected.Draw(); // the dropped particle's one draw
    EXPECT_EQ(module.GetRandom().Draw(), expected.Draw());

    // Burst particles all start together.
    ParticleSystemParticles bursts;
    // With a rate count of 0 no particle is spaced out, so even the last of the three has the full
    // 2 - 0.5 = 1.5 s left.
    ProceduralEmissionRecord burst{0.0f, 0.5f, 0.0f, 0.5f, 3, 0};
    module.InitReplayedParticles(roState, state, bursts, burst);
    ASSERT_EQ(bursts.array_size(), 3u);
    EXPECT_FLOAT_EQ(bursts.lifetime[2], 1.5f);
}

TEST(InitialModuleTests, WithoutPhysicsTheUpdateOnlyResetsTheAccumulators)
{
    // The interface is global, so this test depends on no other test leaving one installed.
    ASSERT_EQ(GetPhysicsModuleInterface(), nullptr);
    InitialModule module;
    module.gravityModifier = 1.0f;
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    EXPECT_EQ(module.GetGravity(roState, state).y, 0.0f);
    ParticleSystemParticles ps;
    ps.SetUsesRotationalSpeed();
    ps.Resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        ps.velocity[i] = Vector3f(1.0f, 2.0f, 3.0f);
        ps.animatedVelocity[i] = Vector3f(4.0f, 5.0f, 6.0f);
        ps.rotationalSpeed[i] = 7.0f;
    }
    // The range is half open: particles 1 and 2 are reset, particle 0 is not.
    module.Update(roState, state, ps, 1, 3, 0.02f);
    EXPECT_EQ(ps.velocity[1].y, 2.0f);
    EXPECT_EQ(ps.animatedVelocity[0].x, 4.0f); // outside the range
    EXPECT_EQ(ps.animatedVelocity[1].x, 0.0f);
    EXPECT_EQ(ps.rotationalSpeed[0], 7.0f);
    EXPECT_EQ(ps.rotationalSpeed[2], 0.0f);
}

namespace
{
class InitialModuleGravity : public testing::Test
{
protected:
    void SetUp() override { SetPhysicsModuleInterface(&physics); }
    // The interface points at a member of this fixture, so it must be removed before the fixture
    // is destroyed.
    void TearDown() override { SetPhysicsModuleInterface(nullptr); }
    GravityOnlyPhysics physics;
};
} // namespace

TEST_F(InitialModuleGravity, GravityIsScaledAndBroughtIntoLocalSpace)
{
    InitialModule module;
    module.gravityModifier = 2.0f;
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    // The emitter turned 90 degrees about z: world down is local -x.
    state.localToWorld.SetTR(Vector3f(5.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    roState.moveWithTransform = false;
    Vector3f g = module.GetGravity(roState, state);
    // -9.81 x 2 = -19.62, left in world space because the particles do not move with the emitter.
    EXPECT_FLOAT_EQ(g.y, -19.62f);
    roState.moveWithTransform = true;
    // Gravity is a direction, so only the emitter's rotation is undone; its offset of 5 along x
    // has no effect.
    g = module.GetGravity(roState, state);
    EXPECT_NEAR(g.x, -19.62f, 1e-4f);
    EXPECT_NEAR(g.y, 0.0f, 1e-4f);

    ParticleSystemParticles ps;
    ps.Resize(2);
    ps.velocity[0] = ps.velocity[1] = Vector3f(0.0f, 0.0f, 0.0f);
    roState.moveWithTransform = false;
    module.Update(roState, state, ps, 0, 2, 0.02f);
    // One step adds -19.62 x 0.02 = -0.3924 to the velocity.
    EXPECT_NEAR(ps.velocity[1].y, -19.62f * 0.02f, 1e-6f);
    // A step whose squared length is below 9.999999e-9 is skipped.
    module.gravityModifier = 1e-6f;
    // The step would be about 1.96e-7 long, or 3.8e-14 squared, far below the threshold.
    module.Update(roState, state, ps, 0, 2, 0.02f);
    EXPECT_NEAR(ps.velocity[1].y, -19.62f * 0.02f, 1e-6f);
    EXPECT_EQ(ps.velocity[0].y, ps.velocity[1].y);
    // A modifier of 0 leaves velocities alone.
    module.gravityModifier = 0.0f;
    const float before = ps.velocity[0].y;
    module.Update(roState, state, ps, 0, 2, 0.02f);
    EXPECT_EQ(ps.velocity[0].y, before);
}
