/*
 * Drives an emission module step by step and checks how many particles a step yields, in total and
 * from the rate alone. The state passed in keeps the fraction of a particle left over, so the
 * steps of a test must run in order against one state. A step is a time span within a cycle of
 * five seconds, and a span whose end lies before its start has wrapped. After changing the rate, a
 * test calls Validate, or rebuilds the curve itself when it needs a value that Validate would
 * clamp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
const uint32_t kEmissionTestCap = 1000;

struct EmissionStepCount
{
    // rate is the share of total that came from the emission rate, so total - rate is the number
    // of burst particles.
    uint32_t total, rate;
};

// The state is updated in place, so two calls with the same state act as consecutive steps. For a
// wrapped step dt is the sum of both pieces, as in 4.9 to 0.1 with 0.2. The defaults describe a
// still emitter.
EmissionStepCount CountEmissionStep(EmissionModule& module, ParticleSystemEmissionState& state, float from, float to, float dt,
    float length = 5.0f, Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f), uint32_t cap = kEmissionTestCap)
{
    EmissionStepCount c{};
    module.ComputeEmissionCount(state, c.total, c.rate, velocity, from, to, dt, length, cap);
    return c;
}
} // namespace

TEST(EmissionModuleTests, DefaultEmitsOnePerSecondWithoutBursts)
{
    EmissionModule module;
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_EQ(module.m_BurstCount, 0);
    EXPECT_EQ(module.cnt[3], 30);
    ParticleSystemEmissionState state;
    uint32_t total = 0;
    float t = 0.0f;
    // Steps of 1/8 s, exact in float: four seconds give four particles.
    for (int i = 0; i < 32; ++i, t += 0.125f)
        total += CountEmissionStep(module, state, t, t + 0.125f, 0.125f, 5.0f).total;
    EXPECT_EQ(total, 4u);
}

TEST(EmissionModuleTests, RateTenWithStepsOfFiftyMillisecondsAlternates)
{
    EmissionModule module;
    module.rate.scalar = 10.0f;
    module.Validate();
    ParticleSystemEmissionState state;
    std::vector<uint32_t> counts;
    for (int i = 0; i < 8; ++i)
    {
        // Both ends come from the index instead of a running sum, so rounding does not build up
        // over the eight steps.
        const float from = 0.05f * i, to = 0.05f * (i + 1);
        const EmissionStepCount c = CountEmissionStep(module, state, from, to, 0.05f);
        EXPECT_EQ(c.total, c.rate);
        counts.push_back(c.total);
        EXPECT_GE(state.m_ToEmitAccumulator, 0.0f);
        EXPECT_LT(state.m_ToEmitAccumulator, 1.0f);
        // The rate gives 10 x 0.05 = 0.5 particles a step, so particles lie 1 / 0.5 = 2 steps
        // apart and every second step completes one.
        EXPECT_NEAR(state.m_ParticleSpacing, 2.0f, 1e-4f);
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(EmissionModuleTests, WrappedStepCountsBothPieces)
{
    EmissionModule module;
    module.rate.scalar = 10.0f;
    module.Validate();
    ParticleSystemEmissionState state;
    // Rounding may give two whole particles, or one with almost 1 left over, so the count and the
    // remainder are checked as a sum.
    const EmissionStepCount c = CountEmissionStep(module, state, 4.9f, 0.1f, 0.2f, 5.0f);
    // 10 x 0.1 + 10 x (5 - 4.9), within float rounding of the times.
    EXPECT_NEAR((float)c.rate + state.m_ToEmitAccumulator, 2.0f, 1e-4f);
    EXPECT_NEAR(state.m_ParticleSpacing, 0.5f, 1e-4f);
}

TEST(EmissionModuleTests, BurstsFireInsideTheirStepAndAfterEachWrap)
{
    EmissionModule module;
    module.rate.scalar = 0.0f;
    module.m_BurstCount = 2;
    module.time[0] = 0.0f;
    module.cnt[0] = 3;
    module.time[1] = 5.0f; // exactly the cycle length
    module.cnt[1] = 7;
    module.Validate();
    ParticleSystemEmissionState state;
    // A step includes its start but not its end: the burst at 0 fires here and is not repeated by
    // the step that starts at 0.1.
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.1f, 0.1f).total, 3u);
    EXPECT_EQ(CountEmissionStep(module, state, 0.1f, 0.2f, 0.1f).total, 0u);
    // Ending exactly at the cycle length without a wrap: neither.
    EXPECT_EQ(CountEmissionStep(module, state, 4.9f, 5.0f, 0.1f).total, 0u);
    // A wrapped step: the burst at 0 in the first piece, the one at the cycle length in the second.
    const EmissionStepCount wrapped = CountEmissionStep(module, state, 4.95f, 0.05f, 0.1f);
    EXPECT_EQ(wrapped.total, 10u);
    EXPECT_EQ(wrapped.rate, 0u);
    // Pairs beyond the burst count are not in use.
    module.m_BurstCount = 0;
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.1f, 0.1f).total, 0u);
}

TEST(EmissionModuleTests, DistanceModeUsesTheEmitterSpeedAndNoBursts)
{
    EmissionModule module;
    module.m_Type = kEmissionTypeDistance;
    module.rate.scalar = 2.0f;
    // A burst at time 0 is in use, yet the still emitter's step from 0 yields nothing, because
    // distance mode ignores bursts.
    module.m_BurstCount = 1;
    module.time[0] = 0.0f;
    module.Validate();
    ParticleSystemEmissionState state;
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.5f, 0.5f, 5.0f, Vector3f(0.0f, 0.0f, 0.0f)).total, 0u);
    const EmissionStepCount moving = CountEmissionStep(module, state, 0.0f, 0.5f, 0.5f, 5.0f, Vector3f(0.0f, 3.0f, 0.0f));
    // Speed 3 for 0.5 s covers 1.5 units, and 2 particles per unit make 3.
    EXPECT_EQ(moving.total, 3u);
    EXPECT_EQ(moving.rate, 3u);
}

TEST(EmissionModuleTests, RateIsEvaluatedWithTheUpperCurveAndNegativeCountsAsZero)
{
    EmissionModule module;
    module.rate.minMaxState = kMinMaxCurveTwoScalars;
    module.rate.scalar = 1.0f;
    const Keyframe hi[2] = {Keyframe(0.0f, 20.0f), Keyframe(1.0f, 20.0f)};
    const Keyframe lo[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.0f)};
    module.rate.maxCurve.Assign(hi, hi + 2);
    module.rate.minCurve.Assign(lo, lo + 2);
    module.Validate();
    ParticleSystemEmissionState state;
    // The upper curve alone counts: 20 x 0.5 = 10, with no random choice between the two curves.
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.5f, 0.5f).total, 10u);
    module.rate.minMaxState = kMinMaxCurveScalar;
    module.rate.scalar = -4.0f; // unvalidated, as a script could leave it
    // Validate would clamp -4 to 0, so the curve's optimized form is rebuilt directly to let the
    // negative rate reach the count.
    module.rate.BuildOptimizedForms();
    state.Clear();
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.5f, 0.5f).total, 0u);
    // With no rate particles there is no count to divide by, and the spacing is 1.
    EXPECT_EQ(state.m_ParticleSpacing, 1.0f);
}

TEST(EmissionModuleTests, ValidationClampsTheRateAndTheBurstTimesInUse)
{
    EmissionModule module;
    module.rate.scalar = -1.0f;
    module.m_BurstCount = 2;
    module.time[0] = -1.0f;
    module.time[1] = -2.0f;
    module.time[2] = -3.0f;
    module.Validate();
    EXPECT_EQ(module.rate.scalar, 0.0f);
    EXPECT_EQ(module.time[0], 0.0f);
    EXPECT_EQ(module.time[1], 0.0f);
    // Only the first m_BurstCount times are clamped; the third pair is not in use and keeps its
    // value.
    EXPECT_EQ(module.time[2], -3.0f);
    EXPECT_EQ(module.m_BurstCount, 2);
}

// A stored burst count past four reads only the four pairs that exist.
TEST(EmissionModuleTests, StoredBurstCountAboveFourReadsFourPairs)
{
    EmissionModule module;
    module.rate.scalar = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        module.time[k] = 0.01f * k;
        module.cnt[k] = (uint16_t)(k + 1);
    }
    module.m_BurstCount = 255;
    module.Validate();
    EXPECT_EQ(module.m_BurstCount, 255); // kept as stored
    EXPECT_EQ(module.GetUsedBurstCount(), 4);
    ParticleSystemEmissionState state;
    // All four times, 0 to 0.03, fall inside the step: 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.1f, 0.1f).total, 10u);
    // A snapshot's settings take the same bound.
    std::vector<float> times(255, 0.0f);
    // Entries past the fourth hold 1000, so reading even one of them would push the total far
    // above the expected 4.
    std::vector<uint16_t> counts(255, 1000);
    for (int k = 0; k < 4; ++k)
        counts[k] = 1;
    // The settings point at the curve and the two vectors, which must stay alive and unresized
    // until the call returns.
    EmissionCountSettings settings{kEmissionTypeTime, &module.rate, times.data(), counts.data(), 200};
    uint32_t total = 0, rate = 0;
    EmissionModule::ComputeEmissionCount(state, total, rate, settings, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0.1f, 0.1f, 5.0f, kEmissionTestCap);
    EXPECT_EQ(total, 4u);
}

// A huge rate is cut at the cap before it becomes an integer; the excess is not carried.
TEST(EmissionModuleTests, HugeRateIsBoundedByTheCapBeforeConversion)
{
    for (float huge : {1e12f, 1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
    {
        EmissionModule module;
        module.rate.scalar = huge;
        module.Validate();
        ParticleSystemEmissionState state;
        // Further steps with the same state would show any excess carried over from the first.
        for (int step = 0; step < 3; ++step)
        {
            const EmissionStepCount c = CountEmissionStep(module, state, 0.05f * step, 0.05f * (step + 1), 0.05f, 5.0f,
                Vector3f(0.0f, 0.0f, 0.0f), 500);
            EXPECT_EQ(c.rate, 500u) << huge;
            EXPECT_EQ(c.total, 500u) << huge;
            EXPECT_TRUE(std::isfinite(state.m_ToEmitAccumulator)) << huge;
            // Converting a float beyond the integer's range is undefined in C++, and an infinite
            // remainder would spoil all later steps, so the remainder is dropped when the cap cuts
            // the count.
            EXPECT_EQ(state.m_ToEmitAccumulator, 0.0f) << huge;
        }
        // Distance mode as well.
        module.m_Type = kEmissionTypeDistance;
        const EmissionStepCount d = CountEmissionStep(module, state, 0.0f, 0.05f, 0.05f, 5.0f, Vector3f(1.0f, 0.0f, 0.0f), 500);
        EXPECT_EQ(d.rate, 500u) << huge;
    }
    // A cap of zero emits nothing at any rate.
    EmissionModule module;
    module.rate.scalar = 1e20f;
    module.Validate();
    ParticleSystemEmissionState state;
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.05f, 0.05f, 5.0f, Vector3f(0.0f, 0.0f, 0.0f), 0).total, 0u);
    // Below the cap the carry works as usual.
    module.rate.scalar = 10.0f;
    module.Validate();
    state.Clear();
    // 10 x 0.15 = 1.5: the one whole particle just fits the cap of 1, and the half stays for the
    // next step.
    EXPECT_EQ(CountEmissionStep(module, state, 0.0f, 0.15f, 0.15f, 5.0f, Vector3f(0.0f, 0.0f, 0.0f), 1).total, 1u);
    EXPECT_NEAR(state.m_ToEmitAccumulator, 0.5f, 1e-5f);
}
