// Key-level curve edits: interpolated keys against the Hermite formulas, smoothing, moving keys,
// merging float curves into rotation components and back, quaternion continuity and key ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Animation/AnimationTestSupport.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Math/Rotations.h"

namespace
{
using animtest::Curve;
using animtest::Key;

// The Hermite value and slope of a segment, in double precision.
void Hermite(const Keyframe& a, const Keyframe& b, double t, double& value, double& slope)
{
    // Maps t to s, from 0 at a to 1 at b. The two keys need different times, or this divides by
    // zero.
    const double dt = (double)b.time - a.time, s = (t - a.time) / dt;
    // Key slopes are per unit of time while the basis works on s, so they are scaled by the
    // segment's length. For keys 2 apart, an out slope of 3 becomes 6.
    const double ma = a.outSlope * dt, mb = b.inSlope * dt;
    value = (2 * s * s * s - 3 * s * s + 1) * a.value + (s * s * s - 2 * s * s + s) * ma + (-2 * s * s * s + 3 * s * s) * b.value +
            (s * s * s - s * s) * mb;
    // The sum is the derivative by s, and dividing by dt turns it back into a slope per unit of
    // time, the form keys store.
    slope = ((6 * s * s - 6 * s) * a.value + (3 * s * s - 4 * s + 1) * ma + (-6 * s * s + 6 * s) * b.value +
             (3 * s * s - 2 * s) * mb) /
            dt;
}

TEST(CurveUtility, InterpolateKeyLiesOnTheSegmentAndHoldsOutsideIt)
{
    // At t = 2 this gives s = 0.5 and tangents 6 and 1, so the value is 1 + 0.75 - 0.5 - 0.125 =
    // 1.125 and the slope -3.125.
    const Keyframe a = Key(1.0f, 2.0f, 0.0f, 3.0f), b = Key(3.0f, -1.0f, 0.5f, 0.0f);
    for (float t : {1.0f, 1.25f, 2.0f, 2.9f, 3.0f})
    {
        const Keyframe k = InterpolateKey(a, b, t);
        double value, slope;
        Hermite(a, b, t, value, slope);
        EXPECT_NEAR(value, k.value, 1e-5) << t;
        EXPECT_NEAR(slope, k.inSlope, 1e-4) << t;
        EXPECT_EQ(k.inSlope, k.outSlope);
    }
    // Before the segment the first key's value is held with a flat slope, and after it the last
    // key's value. Nothing is extrapolated along the tangents.
    EXPECT_EQ(2.0f, InterpolateKey(a, b, 0.5f).value);
    EXPECT_EQ(0.0f, InterpolateKey(a, b, 0.5f).outSlope);
    EXPECT_EQ(-1.0f, InterpolateKey(a, b, 4.0f).value);

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite out slope marks a stepped segment: the left value 5 is held up to the next key.
    // The new key takes over the infinite slope, since a finite one would turn the rest of the
    // step into a curve.
    const Keyframe stepped = InterpolateKey(Key(0, 5, 0, inf), Key(1, 9), 0.5f);
    EXPECT_EQ(5.0f, stepped.value);
    EXPECT_EQ(inf, stepped.inSlope);
}

TEST(CurveUtility, AddKeySmoothedAndMoveKey)
{
    AnimationCurve curve;
    EXPECT_EQ(0, AddKeySmoothed(curve, 1.0f, 4.0f));
    EXPECT_EQ(0.0f, curve.GetKey(0).inSlope);
    EXPECT_EQ(0.0f, curve.GetKey(0).outSlope);
    // A key already exists at this time, so the call returns -1 and leaves the old value 4 in
    // place. Callers have to check the index before using it.
    EXPECT_EQ(-1, AddKeySmoothed(curve, 1.0f, 7.0f));
    EXPECT_EQ(4.0f, curve.GetKey(0).value);
    EXPECT_EQ(1, AddKeySmoothed(curve, 2.0f, 6.0f));
    EXPECT_EQ(1, AddKeySmoothed(curve, 1.5f, 6.0f));
    // Inner key: mean of the two secants (weight 0): (4 + 0) / 2.
    EXPECT_FLOAT_EQ(2.0f, curve.GetKey(1).inSlope);

    struct Case
    {
        float to;
        float expectTime;
        int expectIndex;
    };
    // Keys at 0, 1, 2, 3; key 1 is moved.
    const Case cases[] = {
        {2.000005f, 1.0f, 1}, // onto a neighbour: keeps its time
        {3.0f, 1.0f, 1},      // onto the last key
        {0.000004f, 1.0f, 1}, // onto the first key
        {3.5f, 3.5f, 3},      // beyond the last key: the new last key
        {1.5f, 1.5f, 1},
    };
    for (const Case& c : cases)
    {
        AnimationCurve moving = Curve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
        // A key dropped onto a neighbour's time, or within a few millionths of it, goes back to
        // its old time, because two keys may not share one. The returned index is where the key
        // ended up, e.g. 3 after passing the last key.
        const int index = MoveKey(moving, 1, Key(c.to, 1));
        EXPECT_EQ(c.expectIndex, index) << c.to;
        EXPECT_FLOAT_EQ(c.expectTime, moving.GetKey(index).time) << c.to;
        EXPECT_EQ(4, moving.GetKeyCount());
    }
}

TEST(CurveUtility, ComponentsMergeIntoRotationCurvesAndSplitBack)
{
    AnimationCurveQuat rotation;
    // The rotation curve is empty, so it takes its key times from this component, and the other
    // three components are filled with zeros. The values are raw components, not normalised
    // rotations, until all four are set.
    SetQuaternionCurveComponent(Curve({Key(0, 0.5f, 1, 1), Key(1, 1.5f, 1, 1)}), 0, rotation);
    ASSERT_EQ(2, rotation.GetKeyCount());
    EXPECT_EQ(0.5f, rotation.GetKey(0).value.x);
    EXPECT_EQ(0.0f, rotation.GetKey(0).value.y);
    EXPECT_EQ(0.0f, rotation.GetKey(1).value.w);

    // A key at 0.5 for y: a middle key whose x comes from the x segment.
    SetQuaternionCurveComponent(Curve({Key(0, 0), Key(0.5f, 2), Key(1, 0)}), 1, rotation);
    ASSERT_EQ(3, rotation.GetKeyCount());
    // The x curve has no key at 0.5, so its value is interpolated: halfway from 0.5 to 1.5 with
    // slope 1 gives 1. Keys are the union of both curves' times.
    EXPECT_FLOAT_EQ(1.0f, rotation.GetKey(1).value.x);
    EXPECT_FLOAT_EQ(2.0f, rotation.GetKey(1).value.y);
    EXPECT_FLOAT_EQ(0.0f, rotation.GetKey(2).value.y);

    AnimationCurve x, y, z, w;
    AnimationCurve* outputs[4] = {&x, &y, &z, &w};
    ExpandQuaternionCurve(rotation, outputs);
    ASSERT_EQ(3, y.GetKeyCount());
    EXPECT_FLOAT_EQ(2.0f, y.GetKey(1).value);
    EXPECT_FLOAT_EQ(1.5f, x.GetKey(2).value);
    // Slopes pass through the merge and the split as well: x started with slope 1 at this key.
    EXPECT_FLOAT_EQ(1.0f, x.GetKey(2).inSlope);
}

TEST(CurveUtility, QuaternionContinuityFollowsTheLastKey)
{
    AnimationCurveQuat curve;
    // Both stand for the same rotation, but interpolating between them by component would pass
    // through zero. Their dot product is -1, the sign that shows a key needs flipping.
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f), minusQ(-0.0f, -0.6f, -0.0f, -0.8f);
    for (int k = 0; k < 3; ++k)
    {
        KeyframeQuat key;
        key.time = (float)k;
        key.value = k == 1 ? minusQ : q;
        key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
        curve.AddKey(key);
    }
    EnsureQuaternionContinuity(curve);
    EXPECT_EQ(0.8f, curve.GetKey(0).value.w);
    EXPECT_EQ(0.8f, curve.GetKey(1).value.w);
    EXPECT_EQ(0.6f, curve.GetKey(1).value.y);
    // A negated zero slope would be -0, which compares equal to 0 here.
    EXPECT_EQ(0.0f, curve.GetKey(1).inSlope.w);
}

TEST(CurveUtility, ExtractKeyRange)
{
    const AnimationCurve source = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(2, 2, 1, 1)});
    AnimationCurve out;
    // A range 0.0004 long is too short to yield a curve, and a source with a single key has no
    // segment to cut. Both are refused by the return value.
    EXPECT_FALSE(ExtractKeyRange(source, out, 0.5f, 0.5004f));
    EXPECT_FALSE(ExtractKeyRange(Curve({Key(0, 0)}), out, 0.0f, 1.0f));

    // A range wider than the curve adds no keys at its ends. Times are counted from the start of
    // the range, so the key at 0 lands at 0 - (-1) = 1.
    ASSERT_TRUE(ExtractKeyRange(source, out, -1.0f, 10.0f));
    ASSERT_EQ(3, out.GetKeyCount());
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ((float)k + 1.0f, out.GetKey(k).time);

    // An inner range: interpolated end keys around the key at 1.
    ASSERT_TRUE(ExtractKeyRange(source, out, 0.5f, 1.5f));
    ASSERT_EQ(3, out.GetKeyCount());
    // The start of the range becomes time 0, so 0.5, 1 and 1.5 move to 0, 0.5 and 1. Values are
    // not shifted: the ends hold the interpolated 0.5 and 1.5.
    EXPECT_FLOAT_EQ(0.0f, out.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, out.GetKey(0).value);
    EXPECT_FLOAT_EQ(0.5f, out.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.0f, out.GetKey(2).time);
    EXPECT_FLOAT_EQ(1.5f, out.GetKey(2).value);

    AnimationCurve loop = Curve({Key(0, 0), Key(1, 1)});
    // Appends a key at time 2 with the first key's value, so the curve ends where it begins.
    AddLoopFrame(loop, 2.0f);
    ASSERT_EQ(3, loop.GetKeyCount());
    EXPECT_EQ(0.0f, loop.GetKey(2).value);
    // Smoothed as a loop over raw key times: the wrapped neighbour of each end is key 1.
    EXPECT_FLOAT_EQ(1.0f, loop.GetKey(0).outSlope);
    // The left secant is (0 - 1) / (2 - 1) = -1. The wrapped neighbour is key 1 at its raw time,
    // giving (1 - 0) / (1 - 2) = -1, so the mean is -1.
    EXPECT_FLOAT_EQ(-1.0f, loop.GetKey(2).inSlope);
}
TEST(CurveUtility, LinearTangentsHermiteAndFittedTangents)
{
    AnimationCurve curve = Curve({Key(0, 1), Key(2, 5), Key(3, 2)});
    // Each side of a key gets the secant of its own segment: (5 - 1) / 2 = 2 and (2 - 5) / 1 = -3.
    // The middle key thus has different in and out slopes and forms a corner.
    LinearTangents(curve);
    EXPECT_EQ(2.0f, curve.GetKey(0).outSlope);
    EXPECT_EQ(2.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(-3.0f, curve.GetKey(1).outSlope);

    const Keyframe a = Key(1.0f, 2.0f, 0.0f, 3.0f), b = Key(3.0f, -1.0f, 0.5f, 0.0f);
    for (float t : {1.0f, 1.7f, 2.5f, 3.0f})
    {
        double value, slope;
        Hermite(a, b, t, value, slope);
        EXPECT_NEAR(value, HermiteInterpolate(a, b, t), 1e-5) << t;
    }
    // Both keys are at time 1, so the segment has no length. The first key's value comes back
    // instead of a division by zero.
    EXPECT_EQ(2.0f, HermiteInterpolate(a, Key(1.0f, 9.0f), 1.0f));

    // Slopes that make the segment pass through 0.5 at a quarter and 3 at three quarters of it.
    Keyframe fa = Key(0, 0), fb = Key(2, 2);
    // The fractions 0.25 and 0.75 of a segment 2 long are times 0.5 and 1.5. Two points fix the
    // two unknown slopes, here -1 out of fa and -5 into fb, which are written back into the keys.
    FitTangents(fa, fb, 0.25f, 0.75f, 0.5f, 3.0f);
    EXPECT_NEAR(0.5f, HermiteInterpolate(fa, fb, 0.5f), 1e-5);
    EXPECT_NEAR(3.0f, HermiteInterpolate(fa, fb, 1.5f), 1e-5);

    AnimationCurve moving = Curve({Key(0, 0), Key(1, 1), Key(2, 2)});
    EXPECT_EQ(1, MoveKeyInPlace(moving, 1, Key(1.5f, 7)));
    EXPECT_EQ(7.0f, moving.GetKey(1).value);
    // Moving the first key past the others reorders the curve: it returns as index 2, and the key
    // at 1.5 becomes the first. Indices kept from before the call may then refer to other keys.
    EXPECT_EQ(2, MoveKeyInPlace(moving, 0, Key(3.0f, 4)));
    EXPECT_EQ(1.5f, moving.GetKey(0).time);
}

TEST(CurveUtility, EulerCurvesAndRotationCurvesBothWays)
{
    // The angles are in degrees and the curves have different key times. The rotation curve gets a
    // key at every time found in any of them: 0, 0.5 and 1. The single key of z acts as a
    // constant.
    AnimationCurve x = Curve({Key(0, 0), Key(1, 90)}), y = Curve({Key(0, 10), Key(0.5f, 20), Key(1, 10)}), z = Curve({Key(0, 0)});
    AnimationCurveQuat rotation;
    EulerCurvesToQuaternionCurve(x, y, z, rotation);
    ASSERT_EQ(3, rotation.GetKeyCount());
    for (int k = 0; k < 3; ++k)
    {
        const float t = rotation.GetKey(k).time;
        const Quaternionf want = EulerToQuaternion(Vector3f(x.Evaluate(t), y.Evaluate(t), z.Evaluate(t)) * 0.017453294f);
        const Quaternionf& got = rotation.GetKey(k).value;
        // q and -q are the same rotation, so the comparison takes the size of the dot product,
        // which is 1 for equal rotations of either sign.
        const float dot = want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w;
        EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f) << k;
    }
    AnimationCurve ex, ey, ez;
    QuaternionCurveToEulerCurves(rotation, ex, ey, ez);
    ASSERT_EQ(3, ex.GetKeyCount());
    EXPECT_NEAR(90.0f, ex.GetKey(2).value, 1e-2f);
    EXPECT_NEAR(20.0f, ey.GetKey(1).value, 1e-2f);
    // An Euler angle may come back a whole turn away, so adding 360 and taking the remainder lets
    // 360 and -360 count as 0.
    EXPECT_NEAR(0.0f, std::fmod(ez.GetKey(0).value + 360.0f, 360.0f), 1e-2f);

    // The four-curve form of continuity flips the middle key of q, -q, q.
    AnimationCurve qx = Curve({Key(0, 0), Key(1, 0), Key(2, 0)}), qy = Curve({Key(0, 0.6f), Key(1, -0.6f), Key(2, 0.6f)});
    AnimationCurve qz = Curve({Key(0, 0), Key(1, 0), Key(2, 0)}), qw = Curve({Key(0, 0.8f), Key(1, -0.8f), Key(2, 0.8f)});
    // A key has to be flipped in all four curves together; negating some of the components would
    // give a different rotation.
    EnsureQuaternionContinuity(qx, qy, qz, qw);
    EXPECT_EQ(0.6f, qy.GetKey(1).value);
    EXPECT_EQ(0.8f, qw.GetKey(1).value);
}
} // namespace
