// Humanoid IK on the set-up test human: the limb and finger solvers, goals reached, stretched and
// weighted, goal rotations, the look-at, and the degenerate limbs that leave the pose alone.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Animation/Core/HumanIK.h"
#include "Runtime/Animation/Core/HumanMuscle.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
// P reads global, while the solvers' result is judged from local, so a test has to call Refresh
// after solving and before it measures positions. Goals are built from P as well, which ties them
// to the bent start pose.
class HumanIKTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.Setup();
        local = CreateSkeletonPose(*h.skeleton, h.heap);
        global = CreateSkeletonPose(*h.skeleton, h.heap);
        scratch = CreateSkeletonPose(*h.skeleton, h.heap);
        // A slightly bent pose, so the elbows and knees have a bend direction.
        HumanPose bent;
        bent.m_DoFArray[21] = bent.m_DoFArray[29] = 0.3f;
        bent.m_DoFArray[39] = bent.m_DoFArray[48] = 0.3f;
        SkeletonPoseCopy(*h.local, *local);
        HumanDoFToSkeletonPose(*h.human, bent, *local);
        SkeletonPoseComputeGlobal(*h.skeleton, *local, *global);
    }
    void TearDown() override
    {
        DestroySkeletonPose(scratch, h.heap);
        DestroySkeletonPose(global, h.heap);
        DestroySkeletonPose(local, h.heap);
    }
    // An unmapped bone would give -1 here and make P read before the pose array, so ask only for
    // bones the test human has.
    int32_t Node(int32_t bone) const { return h.human->m_HumanBoneIndex[bone]; }
    float4 P(int32_t bone) const { return global->m_X[Node(bone)].t; }
    void Refresh() { SkeletonPoseComputeGlobal(*h.skeleton, *local, *global); }
    TestHuman h;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
};

TEST_F(HumanIKTest, LimbReachesAReachableGoal)
{
    // The goal lies about 0.335 from the shoulder, the length of the offset (-0.2, -0.25, 0.1).
    const float4 goal = P(kLeftUpperArm) + float4(-0.2f, -0.25f, 0.1f, 0.0f);
    SkeletonSolveLimb(*h.skeleton, Node(kLeftUpperArm), Node(kLeftLowerArm), Node(kLeftHand), goal, 1.0f, *local, *global);
    Refresh();
    EXPECT_TRUE(AnimTestNear(P(kLeftHand), goal, 2e-3f));
}

TEST_F(HumanIKTest, WeightZeroChangesNothing)
{
    // before is only another name for local; copy is the snapshot, so it has to be filled before a
    // solver runs.
    const SkeletonPose* before = local;
    SkeletonPose* copy = CreateSkeletonPose(*h.skeleton, h.heap);
    SkeletonPoseCopy(*before, *copy);
    SkeletonSolveLimb(*h.skeleton, Node(kLeftUpperLeg), Node(kLeftLowerLeg), Node(kLeftFoot), float4(0.3f, 0.2f, 0.4f, 0.0f), 0.0f,
                      *local, *global);
    SkeletonSolveFinger(*h.skeleton, h.leftHand->m_HandBoneIndex[3], h.leftHand->m_HandBoneIndex[4], h.leftHand->m_HandBoneIndex[5],
                        float4(0.0f), 0.0f, *local, *global);
    // Only the look-at position is set. The weights keep their defaults, with which HumanIK must
    // leave the rotations alone.
    HumanPose pose;
    pose.m_LookAtPosition = float4(1.0f, 2.0f, 3.0f, 0.0f);
    HumanIK(*h.human, pose, *local, *global, *scratch);
    for (uint32_t n = 0; n < local->m_Count; ++n)
        EXPECT_TRUE(AnimTestSameRotation(local->m_X[n].q, copy->m_X[n].q, 1e-6f)) << n;
    DestroySkeletonPose(copy, h.heap);
}

// A zero-length bone or a goal on the top joint has nothing to solve: the limb stays as it was.
TEST_F(HumanIKTest, DegenerateLimbsStayAsTheyWere)
{
    SkeletonPose* copy = CreateSkeletonPose(*h.skeleton, h.heap);
    SkeletonPoseCopy(*local, *copy);
    // With the goal on the shoulder the distance to it is zero and gives no direction to aim the
    // arm in, so the rotations must stay equal bit for bit.
    SkeletonSolveLimb(*h.skeleton, Node(kLeftUpperArm), Node(kLeftLowerArm), Node(kLeftHand), P(kLeftUpperArm), 1.0f, *local, *global);
    for (uint32_t n = 0; n < local->m_Count; ++n)
        EXPECT_TRUE(BitEqual(local->m_X[n].q, copy->m_X[n].q)) << n;
    // Zeroing the lower arm's local translation puts the elbow on the shoulder, a bone of length
    // zero. Global is refreshed before the solve so that it shows the collapsed arm too; a
    // division by that length could appear as the NaN checked for below.
    local->m_X[Node(kLeftLowerArm)].t = float4(0.0f);
    SkeletonPoseCopy(*local, *copy);
    Refresh();
    SkeletonSolveLimb(*h.skeleton, Node(kLeftUpperArm), Node(kLeftLowerArm), Node(kLeftHand), float4(0.0f, 1.0f, 0.5f, 0.0f), 1.0f,
                      *local, *global);
    for (uint32_t n = 0; n < local->m_Count; ++n)
    {
        EXPECT_TRUE(BitEqual(local->m_X[n].q, copy->m_X[n].q)) << n;
        EXPECT_FALSE(std::isnan(global->m_X[n].q.x())) << n;
    }
    DestroySkeletonPose(copy, h.heap);
}

TEST_F(HumanIKTest, UnreachableHandGoalStretchesAtMostAndStraightens)
{
    HumanPose pose;
    pose.m_GoalArray[kLeftHandGoal].m_X.t = P(kLeftUpperArm) + float4(-5.0f, 0.0f, 0.0f, 0.0f);
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
    // The lengths are taken before the solve, since P follows global and would give the stretched
    // ones afterwards.
    const float upper = Length4(P(kLeftLowerArm) - P(kLeftUpperArm));
    const float lower = Length4(P(kLeftHand) - P(kLeftLowerArm));
    HumanIK(*h.human, pose, *local, *global, *scratch);
    Refresh();
    // Both bones may grow by the same factor. With a stretch of 0.05, for instance, a bone of 0.3
    // ends at 0.315, however far away the goal is.
    const float stretch = 1.0f + h.human->m_ArmStretch;
    const float4 a = P(kLeftLowerArm) - P(kLeftUpperArm);
    const float4 b = P(kLeftHand) - P(kLeftLowerArm);
    EXPECT_NEAR(Length4(a), upper * stretch, 1e-4f);
    EXPECT_NEAR(Length4(b), lower * stretch, 1e-4f);
    // Straight and pointing at the goal.
    EXPECT_NEAR(Dot3(NormalizeVector3(a), NormalizeVector3(b)), 1.0f, 1e-4f);
    EXPECT_TRUE(AnimTestNear(NormalizeVector3(P(kLeftHand) - P(kLeftUpperArm)), float4(-1.0f, 0.0f, 0.0f, 0.0f), 1e-3f));
}

TEST_F(HumanIKTest, FootGoalPositionAndRotation)
{
    HumanPose pose;
    HumanGoal& goal = pose.m_GoalArray[kRightFootGoal];
    goal.m_X.t = P(kRightFoot) + float4(0.05f, 0.2f, 0.15f, 0.0f);
    goal.m_X.q = NormalizeQuat(float4(0.2f, 0.1f, -0.3f, 1.0f));
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    HumanIK(*h.human, pose, *local, *global, *scratch);
    Refresh();
    EXPECT_TRUE(AnimTestNear(P(kRightFoot), goal.m_X.t, 2e-3f));
    const Axes axes = HumanGetBoneAxes(*h.human, kRightFoot);
    // A goal rotation describes the foot's axes frame, so the node's rotation is multiplied by
    // m_PostQ before comparing. HumanSetGoalEndRotation, by contrast, takes the rotation of the
    // node itself.
    EXPECT_TRUE(AnimTestSameRotation(NormalizeQuat(QuatProduct(global->m_X[Node(kRightFoot)].q, axes.m_PostQ)), goal.m_X.q, 1e-4f));
}

TEST_F(HumanIKTest, GoalEndRotationSetsTheHandAndKeepsIt)
{
    const float4 rotation = NormalizeQuat(float4(0.3f, -0.2f, 0.4f, 1.0f));
    HumanSetGoalEndRotation(*h.human, rotation, kLeftHandGoal, *local, *global, *scratch);
    Refresh();
    EXPECT_TRUE(AnimTestSameRotation(global->m_X[Node(kLeftHand)].q, rotation, 1e-4f));
}

TEST_F(HumanIKTest, FingerTargetAtItsBaseCurlsFully)
{
    // Three bones per finger, so + 3 selects finger 1.
    const int32_t* n = h.leftHand->m_HandBoneIndex + 3;
    SkeletonSolveFinger(*h.skeleton, n[0], n[1], n[2], global->m_X[n[0]].t, 1.0f, *local, *global);
    // A target on the finger's own base asks for the shortest reach, which the solver answers by
    // bending the second and third phalanges to the -1 end of their range.
    EXPECT_NEAR(SkeletonGetDoF(*h.skeleton, *local, n[1]).z(), -1.0f, 1e-4f);
    EXPECT_NEAR(SkeletonGetDoF(*h.skeleton, *local, n[2]).z(), -1.0f, 1e-4f);
    // HandFingerIK skips a finger with a missing phalange.
    const float4 before = local->m_X[h.leftHand->m_HandBoneIndex[1]].q;
    h.leftHand->m_HandBoneIndex[2] = -1;
    float4 targets[5];
    float weights[5];
    for (int f = 0; f < 5; ++f)
    {
        targets[f] = global->m_X[h.leftHand->m_HandBoneIndex[f * 3]].t;
        weights[f] = 1.0f;
    }
    HandFingerIK(*h.leftHand, *h.skeleton, targets, weights, *local, *global);
    EXPECT_TRUE(BitEqual(local->m_X[h.leftHand->m_HandBoneIndex[1]].q, before));
    // Bone 13 is the second phalanx of finger 4 (4 * 3 + 1): a gap in finger 0 must not stop the
    // fingers after it.
    EXPECT_NEAR(SkeletonGetDoF(*h.skeleton, *local, h.leftHand->m_HandBoneIndex[13]).z(), -1.0f, 1e-4f);
}

TEST_F(HumanIKTest, LookAtTurnsTheHeadTowardTheTarget)
{
    auto sightError = [&](const float4& target) {
        const Axes axes = HumanGetBoneAxes(*h.human, kHead);
        const float4 frame = NormalizeQuat(QuatProduct(global->m_X[Node(kHead)].q, axes.m_PostQ));
        // The head looks along the negative y axis of its axes frame. The lambda returns a cosine,
        // so a larger value means a better aim: 1 is exact, and the 0.95 required below allows
        // about 18 degrees.
        const float4 sight = RotateVector(frame, float4(0.0f, -1.0f, 0.0f, 0.0f));
        return Dot3(NormalizeVector3(sight), NormalizeVector3(target - P(kHead)));
    };
    HumanPose pose;
    pose.m_LookAtPosition = P(kHead) + float4(1.0f, 0.3f, 2.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.0f, 0.5f, 1.0f, 1.0f);
    const float before = sightError(pose.m_LookAtPosition);
    HumanIK(*h.human, pose, *local, *global, *scratch);
    Refresh();
    EXPECT_GT(sightError(pose.m_LookAtPosition), before);
    EXPECT_GT(sightError(pose.m_LookAtPosition), 0.95f);
}
} // namespace
