// Human creation and setup on the test human: root frame and scale, the local reference pose, the
// body bones' Axes, the collider inverse, and ValidateHuman on damaged records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Runtime/Animation/Core/HumanSetup.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
TEST(HumanSetup, CreateWithSkeleton)
{
    AnimationHeapAllocator heap(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(3, 2, heap);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, heap);
    Human* empty = CreateHumanWithSkeleton(skeleton, pose, 0, 0, heap);
    EXPECT_TRUE(empty->m_Handles.IsNull());
    EXPECT_TRUE(empty->m_ColliderArray.IsNull());
    EXPECT_EQ(empty->m_Skeleton.Get(), skeleton);
    Human* human = CreateHumanWithSkeleton(skeleton, pose, 2, 3, heap);
    // The last element of each array is checked, which shows that the defaults reach the end: all
    // bits set in the two handle indices, type 1 and the identity frame in a collider.
    EXPECT_EQ(human->m_Handles[1].m_ParentHumanIndex, 0xFFFFFFFFu);
    EXPECT_EQ(human->m_Handles[1].m_ID, 0xFFFFFFFFu);
    EXPECT_EQ(human->m_ColliderArray[2].m_Type, 1u);
    EXPECT_TRUE(AnimTestNear(human->m_ColliderArray[2].m_X, XformIdentity(), 0.0f));
    EXPECT_EQ(human->m_Scale, 1.0f);
    // Both humans point at the same skeleton and pose, so destroying a human must leave those
    // alone. The test frees them itself, after the humans.
    DestroyHuman(human, heap);
    DestroyHuman(empty, heap);
    DestroySkeletonPose(pose, heap);
    DestroySkeleton(skeleton, heap);
}

TEST(HumanSetup, RootScaleLocalPoseAndAxes)
{
    TestHuman h;
    // Lift the whole body so that its centre of mass stands exactly 1 above the origin.
    const float4 c0 = HumanCenterOfMass(*h.human, *h.global);
    // Node 0 stays where it is. Moving all other nodes by one amount moves the mass-weighted mean
    // by the same amount: from a height of 0.9 a lift of 0.1 gives 1. m_Scale must then be 1,
    // since it is the height of that centre.
    for (uint32_t n = 1; n < h.global->m_Count; ++n)
        h.global->m_X[n].t += float4(0.0f, 1.0f - c0.y(), 0.0f, 0.0f);
    HumanSetup(*h.human, *h.global);
    EXPECT_NEAR(h.human->m_Scale, 1.0f, 1e-5f);
    EXPECT_TRUE(AnimTestNear(h.human->m_RootX.t, HumanCenterOfMass(*h.human, *h.global), 1e-6f));
    EXPECT_TRUE(AnimTestSameRotation(h.human->m_RootX.q, QuatIdentity(), 1e-5f));
    // The local reference pose composes back to the global one.
    SkeletonPose* check = CreateSkeletonPose(*h.skeleton, h.heap);
    // HumanSetup is given the moved global pose and rewrites the human's local reference pose from
    // it, so composing the local pose again must lead back to the global one.
    SkeletonPoseComputeGlobal(*h.skeleton, *h.local, *check);
    for (uint32_t n = 0; n < h.global->m_Count; ++n)
        EXPECT_TRUE(AnimTestNear(check->m_X[n], h.global->m_X[n], 1e-5f)) << n;
    DestroySkeletonPose(check, h.heap);
    // Bone axes toward the next bone, the feet down to the sole, the hand continuing the forearm.
    auto axes = [&](int32_t bone) { return HumanGetBoneAxes(*h.human, bone); };
    // The bone's direction in space: the x axis carried through m_PostQ first and then through the
    // node's global rotation.
    auto axis = [&](int32_t bone) {
        const float4 q = h.global->m_X[h.human->m_HumanBoneIndex[bone]].q;
        return RotateVector(NormalizeQuat(QuatProduct(q, axes(bone).m_PostQ)), float4(1.0f, 0.0f, 0.0f, 0.0f));
    };
    EXPECT_NEAR(axes(kLeftUpperLeg).m_Length, Length4(h.Position(kLeftLowerLeg) - h.Position(kLeftUpperLeg)), 1e-5f);
    EXPECT_TRUE(AnimTestNear(axis(kLeftUpperArm), float4(-1.0f, 0.0f, 0.0f, 0.0f), 1e-5f));
    // The foot's length is its height above y = 0, not the distance to the toes, and its axis
    // points straight down. HumanFootBottomHeight returns that same height.
    EXPECT_NEAR(axes(kLeftFoot).m_Length, h.Position(kLeftFoot).y(), 1e-6f);
    EXPECT_TRUE(AnimTestNear(axis(kLeftFoot), float4(0.0f, -1.0f, 0.0f, 0.0f), 1e-5f));
    EXPECT_NEAR(HumanFootBottomHeight(*h.human, false), h.Position(kRightFoot).y(), 1e-6f);
    EXPECT_NEAR(axes(kLeftHand).m_Length, 0.5f * Length4(h.Position(kLeftHand) - h.Position(kLeftLowerArm)), 1e-5f);
    EXPECT_TRUE(AnimTestNear(axis(kRightHand), float4(1.0f, 0.0f, 0.0f, 0.0f), 1e-5f));
    EXPECT_TRUE(AnimTestNear(axis(kHead), float4(0.0f, 1.0f, 0.0f, 0.0f), 1e-5f));
    EXPECT_NEAR(axes(kHead).m_Length, Length4(h.Position(kHead) - h.Position(kNeck)), 1e-5f);
    EXPECT_EQ(axes(kLeftUpperLeg).m_Type, 1u);
    // Limits are held in radians: -90 degrees is about -1.5708.
    EXPECT_NEAR(axes(kLeftUpperLeg).m_Limit.m_Min.z(), -90.0f * 0.0174532924f, 1e-6f);
    // Every muscle at 0 leaves the bones in the reference frame turned by their pre-rotations; for a
    // bone without pre-rotation that is the reference pose itself.
    SkeletonPose* zero = CreateSkeletonPose(*h.skeleton, h.heap);
    SkeletonPoseCopy(*h.local, *zero);
    SkeletonSetDoF(*h.skeleton, *zero, float4(0.0f), h.human->m_HumanBoneIndex[kSpine]);
    // The identity is expected because the spine's reference rotation on the test human is the
    // identity. If the test human ever gets a turned spine, that rotation belongs here instead.
    EXPECT_TRUE(AnimTestSameRotation(zero->m_X[h.human->m_HumanBoneIndex[kSpine]].q, QuatIdentity(), 1e-5f));
    DestroySkeletonPose(zero, h.heap);
}

TEST(HumanSetup, WithoutNeckTheHeadIsHalfTheChestToHeadLength)
{
    TestHuman h({kNeck});
    HumanSetup(*h.human, *h.global);
    const float chestToHead = Length4(h.Position(kHead) - h.Position(kChest));
    // With a neck the head takes the full neck-to-head length. Each of the two bones taken away
    // here halves the share, and the distance starts at the nearest bone left below the head. A
    // chest-to-head distance of 0.4 gives the head 0.2; with the chest gone too, a spine-to-head
    // distance of 0.6 gives 0.15. The bone at the lower end points to the head and takes the whole
    // distance.
    EXPECT_NEAR(HumanGetBoneAxes(*h.human, kHead).m_Length, 0.5f * chestToHead, 1e-5f);
    EXPECT_NEAR(HumanGetBoneAxes(*h.human, kChest).m_Length, chestToHead, 1e-5f);
    TestHuman bare({kNeck, kChest});
    HumanSetup(*bare.human, *bare.global);
    EXPECT_NEAR(HumanGetBoneAxes(*bare.human, kSpine).m_Length, Length4(bare.Position(kHead) - bare.Position(kSpine)), 1e-5f);
    EXPECT_NEAR(HumanGetBoneAxes(*bare.human, kHead).m_Length, 0.25f * Length4(bare.Position(kHead) - bare.Position(kSpine)), 1e-5f);
}

// A bone left unmapped (-1, or any negative index) or naming a node past the pose is never read:
// each measure leaves out what needs it, and the set-up builds the rest as for the whole human.
TEST(HumanSetup, UnmappedOrStrayBonesAreLeftOutAndNeverRead)
{
    const float4 turn = NormalizeQuat(float4(0.1f, 0.5f, -0.2f, 1.0f));
    // Turns the positions about the origin and leaves the node rotations alone. The test human's
    // body orientation is the identity beforehand, so this turn is exactly what the measures must
    // report afterwards.
    auto turnPose = [&](TestHuman& t) {
        for (uint32_t n = 0; n < t.global->m_Count; ++n)
            t.global->m_X[n].t = RotateVector(turn, t.global->m_X[n].t);
    };
    TestHuman intact;
    turnPose(intact);
    HumanSetup(*intact.human, *intact.global);
    // The first node past the pose, or a far one.
    const int32_t justPast = static_cast<int32_t>(intact.global->m_Count);
    struct Case
    {
        const char* name;
        int32_t bone;
        int32_t node;
        std::vector<int32_t> centresLost; // the bones whose segment centre needs it
        bool orientationLost;             // a hip or shoulder: the body has no frame
    };
    // A segment's centre also depends on the next bone, so a lost bone can cost its parent the
    // centre too: without the left lower leg the upper leg has none. The hips need the spine as
    // well as the left upper leg, while the toes end their chain and lose only their own. The node
    // values cover -1, another negative, the first index past the pose and one far past it.
    const Case cases[] = {
        {"left upper leg unmapped", kLeftUpperLeg, -1, {kHips, kLeftUpperLeg}, true},
        {"left lower leg unmapped", kLeftLowerLeg, -1, {kLeftUpperLeg, kLeftLowerLeg}, false},
        {"spine unmapped", kSpine, -1, {kHips, kSpine}, false},
        {"head unmapped", kHead, -1, {kNeck, kHead}, false},
        {"right upper arm just past the pose", kRightUpperArm, justPast, {kRightShoulder, kRightUpperArm}, true},
        {"right hand far past the pose", kRightHand, 5000, {kRightLowerArm, kRightHand}, false},
        {"left toes negative", kLeftToes, -7, {kLeftToes}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestHuman h;
        turnPose(h);
        h.human->m_HumanBoneIndex[c.bone] = c.node;
        // The whole human's centres of the bones that keep theirs.
        auto lost = [&](int32_t b) { return std::find(c.centresLost.begin(), c.centresLost.end(), b) != c.centresLost.end(); };
        float4 weighted(0.0f);
        float mass = 0.0f;
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
        {
            if (lost(b))
                continue;
            // The expected centre is divided by the mass of the bones that keep theirs, not by the
            // whole mass; otherwise each lost bone would pull the result towards the origin.
            weighted += HumanBoneCenter(*intact.human, *intact.global, b) * h.human->m_HumanBoneMass[b];
            mass += h.human->m_HumanBoneMass[b];
        }
        const float4 centre = weighted / float4(mass);
        const float4 orientation = c.orientationLost ? QuatIdentity() : turn;

        // Setup accepts a human with unmapped or stray bones, whereas ValidateHuman further down
        // refuses a node index past the skeleton.
        ASSERT_TRUE(HumanSetup(*h.human, *h.global));
        EXPECT_TRUE(AnimTestNear(h.human->m_RootX.t, WithW(centre, 0.0f), 1e-5f));
        EXPECT_TRUE(AnimTestSameRotation(h.human->m_RootX.q, orientation, 1e-4f));
        EXPECT_NEAR(h.human->m_Scale, centre.y(), 1e-5f);
        // The bone has no axes of its own; one far from it has the whole human's.
        EXPECT_EQ(HumanGetBoneAxes(*h.human, c.bone).m_Type, 3u);
        EXPECT_NEAR(HumanGetBoneAxes(*h.human, kLeftHand).m_Length, HumanGetBoneAxes(*intact.human, kLeftHand).m_Length, 1e-6f);
        HumanSetupColliders(*h.human, *h.global);
        EXPECT_EQ(h.human->m_ColliderIndex[c.bone], -1);

        // The measures on their own, with the root frame taken back to the identity.
        h.human->m_RootX = XformIdentity();
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
        {
            const float4 whole = HumanBoneCenter(*intact.human, *intact.global, b);
            EXPECT_TRUE(AnimTestNear(HumanBoneCenter(*h.human, *h.global, b), lost(b) ? float4(0.0f) : whole, 1e-6f)) << b;
        }
        EXPECT_TRUE(AnimTestNear(HumanCenterOfMass(*h.human, *h.global), centre, 1e-5f));
        EXPECT_TRUE(AnimTestSameRotation(HumanBodyOrientation(*h.human, *h.global), orientation, 1e-4f));
        EXPECT_TRUE(std::isfinite(HumanMomentOfInertia(*h.human, *h.global)));
    }
    // Bone numbers just outside the valid range, at either end, give a zero centre even on a whole
    // human.
    EXPECT_TRUE(AnimTestNear(HumanBoneCenter(*intact.human, *intact.global, kHumanBoneCount), float4(0.0f), 0.0f));
    EXPECT_TRUE(AnimTestNear(HumanBoneCenter(*intact.human, *intact.global, -1), float4(0.0f), 0.0f));
}

// A pose that is not the skeleton's, or a human without one, is refused before anything reads it.
TEST(HumanSetup, APoseOfAnotherSkeletonIsRefused)
{
    struct Case
    {
        const char* name;
        uint32_t globalCount; // 0: the skeleton's own count
        uint32_t localCount;
        bool skeleton;
    };
    const Case cases[] = {
        {"a global pose of three nodes", 3, 0, true},
        {"a reference pose of three nodes", 0, 3, true},
        {"no skeleton", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestHuman h;
        Skeleton* small = CreateSkeleton(3, 2, h.heap);
        SkeletonPose* smallPose = CreateSkeletonPose(*small, h.heap);
        for (uint32_t n = 0; n < smallPose->m_Count; ++n)
            smallPose->m_X[n] = XformIdentity();
        if (c.localCount != 0)
            h.human->m_SkeletonPose = smallPose;
        if (!c.skeleton)
            h.human->m_Skeleton = nullptr;
        // A marker that a completed setup would overwrite. Finding 2 again after the refusal shows
        // that the scale was not written.
        h.human->m_Scale = 2.0f;
        {
            LogCapture log(LogCapture::kQuietConsole);
            EXPECT_FALSE(HumanSetup(*h.human, c.globalCount != 0 ? *smallPose : *h.global));
            ASSERT_EQ(log.Texts().size(), 1u);
            EXPECT_NE(log.Texts()[0].find("Human setup"), std::string::npos) << log.Texts()[0];
        }
        EXPECT_EQ(h.human->m_Scale, 2.0f);
        // The human gets its own pose and skeleton back before the small ones are destroyed, so
        // that it does not end up pointing at freed memory.
        h.human->m_SkeletonPose = h.local;
        h.human->m_Skeleton = h.skeleton;
        DestroySkeletonPose(smallPose, h.heap);
        DestroySkeleton(small, h.heap);
    }
}

TEST(HumanSetup, ColliderXformAndItsInverseAgree)
{
    TestHuman h;
    HumanSetup(*h.human, *h.global);
    HumanSetupColliders(*h.human, *h.global);
    std::mt19937 rng(12);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        xform x = AnimTestRandomXform(rng);
        x.s = float4(1.0f);
        const xform collider = HumanColliderXform(*h.human, x, bone);
        // A bone without a collider comes back as the identity, as the end of this test shows, and
        // would fail here. The loop therefore also requires every bone of the test human to have
        // one.
        EXPECT_TRUE(AnimTestNear(HumanBoneXformFromCollider(*h.human, collider, bone), x, 2e-4f)) << bone;
    }
    EXPECT_TRUE(AnimTestNear(HumanBoneXformFromCollider(*h.human, XformIdentity(), 99), XformIdentity(), 0.0f));
    h.human->m_ColliderIndex[kHips] = -1;
    EXPECT_TRUE(AnimTestNear(HumanBoneXformFromCollider(*h.human, h.global->m_X[1], kHips), XformIdentity(), 0.0f));
}

// Starts from a human that has been through the whole set-up. The mass of missing bones is folded
// first, because HumanSetup places the root at the centre of mass and so depends on the masses.
// gtest builds a new fixture for each test, so changes to h do not reach the next one.
class ValidateHumanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HumanFoldMissingBoneMass(*h.human);
        HumanSetup(*h.human, *h.global);
        HumanSetupColliders(*h.human, *h.global);
    }
    TestHuman h;
};

TEST_F(ValidateHumanTest, ASetUpHumanPasses)
{
    LogCapture log;
    EXPECT_TRUE(ValidateHuman(*h.human, "Hero"));
    // A human that passes must do so silently, without a single log message.
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(ValidateHumanTest, DamagedHumansAreRefused)
{
    struct Case
    {
        const char* name;
        void (*damage)(TestHuman&);
        const char* what;
    };
    // -1 marks an unmapped bone, so -7 is refused, and a required bone such as LeftLowerArm may
    // not be -1 either. Node 0 may not carry a bone. A parent has to stand before its child in the
    // node array, so node 3 under node 7 fails.
    const Case cases[] = {
        {"bone past the nodes", [](TestHuman& t) { t.human->m_HumanBoneIndex[kSpine] = 5000; }, "bone Spine names node 5000"},
        {"negative bone", [](TestHuman& t) { t.human->m_HumanBoneIndex[kChest] = -7; }, "bone Chest names node -7"},
        {"bone on the root", [](TestHuman& t) { t.human->m_HumanBoneIndex[kJaw] = 0; }, "bone Jaw names node 0"},
        {"required bone missing", [](TestHuman& t) { t.human->m_HumanBoneIndex[kLeftLowerArm] = -1; }, "required bone LeftLowerArm"},
        {"hand bone past the nodes", [](TestHuman& t) { t.leftHand->m_HandBoneIndex[4] = 999; }, "left hand bone 4"},
        {"hand used but absent", [](TestHuman& t) { t.human->m_RightHand = nullptr; }, "right hand is used but missing"},
        {"zero scale", [](TestHuman& t) { t.human->m_Scale = 0.0f; }, "scale"},
        {"no mass", [](TestHuman& t) { std::fill(t.human->m_HumanBoneMass, t.human->m_HumanBoneMass + kHumanBoneCount, 0.0f); }, "no mass"},
        {"collider past the array", [](TestHuman& t) { t.human->m_ColliderIndex[kHead] = 1000; }, "collider 1000"},
        {"parent after the child", [](TestHuman& t) { t.skeleton->m_Node[3].m_ParentId = 7; }, "node 3 has parent 7"},
        {"axes past the array", [](TestHuman& t) { t.skeleton->m_Node[2].m_AxesId = 400; }, "node 2 has parent"},
        {"pose of another size", [](TestHuman& t) { t.local->m_Count = 3; }, "reference pose"},
        {"no skeleton", [](TestHuman& t) { t.human->m_Skeleton = nullptr; }, "no skeleton"},
        {"a node without axes", [](TestHuman& t) { t.skeleton->m_Node[t.human->m_HumanBoneIndex[kLeftToes]].m_AxesId = -1; }, "bone LeftToes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case damages a human of its own; the fixture's h would carry the damage into the
        // next case.
        TestHuman fresh;
        HumanSetup(*fresh.human, *fresh.global);
        c.damage(fresh);
        // Created after the setup and the damage, so that only what ValidateHuman logs is counted.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateHuman(*fresh.human, "Hero"));
        // Exactly one message per refused human, naming both the human and the damaged part. The
        // ASSERT also keeps the indexing below off an empty list.
        ASSERT_EQ(log.Texts().size(), 1u);
        EXPECT_NE(log.Texts()[0].find("'Hero'"), std::string::npos) << log.Texts()[0];
        EXPECT_NE(log.Texts()[0].find(c.what), std::string::npos) << log.Texts()[0];
    }
}
} // namespace
