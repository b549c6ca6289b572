// Humanoid poses: clear, add and subtract, mirror, folding of missing bones, the neutrality measure,
// hand overrides, and the copies, masks, weights, blends and weighted sums of whole poses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Animation/Core/HumanPose.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
// Each call draws on from the caller's generator, so two calls in a row give different poses.
// m_CloseOpen, m_InOut and m_Override of the hands are not drawn. With unitScales the frames are
// drawn in full first and their scales then overwritten, so the flag does not shift the numbers
// that follow.
HumanPose RandomHumanPose(std::mt19937& rng, bool unitScales = false)
{
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    HumanPose pose;
    pose.m_RootX = AnimTestRandomXform(rng);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = AnimTestRandomXform(rng);
        goal.m_WeightT = 0.5f + 0.5f * v(rng);
        goal.m_WeightR = 0.5f + 0.5f * v(rng);
    }
    if (unitScales)
    {
        pose.m_RootX.s = float4(1.0f);
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X.s = float4(1.0f);
    }
    for (float& x : pose.m_DoFArray)
        x = v(rng);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = v(rng);
        pose.m_RightHandPose.m_DoFArray[k] = v(rng);
    }
    pose.m_LookAtPosition = float4(v(rng), v(rng), v(rng), 0.0f);
    pose.m_LookAtWeight = float4(v(rng), v(rng), v(rng), v(rng));
    return pose;
}

::testing::AssertionResult SameMuscles(const HumanPose& a, const HumanPose& b, float tolerance)
{
    // Written as "not within the tolerance", so that a NaN, which fails the comparison, counts as
    // a difference.
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        if (!(std::fabs(a.m_DoFArray[k] - b.m_DoFArray[k]) <= tolerance))
            return ::testing::AssertionFailure() << "body muscle " << k << ": " << a.m_DoFArray[k] << " vs " << b.m_DoFArray[k];
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        if (!(std::fabs(a.m_LeftHandPose.m_DoFArray[k] - b.m_LeftHandPose.m_DoFArray[k]) <= tolerance) ||
            !(std::fabs(a.m_RightHandPose.m_DoFArray[k] - b.m_RightHandPose.m_DoFArray[k]) <= tolerance))
            return ::testing::AssertionFailure() << "hand muscle " << k;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameFrames(const HumanPose& a, const HumanPose& b, float tolerance)
{
    // AnimTestNear runs again on a mismatch so that the place can be added to its message. Goal
    // weights and look-at values are not compared here.
    if (!AnimTestNear(a.m_RootX, b.m_RootX, tolerance))
        return AnimTestNear(a.m_RootX, b.m_RootX, tolerance) << " in the root";
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        if (!AnimTestNear(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tolerance))
            return AnimTestNear(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tolerance) << " in goal " << g;
    return ::testing::AssertionSuccess();
}

TEST(HumanPose, ResetAndClear)
{
    std::mt19937 rng(1);
    HumanPose pose = RandomHumanPose(rng);
    // This weight, the goal weight and the hand's m_CloseOpen are what HumanPoseClear has to leave
    // alone, while Reset brings them to 0. They hold other values beforehand, or the two could not
    // be told apart.
    const float4 lookAtWeight = pose.m_LookAtWeight;
    const float weightT = pose.m_GoalArray[2].m_WeightT;
    pose.m_LeftHandPose.m_CloseOpen = 0.25f;
    HumanPoseClear(pose);
    EXPECT_TRUE(SameMuscles(pose, HumanPose(), 0.0f));
    EXPECT_TRUE(SameFrames(pose, HumanPose(), 0.0f));
    EXPECT_TRUE(BitEqual(pose.m_LookAtWeight, lookAtWeight));
    EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, weightT);
    EXPECT_EQ(pose.m_LeftHandPose.m_CloseOpen, 0.25f);
    pose.Reset();
    EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_CloseOpen, 0.0f);
    EXPECT_TRUE(BitEqual(pose.m_LookAtWeight, float4(0.0f)));
}

TEST(HumanPose, SubtractThenAddGivesThePoseBack)
{
    std::mt19937 rng(2);
    for (int i = 0; i < 50; ++i)
    {
        const HumanPose a = RandomHumanPose(rng);
        // The base has unit scales while a keeps its random ones. The difference still comes out
        // with a root scale of exactly 1, so a's scale is not in it, and the checks after the
        // addition look at translations and rotations.
        const HumanPose b = RandomHumanPose(rng, true);
        HumanPose delta;
        HumanPoseSub(delta, a, b);
        EXPECT_TRUE(BitEqual(delta.m_RootX.s, float4(1.0f)));
        HumanPose back = a;
        HumanPoseAdd(back, b, delta);
        EXPECT_TRUE(SameMuscles(back, a, 1e-6f));
        for (int32_t g = 0; g < kHumanGoalCount; ++g)
        {
            EXPECT_TRUE(AnimTestNear(back.m_GoalArray[g].m_X.t, a.m_GoalArray[g].m_X.t, 1e-4f));
            EXPECT_TRUE(AnimTestSameRotation(back.m_GoalArray[g].m_X.q, a.m_GoalArray[g].m_X.q, 1e-5f));
        }
        EXPECT_TRUE(AnimTestNear(back.m_RootX.t, a.m_RootX.t, 1e-4f));
        // The pose less itself is nothing.
        HumanPoseSub(delta, a, a);
        EXPECT_TRUE(SameFrames(delta, HumanPose(), 1e-5f));
        EXPECT_TRUE(SameMuscles(delta, HumanPose(), 0.0f));
    }
}

TEST(HumanPose, MirrorTwiceRestoresAndOnceSwapsSides)
{
    std::mt19937 rng(3);
    const HumanPose original = RandomHumanPose(rng);
    HumanPose pose = original;
    HumanPoseMirror(pose);
    // The pairs checked lie 8 and 9 places apart: 18 trades with 26, and 34 with 43. Muscles
    // without a partner on the other side stay in place, where some keep their sign (0 and 12) and
    // others change it (2 and 13).
    EXPECT_EQ(pose.m_DoFArray[18], original.m_DoFArray[26]);
    EXPECT_EQ(pose.m_DoFArray[43], original.m_DoFArray[34]);
    EXPECT_EQ(pose.m_DoFArray[0], original.m_DoFArray[0]);
    EXPECT_EQ(pose.m_DoFArray[2], -original.m_DoFArray[2]);
    EXPECT_EQ(pose.m_DoFArray[13], -original.m_DoFArray[13]);
    EXPECT_EQ(pose.m_DoFArray[12], original.m_DoFArray[12]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[5], original.m_RightHandPose.m_DoFArray[5]);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x(), -original.m_GoalArray[1].m_X.t.x());
    // Goals 0 and 1 trade frames, but the weight stays in its slot: goal 0 keeps its own m_WeightT
    // instead of taking goal 1's.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, original.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(pose.m_RootX.t.x(), -original.m_RootX.t.x());
    HumanPoseMirror(pose);
    EXPECT_TRUE(SameMuscles(pose, original, 0.0f));
    EXPECT_TRUE(SameFrames(pose, original, 1e-5f));
    EXPECT_TRUE(BitEqual(pose.m_LookAtPosition, original.m_LookAtPosition));
}

TEST(HumanPose, FoldMissingBones)
{
    std::mt19937 rng(4);
    const HumanPose original = RandomHumanPose(rng);
    TestHuman full;
    HumanPose pose = original;
    HumanPoseFoldMissingBones(*full.human, pose);
    EXPECT_TRUE(SameMuscles(pose, original, 0.0f));

    TestHuman bare({kNeck, kChest, kLeftShoulder, kRightShoulder}, false);
    HumanPoseFoldMissingBones(*bare.human, pose);
    const float* o = original.m_DoFArray;
    EXPECT_FLOAT_EQ(pose.m_DoFArray[9], o[9] + o[6]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[2], o[2] + o[5]);
    // A shoulder hands on only part of a muscle, and the part differs by muscle: 0.15 of 34 goes
    // into 36, 0.28125 of 35 into 37. With o[34] = 0.8 and o[36] = 0.1 the result is 0.1 + 0.12 =
    // 0.22. The right side uses the same share 9 places on, 44 into 46.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[36], o[36] + 0.15f * o[34]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[37], o[37] + 0.28125f * o[35]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[46], o[46] + 0.28125f * o[44]);
    // The muscles of the missing bones end at 0, so folding the same pose again would add nothing
    // more.
    for (int32_t k : {3, 4, 5, 6, 7, 8, 34, 35, 43, 44})
        EXPECT_EQ(pose.m_DoFArray[k], 0.0f) << k;
}

TEST(HumanPose, NeutralWeight)
{
    HumanPose pose;
    EXPECT_FLOAT_EQ(HumanPoseNeutralWeight(pose, 0.1f), 1.0f);
    // Values count by their size: -0.2 is twice the 0.1 passed in, and with every body muscle
    // there the weight falls to exactly 0.
    for (float& v : pose.m_DoFArray)
        v = -0.2f;
    EXPECT_EQ(HumanPoseNeutralWeight(pose, 0.1f), 0.0f);
    // Only the left arm off: its muscles weigh with the arm below their bone.
    HumanPose arm;
    for (int32_t k = 36; k <= 42; ++k)
        arm.m_DoFArray[k] = 1.0f;
    float subtree[kHumanBoneCount];
    HumanSubtreeMass(kHips, subtree);
    double sum = 0.0, off = 0.0;
    // The expected weight is the share of mass still neutral. A muscle counts with the mass of its
    // bone's whole subtree, so a bone with several muscles enters the sum once for each. With a
    // sum of 10 and 2 of it in the arm, the result would be 0.8.
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
    {
        sum += subtree[BoneFromMuscle(k)];
        if (k >= 36 && k <= 42)
            off += subtree[BoneFromMuscle(k)];
    }
    EXPECT_NEAR(HumanPoseNeutralWeight(arm, 0.5f), (sum - off) / sum, 1e-6);
}

TEST(HumanPose, HandOverrideAndGoalOffsets)
{
    HandPose source;
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        source.m_DoFArray[k] = 0.1f * k;
    source.m_Override = 1.0f;
    source.m_CloseOpen = -0.5f;
    source.m_InOut = 0.25f;
    HandPose destination;
    HandPoseApplyOverride(source, destination);
    // At m_Override 1 the hand's own muscles drop out. One muscle in each group of four, the
    // second, takes m_InOut and the others take m_CloseOpen.
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        EXPECT_EQ(destination.m_DoFArray[k], k % 4 == 1 ? 0.25f : -0.5f) << k;
    source.m_Override = 0.5f;
    HandPoseApplyOverride(source, destination);
    // The rule is (1 - m_Override) times the muscle plus the offset, which is not scaled itself:
    // muscle 5 gives 0.25 + 0.25 = 0.5, and muscle 6 gives 0.3 - 0.5 = -0.2.
    EXPECT_FLOAT_EQ(destination.m_DoFArray[5], 0.5f * 0.5f + 0.25f);
    EXPECT_FLOAT_EQ(destination.m_DoFArray[6], 0.5f * 0.6f - 0.5f);
    EXPECT_EQ(HumanGoalRotationOffset(2).x(), 0.70710701f);
    EXPECT_TRUE(BitEqual(HumanGoalRotationOffset(0), float4(0.5f, -0.5f, 0.5f, 0.5f)));
}

TEST(HumanPoseBlending, BlendOfScalesCarriesTheNearerSign)
{
    struct Case
    {
        float w, expected;
    };
    // Sizes blend as powers, and the sign comes from the pose with more weight. From 1 towards -4
    // a weight of 0.6 gives -(4^0.6), about -2.30, and 0.4 gives 4^0.4, about 1.74. A linear blend
    // would pass through 0 on the way.
    for (const Case& c : {Case{0.6f, -std::pow(4.0f, 0.6f)}, Case{0.4f, std::pow(4.0f, 0.4f)}})
    {
        HumanPose destination, source;
        source.m_RootX.s = float4(-4.0f, 1.0f, 1.0f, 1.0f);
        HumanPoseBlend(destination, source, c.w, FullHumanPoseMask());
        EXPECT_FLOAT_EQ(destination.m_RootX.s.x(), c.expected) << c.w;
        EXPECT_FLOAT_EQ(destination.m_RootX.s.y(), 1.0f);
    }
}

TEST(HumanPoseBlending, BlendWeightsAndMasks)
{
    std::mt19937 rng(6);
    const HumanPose a = RandomHumanPose(rng), b = RandomHumanPose(rng);
    for (float w : {0.0f, -0.5f})
    {
        HumanPose d = a;
        HumanPoseBlend(d, b, w, FullHumanPoseMask());
        EXPECT_TRUE(SameMuscles(d, a, 0.0f));
        HumanPoseAddWeighted(d, b, w, FullHumanPoseMask());
        EXPECT_TRUE(SameMuscles(d, a, 0.0f));
        EXPECT_TRUE(SameFrames(d, a, 0.0f));
    }
    HumanPose d = a;
    HumanPoseBlend(d, b, 1.5f, FullHumanPoseMask());
    // A weight over 1 acts as 1: the source comes out exactly, not an extrapolation past it.
    EXPECT_TRUE(SameMuscles(d, b, 0.0f));
    EXPECT_TRUE(SameFrames(d, b, 0.0f));
    // Only body muscle 7 and goal 2.
    HumanPoseMask mask{1u << 8, 1u << (kHumanPoseMaskGoalBit + 2 - 32)};
    // Muscle 7 is bit 8 of the first word. Goal 2's bit lies beyond the first 32, so it is moved
    // down by 32 into the second word. What the mask leaves out keeps the destination's value.
    d = a;
    HumanPoseBlend(d, b, 0.25f, mask);
    EXPECT_FLOAT_EQ(d.m_DoFArray[7], 0.75f * a.m_DoFArray[7] + 0.25f * b.m_DoFArray[7]);
    EXPECT_EQ(d.m_DoFArray[6], a.m_DoFArray[6]);
    EXPECT_TRUE(AnimTestNear(d.m_GoalArray[2].m_X.t, a.m_GoalArray[2].m_X.t * 0.75f + b.m_GoalArray[2].m_X.t * 0.25f, 1e-5f));
    EXPECT_TRUE(BitEqual(d.m_GoalArray[1].m_X.t, a.m_GoalArray[1].m_X.t));
    EXPECT_TRUE(BitEqual(d.m_RootX.q, a.m_RootX.q));
    // q and -q blend to q.
    HumanPose p, n;
    p.m_RootX.q = NormalizeQuat(float4(0.3f, 0.1f, 0.2f, 0.9f));
    n.m_RootX.q = -p.m_RootX.q;
    // At equal weights the plain sum of q and -q is 0 and cannot be normalised, so the source's
    // sign has to be matched to the destination's before adding.
    HumanPoseBlend(p, n, 0.5f, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(p.m_RootX.q, NormalizeQuat(float4(0.3f, 0.1f, 0.2f, 0.9f)), 1e-6f));
    // Adding: muscles scale, rotations compose with a fraction of the source.
    d = a;
    HumanPoseAddWeighted(d, b, 0.5f, FullHumanPoseMask());
    EXPECT_FLOAT_EQ(d.m_DoFArray[20], a.m_DoFArray[20] + 0.5f * b.m_DoFArray[20]);
    // The weighted source is composed on the right of the destination; swapping the two would give
    // another frame.
    EXPECT_TRUE(AnimTestNear(d.m_RootX, ComposeXform(a.m_RootX, XformWeight(b.m_RootX, 0.5f)), 1e-6f));
}

TEST(HumanPoseBlending, MaskedCopy)
{
    std::mt19937 rng(7);
    const HumanPose source = RandomHumanPose(rng);
    HumanPose d = RandomHumanPose(rng);
    // Unlike a blend, a masked copy does not keep what the mask leaves out: d starts random, and
    // an empty mask must bring it to the default muscles and frames.
    HumanPoseCopyMasked(d, source, HumanPoseMask{0u, 0u});
    EXPECT_TRUE(SameMuscles(d, HumanPose(), 0.0f));
    EXPECT_TRUE(SameFrames(d, HumanPose(), 0.0f));
    HumanPoseCopyMasked(d, source, FullHumanPoseMask());
    EXPECT_TRUE(SameMuscles(d, source, 0.0f));
    EXPECT_TRUE(SameFrames(d, source, 0.0f));
    // Every bit but the last, through the masked path, agrees with the full copy there.
    HumanPose e;
    HumanPoseCopyMasked(e, source, HumanPoseMask{0xFFFFFFFFu, 0x03FFFFFFu});
    EXPECT_TRUE(SameFrames(e, source, 0.0f));
    // The cleared bit belongs to the right hand, so its muscle stays at 0 while the left hand's is
    // copied.
    EXPECT_EQ(e.m_RightHandPose.m_DoFArray[3], 0.0f);
    EXPECT_EQ(e.m_LeftHandPose.m_DoFArray[3], source.m_LeftHandPose.m_DoFArray[3]);
    HumanPose body = RandomHumanPose(rng);
    const xform root = body.m_RootX;
    HumanPoseCopy(body, source, true);
    EXPECT_TRUE(SameMuscles(body, source, 0.0f));
    EXPECT_TRUE(BitEqual(body.m_RootX.t, root.t));
}

TEST(HumanPoseBlending, WeightOfZeroAndOfHalf)
{
    std::mt19937 rng(8);
    HumanPose source = RandomHumanPose(rng);
    source.m_RootX.s = float4(-2.0f, 4.0f, 0.25f, 1.0f);
    HumanPose d;
    HumanPoseWeight(d, source, 0.0f);
    EXPECT_TRUE(SameMuscles(d, HumanPose(), 0.0f));
    EXPECT_TRUE(AnimTestSameRotation(d.m_RootX.q, QuatIdentity(), 1e-6f));
    EXPECT_TRUE(AnimTestNear(d.m_RootX.t, float4(0.0f), 0.0f));
    // The size is raised to the power of the weight and the sign stays: 2^0 = 1, so -2 becomes -1,
    // not 1.
    EXPECT_TRUE(BitEqual(d.m_RootX.s, float4(-1.0f, 1.0f, 1.0f, 1.0f)));

    // A weighted sum of one pose at one half.
    const float w = 0.5f;
    HumanPoseWeightedSum(d, &source, &w, 1);
    EXPECT_FLOAT_EQ(d.m_DoFArray[11], 0.5f * source.m_DoFArray[11]);
    EXPECT_TRUE(AnimTestNear(d.m_RootX.t, source.m_RootX.t * 0.5f, 1e-6f));
    EXPECT_TRUE(AnimTestNear(d.m_RootX.s, float4(-std::sqrt(2.0f), 2.0f, 0.5f, 1.0f), 1e-6f));
    const float4 q = source.m_RootX.q;
    // A single weight of 0.5 is 0.5 short of 1, and the identity quaternion fills that gap before
    // normalising.
    EXPECT_TRUE(AnimTestSameRotation(d.m_RootX.q, NormalizeQuat(q * 0.5f + float4(0.0f, 0.0f, 0.0f, 0.5f)), 1e-6f));
    // Weights over 1 add no identity.
    HumanPose pair[2] = {source, source};
    // This is the same rotation with the other sign. Added as they stand, the two would cancel, so
    // the sum has to bring them to one side first.
    pair[1].m_RootX.q = -q;
    const float weights[2] = {0.75f, 0.75f};
    HumanPoseWeightedSum(d, pair, weights, 2);
    EXPECT_TRUE(AnimTestSameRotation(d.m_RootX.q, q, 1e-6f));
    // Muscles are plain sums and are not divided by the total weight: 0.75 + 0.75 gives 1.5 times
    // the source.
    EXPECT_FLOAT_EQ(d.m_DoFArray[0], 1.5f * source.m_DoFArray[0]);
}
} // namespace
