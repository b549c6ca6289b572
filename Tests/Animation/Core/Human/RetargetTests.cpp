// Retargeting on the set-up test human: scale and placement of root and goals, feet goals from the
// sole to the ankle, the body frame landing on the pose's root, a second pose, and the way back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
// Holds the test human and six poses for its skeleton. Tests write muscles and goals through
// RetargetTo into local and then measure the skeleton to see what arrived.
class RetargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Setup comes first: creating the poses needs the skeleton and heap of the test human.
        h.Setup();
        for (SkeletonPose*& p : poses)
            p = CreateSkeletonPose(*h.skeleton, h.heap);
    }
    void TearDown() override
    {
        // The poses return to the heap of h, so they are released before the fixture destroys h.
        for (SkeletonPose* p : poses)
            DestroySkeletonPose(p, h.heap);
    }
    // Muscles, root and goals are drawn from -range..range, with the root height centred on 1. The
    // w of 1 before normalising rules out a zero quaternion and bounds the turn: at range 0.5 the
    // half-angle tangent is at most 0.5 * sqrt(3) = 0.87, or about 82 degrees in all.
    HumanPose RandomPose(std::mt19937& rng, float range)
    {
        std::uniform_real_distribution<float> v(-range, range);
        HumanPose pose;
        for (float& x : pose.m_DoFArray)
            x = v(rng);
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
        {
            pose.m_LeftHandPose.m_DoFArray[k] = v(rng);
            pose.m_RightHandPose.m_DoFArray[k] = v(rng);
        }
        pose.m_RootX = xform(float4(v(rng), 1.0f + v(rng), v(rng), 0.0f), NormalizeQuat(float4(v(rng), v(rng), v(rng), 1.0f)), float4(1.0f));
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = xform(float4(v(rng), v(rng), v(rng), 0.0f), NormalizeQuat(float4(v(rng), v(rng), v(rng), 1.0f)), float4(1.0f));
        return pose;
    }
    TestHuman h;
    // The first two slots are the named poses below; slots 2 to 5 are working poses handed to
    // RetargetFrom.
    SkeletonPose* poses[6] = {};
    // A reference to the slot, not a copy of its pointer, so it sees the pose SetUp stores there
    // later.
    SkeletonPose*& local = poses[0];
    SkeletonPose*& global = poses[1];
};

TEST_F(RetargetTest, ScaleDoublesRootAndGoalTranslations)
{
    std::mt19937 rng(31);
    // Both runs share one source, so the scale is the only difference between them.
    const HumanPose source = RandomPose(rng, 0.5f);
    HumanPose one, two;
    h.human->m_Scale = 1.0f;
    RetargetTo(*h.human, source, nullptr, XformIdentity(), one, *local, *global);
    h.human->m_Scale = 2.0f;
    RetargetTo(*h.human, source, nullptr, XformIdentity(), two, *local, *global);
    EXPECT_TRUE(AnimTestNear(two.m_RootX.t, one.m_RootX.t * 2.0f, 1e-5f));
    // Feet are left out because their goals also take the offset from sole to ankle, which a plain
    // factor of 2 does not describe.
    for (int32_t g : {kLeftHandGoal, kRightHandGoal})
        EXPECT_TRUE(AnimTestNear(two.m_GoalArray[g].m_X.t, source.m_GoalArray[g].m_X.t * 2.0f, 1e-5f));
    // A placement applies after the scale.
    const xform x(float4(1.0f, 0.0f, -2.0f, 0.0f), NormalizeQuat(float4(0.0f, 0.4f, 0.0f, 1.0f)), float4(1.0f));
    HumanPose placed;
    // The scale is still 2 here, so the result is compared with two. The placement is the outer
    // transform: it turns and moves the root translation that has already been scaled.
    RetargetTo(*h.human, source, nullptr, x, placed, *local, *global);
    EXPECT_TRUE(AnimTestNear(placed.m_RootX, ComposeXform(x, two.m_RootX), 1e-5f));
}

TEST_F(RetargetTest, FootGoalMovesFromTheSoleToTheAnkle)
{
    HumanPose source;
    source.m_GoalArray[kLeftFootGoal].m_X.t = float4(0.1f, 0.0f, 0.3f, 0.0f);
    source.m_GoalArray[kRightFootGoal].m_X.t = float4(-0.1f, 0.0f, 0.3f, 0.0f);
    // The x scale of 2 doubles the ankle offset on this foot, giving -0.1 - 2 * 0.08 = -0.26,
    // while the left foot gives 0.1 - 0.08 = 0.02.
    source.m_GoalArray[kRightFootGoal].m_X.s = float4(2.0f, 1.0f, 1.0f, 1.0f);
    HumanPose out;
    // Weights and look-at weight are set in the output before the call and must survive it, so a
    // caller has to fill them separately.
    out.m_GoalArray[0].m_WeightT = 0.25f;
    out.m_GoalArray[3].m_WeightR = 0.75f;
    out.m_LookAtWeight = float4(0.5f);
    h.human->m_Scale = 1.0f;
    RetargetTo(*h.human, source, nullptr, XformIdentity(), out, *local, *global);
    const float lg = HumanFootBottomHeight(*h.human, true);
    EXPECT_NEAR(lg, 0.08f, 1e-6f);
    // The goal rotation is the identity, so the whole shift falls on -x and the other components
    // stay as they were.
    EXPECT_TRUE(AnimTestNear(out.m_GoalArray[kLeftFootGoal].m_X.t, float4(0.1f - lg, 0.0f, 0.3f, 0.0f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(out.m_GoalArray[kRightFootGoal].m_X.t, float4(-0.1f - 2.0f * lg, 0.0f, 0.3f, 0.0f), 1e-6f));
    EXPECT_EQ(out.m_GoalArray[0].m_WeightT, 0.25f);
    EXPECT_EQ(out.m_GoalArray[3].m_WeightR, 0.75f);
    EXPECT_TRUE(BitEqual(out.m_LookAtWeight, float4(0.5f)));
}

TEST_F(RetargetTest, BodyFrameLandsOnTheRoot)
{
    std::mt19937 rng(32);
    for (int i = 0; i < 10; ++i)
    {
        const HumanPose source = RandomPose(rng, 0.6f);
        HumanPose out;
        RetargetTo(*h.human, source, nullptr, XformIdentity(), out, *local, *global);
        // Recomputes the global pose from local, so the checks measure the skeleton that was
        // actually written and not what the call left in global.
        SkeletonPoseComputeGlobal(*h.skeleton, *local, *global);
        // The centre of mass must match the output root, which already contains the scale; the
        // source root would differ by that factor.
        EXPECT_TRUE(AnimTestNear(HumanCenterOfMass(*h.human, *global), out.m_RootX.t, 1e-4f));
        // The body orientation reads a matrix whose columns are not all unit: it turns with the body
        // only to within a few thousandths.
        EXPECT_TRUE(AnimTestSameRotation(HumanBodyOrientation(*h.human, *global), out.m_RootX.q, 3e-3f));
        EXPECT_TRUE(AnimTestNear(out.m_RootX.t, source.m_RootX.t * h.human->m_Scale, 1e-5f));
        // The muscles reach the skeleton.
        HumanPose measured;
        // Reads the muscles back from the local pose. One muscle stands for the rest here; the way
        // back below compares the whole body.
        HumanSkeletonPoseToDoF(*h.human, *local, measured);
        EXPECT_NEAR(measured.m_DoFArray[39], source.m_DoFArray[39], 1e-4f);
    }
}

TEST_F(RetargetTest, SecondPoseGivesGoalsAndMuscles)
{
    std::mt19937 rng(33);
    const HumanPose first = RandomPose(rng, 0.5f);
    const HumanPose second = RandomPose(rng, 0.5f);
    HumanPose out;
    // With a second pose, the root still comes from the first while goals and muscles come from
    // the second.
    RetargetTo(*h.human, first, &second, XformIdentity(), out, *local, *global);
    // Exact equality: muscle values are passed on unchanged, without scale or rounding.
    EXPECT_EQ(out.m_DoFArray[10], second.m_DoFArray[10]);
    EXPECT_TRUE(AnimTestNear(out.m_GoalArray[2].m_X.t, second.m_GoalArray[2].m_X.t * h.human->m_Scale, 1e-5f));
    EXPECT_TRUE(AnimTestNear(out.m_RootX.t, first.m_RootX.t * h.human->m_Scale, 1e-5f));
    HumanPose measured;
    // Confirms that the second pose's muscles reached the skeleton too, and not just the output
    // record.
    HumanSkeletonPoseToDoF(*h.human, *local, measured);
    EXPECT_NEAR(measured.m_DoFArray[20], second.m_DoFArray[20], 1e-4f);
}

TEST_F(RetargetTest, RetargetFromMeasuresThePoseBack)
{
    std::mt19937 rng(34);
    for (int i = 0; i < 10; ++i)
    {
        HumanPose source = RandomPose(rng, 0.5f);
        HumanPose placed;
        RetargetTo(*h.human, source, nullptr, XformIdentity(), placed, *local, *global);
        HumanPose back;
        // Takes only the local pose as input. It depends on the RetargetTo call above, which wrote
        // local; the four extra poses are separate slots so that local is not overwritten and can
        // still be read below.
        RetargetFrom(*h.human, *local, back, *poses[2], *poses[3], *poses[4], *poses[5], 2);
        float worst = 0.0f;
        for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        {
            // The foot's frame points at the sole, not along the shin: handing the foot's twist to the
            // lower leg moves a little of it between the two.
            const bool footOrShinTwist = k == 22 || k == 23 || k == 24 || (k >= 30 && k <= 32);
            EXPECT_NEAR(back.m_DoFArray[k], placed.m_DoFArray[k], footOrShinTwist ? 1e-2f : 2e-3f) << k;
            // Keeps the largest error of the pass, which the check after the loop reports with the
            // pass number.
            worst = std::max(worst, std::fabs(back.m_DoFArray[k] - placed.m_DoFArray[k]));
        }
        EXPECT_LT(worst, 1e-2f) << i;
        EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[6], source.m_LeftHandPose.m_DoFArray[6], 1e-3f);
        // The measured root is free of the human's scale, so it compares with source and not with
        // placed.
        EXPECT_TRUE(AnimTestNear(back.m_RootX.t, source.m_RootX.t, 1e-3f));
        EXPECT_TRUE(AnimTestSameRotation(back.m_RootX.q, source.m_RootX.q, 1e-3f));
        // The goals are where the limb ends are, relative to the root.
        SkeletonPoseComputeGlobal(*h.skeleton, *local, *global);
        const int32_t hand = h.human->m_HumanBoneIndex[kRightHand];
        // Root and goal are both stored without the scale, and the goal is relative to the root.
        // Each translation is multiplied by the scale before composing; scaling just one would
        // miss the hand whenever the scale is not 1.
        const xform goal = ComposeXform(xform(back.m_RootX.t * h.human->m_Scale, back.m_RootX.q, float4(1.0f)),
                                        xform(back.m_GoalArray[kRightHandGoal].m_X.t * h.human->m_Scale, back.m_GoalArray[kRightHandGoal].m_X.q, float4(1.0f)));
        // Only the position is compared: the goal's rotation is not required to equal that of the
        // hand bone.
        EXPECT_TRUE(AnimTestNear(goal.t, global->m_X[hand].t, 1e-3f));
    }
}
} // namespace
