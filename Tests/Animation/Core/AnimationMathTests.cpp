// The vector and transform arithmetic of the animation core against plain double-precision math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "Support/AnimationCoreTestSupport.h"
#include "Runtime/Animation/Core/AnimationMath.h"
#include "Runtime/Animation/Core/Xform.h"

namespace
{
// Runs the quaternion, tangent and transform functions on fixed and random input and compares them
// with reference results from the test support code, the standard math functions or worked values.
// Random cases draw from generators with fixed seeds, so a failing index can be reproduced. Near
// comparisons allow for float rounding, while BitEqual is kept for results that must be exact,
// signed zeros included. The transform tests come last and rest on the same quaternion convention
// that the first test pins down, where the right operand acts first.
TEST(AnimationMath, QuatProductIsTheHamiltonProduct)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i)
    {
        const float4 a = AnimTestRandomQuat(rng);
        const float4 b = AnimTestRandomQuat(rng);
        const AnimTestQuat expected = AnimTestQuat::From(a) * AnimTestQuat::From(b);
        EXPECT_TRUE(AnimTestNear(QuatProduct(a, b), expected.ToFloat4(), 1e-6f)) << i;
    }
    // b applied first: a quarter turn about x, then one about z, moves y onto z first.
    const float4 qx(std::sin(0.25f * 3.14159265f), 0.0f, 0.0f, std::cos(0.25f * 3.14159265f));
    const float4 qz(0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f));
    EXPECT_TRUE(AnimTestNear(RotateVector(QuatProduct(qz, qx), float4(0, 1, 0, 0)), float4(0, 0, 1, 0), 1e-6f));
    // In the other order the z turn acts first and takes y to -x, which lies on the x axis, so the
    // x turn leaves it there.
    EXPECT_TRUE(AnimTestNear(RotateVector(QuatProduct(qx, qz), float4(0, 1, 0, 0)), float4(-1, 0, 0, 0), 1e-6f));
}

TEST(AnimationMath, RotateVectorMatchesTheRotationMatrix)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float4 q = AnimTestRandomQuat(rng);
        // The w lane is random too, so the exact zero expected of r.w() shows that the input's w
        // does not leak into the result.
        const float4 v(u(rng), u(rng), u(rng), u(rng));
        const float4 r = RotateVector(q, v);
        EXPECT_TRUE(AnimTestNear(r, AnimTestQuat::From(q).Rotate(v), 2e-5f)) << i;
        EXPECT_EQ(r.w(), 0.0f);
    }
}

// NormalizeQuat's estimate and one refinement step against an exact normalisation, over lengths
// from tiny to huge; and a quaternion with no length left gives the identity instead of NaN.
TEST(AnimationMath, NormalizeQuatIsWithinTwoToTheMinus21OfExact)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Even at 1e12 the squared length stays near 1e24, inside float range, and at 1e-12 it is near
    // 1e-24, still above the cutoff that yields the identity.
    const float scales[] = {1e-12f, 1e-6f, 0.01f, 1.0f, 3.0f, 1e4f, 1e12f};
    const double tolerance = std::ldexp(1.0, -21);
    for (float scale : scales)
        for (int i = 0; i < 500; ++i)
        {
            const float4 q(u(rng) * scale, u(rng) * scale, u(rng) * scale, u(rng) * scale);
            const float4 n = NormalizeQuat(q);
            // The squares are summed in double so that the reference length adds no float rounding
            // to a tolerance of only about 4.8e-7.
            const double len = std::sqrt(double(q.x()) * q.x() + double(q.y()) * q.y() + double(q.z()) * q.z() +
                                         double(q.w()) * q.w());
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_LE(std::fabs(n[lane] - q[lane] / len), tolerance) << scale << " " << i << " lane " << lane;
        }
}

TEST(AnimationMath, NormalizeQuatOfNoLengthIsTheIdentity)
{
    // The last two inputs have squares that are subnormal or underflow to zero in float, so
    // dividing by their length would not give a usable direction.
    const float4 cases[] = {
        float4(0.0f, 0.0f, 0.0f, 0.0f),
        float4(-0.0f, 0.0f, -0.0f, 0.0f),
        float4(1e-16f, -1e-16f, 1e-16f, 1e-16f), // squared length 4e-32
        float4(1e-20f, 0.0f, 0.0f, 0.0f),
        float4(std::numeric_limits<float>::denorm_min(), 0.0f, 0.0f, 0.0f),
    };
    for (const float4& q : cases)
        EXPECT_TRUE(BitEqual(NormalizeQuat(q), QuatIdentity())) << q.x();
    // Just above the threshold the quaternion keeps its direction.
    const float4 small(1e-14f, 0.0f, 0.0f, 0.0f);
    // The squared length here is 1e-28, against 4e-32 for the largest case above, so the cutoff
    // lies between the two.
    EXPECT_NEAR(NormalizeQuat(small).x(), 1.0f, 1e-6f);
    // Two opposite rotations summed cancel: the result stays usable in a product.
    const float4 q(0.3f, -0.2f, 0.1f, 0.927f);
    // Each lane of the sum is exactly zero, so normalising gives the identity and the product must
    // return q bit for bit.
    const float4 sum = q + (-q);
    const float4 product = QuatProduct(NormalizeQuat(sum), q);
    EXPECT_TRUE(BitEqual(product, q));
}

TEST(AnimationMath, TanApproxClampsJustInsideHalfPi)
{
    // Two inputs beyond the clamp must give the same bits. The lower side is checked with its own
    // value, not the negated upper one.
    EXPECT_TRUE(BitEqual(TanApprox(float4(2.0f)), TanApprox(float4(1.57079732f))));
    EXPECT_TRUE(BitEqual(TanApprox(float4(-2.0f)), TanApprox(float4(-1.57079542f))));
    EXPECT_TRUE(std::isfinite(TanApprox(float4(1e30f)).x()));
    const float xs[] = {-1.2f, -0.7f, -0.1f, 0.0f, 0.05f, 0.4f, 0.9f, 1.3f};
    // The tolerance grows with the tangent: at 1.3 the tangent is about 3.6, which allows an error
    // of about 9e-4.
    for (float x : xs)
        EXPECT_NEAR(TanApprox(float4(x)).x(), std::tan(x), 2e-4 * (1.0 + std::fabs(std::tan(x)))) << x;
    // Lane by lane.
    const float4 t = TanApprox(float4(0.1f, 2.0f, -0.5f, 0.0f));
    EXPECT_FLOAT_EQ(t.y(), TanApprox(float4(1.57079732f)).x());
    EXPECT_NEAR(t.x(), std::tan(0.1f), 1e-5f);
    EXPECT_EQ(t.w(), 0.0f);
}

TEST(AnimationMath, SignAndAbsoluteValueByLane)
{
    const float4 s = Sign(float4(3.0f, -2.0f, 0.0f, -0.0f));
    EXPECT_EQ(s.x(), 1.0f);
    EXPECT_EQ(s.y(), -1.0f);
    EXPECT_EQ(s.z(), 0.0f);
    // Equality treats 0 and -0 as the same number, so the sign bit is tested separately: Sign
    // passes a zero through with its sign.
    EXPECT_FALSE(std::signbit(s.z()));
    EXPECT_EQ(s.w(), 0.0f);
    EXPECT_TRUE(std::signbit(s.w()));
    const float4 a = Abs(float4(-3.0f, 2.0f, -0.0f, -1e-30f));
    EXPECT_TRUE(BitEqual(a, float4(3.0f, 2.0f, 0.0f, 1e-30f)));
}

TEST(AnimationMath, HalfAngleTangentQuatQuantisesHalfAngles)
{
    // Half angles below about 6e-8 vanish.
    EXPECT_TRUE(BitEqual(HalfAngleTangentQuat(float4(1e-7f, -1e-7f, 5e-8f, 0.0f)), QuatIdentity()));
    // One axis: tan(a/2) in that lane before normalisation.
    const float a = 0.8f;
    const float4 q = HalfAngleTangentQuat(float4(a, 0.0f, 0.0f, 0.0f));
    // Adding and subtracting kHalfPi rounds the half angle to the float spacing near 1.57, about
    // 1.2e-7. The expected value repeats that step so both sides start from the same rounded
    // angle.
    const float t = TanApprox(float4(((a * 0.5f + kHalfPi) - kHalfPi))).x();
    const float len = std::sqrt(t * t + 1.0f);
    EXPECT_NEAR(q.x(), t / len, 1e-6f);
    EXPECT_NEAR(q.w(), 1.0f / len, 1e-6f);
    // With t = tan(a/2), t / sqrt(t * t + 1) equals sin(a/2), about 0.389 here. The wider
    // tolerance leaves room for the error of the tangent approximation.
    EXPECT_NEAR(q.x(), std::sin(a * 0.5f), 2e-4f);
}

TEST(AnimationMath, FullWeightIsWithinOneMillionthOfOne)
{
    struct Case
    {
        float weight;
        bool full;
    };
    // The table brackets the limit on both sides of one: a distance of 5e-7 passes and 2e-6 does
    // not. The -1 entry shows that the sign counts.
    const Case cases[] = {
        {1.0f, true}, {0.9999995f, true}, {1.0000005f, true}, {0.999998f, false},
        {1.000002f, false}, {0.5f, false}, {0.0f, false}, {-1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFullWeight(c.weight), c.full) << c.weight;
}

TEST(AnimationMath, IdentityCompositions)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i)
    {
        const xform b = AnimTestRandomXform(rng);
        EXPECT_TRUE(AnimTestNear(ComposeXform(XformIdentity(), b), b, 1e-6f)) << i;
        EXPECT_TRUE(AnimTestNear(ComposeXform(b, XformIdentity()), b, 1e-6f)) << i;
        // The transform of b relative to itself must cancel to the identity, with a looser bound
        // because rotation and scale are both undone.
        const xform self = RelativeXform(b, b);
        EXPECT_TRUE(AnimTestNear(self, XformIdentity(), 1e-5f)) << i;
    }
    const xform identity = XformIdentity();
    EXPECT_TRUE(BitEqual(identity.t, float4(0, 0, 0, 0)));
    EXPECT_TRUE(BitEqual(identity.q, float4(0, 0, 0, 1)));
    EXPECT_TRUE(BitEqual(identity.s, float4(1, 1, 1, 1)));
}

TEST(AnimationMath, ParentScaleMultipliesTheChildTranslationBeforeTheRotation)
{
    // Rotation and the child's scale stay at their defaults, which must be the identity for the
    // exact results: x is 5 + 2 * 1 = 7.
    xform a;
    a.t = float4(5.0f, -1.0f, 2.0f, 0.0f);
    a.s = float4(2.0f, 2.0f, 2.0f, 1.0f);
    xform b;
    b.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
    const xform c = ComposeXform(a, b);
    EXPECT_TRUE(BitEqual(c.t, float4(7.0f, -1.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(BitEqual(c.s, float4(2.0f, 2.0f, 2.0f, 1.0f)));
    // Per-axis scale with a rotated parent: scale first, rotation after.
    a.s = float4(2.0f, 3.0f, 4.0f, 1.0f);
    a.q = float4(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)); // quarter turn about z
    b.t = float4(1.0f, 1.0f, 1.0f, 0.0f);
    b.s = float4(0.5f, 2.0f, 1.0f, 1.0f);
    // Scaling (1, 1, 1) gives (2, 3, 4), the quarter turn gives (-3, 2, 4), and adding a.t gives
    // (2, 1, 6). Rotating before scaling would give x = 5 - 2 = 3 instead.
    const xform d = ComposeXform(a, b);
    EXPECT_TRUE(AnimTestNear(d.t, float4(5.0f - 3.0f, -1.0f + 2.0f, 2.0f + 4.0f, 0.0f), 1e-5f));
    EXPECT_TRUE(BitEqual(d.s, float4(1.0f, 6.0f, 4.0f, 1.0f)));
}

TEST(AnimationMath, ComposeAndRelativeAgainstReferenceMath)
{
    std::mt19937 rng(9);
    for (int i = 0; i < 200; ++i)
    {
        const xform a = AnimTestRandomXform(rng);
        const xform b = AnimTestRandomXform(rng);
        const xform c = ComposeXform(a, b);
        EXPECT_TRUE(AnimTestNear(c, AnimTestCompose(a, b), 2e-4f)) << i;
        // RelativeXform undoes ComposeXform for the same parent, so b must come back from the
        // product.
        const xform back = RelativeXform(a, c);
        EXPECT_TRUE(AnimTestNear(back, b, 2e-4f)) << i;
    }
}
}
