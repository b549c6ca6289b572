// Whole-human muscle conversions on the set-up test human: the round trip of random muscle sets,
// hand values, hand axes, and the limb twist operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/Animation/Core/HumanMuscle.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
class HumanMuscleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.Setup();
        pose = CreateSkeletonPose(*h.skeleton, h.heap);
        scratch = CreateSkeletonPose(*h.skeleton, h.heap);
        SkeletonPoseCopy(*h.local, *pose);
    }
    void TearDown() override
    {
        DestroySkeletonPose(scratch, h.heap);
        DestroySkeletonPose(pose, h.heap);
    }
    // Rotation of node n relative to the parent of node top, from the local pose.
    float4 RelativeRotation(int32_t n, int32_t top) const
    {
        float4 q = QuatIdentity();
        for (int32_t i = n;; i = h.skeleton->m_Node[i].m_ParentId)
        {
            q = NormalizeQuat(QuatProduct(pose->m_X[i].q, q));
            if (i == top)
                return q;
        }
    }
    int32_t Node(int32_t bone) const { return h.human->m_HumanBoneIndex[bone]; }
    TestHuman h;
    SkeletonPose* pose = nullptr;
    SkeletonPose* scratch = nullptr;
};

TEST_F(HumanMuscleTest, RandomMuscleSetsRoundTrip)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    float worst = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        HumanPose in;
        for (float& v : in.m_DoFArray)
            v = value(rng);
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
        {
            in.m_LeftHandPose.m_DoFArray[k] = value(rng);
            in.m_RightHandPose.m_DoFArray[k] = value(rng);
        }
        HumanDoFToSkeletonPose(*h.human, in, *pose);
        HumanPose out;
        HumanSkeletonPoseToDoF(*h.human, *pose, out);
        for (int32_t k = 0; k < kHumanMuscleCount; ++k)
            worst = std::max(worst, std::fabs(out.m_DoFArray[k] - in.m_DoFArray[k]));
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
            worst = std::max({worst, std::fabs(out.m_LeftHandPose.m_DoFArray[k] - in.m_LeftHandPose.m_DoFArray[k]),
                              std::fabs(out.m_RightHandPose.m_DoFArray[k] - in.m_RightHandPose.m_DoFArray[k])});
    }
    EXPECT_LT(worst, 1e-4f);
}

// The whole-body pass sets nodes four at a time; every node must come out bit for bit as
// SkeletonSetDoF gives it alone, for every parameterisation, for signed zeros, values far past the
// limits and limits of either sign, and with a node without Axes and an Euler node in between.
TEST_F(HumanMuscleTest, WholeBodyPassMatchesOneNodeAtATimeBitForBit)
{
    Skeleton& skeleton = *h.skeleton;
    const uint32_t types[] = {1, 2, 0, 3, 7};
    for (uint32_t i = 0; i < skeleton.m_AxesCount; ++i)
    {
        Axes& axes = skeleton.m_AxesArray[i];
        axes.m_Type = types[i % 5];
        if (i % 3 == 1)
            axes.m_Limit.m_Min = WithW(float4(0.3f, -0.2f, 0.0f, 0.0f), 0.0f);
        if (i % 4 == 2)
            axes.m_Limit.m_Max = WithW(float4(-0.4f, 0.0f, 0.5f, 0.0f), 0.0f);
    }
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 40.0f, -40.0f, 1e-30f};
    SkeletonPose* one = CreateSkeletonPose(*h.skeleton, h.heap);
    for (int run = 0; run < 200; ++run)
    {
        HumanPose in;
        int32_t k = 0;
        auto next = [&] { return run % 2 == 0 ? value(rng) : special[(k++ + run) % 7]; };
        for (float& v : in.m_DoFArray)
            v = next();
        for (int32_t m = 0; m < kHandMuscleCount; ++m)
        {
            in.m_LeftHandPose.m_DoFArray[m] = next();
            in.m_RightHandPose.m_DoFArray[m] = next();
        }
        HumanDoFToSkeletonPose(*h.human, in, *pose);
        SkeletonPoseCopy(*pose, *one);
        for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
            if (Node(bone) >= 0)
                SkeletonSetDoF(skeleton, *one, HumanBoneDoF(in, bone), Node(bone));
        for (int side = 0; side < 2; ++side)
        {
            const Hand& hand = side == 0 ? *h.leftHand : *h.rightHand;
            const float* v = (side == 0 ? in.m_LeftHandPose : in.m_RightHandPose).m_DoFArray;
            for (int32_t f = 0; f < kFingerCount; ++f)
                for (int32_t p = 0; p < kPhalangeCount; ++p)
                {
                    const int32_t node = hand.m_HandBoneIndex[f * kPhalangeCount + p];
                    if (node >= 0)
                        SkeletonSetDoF(skeleton, *one, float4(0.0f, p == 0 ? v[f * kFingerDoFCount + 1] : 0.0f,
                                                              p == 0 ? v[f * kFingerDoFCount] : v[f * kFingerDoFCount + p + 1], 0.0f), node);
                }
        }
        ASSERT_EQ(0, std::memcmp(pose->m_X.Get(), one->m_X.Get(), sizeof(xform) * skeleton.m_Count)) << "run " << run;
    }
    // A node without Axes between tangent nodes, and a node named twice: the later value wins.
    const int32_t nodes[] = {Node(kSpine), Node(kChest), 0, Node(kNeck), Node(kHead), Node(kLeftUpperArm), Node(kSpine),
                             Node(kRightUpperArm), Node(kLeftLowerArm)};
    float4 dof[9];
    for (float4& d : dof)
        d = float4(value(rng), value(rng), value(rng), 0.0f);
    SkeletonSetDoFs(skeleton, *pose, dof, nodes, 9);
    for (int i = 0; i < 9; ++i)
        SkeletonSetDoF(skeleton, *one, dof[i], nodes[i]);
    EXPECT_EQ(0, std::memcmp(pose->m_X.Get(), one->m_X.Get(), sizeof(xform) * skeleton.m_Count));
    DestroySkeletonPose(one, h.heap);
}

TEST_F(HumanMuscleTest, ZeroMusclesKeepTheReferenceFramesTurnedByThePreRotations)
{
    HumanPose zero;
    HumanDoFToSkeletonPose(*h.human, zero, *pose);
    // The spine has no pre-rotation: its local rotation is the reference one.
    EXPECT_TRUE(AnimTestSameRotation(pose->m_X[Node(kSpine)].q, h.local->m_X[Node(kSpine)].q, 1e-5f));
    // Translations and scales are never touched.
    for (uint32_t n = 0; n < pose->m_Count; ++n)
        EXPECT_TRUE(BitEqual(pose->m_X[n].t, h.local->m_X[n].t));
}

TEST_F(HumanMuscleTest, HandAxesSkipMissingPhalanges)
{
    // The thumb without its intermediate phalange: both other thumb bones point nowhere in particular.
    h.leftHand->m_HandBoneIndex[1] = -1;
    HandSetupAxes(*h.leftHand, *h.global, *h.skeleton, true);
    const Axes& proximal = h.skeleton->m_AxesArray[h.skeleton->m_Node[h.leftHand->m_HandBoneIndex[0]].m_AxesId];
    const Axes& distal = h.skeleton->m_AxesArray[h.skeleton->m_Node[h.leftHand->m_HandBoneIndex[2]].m_AxesId];
    EXPECT_EQ(proximal.m_Length, 1.0f);
    EXPECT_EQ(distal.m_Length, 1.0f);
    // The index finger: proximal and intermediate toward their next phalange, the distal three
    // quarters of its parent's distance.
    const Axes& indexDistal = h.skeleton->m_AxesArray[h.skeleton->m_Node[h.leftHand->m_HandBoneIndex[5]].m_AxesId];
    EXPECT_NEAR(indexDistal.m_Length, 0.75f * 0.03f, 1e-5f);
    float lengths[5];
    HandFingerLengths(*h.leftHand, *h.skeleton, lengths);
    EXPECT_NEAR(lengths[1], 0.03f + 0.03f + 0.0225f, 1e-5f);
    // The right hand mirrors the left: its axes turn the other way.
    const Axes& rightIndex = h.skeleton->m_AxesArray[h.skeleton->m_Node[h.rightHand->m_HandBoneIndex[3]].m_AxesId];
    EXPECT_EQ(rightIndex.m_Sgn.w(), -1.0f);
}

TEST_F(HumanMuscleTest, TwistSolveKeepsTheChildAndScalesTheTwist)
{
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> value(-0.8f, 0.8f);
    HumanPose in;
    for (float& v : in.m_DoFArray)
        v = value(rng);
    for (float factor : {1.0f, 0.0f, 0.5f})
    {
        HumanDoFToSkeletonPose(*h.human, in, *pose);
        const float4 handBefore = RelativeRotation(Node(kLeftHand), Node(kLeftLowerArm));
        const float4 armBefore = pose->m_X[Node(kLeftLowerArm)].q;
        const float4 handLocal = pose->m_X[Node(kLeftHand)].q;
        HumanTwistSolve(*h.human, *pose, *scratch, kLeftLowerArm, kLeftHand, float4(factor));
        EXPECT_TRUE(AnimTestSameRotation(RelativeRotation(Node(kLeftHand), Node(kLeftLowerArm)), handBefore, 1e-5f)) << factor;
        HumanPose out;
        HumanSkeletonPoseToDoF(*h.human, *pose, out);
        EXPECT_NEAR(out.m_DoFArray[40], factor * in.m_DoFArray[40], 1e-3f) << factor;
        if (factor == 1.0f)
        {
            EXPECT_TRUE(AnimTestSameRotation(pose->m_X[Node(kLeftLowerArm)].q, armBefore, 1e-4f));
            EXPECT_TRUE(AnimTestSameRotation(pose->m_X[Node(kLeftHand)].q, handLocal, 1e-4f));
        }
    }
    // The distribution over all eight pairs keeps every hand and foot where it was.
    HumanDoFToSkeletonPose(*h.human, in, *pose);
    const float4 footBefore = RelativeRotation(Node(kRightFoot), Node(kRightUpperLeg));
    HumanDistributeTwist(*h.human, *pose, *scratch);
    EXPECT_TRUE(AnimTestSameRotation(RelativeRotation(Node(kRightFoot), Node(kRightUpperLeg)), footBefore, 1e-4f));
}

TEST_F(HumanMuscleTest, HingeProjectionAndEndTwistKeepTheEndBone)
{
    std::mt19937 rng(23);
    for (int i = 0; i < 20; ++i)
    {
        // An arbitrary forearm rotation, off its hinge.
        pose->m_X[Node(kLeftLowerArm)].q = NormalizeQuat(QuatProduct(AnimTestRandomQuat(rng), h.local->m_X[Node(kLeftLowerArm)].q) * 0.3f +
                                                         h.local->m_X[Node(kLeftLowerArm)].q);
        const float4 endBefore = RelativeRotation(Node(kLeftLowerArm), Node(kLeftUpperArm));
        HumanProjectHingeTwist(*h.human, *pose, *scratch, kLeftUpperArm, kLeftLowerArm);
        EXPECT_TRUE(AnimTestSameRotation(RelativeRotation(Node(kLeftLowerArm), Node(kLeftUpperArm)), endBefore, 1e-4f));
        pose->m_X[Node(kLeftHand)].q = AnimTestRandomQuat(rng);
        const float4 handBefore = RelativeRotation(Node(kLeftHand), Node(kLeftLowerArm));
        HumanTransferEndTwist(*h.human, *pose, *scratch, kLeftLowerArm, kLeftHand);
        EXPECT_TRUE(AnimTestSameRotation(RelativeRotation(Node(kLeftHand), Node(kLeftLowerArm)), handBefore, 1e-4f));
    }
}

TEST_F(HumanMuscleTest, HingeProjectionLeavesAHingeRotation)
{
    HumanPose in;
    in.m_DoFArray[39] = 0.6f;
    in.m_DoFArray[40] = -0.3f;
    HumanDoFToSkeletonPose(*h.human, in, *pose);
    const float4 before = pose->m_X[Node(kLeftLowerArm)].q;
    const float4 upper = pose->m_X[Node(kLeftUpperArm)].q;
    HumanProjectHingeTwist(*h.human, *pose, *scratch, kLeftUpperArm, kLeftLowerArm);
    EXPECT_TRUE(AnimTestSameRotation(pose->m_X[Node(kLeftLowerArm)].q, before, 1e-5f));
    EXPECT_TRUE(AnimTestSameRotation(pose->m_X[Node(kLeftUpperArm)].q, upper, 1e-5f));
}
} // namespace
