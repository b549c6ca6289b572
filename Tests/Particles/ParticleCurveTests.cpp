/*
 * Checks the random draws, curves, cubic solver and gradients that particle properties are
 * evaluated with, mostly against known numbers or a slower reference. A curve gets its keys, state
 * and scalar first, then BuildOptimizedForms turns short curves into cubic pieces, and Evaluate
 * uses those pieces or falls back to the keys. The ranges of a curve and of its integrals are
 * compared with dense sampling. Gradients blend in 8-bit steps, and their lookups are compared
 * with the gradients they were built from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

namespace
{
Keyframe CurveKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

void SetParticleCurveKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.Assign(keys.begin(), keys.end());
}

// Works on its own copy of the curve, so sampling here does not touch the curve under test.
float CurveValueTimes(AnimationCurve curve, float t, float scalar)
{
    return curve.Evaluate(t) * scalar;
}

// Running extremes of the integral (trapezoids) and, at the 20 sample times, of the double integral.
struct NumericIntegralRanges
{
    // All four start at 0 because both integrals are 0 at time 0, so each range includes 0. A
    // constant curve of 2 gives lo = 0 and hi = 2.
    float lo = 0.0f, hi = 0.0f, dlo = 0.0f, dhi = 0.0f;
};

NumericIntegralRanges IntegrateCurveNumerically(AnimationCurve curve, float scalar)
{
    NumericIntegralRanges out;
    const int steps = 200000;
    const double h = 1.0 / steps;
    // The sums are doubles because 200000 tiny additions in float would build up a visible
    // rounding error.
    double integral = 0.0, doubleIntegral = 0.0;
    double prev = curve.Evaluate(0.0f) * scalar;
    for (int i = 1; i <= steps; ++i)
    {
        const double value = curve.Evaluate((float)(i * h)) * scalar;
        const double next = integral + 0.5 * (prev + value) * h;
        // Needs the integral at both ends of the step, so it has to run before integral is
        // overwritten with next.
        doubleIntegral += 0.5 * (integral + next) * h;
        integral = next;
        prev = value;
        out.lo = std::fmin(out.lo, (float)integral);
        out.hi = std::fmax(out.hi, (float)integral);
        // True at every 10000th step, that is at t = 0.05, 0.10 and so on up to 1. An extreme of
        // the double integral between two of these times is not counted.
        if (i % (steps / 20) == 0)
        {
            out.dlo = std::fmin(out.dlo, (float)doubleIntegral);
            out.dhi = std::fmax(out.dhi, (float)doubleIntegral);
        }
    }
    return out;
}
} // namespace

TEST(ParticleRandomTests, FloatDrawScaleIsTheFloatWithBits0x34000001)
{
    // 8388607 is 2^23 - 1, so the quotient lies just above 2^-23, whose bits are 0x34000000, and
    // rounds to the next float up. With it the largest 23-bit value scales to exactly 1.
    EXPECT_EQ(std::bit_cast<uint32_t>(1.0f / 8388607.0f), 0x34000001u);
    EXPECT_EQ(XorShiftRandom::BitsToFloat01(0x7FFFFFu), 1.0f);
    // Only the low 23 bits count: the nine set bits above them have no effect.
    EXPECT_EQ(XorShiftRandom::BitsToFloat01(0xFF800000u), 0.0f);
}

TEST(ParticleRandomTests, SeedZeroGivesTheDocumentedWords)
{
    XorShiftRandom random;
    random.Seed(0);
    EXPECT_EQ(random.s0, 0u);
    EXPECT_EQ(random.s1, 1u);
    // Each expected word is the one before it times 0x6C078965 plus 1, modulo 2^32: 0 gives 1, and
    // 1 gives 0x6C078966. A seed of 0 therefore does not leave the all-zero state, from which a
    // xorshift generator never escapes.
    EXPECT_EQ(random.s2, 0x6C078966u);
    EXPECT_EQ(random.s3, 0x714ACB3Fu);
}

TEST(ParticleRandomTests, RandomValuesAreTheFirstDrawOfTheGenerator)
{
    for (uint32_t seed : {0u, 1u, 7u, 4920u, 0x96AA4DE3u, 0xFFFFFFFFu})
    {
        XorShiftRandom random;
        random.Seed(seed);
        const uint32_t first = random.Draw();
        // The float and the byte come from the same draw. The float uses bits 0 to 22 and the byte
        // bits 15 to 22, the top eight of those, so for one seed the two rise together.
        EXPECT_EQ(RandomValue01(seed), (float)(first & 0x7FFFFFu) * (1.0f / 8388607.0f)) << seed;
        EXPECT_EQ(RandomByte(seed), (first >> 15) & 0xFFu) << seed;
    }
}

TEST(ParticleRandomTests, AllTwentyThreeLowBitsSetGiveOneAndByte255)
{
    // Found by search: the first draw of these seeds has its 23 low bits all set.
    for (uint32_t seed : {7597963u, 8758679u})
    {
        XorShiftRandom random;
        random.Seed(seed);
        ASSERT_EQ(random.Draw() & 0x7FFFFFu, 0x7FFFFFu);
        // The upper end is inclusive, so code that turns this value into an index or a fraction
        // has to cope with exactly 1.
        EXPECT_EQ(RandomValue01(seed), 1.0f);
        EXPECT_EQ(RandomByte(seed), 255u);
    }
}

TEST(ParticleRandomTests, ScriptRandomDrawsTheSameFloat)
{
    // The shared draw: the script API's generator and the particles' give one sequence.
    Xorshift128 a, b;
    a.Seed(12345);
    b.Seed(12345);
    // Each float must use up exactly one draw. If either side took more or fewer, the two states
    // would drift apart and later values would differ.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.DrawFloat(), XorShiftRandom::BitsToFloat01(b.Draw()));
}

TEST(MinMaxCurveTests, DefaultsAreConstantOneWithFlatCurvesAndNoOptimizedFlag)
{
    MinMaxCurve c;
    EXPECT_EQ(c.scalar, 1.0f);
    EXPECT_EQ(c.minMaxState, kMinMaxCurveScalar);
    EXPECT_FALSE(c.IsOptimized());
    ASSERT_EQ(c.maxCurve.GetKeyCount(), 2);
    ASSERT_EQ(c.minCurve.GetKeyCount(), 2);
    EXPECT_EQ(c.maxCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(c.minCurve.GetKey(1).value, 0.0f);
    // Before the first build the forms do not mirror the curves: minForm gives 1 although minCurve
    // holds 0.
    EXPECT_EQ(c.maxForm.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(c.minForm.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(c.Evaluate(0.3f, 0.2f), 1.0f);
    EXPECT_TRUE(c.BuildOptimizedForms());
}

TEST(MinMaxCurveTests, ConstantStateIsTheScalar)
{
    MinMaxCurve c;
    c.scalar = -2.5f;
    // Four keys are too many for the two-piece form, yet the constant state never reads the curve,
    // so the result is still the scalar.
    SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 3.0f), CurveKey(0.5f, 1.0f), CurveKey(0.7f, 2.0f), CurveKey(1.0f, 0.0f)});
    c.BuildOptimizedForms();
    EXPECT_EQ(c.Evaluate(0.0f, 0.0f), -2.5f);
    EXPECT_EQ(c.Evaluate(0.6f, 1.0f), -2.5f);
}

TEST(MinMaxCurveTests, CurveStateFollowsAnimationCurveInBothPaths)
{
    for (int keys = 2; keys <= 4; ++keys)
    {
        MinMaxCurve c;
        c.minMaxState = kMinMaxCurveCurve;
        c.scalar = 3.0f;
        if (keys == 2)
            SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 0.0f, 0.0f, 2.0f), CurveKey(1.0f, 1.0f, -1.0f, 0.0f)});
        else if (keys == 3)
            SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 0.5f, 0.0f, 1.0f), CurveKey(0.4f, 2.0f, 0.5f, -0.5f), CurveKey(1.0f, -1.0f, 3.0f, 0.0f)});
        else
            SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 0.0f), CurveKey(0.3f, 1.0f, 1.0f, 1.0f), CurveKey(0.6f, -1.0f), CurveKey(1.0f, 2.0f)});
        const bool optimized = c.BuildOptimizedForms();
        // The optimized form has room for two cubic pieces, which is three keys at most. Four keys
        // make the build return false.
        EXPECT_EQ(optimized, keys <= 3) << keys;
        for (int i = 0; i <= 100; ++i)
        {
            const float t = i / 100.0f;
            const float expected = CurveValueTimes(c.maxCurve, t, 3.0f);
            // State 1 ignores the random value on every path.
            for (float r : {0.0f, 0.37f, 1.0f})
            {
                if (optimized)
                {
                    // The pieces are evaluated as scaled polynomials, which round differently from
                    // the keyed curve, hence the tolerance. The keyed path below does the same
                    // arithmetic as the reference and must match exactly.
                    EXPECT_NEAR(c.Evaluate(t, r), expected, 2e-5f) << keys << " " << t;
                }
                else
                {
                    EXPECT_EQ(c.Evaluate(t, r), expected) << keys << " " << t;
                }
            }
        }
    }
}

TEST(MinMaxCurveTests, TwoCurvesStateBlendsByTheRandomValue)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxCurveTwoCurves;
    c.scalar = 2.0f;
    SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 1.0f, 0.0f, 1.0f), CurveKey(1.0f, 3.0f, 1.0f, 0.0f)});
    SetParticleCurveKeys(c.minCurve, {CurveKey(0.0f, -1.0f), CurveKey(0.5f, 0.0f, 2.0f, 2.0f), CurveKey(1.0f, 0.5f)});
    ASSERT_TRUE(c.BuildOptimizedForms());
    // Copied after a successful build, so the copy starts out marked as optimized. The rebuild
    // below has to clear that mark, or Evaluate would go on using pieces made from the old keys.
    MinMaxCurve slow = c;
    // Four keys on the min curve: the keyed path.
    SetParticleCurveKeys(slow.minCurve, {CurveKey(0.0f, -1.0f), CurveKey(0.5f, 0.0f, 2.0f, 2.0f), CurveKey(0.75f, 0.3f, 1.0f, 1.0f), CurveKey(1.0f, 0.5f)});
    ASSERT_FALSE(slow.BuildOptimizedForms());
    for (int i = 0; i <= 50; ++i)
    {
        const float t = i / 50.0f;
        for (float r : {0.0f, 0.25f, 1.0f})
        {
            // A random value of 1 picks the max curve and 0 the min curve. At t = 0 they give 2
            // and -2, so r = 0.25 yields 2 * 0.25 - 2 * 0.75 = -1.
            const float fast = CurveValueTimes(c.maxCurve, t, 2.0f) * r + (1.0f - r) * CurveValueTimes(c.minCurve, t, 2.0f);
            EXPECT_NEAR(c.Evaluate(t, r), fast, 2e-5f);
            const float keyed = CurveValueTimes(slow.maxCurve, t, 2.0f) * r + CurveValueTimes(slow.minCurve, t, 2.0f) * (1.0f - r);
            EXPECT_NEAR(slow.Evaluate(t, r), keyed, 1e-6f);
        }
    }
}

TEST(MinMaxCurveTests, TwoConstantsStateUsesOnlyTheFirstKeys)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxCurveTwoScalars;
    c.scalar = 2.0f;
    SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 5.0f), CurveKey(1.0f, 100.0f)});
    SetParticleCurveKeys(c.minCurve, {CurveKey(0.0f, 1.0f), CurveKey(1.0f, -100.0f)});
    c.BuildOptimizedForms();
    // The ends are 5 * 2 = 10 and 1 * 2 = 2, and r = 0.5 gives their middle, 6. The second keys of
    // 100 and -100 would show at once if time had any influence.
    EXPECT_FLOAT_EQ(c.Evaluate(0.9f, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.9f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.1f, 0.5f), 6.0f);
}

TEST(MinMaxCurveTests, TwoPieceFormOfTwoKeysRepeatsItsSegmentAndKeepsTheSplitAtOne)
{
    AnimationCurve curve;
    SetParticleCurveKeys(curve, {CurveKey(0.00005f, 1.0f, 0.0f, 2.0f), CurveKey(1.0f, 2.0f, -1.0f, 0.0f)});
    TwoPieceCubicCurve form;
    ASSERT_TRUE(form.Build(curve, 1.0f)); // 0.00005 counts as 0
    // Two keys make one segment. It is stored in both pieces, so a time on either side of the
    // split reads the same cubic.
    EXPECT_EQ(form.split, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.coeff[1][i], form.coeff[0][i]);
    SetParticleCurveKeys(curve, {CurveKey(0.001f, 1.0f), CurveKey(1.0f, 2.0f)});
    // A first key at 0.001 is too far from 0 to count as 0. The two-piece form has no constant
    // lead-in, so the build refuses the curve.
    EXPECT_FALSE(form.Build(curve, 1.0f));
    SetParticleCurveKeys(curve, {CurveKey(0.0f, 1.0f), CurveKey(0.3f, 1.0f), CurveKey(0.6f, 1.0f), CurveKey(1.0f, 2.0f)});
    EXPECT_FALSE(form.Build(curve, 1.0f));
    SetParticleCurveKeys(curve, {CurveKey(0.4f, 1.5f)});
    // A single key is a constant wherever it sits in time: 1.5 * 2 = 3 both before and after 0.4.
    ASSERT_TRUE(form.Build(curve, 2.0f));
    EXPECT_EQ(form.Evaluate(0.1f), 3.0f);
    EXPECT_EQ(form.Evaluate(0.9f), 3.0f);
    SetParticleCurveKeys(curve, {});
    // A curve without keys also builds, and evaluates to 0.
    ASSERT_TRUE(form.Build(curve, 2.0f));
    EXPECT_EQ(form.Evaluate(0.5f), 0.0f);
}

TEST(MinMaxCurveTests, PiecewiseFormAddsConstantEndsToKeysInsideTheRange)
{
    AnimationCurve curve;
    SetParticleCurveKeys(curve, {CurveKey(0.2f, 1.0f, 0.0f, 3.0f), CurveKey(0.7f, 2.0f, -2.0f, 0.0f)});
    PiecewiseCubicCurve form;
    form.Build(curve, 2.0f);
    // One constant piece up to 0.2, the cubic between the keys, and one constant piece after 0.7.
    // With the scalar of 2 the ends hold 2 and 4.
    ASSERT_EQ(form.segmentCount, 3);
    EXPECT_EQ(form.segmentEnd[0], 0.2f);
    EXPECT_EQ(form.segmentEnd[1], 0.7f);
    // The last end lies past 1, so t = 1 still falls inside a segment.
    EXPECT_EQ(form.segmentEnd[2], 1.01f);
    for (int i = 0; i <= 100; ++i)
    {
        const float t = i / 100.0f;
        EXPECT_NEAR(form.Evaluate(t), curve.EvaluateClamp(t) * 2.0f, 2e-5f) << t;
    }
}

TEST(MinMaxCurveTests, PiecewiseFitRequiresAtMostEightSegments)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxCurveCurve;
    std::vector<Keyframe> keys;
    // Multiples of 1/8 are exact in binary, so the last key sits at exactly 1 and needs no
    // trailing constant.
    for (int i = 0; i < 9; ++i)
        keys.push_back(CurveKey(i / 8.0f, (float)(i % 3)));
    c.maxCurve.Assign(keys.data(), keys.data() + keys.size());
    EXPECT_TRUE(c.FitsPiecewiseCubic()); // 8 spans from 0 to 1
    keys.back().time = 0.99f;
    c.maxCurve.Assign(keys.data(), keys.data() + keys.size());
    EXPECT_FALSE(c.FitsPiecewiseCubic()); // and a trailing constant
    c.minMaxState = kMinMaxCurveScalar;
    c.maxCurve.Assign(keys.data(), keys.data() + 3);
    // Eight keys inside the range need seven spans and a constant at each end, nine segments in
    // all, which is one too many. The max curve now has three keys and fits.
    SetParticleCurveKeys(c.minCurve, {CurveKey(0.1f, 0.0f), CurveKey(0.2f, 0.0f), CurveKey(0.3f, 0.0f), CurveKey(0.4f, 0.0f),
                                         CurveKey(0.5f, 0.0f), CurveKey(0.6f, 0.0f), CurveKey(0.7f, 0.0f), CurveKey(0.8f, 0.0f)});
    EXPECT_TRUE(c.FitsPiecewiseCubic()); // the min curve counts only in states 2 and 3
    c.minMaxState = kMinMaxCurveTwoCurves;
    EXPECT_FALSE(c.FitsPiecewiseCubic());
}

TEST(MinMaxCurveTests, ValueRangeCoversTheDenseSamples)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxCurveTwoCurves;
    c.scalar = 1.5f;
    // The slopes are steep enough to push the curve past its keys. The first segment peaks at t =
    // 1/3 with 40/27, about 1.481, so the upper bound is about 2.222 after the scalar of 1.5 and
    // cannot be found from the key values alone.
    SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 0.0f, 0.0f, 8.0f), CurveKey(0.5f, 1.0f, -6.0f, -6.0f), CurveKey(1.0f, 0.0f, 4.0f, 0.0f)});
    SetParticleCurveKeys(c.minCurve, {CurveKey(0.0f, -1.0f, 0.0f, -5.0f), CurveKey(1.0f, 0.5f)});
    float lo, hi;
    // No forms have been built here, so the range has to be right without a call to
    // BuildOptimizedForms.
    c.GetValueRange(lo, hi);
    float slo = 1e30f, shi = -1e30f;
    for (int i = 0; i <= 10000; ++i)
    {
        const float t = i / 10000.0f;
        for (AnimationCurve* curve : {&c.maxCurve, &c.minCurve})
        {
            const float v = curve->Evaluate(t) * 1.5f;
            slo = std::fmin(slo, v);
            shi = std::fmax(shi, v);
        }
    }
    EXPECT_NEAR(lo, slo, 1e-3f);
    EXPECT_NEAR(hi, shi, 1e-3f);
    // Not reordered for a negative scalar.
    c.scalar = -1.0f;
    c.GetValueRange(lo, hi);
    // The samples were scaled by 1.5, so dividing by -1.5 rescales them to the new scalar of -1.
    // The lower result is then about 1.485 and the upper about -1.481: with a negative scalar,
    // callers get lo above hi.
    EXPECT_NEAR(lo, slo / -1.5f, 1e-3f);
    EXPECT_NEAR(hi, shi / -1.5f, 1e-3f);
}

TEST(MinMaxCurveTests, IntegralRangesMatchADenseNumericSum)
{
    struct Case
    {
        std::vector<Keyframe> keys;
        float scalar;
    };
    const std::vector<Case> cases = {
        {{CurveKey(0.0f, 1.0f), CurveKey(1.0f, 1.0f)}, 2.0f},
        {{CurveKey(0.0f, 1.0f, 0.0f, -6.0f), CurveKey(1.0f, 0.5f, 2.0f, 0.0f)}, 3.0f},
        {{CurveKey(0.0f, 1.0f, 0.0f, -4.0f), CurveKey(0.4f, -1.0f, 0.0f, 0.0f), CurveKey(1.0f, 1.5f, 3.0f, 0.0f)}, 1.0f},
        // Five keys: the piecewise path.
        {{CurveKey(0.0f, -1.0f), CurveKey(0.2f, 2.0f, 1.0f, 1.0f), CurveKey(0.5f, -2.0f), CurveKey(0.8f, 1.0f, -3.0f, -3.0f), CurveKey(1.0f, 0.0f)}, 1.5f},
        // Keys inside the range: constant ends.
        {{CurveKey(0.3f, -2.0f), CurveKey(0.6f, 1.0f, 4.0f, -1.0f)}, 1.0f},
    };
    for (size_t n = 0; n < cases.size(); ++n)
    {
        MinMaxCurve c;
        c.minMaxState = kMinMaxCurveCurve;
        c.scalar = cases[n].scalar;
        c.maxCurve.Assign(cases[n].keys.data(), cases[n].keys.data() + cases[n].keys.size());
        c.BuildOptimizedForms();
        // Every case must fit one of the two polynomial forms. The last one has only two keys, but
        // its first is at 0.3, so it fails the two-piece build and relies on the piecewise form.
        ASSERT_TRUE(c.IsOptimized() || c.FitsPiecewiseCubic());
        const NumericIntegralRanges expected = IntegrateCurveNumerically(c.maxCurve, c.scalar);
        float lo, hi;
        c.GetIntegralRange(lo, hi);
        EXPECT_NEAR(lo, expected.lo, 1e-3f) << n;
        EXPECT_NEAR(hi, expected.hi, 1e-3f) << n;
        c.GetDoubleIntegralRange(lo, hi);
        EXPECT_NEAR(lo, expected.dlo, 1e-3f) << n;
        EXPECT_NEAR(hi, expected.dhi, 1e-3f) << n;
    }
}

TEST(MinMaxCurveTests, IntegralRangeOfTwoCurvesJoinsBoth)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxCurveTwoCurves;
    SetParticleCurveKeys(c.maxCurve, {CurveKey(0.0f, 2.0f), CurveKey(1.0f, 2.0f)});
    SetParticleCurveKeys(c.minCurve, {CurveKey(0.0f, -3.0f), CurveKey(1.0f, -3.0f)});
    ASSERT_TRUE(c.BuildOptimizedForms());
    float lo, hi;
    // The max curve integrates from 0 up to 2 and the min curve from 0 down to -3, so each bound
    // comes from a different curve. Integrating again halves the end values to 1 and -1.5.
    c.GetIntegralRange(lo, hi);
    EXPECT_NEAR(lo, -3.0f, 1e-5f);
    EXPECT_NEAR(hi, 2.0f, 1e-5f);
    c.GetDoubleIntegralRange(lo, hi);
    EXPECT_NEAR(lo, -1.5f, 1e-4f);
    EXPECT_NEAR(hi, 1.0f, 1e-4f);
}

TEST(SolveCubicTests, FindsAllRealRoots)
{
    float roots[3];
    ASSERT_EQ(SolveCubic(1.0f, -6.0f, 11.0f, -6.0f, roots), 3);
    // These are the coefficients of (x - 1)(x - 2)(x - 3). The roots are sorted because the test
    // relies on no particular order.
    std::vector<float> sorted(roots, roots + 3);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 1.0f, 1e-5f);
    EXPECT_NEAR(sorted[1], 2.0f, 1e-5f);
    EXPECT_NEAR(sorted[2], 3.0f, 1e-5f);
    ASSERT_EQ(SolveCubic(1.0f, 0.0f, 1.0f, 1.0f, roots), 1);
    EXPECT_NEAR(roots[0], -0.6823278f, 1e-5f);
    // A leading coefficient of 0 drops the equation to a quadratic, here (x - 1)(x - 2), and
    // further down to the linear 2x - 1. Only as many entries of roots as the returned count may
    // be read.
    ASSERT_EQ(SolveCubic(0.0f, 1.0f, -3.0f, 2.0f, roots), 2);
    EXPECT_NEAR(std::fmin(roots[0], roots[1]), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fmax(roots[0], roots[1]), 2.0f, 1e-6f);
    ASSERT_EQ(SolveCubic(0.0f, 0.0f, 2.0f, -1.0f, roots), 1);
    EXPECT_FLOAT_EQ(roots[0], 0.5f);
    EXPECT_EQ(SolveCubic(0.0f, 1.0f, 0.0f, 1.0f, roots), 0);
    // Every x solves this equation, but the solver reports no roots, so a caller looking for
    // extremes of a flat curve gets none.
    EXPECT_EQ(SolveCubic(0.0f, 0.0f, 0.0f, 0.0f, roots), 0);
    // A triple root.
    ASSERT_GE(SolveCubic(1.0f, -3.0f, 3.0f, -1.0f, roots), 1);
    // Near a triple root a tiny rounding error in the coefficients moves the root by about its
    // cube root. That is why the tolerance is wide and any count from 1 up is accepted.
    EXPECT_NEAR(roots[0], 1.0f, 1e-3f);
}

TEST(MinMaxGradientTests, StatesPickColoursAndGradients)
{
    MinMaxGradient g;
    EXPECT_EQ(g.Evaluate(0.5f, 10), ColorRGBA32(255, 255, 255, 255));
    g.maxColor = ColorRGBA32(200, 100, 0, 255);
    g.minColor = ColorRGBA32(0, 100, 255, 0);
    EXPECT_EQ(g.Evaluate(0.5f, 10), g.maxColor);
    g.minMaxState = kMinMaxGradientTwoColors;
    EXPECT_EQ(g.Evaluate(0.5f, 0), g.minColor);
    // The weight is out of 256, so 128 is exactly half: red is 200 / 2 = 100, while blue and alpha
    // come to 127.5 and are floored to 127.
    EXPECT_EQ(g.Evaluate(0.5f, 128), ColorRGBA32(100, 100, 127, 127));
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    g.maxGradient.SetKeys(colors, 2, alphas, 2);
    g.minMaxState = kMinMaxGradientGradient;
    EXPECT_EQ(g.Evaluate(0.25f, 99), g.maxGradient.Evaluate(0.25f));
    g.minMaxState = kMinMaxGradientTwoGradients;
    g.minGradient.SetConstantColor(ColorRGBA32(0, 0, 0, 0));
    // The random byte goes in as the weight unchanged. Its largest value, 255, is one step short
    // of the full 256, so a channel going from 0 to 255 stops at 254.
    EXPECT_EQ(g.Evaluate(0.25f, 255), Lerp8(g.minGradient.Evaluate(0.25f), g.maxGradient.Evaluate(0.25f), 255));
}

TEST(MinMaxGradientTests, Lerp8FloorsEachChannel)
{
    // Falling channels are floored too: 255 - 127.5 gives 127, where cutting the negative step
    // toward zero would give 128.
    EXPECT_EQ(Lerp8(ColorRGBA32(0, 255, 10, 11), ColorRGBA32(255, 0, 10, 12), 128), ColorRGBA32(127, 127, 10, 11));
    // The weight may be 256, which returns the second colour exactly.
    EXPECT_EQ(Lerp8(ColorRGBA32(0, 255, 0, 0), ColorRGBA32(255, 0, 0, 0), 256), ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(Lerp8(ColorRGBA32(9, 8, 7, 6), ColorRGBA32(1, 2, 3, 4), 0), ColorRGBA32(9, 8, 7, 6));
}

TEST(MinMaxGradientTests, LookupsMatchTheGradientAtTheKeysAndEnds)
{
    MinMaxGradient g;
    g.minMaxState = kMinMaxGradientTwoGradients;
    const GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    // Alpha keys at the colour keys' times: each time once in the lookup.
    const GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}};
    g.maxGradient.SetKeys(colors, 3, alphas, 3);
    g.minGradient.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    GradientLookup lookups[2];
    // The first lookup is made from the max gradient and the second from the min gradient.
    g.BuildGradientLookups(lookups);
    ASSERT_EQ(lookups[0].count, 3u);
    EXPECT_EQ(EvaluateGradientLookup(lookups[0], 1.0f), g.maxGradient.Evaluate(1.0f));
    // A time below 0 is held at the start of the gradient.
    EXPECT_EQ(EvaluateGradientLookup(lookups[0], -0.5f), g.maxGradient.Evaluate(0.0f));
    EXPECT_EQ(EvaluateGradientLookup(lookups[0], 0.5f), g.maxGradient.Evaluate(0.5f));
    for (int i = 0; i <= 64; ++i)
    {
        const float t = i / 64.0f;
        const ColorRGBA32 a = EvaluateGradientLookup(lookups[0], t), b = g.maxGradient.Evaluate(t);
        // Between keys the lookup and the gradient may round differently, so each channel may be
        // off by 2 steps. At the keys and ends the checks above demand equality.
        EXPECT_NEAR(a.r, b.r, 2) << t;
        EXPECT_NEAR(a.g, b.g, 2) << t;
        EXPECT_NEAR(a.b, b.b, 2) << t;
        EXPECT_NEAR(a.a, b.a, 2) << t;
    }
    GradientLookup single = lookups[1];
    single.count = 1;
    // A lookup with a single entry has no interval to blend over and gives opaque white, not the
    // colour stored in that entry.
    EXPECT_EQ(EvaluateGradientLookup(single, 0.5f), ColorRGBA32(255, 255, 255, 255));
}
