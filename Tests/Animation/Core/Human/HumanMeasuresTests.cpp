// Body measures of the test human: subtree masses, mass folding, segment centres, centre of mass,
// moment of inertia, body orientation, colliders and the weighted look-at rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
const std::initializer_list<int32_t> kAllOptionalBones = {kChest, kNeck, kLeftShoulder, kRightShoulder, kLeftToes,
                                                          kRightToes, kLeftEye, kRightEye, kJaw};

TEST(HumanMeasures, SubtreeMasses)
{
    float out[kHumanBoneCount];
    // The -1 fill shows which entries get written: a call must touch only the bones of the subtree
    // it starts from.
    std::fill(out, out + kHumanBoneCount, -1.0f);
    EXPECT_FLOAT_EQ(HumanSubtreeMass(kHips, out), 82.5f);
    EXPECT_FLOAT_EQ(out[kHips], 82.5f);
    EXPECT_FLOAT_EQ(out[kLeftUpperLeg], 10.0f + 4.0f + 0.8f + 0.2f);
    EXPECT_FLOAT_EQ(out[kLeftUpperArm], 2.0f + 1.5f + 0.5f);
    // Entries hold the mass of the bone with everything below it, in units out of 82.5. The trunk
    // comes to 2.5 + 24 + 1 + 4 + 2 * 4.5 = 40.5, each leg to 15, and 12 for the hips completes
    // 82.5.
    EXPECT_FLOAT_EQ(out[kSpine], 2.5f + 24.0f + 1.0f + 4.0f + 2.0f * (0.5f + 2.0f + 1.5f + 0.5f));
    for (int32_t leaf = 17; leaf < kHumanBoneCount; ++leaf)
    {
        std::fill(out, out + kHumanBoneCount, -1.0f);
        EXPECT_EQ(HumanSubtreeMass(leaf, out), HumanBoneDefaultMass(leaf));
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
            EXPECT_EQ(out[b], b == leaf ? HumanBoneDefaultMass(leaf) : -1.0f);
    }
}

TEST(HumanMeasures, FoldingMovesMissingMassInward)
{
    TestHuman full;
    Human reference;
    HumanFoldMissingBoneMass(*full.human);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
        EXPECT_EQ(full.human->m_HumanBoneMass[b], reference.m_HumanBoneMass[b]);

    TestHuman bare({kChest, kNeck, kLeftShoulder, kRightShoulder, kLeftToes});
    HumanFoldMissingBoneMass(*bare.human);
    const float* m = reference.m_HumanBoneMass;
    // The neck and shoulders hang on the chest, which is missing too, so their mass has to pass
    // through it to the spine: (2.5 + 24 + 1 + 0.5 + 0.5) / 82.5, about 0.345.
    EXPECT_FLOAT_EQ(bare.human->m_HumanBoneMass[kSpine], m[kSpine] + m[kChest] + m[kNeck] + m[kLeftShoulder] + m[kRightShoulder]);
    EXPECT_FLOAT_EQ(bare.human->m_HumanBoneMass[kLeftFoot], m[kLeftFoot] + m[kLeftToes]);
    EXPECT_EQ(bare.human->m_HumanBoneMass[kRightFoot], m[kRightFoot]);
    for (int32_t b : {kChest, kNeck, kLeftShoulder, kRightShoulder, kLeftToes})
        EXPECT_EQ(bare.human->m_HumanBoneMass[b], 0.0f);
    float sum = 0.0f;
    for (float x : bare.human->m_HumanBoneMass)
        sum += x;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

// The centres of the table, in double precision, from the bones' positions.
AnimTestVec ReferenceCenter(const TestHuman& h, int32_t bone)
{
    auto p = [&](int32_t b) { return AnimTestVec::From(h.Position(b)); };
    auto present = [&](int32_t b) { return h.human->m_HumanBoneIndex[b] >= 0; };
    auto mid = [&](int32_t a, int32_t b) { return (p(a) + p(b)) * 0.5; };
    switch (bone)
    {
    case kHips: return (p(1) + p(2) + p(7)) * (1.0 / 3.0);
    // Left and right bones alternate, so bone + 2 is the next joint on the same side: for bone 1
    // the centre lies halfway between bones 1 and 3.
    case 1: case 2: case 3: case 4: return mid(bone, bone + 2);
    // Without a chest, the spine's segment reaches up to the upper arms. The weights 0.45, 0.45
    // and 0.1 add up to 1, so the result is still a weighted mean of positions.
    case kSpine: return present(kChest) ? mid(7, 8) : (p(13) + p(14)) * 0.45 + p(7) * 0.1;
    case kChest:
        // The four-point mean needs the neck and both shoulders. If one is missing, the chest is
        // averaged with the two upper arms, which are required bones, instead.
        return present(9) && present(11) && present(12) ? (p(8) + p(9) + p(11) + p(12)) * 0.25 : (p(8) + p(13) + p(14)) * (1.0 / 3.0);
    case kNeck: return mid(9, 10);
    case 11: case 12: case 13: case 14: case 15: case 16: return mid(bone, bone + 2);
    default: return p(bone);
    }
}

TEST(HumanMeasures, CentreOfMassAndInertiaFollowTheTable)
{
    for (bool bare : {false, true})
    {
        TestHuman h(bare ? kAllOptionalBones : std::initializer_list<int32_t>{});
        AnimTestVec sum{0, 0, 0};
        double mass = 0.0;
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
        {
            if (h.human->m_HumanBoneIndex[b] < 0)
                continue;
            EXPECT_TRUE(AnimTestNear(HumanBoneCenter(*h.human, *h.global, b), ReferenceCenter(h, b).ToFloat4(), 1e-5f)) << b;
            sum = sum + ReferenceCenter(h, b) * h.human->m_HumanBoneMass[b];
            mass += h.human->m_HumanBoneMass[b];
        }
        // With bones missing, the masses counted here need not add up to 1, so the sum is divided
        // by the mass found. The centre has to be complete before the inertia loop, which measures
        // distances from it.
        const AnimTestVec c = sum * (1.0 / mass);
        EXPECT_TRUE(AnimTestNear(HumanCenterOfMass(*h.human, *h.global), c.ToFloat4(), 1e-5f)) << bare;
        double inertia = 0.0;
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
            if (h.human->m_HumanBoneIndex[b] >= 0)
            {
                const AnimTestVec d = ReferenceCenter(h, b) - c;
                inertia += h.human->m_HumanBoneMass[b] * d.Dot(d);
            }
        EXPECT_NEAR(HumanMomentOfInertia(*h.human, *h.global), inertia, 1e-5);
    }
}

TEST(HumanMeasures, LowerArmCentresMirror)
{
    TestHuman h;
    const float4 l = HumanBoneCenter(*h.human, *h.global, kLeftLowerArm);
    const float4 r = HumanBoneCenter(*h.human, *h.global, kRightLowerArm);
    EXPECT_TRUE(AnimTestNear(l, r * float4(-1.0f, 1.0f, 1.0f, 1.0f), 1e-6f));
}

TEST(HumanMeasures, BodyOrientationOfTheTPoseIsIdentityAndFollowsTheBody)
{
    TestHuman h;
    EXPECT_TRUE(AnimTestSameRotation(HumanBodyOrientation(*h.human, *h.global), QuatIdentity(), 1e-5f));
    // The whole pose turned: the body turns with it, and m_RootX is taken out.
    const float4 turn = NormalizeQuat(float4(0.1f, 0.5f, -0.2f, 1.0f));
    // Only the translations are turned, the node rotations stay as they were; the orientation must
    // therefore come from joint positions.
    for (uint32_t n = 0; n < h.global->m_Count; ++n)
        h.global->m_X[n].t = RotateVector(turn, h.global->m_X[n].t);
    EXPECT_TRUE(AnimTestSameRotation(HumanBodyOrientation(*h.human, *h.global), turn, 1e-4f));
    h.human->m_RootX.q = turn;
    EXPECT_TRUE(AnimTestSameRotation(HumanBodyOrientation(*h.human, *h.global), QuatIdentity(), 1e-4f));
    const xform body = HumanBodyXform(*h.human, *h.global);
    EXPECT_TRUE(BitEqual(body.t, HumanCenterOfMass(*h.human, *h.global)));
    EXPECT_TRUE(BitEqual(body.s, float4(1.0f, 1.0f, 1.0f, 1.0f)));
}

TEST(HumanMeasures, CollidersPerPresentBone)
{
    TestHuman h({kNeck, kJaw});
    // Bone lengths that tell the bones apart.
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
        if (h.human->m_HumanBoneIndex[b] >= 0)
            h.skeleton->m_AxesArray[h.skeleton->m_Node[h.human->m_HumanBoneIndex[b]].m_AxesId].m_Length = 0.1f + 0.01f * b;
    HumanSetupColliders(*h.human, *h.global);
    const float w = 0.36f, hip = 0.2f;
    // Colliders are numbered densely in bone order. A missing bone uses no number: with the neck,
    // bone 9, left out, the head, bone 10, gets collider 9.
    int32_t expected = 0;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        if (b == kNeck || b == kJaw)
        {
            EXPECT_EQ(h.human->m_ColliderIndex[b], -1);
            continue;
        }
        EXPECT_EQ(h.human->m_ColliderIndex[b], expected++);
    }
    auto collider = [&](int32_t b) -> const animation::Collider& { return h.human->m_ColliderArray[h.human->m_ColliderIndex[b]]; };
    const float headL = 0.1f + 0.01f * kHead;
    // Bone 10 has length 0.1 + 0.01 * 10 = 0.2, so the head's centre sits at 0.1 along x. Its x
    // scale is 0.6 * 0.36 = 0.216 and its y offset a fifth of that, 0.0432.
    EXPECT_FLOAT_EQ(collider(kHead).m_X.t.x(), 0.5f * headL);
    EXPECT_FLOAT_EQ(collider(kHead).m_X.s.x(), 0.6f * w);
    EXPECT_FLOAT_EQ(collider(kHead).m_X.t.y(), 0.2f * 0.6f * w);
    EXPECT_EQ(collider(kHead).m_Type, 2u);
    EXPECT_EQ(collider(kHips).m_X.t.x(), 0.0f);
    EXPECT_FLOAT_EQ(collider(kHips).m_X.s.z(), 1.5f * hip);
    EXPECT_FLOAT_EQ(collider(kLeftFoot).m_X.t.y(), -0.25f * 0.85f * w);
    EXPECT_EQ(collider(kLeftLowerArm).m_MinLimitX, -130.0f);
    EXPECT_EQ(collider(kRightLowerArm).m_MaxLimitX, 130.0f);
    EXPECT_EQ(collider(kLeftLowerLeg).m_YMotionType, 1u);
    EXPECT_FLOAT_EQ(collider(kLeftUpperArm).m_X.s.y(), 0.25f * (0.1f + 0.01f * kLeftUpperArm));
    EXPECT_TRUE(BitEqual(collider(kChest).m_X.q, QuatIdentity()));
    EXPECT_EQ(collider(kLeftEye).m_X.s.y(), 1.0f);
}

TEST(HumanMeasures, CollidersNeverPassTheArray)
{
    TestHuman h;
    // The count acts as the capacity: the hips and upper legs take 0 to 2, and from the fourth
    // bone on the index is -1 instead of one past the array.
    h.human->m_ColliderCount = 3;
    HumanSetupColliders(*h.human, *h.global);
    EXPECT_EQ(h.human->m_ColliderIndex[kRightUpperLeg], 2);
    EXPECT_EQ(h.human->m_ColliderIndex[kLeftLowerLeg], -1);
    EXPECT_EQ(h.human->m_ColliderIndex[kJaw], -1);
}

TEST(HumanMeasures, LookAtRotation)
{
    const float4 p(0.0f, 1.6f, 0.0f, 0.0f), o(0.0f, 1.7f, 0.1f, 0.0f);
    const float4 v(0.0f, 0.0f, 1.0f, 0.0f);
    const float4 q = QuatIdentity();
    // With no look ray the turn is from the pivot-to-origin direction; a target along it needs none.
    const float4 none(0.0f, 0.0f, 0.0f, 0.0f);
    const float4 a = o - p;
    const float4 ahead = p + a * 3.0f;
    for (float w : {0.0f, 0.5f, 1.0f})
        EXPECT_TRUE(AnimTestSameRotation(LookAtRotation(p, o, q, none, ahead, w), QuatIdentity(), 1e-5f));
    const float4 target(1.0f, 1.8f, 2.0f, 0.0f);
    EXPECT_TRUE(AnimTestSameRotation(LookAtRotation(p, o, q, v, target, 0.0f), QuatIdentity(), 1e-6f));
    const float4 full = LookAtRotation(p, o, q, v, target, 1.0f);
    const float d = Length4(target - o);
    // The start direction runs from the pivot to a point at distance d from the origin, against v.
    // With d about 2.149 that is (0, 0.1, -2.049), and the full turn must bring it onto the line
    // from pivot to target.
    const float4 from = (o - RotateVector(q, v * d)) - p;
    const float4 turned = RotateVector(full, from);
    EXPECT_TRUE(AnimTestNear(NormalizeVector3(turned), NormalizeVector3(target - p), 1e-5f));
    // The weight scales the half-angle tangent about the same axis.
    const float4 half = LookAtRotation(p, o, q, v, target, 0.5f);
    // The vector part's length over w is the tangent of half the angle. A full turn of 60 degrees
    // has 0.577, and at weight 0.5 it becomes 0.289, a turn of about 32 degrees, not 30.
    EXPECT_NEAR(std::sqrt(Dot3(half, half)) / half.w(), 0.5f * std::sqrt(Dot3(full, full)) / full.w(), 1e-4f);
    EXPECT_TRUE(AnimTestNear(NormalizeVector3(half), NormalizeVector3(full), 1e-5f));
    // Opposite directions still give a unit rotation.
    const float4 behind = p - a * 2.0f;
    // Opposite vectors have a zero cross product, so the axis must be chosen some other way; any
    // perpendicular one is right, and so only the turned direction and unit length are checked.
    const float4 flip = LookAtRotation(p, o, q, none, behind, 1.0f);
    EXPECT_NEAR(Dot4(flip, flip), 1.0f, 1e-5f);
    EXPECT_TRUE(AnimTestNear(NormalizeVector3(RotateVector(flip, a)), NormalizeVector3(behind - p), 1e-4f));
}
} // namespace
