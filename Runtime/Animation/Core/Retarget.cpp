/*
 * Carries poses between a size-independent human pose and one concrete skeleton. RetargetTo scales
 * the root and goals up, places them by x, writes the muscles into the local pose and re-seats the
 * hips relative to the body frame. RetargetFrom solves muscles from a global pose, working from
 * the shoulders out to the hands and feet, then rebuilds a pose from those muscles to find the
 * root, and stores the goals relative to it at unit scale. The skeleton poses passed beside the
 * source are working storage and are overwritten.
 */
#include "Runtime/Animation/Core/Retarget.h"

#include "Runtime/Animation/Core/HumanIK.h"
#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Runtime/Animation/Core/HumanMuscle.h"

namespace
{
// Every goal but the left foot counts as the right foot, so callers ask only for the two foot
// goals.
float FootHeight(const Human& human, int32_t goal) { return HumanFootBottomHeight(human, goal == kLeftFootGoal); }

void CopyMuscles(HumanPose& destination, const HumanPose& source)
{
    std::copy(source.m_DoFArray, source.m_DoFArray + kHumanMuscleCount, destination.m_DoFArray);
    HandPoseCopyDoF(source.m_LeftHandPose, destination.m_LeftHandPose);
    HandPoseCopyDoF(source.m_RightHandPose, destination.m_RightHandPose);
}

bool Present(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }
} // namespace

void RetargetTo(const Human& human, const HumanPose& source, const HumanPose* second, const xform& x, HumanPose& output,
                SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float4 scale(human.m_Scale);
    output.m_RootX = source.m_RootX;
    CopyMuscles(output, source);
    // Scaling comes before x, so x is in the character's own units: at scale 2, a translation of 1
    // moved by an unrotated x of 3 ends at 5.
    output.m_RootX.t = output.m_RootX.t * scale;
    output.m_RootX = ComposeXform(x, output.m_RootX);
    // The second pose supplies the goals and the final muscles; the root and the hips placement
    // still come from the source.
    const HumanPose& goals = second != nullptr ? *second : source;
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform goal = goals.m_GoalArray[g].m_X;
        goal.t = goal.t * scale;
        goal = ComposeXform(x, goal);
        if (g == kLeftFootGoal || g == kRightFootGoal)
            goal.t += RotateVector(goal.q, float4(-FootHeight(human, g) * goal.s.x(), 0.0f, 0.0f, 0.0f));
        output.m_GoalArray[g].m_X = goal;
    }
    SkeletonPoseCopy(*human.m_SkeletonPose, local);
    HumanPoseFoldMissingBones(human, output);
    HumanDoFToSkeletonPose(human, output, local);
    SkeletonPoseComputeGlobal(skeleton, local, global);
    const float4 c = HumanCenterOfMass(human, global);
    const float4 inverseR = QuatConjugate(HumanBodyOrientation(human, global));
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const xform& hipsGlobal = global.m_X[hips];
    // Expresses the hips relative to the centre of mass and body orientation, the frame that the
    // root xform in node 0 stands for.
    local.m_X[hips] = xform(RotateVector(inverseR, hipsGlobal.t - c), NormalizeQuat(QuatProduct(inverseR, hipsGlobal.q)), hipsGlobal.s);
    if (second != nullptr)
    {
        CopyMuscles(output, *second);
        HumanPoseFoldMissingBones(human, output);
        // Saved across the second muscle write, so the hips keep the placement derived from the
        // source pose.
        const xform hipsLocal = local.m_X[hips];
        HumanDoFToSkeletonPose(human, output, local);
        local.m_X[hips] = hipsLocal;
    }
    // The global pose is not recomputed after this, so on return it still describes the pose
    // before the hips and node 0 were set.
    local.m_X[0] = output.m_RootX;
}

void RetargetFrom(const Human& human, const SkeletonPose& source, HumanPose& output, SkeletonPose& g, SkeletonPose& b,
                  SkeletonPose& w, SkeletonPose& d, int32_t passes)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const SkeletonPose& reference = *human.m_SkeletonPose;
    SkeletonPoseComputeGlobal(skeleton, source, g);
    SkeletonPoseCopy(g, b);
    // Nodes outside the human bones take their reference orientation below their parents.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        if (skeleton.m_Node[i].m_AxesId < 0)
            b.m_X[i].q = QuatProduct(b.m_X[skeleton.m_Node[i].m_ParentId].q, reference.m_X[i].q);
    SkeletonPoseComputeLocalQ(skeleton, b, w);

    // A missing bone is skipped, and a missing top bone is replaced by the bone itself.
    auto through = [&](int32_t bone, int32_t top) {
        if (Present(human, bone))
            HumanBoneRetargetThroughDoF(human, g, output, b, w, bone, Present(human, top) ? top : bone);
    };
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        through(kLeftShoulder, kLeftShoulder);
        through(kRightShoulder, kRightShoulder);
    }
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        through(kLeftUpperArm, kLeftShoulder);
        through(kRightUpperArm, kRightShoulder);
        through(kLeftUpperLeg, kLeftUpperLeg);
        through(kRightUpperLeg, kRightUpperLeg);
    }
    const int32_t limbs[4][2] = {{kLeftUpperArm, kLeftLowerArm}, {kRightUpperArm, kRightLowerArm},
                                 {kLeftUpperLeg, kLeftLowerLeg}, {kRightUpperLeg, kRightLowerLeg}};
    // The upper bones are settled by now. In each pass all hinge twists are projected before the
    // lower bones are solved.
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        for (const auto& limb : limbs)
            HumanProjectHingeTwist(human, w, d, limb[0], limb[1]);
        for (const auto& limb : limbs)
            through(limb[1], limb[0]);
    }
    const int32_t ends[4][2] = {{kLeftLowerArm, kLeftHand}, {kRightLowerArm, kRightHand},
                                {kLeftLowerLeg, kLeftFoot}, {kRightLowerLeg, kRightFoot}};
    for (const auto& end : ends)
        HumanSetEndBoneRotation(human, g, b, w, d, end[1], end[0]);
    HumanSkeletonPoseToDoF(human, w, output);

    // The muscles may not reproduce the source exactly, so the body frame is measured on the pose
    // they really give and then carried over to the source's hips. This reuses w and b, whose
    // earlier contents are no longer needed.
    SkeletonPoseCopy(reference, w);
    HumanDoFToSkeletonPose(human, output, w);
    SkeletonPoseComputeGlobal(skeleton, w, b);
    const xform body(HumanCenterOfMass(human, b), HumanBodyOrientation(human, b), float4(1.0f));
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    xform root = ComposeXform(g.m_X[hips], RelativeXform(b.m_X[hips], body));
    root.s = float4(1.0f);
    const float4 inverseRoot = QuatConjugate(root.q);
    const float inverseScale = 1.0f / human.m_Scale;
    for (int32_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        int32_t endBone, top, middle;
        HumanGoalChain(goal, endBone, top, middle);
        const int32_t node = human.m_HumanBoneIndex[endBone];
        const Axes axes = HumanGetBoneAxes(human, endBone);
        float4 t = g.m_X[node].t;
        float4 q = NormalizeQuat(QuatProduct(g.m_X[node].q, axes.m_PostQ));
        // The counterpart of RetargetTo, which moves the foot goals back by the same height along
        // the goal's x axis.
        if (goal == kLeftFootGoal || goal == kRightFootGoal)
            t += RotateVector(q, float4(FootHeight(human, goal), 0.0f, 0.0f, 0.0f));
        output.m_GoalArray[goal].m_X = xform(WithW(RotateVector(inverseRoot, t - root.t) * inverseScale, 0.0f),
                                             NormalizeQuat(QuatProduct(inverseRoot, q)), float4(1.0f));
    }
    // Scaled only after the loop, because the goals subtract the root translation at the
    // skeleton's own size.
    root.t = root.t * inverseScale;
    output.m_RootX = root;
}
