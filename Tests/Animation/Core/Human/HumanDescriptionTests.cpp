// The human description: trait tables and their inverses, indices out of range, the reset record,
// creation and destruction, and the queries on bones, colliders, handles and fingers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Human.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
TEST(HumanTraits, ResetMassesSumToOne)
{
    Human human;
    float sum = 0.0f;
    for (float m : human.m_HumanBoneMass)
        sum += m;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kHips], 12.0f / 82.5f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kChest], 24.0f / 82.5f);
    float defaults = 0.0f;
    int required = 0;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        defaults += HumanBoneDefaultMass(b);
        required += HumanBoneRequired(b);
        EXPECT_EQ(human.m_HumanBoneIndex[b], -1);
        EXPECT_EQ(human.m_ColliderIndex[b], -1);
    }
    EXPECT_FLOAT_EQ(defaults, kHumanDefaultMassSum);
    EXPECT_EQ(required, 15);
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_LegStretch, 0.05f);
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_TRUE(human.m_Skeleton.IsNull() && human.m_ColliderArray.IsNull() && human.m_Handles.IsNull());
}

TEST(HumanTraits, BoneAndMuscleMaps)
{
    struct Case
    {
        int32_t bone, axis, muscle;
    };
    // Bone 0 has no muscle on the three axes, and other bones lack single ones, such as bone 3 on
    // axis 1 and bone 5 on axis 0; those pairs must give -1 rather than a neighbouring muscle's
    // number.
    const Case cases[] = {{0, 0, -1}, {0, 1, -1}, {0, 2, -1}, {3, 1, -1}, {19, 2, 25}, {1, 0, 20}, {1, 2, 18},
                          {7, 2, 0},  {10, 0, 11}, {13, 0, 38}, {18, 1, 51}, {23, 1, 17}, {5, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MuscleFromBone(c.bone, c.axis), c.muscle) << c.bone << " " << c.axis;
    int perAxis[3] = {0, 0, 0};
    for (int32_t m = 0; m < kHumanMuscleCount; ++m)
    {
        // This has to be an assertion that stops the test: an axis of -1 would index perAxis
        // before its first element.
        ASSERT_GE(MuscleAxis(m), 0);
        // Going from a muscle to its bone and axis and back must return the same number, so no two
        // muscles can share a bone and axis. The counts below add up to the 52 muscles: 12 + 17 +
        // 23.
        EXPECT_EQ(MuscleFromBone(BoneFromMuscle(m), MuscleAxis(m)), m);
        ++perAxis[MuscleAxis(m)];
    }
    EXPECT_EQ(perAxis[0], 12);
    EXPECT_EQ(perAxis[1], 17);
    EXPECT_EQ(perAxis[2], 23);
}

TEST(HumanTraits, HandMaps)
{
    // A hand has fifteen bones, three per finger, and twenty muscles, four per finger. Bone 5 is
    // finger 1, phalanx 2, and its axis 2 gives 1 * 4 + 3 = 7; bone 3 starts the same finger, so
    // its axis 1 gives 1 * 4 + 1 = 5. The second phalanx, bone 4, has nothing on axis 1.
    EXPECT_EQ(HandMuscleFromBone(5, 2), 7);
    EXPECT_EQ(HandMuscleFromBone(3, 0), -1);
    EXPECT_EQ(HandMuscleFromBone(3, 1), 5);
    EXPECT_EQ(HandMuscleFromBone(4, 1), -1);
    EXPECT_EQ(HandBoneFromMuscle(9), 6);
    std::set<int32_t> seen;
    for (int32_t m = 0; m < kHandMuscleCount; ++m)
    {
        const int32_t bone = HandBoneFromMuscle(m);
        // Within each group of four, muscle 1 is the spread on axis 1 of the first phalanx; the
        // other three bend a phalanx each about axis 2. Muscle 9 is 2 * 4 + 1, hence bone 6, the
        // first of finger 2.
        const int32_t axis = (m % 4) == 1 ? 1 : 2;
        EXPECT_EQ(HandMuscleFromBone(bone, axis), m);
        seen.insert(m);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(std::string(FingerName(0)) + " " + PhalangeName(2), "Thumb Distal");
    EXPECT_STREQ(FingerDoFName(1), "Spread");
}

TEST(HumanTraits, NamesAndDescriptions)
{
    EXPECT_STREQ(HumanBoneName(0), "Hips");
    EXPECT_STREQ(HumanBoneName(23), "Jaw");
    EXPECT_STREQ(MuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(MuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(MuscleName(25), "Left Toes Up-Down");
    const AxesDescription* leg = HumanAxesDescription(kLeftUpperLeg);
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->m_PreRotation[0], -0.268000007f);
    EXPECT_EQ(leg->m_MaxDegrees[2], 50.0f);
    EXPECT_EQ(HumanAxesDescription(kLeftFoot)->m_AxisOverride, -2);
    EXPECT_EQ(HumanAxesDescription(kRightUpperArm)->m_PreRotation[2], -0.363999993f);
    EXPECT_EQ(HandAxesDescription(6)->m_MinDegrees[1], -7.5f);
    EXPECT_EQ(HandAxesDescription(0)->m_Sign[3], -1.0f);
}

// Scripts reach the accessors with their own numbers.
TEST(HumanTraits, IndicesOutOfRange)
{
    for (int32_t bad : {-1, -100, 24, 1000})
    {
        EXPECT_STREQ(HumanBoneName(bad), "");
        EXPECT_EQ(HumanBoneRequired(bad), 0);
        EXPECT_EQ(MuscleFromBone(bad, 0), -1);
        EXPECT_EQ(HumanAxesDescription(bad), nullptr);
        EXPECT_EQ(HumanBoneChildCount(bad), 0);
    }
    for (int32_t bad : {-1, 52, 99999})
    {
        EXPECT_STREQ(MuscleName(bad), "");
        EXPECT_EQ(BoneFromMuscle(bad), -1);
        EXPECT_EQ(MuscleAxis(bad), -1);
        // The limits start at 0 so that the expected 1 and -1 can only come from the call. A
        // minimum above the maximum is an empty range and is how a muscle without limits is
        // reported.
        float lo = 0.0f, hi = 0.0f;
        Human human;
        HumanMuscleLimits(human, bad, lo, hi);
        EXPECT_EQ(lo, 1.0f);
        EXPECT_EQ(hi, -1.0f);
    }
    EXPECT_EQ(MuscleFromBone(1, 3), -1);
    EXPECT_EQ(MuscleFromBone(1, -1), -1);
    EXPECT_EQ(HandMuscleFromBone(15, 2), -1);
    EXPECT_EQ(HandMuscleFromBone(0, 3), -1);
    EXPECT_EQ(HandBoneFromMuscle(20), -1);
    EXPECT_EQ(HandBoneFromMuscle(-1), -1);
    EXPECT_EQ(HandAxesDescription(15), nullptr);
    EXPECT_STREQ(FingerName(5), "");
    EXPECT_STREQ(PhalangeName(-1), "");
    EXPECT_STREQ(FingerDoFName(4), "");
    Human human;
    EXPECT_TRUE(AnimTestNear(HumanHandleAxesXform(human, 0).t, float4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f));
}

TEST(HumanRecords, CreateAndDestroy)
{
    AnimTestCountingAllocator allocator;
    DestroyHuman(nullptr, allocator);
    DestroyHand(nullptr, allocator);
    Human* human = AllocateAnimationRecord<Human>(allocator, 16);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(human) % 16, 0u);
    human->m_ColliderCount = 3;
    human->m_ColliderArray = AllocateAnimationArray<animation::Collider>(allocator, 3, 16);
    Hand* hand = CreateHand(allocator);
    for (int32_t b = 0; b < kHandBoneCount; ++b)
        EXPECT_EQ(hand->m_HandBoneIndex[b], -1);
    human->m_LeftHand = hand;
    // Three live blocks: the human record, its collider array and the hand. DestroyHuman releases
    // the first two and leaves the hand that m_LeftHand points to, which takes the count from 3 to
    // 1.
    EXPECT_EQ(allocator.live, 3);
    DestroyHuman(human, allocator);
    // The hand has its own destruction.
    EXPECT_EQ(allocator.live, 1);
    DestroyHand(hand, allocator);
    EXPECT_EQ(allocator.live, 0);
}

// The human only points at the skeleton and pose, which the fixture creates and destroys. Nodes
// carry values derived from their index, so that a result tells which node it was read from.
class HumanQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Root, hips, left foot, and a thumb of three phalanges: nodes 0 .. 5.
        skeleton = CreateSkeleton(6, 5, heap);
        for (int32_t n = 1; n < 6; ++n)
        {
            skeleton->m_Node[n].m_ParentId = n - 1;
            // Node n uses axes n - 1, so a lookup that confuses the two indices reads another
            // length: the left foot is node 2, its axes are entry 1 and its length is 0.2.
            skeleton->m_Node[n].m_AxesId = n - 1;
            skeleton->m_AxesArray[n - 1].m_Length = 0.1f * n;
            skeleton->m_AxesArray[n - 1].m_PostQ = NormalizeQuat(float4(0.1f * n, 0.2f, 0.0f, 1.0f));
            skeleton->m_AxesArray[n - 1].m_Limit.m_Min = float4(-0.1f * n, -0.2f, -0.3f, 0.0f);
            skeleton->m_AxesArray[n - 1].m_Limit.m_Max = float4(0.1f * n, 0.2f, 0.3f, 0.0f);
        }
        pose = CreateSkeletonPose(*skeleton, heap);
        std::mt19937 rng(9);
        for (int32_t n = 0; n < 6; ++n)
            pose->m_X[n] = AnimTestRandomXform(rng);
        human.m_Skeleton = skeleton;
        human.m_SkeletonPose = pose;
        human.m_HumanBoneIndex[kHips] = 1;
        human.m_HumanBoneIndex[kLeftFoot] = 2;
        // Human is reset by its constructor, while the hand is reset here explicitly; the twelve
        // bones not set below then count as missing.
        hand.Reset();
        hand.m_HandBoneIndex[0] = 3;
        hand.m_HandBoneIndex[1] = 4;
        hand.m_HandBoneIndex[2] = 5;
    }
    void TearDown() override
    {
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(skeleton, heap);
    }
    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    Human human;
    Hand hand;
};

TEST_F(HumanQueryTest, BoneAxesAndLimits)
{
    EXPECT_FLOAT_EQ(HumanFootBottomHeight(human, true), 0.2f);
    // The right foot has no node, so its height is 0. That differs from the axes lookup, which
    // answers a missing bone with default axes of length 1.
    EXPECT_EQ(HumanFootBottomHeight(human, false), 0.0f);
    EXPECT_TRUE(AnimTestNear(HumanFootBottomHeightVector(human, true), float4(0.2f, 0.0f, 0.0f, 0.0f), 1e-7f));
    const Axes missing = HumanGetBoneAxes(human, kRightFoot);
    EXPECT_EQ(missing.m_Type, 3u);
    EXPECT_EQ(missing.m_Length, 1.0f);
    EXPECT_FLOAT_EQ(HumanGetBoneAxes(human, kHips).m_Length, 0.1f);
    float lo = 0.0f, hi = 0.0f;
    // Muscle 24 is the left foot's y axis.
    HumanMuscleLimits(human, 24, lo, hi);
    EXPECT_FLOAT_EQ(lo, -0.2f);
    EXPECT_FLOAT_EQ(hi, 0.2f);
    // Muscle 31 is a valid number, but its bone has no node in this human, so it gets the same
    // inverted range as a number out of bounds.
    HumanMuscleLimits(human, 31, lo, hi);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, -1.0f);
    const float4 q = NormalizeQuat(float4(0.3f, -0.2f, 0.5f, 1.0f));
    EXPECT_TRUE(AnimTestSameRotation(HumanAxesToBoneRotation(human, 2, HumanBoneToAxesRotation(human, 2, q)), q, 1e-6f));
}

TEST_F(HumanQueryTest, CopyAxesBetweenHumans)
{
    Skeleton* other = CreateSkeleton(6, 5, heap);
    for (int32_t n = 1; n < 6; ++n)
    {
        other->m_Node[n].m_ParentId = n - 1;
        // The destination numbers its axes in reverse, so the copy has to go through each
        // skeleton's own node. Its hips are node 4 with axes 5 - 4 = 1, which must receive the 0.1
        // of the source's axes 0.
        other->m_Node[n].m_AxesId = 5 - n;
    }
    Human destination;
    destination.m_Skeleton = other;
    destination.m_HumanBoneIndex[kHips] = 4;
    destination.m_HumanBoneIndex[kRightFoot] = 2;
    HumanCopyAxes(human, destination);
    EXPECT_FLOAT_EQ(other->m_AxesArray[1].m_Length, 0.1f);
    // The right foot exists only in the destination and the left foot only in the source; a bone
    // is copied when both have it, so this entry keeps its default length.
    EXPECT_EQ(other->m_AxesArray[3].m_Length, 1.0f);
    Hand destinationHand;
    destinationHand.Reset();
    destinationHand.m_HandBoneIndex[2] = 5;
    HandCopyAxes(hand, *skeleton, destinationHand, *other);
    EXPECT_FLOAT_EQ(other->m_AxesArray[0].m_Length, 0.5f);
    DestroySkeleton(other, heap);
}

TEST_F(HumanQueryTest, ColliderXformOnTheAxesFrame)
{
    animation::Collider colliders[1] = {};
    colliders[0].m_X = xform(float4(0.5f, 0.1f, 0.0f, 0.0f), NormalizeQuat(float4(0.0f, 0.3f, 0.0f, 1.0f)), float4(2.0f, 1.0f, 1.0f, 1.0f));
    human.m_ColliderArray = colliders;
    human.m_ColliderCount = 1;
    const xform bone = pose->m_X[1];
    EXPECT_TRUE(AnimTestNear(HumanColliderXform(human, bone, kHips), XformIdentity(), 0.0f));
    human.m_ColliderIndex[kHips] = 0;
    const xform frame(bone.t, NormalizeQuat(QuatProduct(bone.q, skeleton->m_AxesArray[0].m_PostQ)), bone.s);
    EXPECT_TRUE(AnimTestNear(HumanColliderXform(human, bone, kHips), AnimTestCompose(frame, colliders[0].m_X), 1e-4f));
    EXPECT_TRUE(AnimTestNear(HumanColliderXform(human, bone, kRightFoot), XformIdentity(), 0.0f));
    // The array is local to this test while the human belongs to the fixture, so the pointer is
    // cleared before the array goes away.
    human.m_ColliderArray = nullptr;
}

TEST_F(HumanQueryTest, HandleInTheAxesFrame)
{
    animation::Handle handles[1];
    handles[0].m_X = xform(float4(0.2f, 0.3f, -0.1f, 0.0f), NormalizeQuat(float4(0.1f, 0.0f, 0.4f, 1.0f)), float4(1.0f, 2.0f, 1.0f, 1.0f));
    handles[0].m_ParentHumanIndex = kLeftFoot;
    handles[0].m_ID = 7;
    human.m_Handles = handles;
    human.m_HandlesCount = 1;
    // The handle's frame seen from the bone's axes frame, both placed by the reference pose.
    const xform d = pose->m_X[2];
    const float4 axesQ = NormalizeQuat(QuatProduct(d.q, skeleton->m_AxesArray[1].m_PostQ));
    // The axes frame has unit scale, so the handle's result must carry the full scale itself, the
    // bone's times the handle's, as the last check expects.
    const xform axesFrame(d.t, axesQ, float4(1.0f, 1.0f, 1.0f, 1.0f));
    const xform handleGlobal = AnimTestCompose(d, handles[0].m_X);
    const xform result = HumanHandleAxesXform(human, 0);
    EXPECT_TRUE(AnimTestNear(AnimTestCompose(axesFrame, result).t, handleGlobal.t, 1e-4f));
    EXPECT_TRUE(AnimTestSameRotation(AnimTestCompose(axesFrame, result).q, handleGlobal.q, 1e-5f));
    EXPECT_TRUE(AnimTestNear(result.s, d.s * handles[0].m_X.s, 1e-6f));
    human.m_Handles = nullptr;
}

TEST_F(HumanQueryTest, FingerLengthsBasesAndTips)
{
    // Filled with 9 to show that a missing finger's length is written as 0. The base and tip
    // functions behave differently: they leave a missing finger's entry untouched, which the
    // marker reveals.
    float lengths[5] = {9, 9, 9, 9, 9};
    HandFingerLengths(hand, *skeleton, lengths);
    EXPECT_FLOAT_EQ(lengths[0], 0.3f + 0.4f + 0.5f);
    EXPECT_EQ(lengths[1], 0.0f);
    float4 bases[5], tips[5];
    const float4 marker(7.0f, 7.0f, 7.0f, 7.0f);
    for (int i = 0; i < 5; ++i)
        bases[i] = tips[i] = marker;
    HandFingerBasePositions(hand, *pose, bases);
    HandFingerTipPositions(hand, *skeleton, *pose, tips);
    EXPECT_TRUE(BitEqual(bases[0], pose->m_X[3].t));
    EXPECT_TRUE(BitEqual(tips[0], SkeletonNodeEndPoint(*skeleton, 5, *pose)));
    EXPECT_TRUE(BitEqual(bases[1], marker));
    EXPECT_TRUE(BitEqual(tips[4], marker));
}
} // namespace
