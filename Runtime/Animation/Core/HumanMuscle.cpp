/*
 * Converts between the muscle values of a HumanPose and the local rotations of skeleton nodes, for
 * the body and the fingers, and moves twist along the limbs. A muscle vector holds a node's values
 * in lanes x, y and z, and the skeleton's Axes turn it into a rotation and back. The twist
 * operations share one pattern: save the upper node's rotation and the lower node's rotation
 * relative to the limb's parent, change the upper node, turn its bone axis back, then let the
 * lower node absorb the difference. Both saves have to come before the first change, and both
 * bones must be present.
 */
#include "Runtime/Animation/Core/HumanMuscle.h"

#include "Runtime/Animation/Core/HumanIK.h"

namespace
{
const Axes& NodeAxes(const Skeleton& skeleton, int32_t node) { return skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId]; }

// A negative index means the bone has no muscle on that axis; it reads as 0 so that the vector is
// always complete.
float MuscleOrZero(const HumanPose& pose, int32_t bone, int32_t axis)
{
    const int32_t m = MuscleFromBone(bone, axis);
    return m >= 0 ? pose.m_DoFArray[m] : 0.0f;
}

// The counterpart of MuscleOrZero: a value on an axis without a muscle is dropped, so a rotation
// that passes through the pose loses it.
void WriteMuscle(HumanPose& pose, int32_t bone, int32_t axis, float value)
{
    const int32_t m = MuscleFromBone(bone, axis);
    if (m >= 0)
        pose.m_DoFArray[m] = value;
}

// The rotation of the muscle vector through the node's Axes, as SkeletonSetDoF computes it.
float4 DoFRotation(const Skeleton& skeleton, SkeletonPose& local, int32_t node, const float4& dof)
{
    // SkeletonSetDoF writes its result into the pose, so the node's rotation is saved and put
    // back; local is unchanged on return although it is not const.
    const float4 kept = local.m_X[node].q;
    SkeletonSetDoF(skeleton, local, dof, node);
    const float4 q = local.m_X[node].q;
    local.m_X[node].q = kept;
    return q;
}

// a is the upper bone and b the next one down the limb. The factor is a pointer to member, so one
// constant table serves every Human and the value is read from the one passed in.
struct TwistPair
{
    int32_t a, b;
    float Human::*factor;
};
// On each limb the lower segment comes before the upper one. Solving the upper arm hands its
// removed twist to the lower arm; in this order that share is not scaled again by m_ForeArmTwist.
const TwistPair kTwistPairs[8] = {{kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist},     {kLeftUpperArm, kLeftLowerArm, &Human::m_ArmTwist},
                                  {kRightLowerArm, kRightHand, &Human::m_ForeArmTwist},   {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
                                  {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist},         {kLeftUpperLeg, kLeftLowerLeg, &Human::m_UpperLegTwist},
                                  {kRightLowerLeg, kRightFoot, &Human::m_LegTwist},       {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist}};

// The chain na .. nb relative to the parent of na, whose rotation is set to the identity.
void ChainRelativeToParent(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t na, int32_t nb)
{
    // na needs a parent, since the id is used as an index unchecked. With the parent at the
    // identity, na's global rotation equals its local one.
    global.m_X[skeleton.m_Node[na].m_ParentId].q = QuatIdentity();
    SkeletonPoseComputeGlobalQChain(skeleton, local, global, nb, na);
}

// b's local rotation absorbs what a changed, so b keeps its saved rotation relative to a's parent.
void RestoreEnd(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t na, int32_t nb, const float4& gb)
{
    // The chain is recomputed first because nb's new local rotation depends on the changed
    // rotations above it. Only nb's local is derived afterwards, so the change made to na stays.
    SkeletonPoseComputeGlobalQChain(skeleton, local, global, nb, na);
    global.m_X[nb].q = gb;
    SkeletonPoseComputeLocalQChain(skeleton, global, local, nb, nb);
}
} // namespace

float4 HumanBoneDoF(const HumanPose& pose, int32_t bone)
{
    return float4(MuscleOrZero(pose, bone, 0), MuscleOrZero(pose, bone, 1), MuscleOrZero(pose, bone, 2), 0.0f);
}

void HumanBoneFromDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node >= 0)
        SkeletonSetDoF(*human.m_Skeleton, local, HumanBoneDoF(pose, bone), node);
}

// A missing bone leaves its muscles in pose as they were; they are not zeroed.
void HumanBoneToDoF(const Human& human, const SkeletonPose& local, HumanPose& pose, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    const float4 dof = SkeletonGetDoF(*human.m_Skeleton, local, node);
    WriteMuscle(pose, bone, 0, dof.x());
    WriteMuscle(pose, bone, 1, dof.y());
    WriteMuscle(pose, bone, 2, dof.z());
}

namespace
{
constexpr int32_t kHandNodeCount = kFingerCount * kPhalangeCount;

// The hand's nodes and DoF vectors, appended in the order HandPoseToSkeletonPose sets them.
int32_t GatherHandDoF(const Hand& hand, const HandPose& handPose, float4* dof, int32_t* nodes)
{
    int32_t count = 0;
    for (int32_t f = 0; f < kFingerCount; ++f)
        for (int32_t p = 0; p < kPhalangeCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * kPhalangeCount + p];
            if (node < 0)
                continue;
            const float* v = handPose.m_DoFArray + f * kFingerDoFCount;
            // A finger has four values: v[0] and v[1] are the z and y of its first phalange, v[2]
            // and v[3] the z of the other two, so p = 2 reads v[3]. Lane x is 0 throughout.
            dof[count] = float4(0.0f, p == 0 ? v[1] : 0.0f, p == 0 ? v[0] : v[p + 1], 0.0f);
            // count advances only for present nodes, which keeps dof and nodes packed and in step.
            nodes[count++] = node;
        }
    return count;
}
} // namespace

void HumanDoFToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    // Every node is set from its own muscles alone, so the whole body and both hands are gathered
    // first and set in one pass, four nodes at a time.
    float4 dof[kHumanBoneCount + 2 * kHandNodeCount];
    int32_t nodes[kHumanBoneCount + 2 * kHandNodeCount];
    int32_t count = 0;
    // Bone 0 is left out, so its node keeps the local rotation the caller gave it.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0)
            continue;
        dof[count] = HumanBoneDoF(pose, bone);
        nodes[count++] = node;
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        count += GatherHandDoF(*human.m_LeftHand, pose.m_LeftHandPose, dof + count, nodes + count);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        count += GatherHandDoF(*human.m_RightHand, pose.m_RightHandPose, dof + count, nodes + count);
    SkeletonSetDoFs(*human.m_Skeleton, local, dof, nodes, count);
}

// The inverse of HumanDoFToSkeletonPose, again without bone 0. Muscles of missing bones or hands
// keep their old values in pose.
void HumanSkeletonPoseToDoF(const Human& human, const SkeletonPose& local, HumanPose& pose)
{
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        HumanBoneToDoF(human, local, pose, bone);
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseFromSkeletonPose(*human.m_LeftHand, *human.m_Skeleton, local, pose.m_LeftHandPose, 0.0f);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseFromSkeletonPose(*human.m_RightHand, *human.m_Skeleton, local, pose.m_RightHandPose, 0.0f);
}

void HumanBoneRetargetThroughDoF(const Human& human, const SkeletonPose& reference, HumanPose& pose, SkeletonPose& global,
                                 SkeletonPose& local, int32_t bone, int32_t topBone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    const int32_t top = human.m_HumanBoneIndex[topBone];
    if (node < 0 || top < 0)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    // The round trip through the muscles drops whatever part of the rotation they cannot express.
    // The alignment below then changes the node again, so pose holds the muscles from before it.
    HumanBoneToDoF(human, local, pose, bone);
    HumanBoneFromDoF(human, pose, local, bone);
    SkeletonPoseComputeGlobalQChain(skeleton, local, global, node, top);
    SkeletonPoseAlignBoneAxis(skeleton, reference, global, node);
    // The alignment only changed the global pose; the locals from top down to the node are derived
    // again to match it.
    SkeletonPoseComputeLocalQChain(skeleton, global, local, node, top);
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local)
{
    float4 dof[kHandNodeCount];
    int32_t nodes[kHandNodeCount];
    // The gather runs while the arguments are evaluated, so both arrays are filled before
    // SkeletonSetDoFs starts.
    SkeletonSetDoFs(skeleton, local, dof, nodes, GatherHandDoF(hand, handPose, dof, nodes));
}

// Reads back the layout GatherHandDoF uses, adding offset to each value written. Twist in x, and y
// beyond the first phalange, have no slot and are lost.
void HandPoseFromSkeletonPose(const Hand& hand, const Skeleton& skeleton, const SkeletonPose& local, HandPose& handPose,
                              float offset)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
        for (int32_t p = 0; p < kPhalangeCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * kPhalangeCount + p];
            if (node < 0)
                continue;
            const float4 d = SkeletonGetDoF(skeleton, local, node);
            float* v = handPose.m_DoFArray + f * kFingerDoFCount;
            if (p == 0)
            {
                v[0] = d.z() + offset;
                v[1] = d.y() + offset;
            }
            else
                v[p + 1] = d.z() + offset;
        }
}

void HandSetupAxes(const Hand& hand, const SkeletonPose& global, Skeleton& skeleton, bool left)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
        for (int32_t p = 0; p < kPhalangeCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * kPhalangeCount + p];
            if (node < 0)
                continue;
            int32_t neighbour = -1;
            float factor = 1.0f;
            // The axes are set up toward the next phalange where there is one. The test p <= 1
            // keeps the index inside the finger: for p = 2, adding 1 would reach the first
            // phalange of the next finger.
            if (p <= 1 && hand.m_HandBoneIndex[f * kPhalangeCount + p + 1] >= 0)
                neighbour = hand.m_HandBoneIndex[f * kPhalangeCount + p + 1];
            else if (p >= 1 && hand.m_HandBoneIndex[f * kPhalangeCount + p - 1] >= 0)
            {
                // The last phalange, or one whose successor is missing, uses the previous one
                // instead, with a negative factor because that neighbour lies behind it. With
                // neither present the neighbour stays -1 and the factor 1.
                neighbour = hand.m_HandBoneIndex[f * kPhalangeCount + p - 1];
                factor = -0.75f;
            }
            SkeletonSetupAxes(skeleton, global, *HandAxesDescription(f * kPhalangeCount + p), node, neighbour, left, factor);
        }
}

// Solves only fingers with all three phalanges. targets and weights are indexed by finger, so a
// skipped finger still takes up its entry.
void HandFingerIK(const Hand& hand, const Skeleton& skeleton, const float4* targets, const float* weights,
                  SkeletonPose& local, SkeletonPose& global)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
    {
        const int32_t* n = hand.m_HandBoneIndex + f * kPhalangeCount;
        if (n[0] < 0 || n[1] < 0 || n[2] < 0)
            continue;
        SkeletonSolveFinger(skeleton, n[0], n[1], n[2], targets[f], weights[f], local, global);
    }
}

void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, const float4& factor)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t na = human.m_HumanBoneIndex[a];
    const int32_t nb = human.m_HumanBoneIndex[b];
    ChainRelativeToParent(skeleton, local, global, na, nb);
    const float4 sa = local.m_X[na].q;
    const float4 gb = global.m_X[nb].q;
    float4 m = SkeletonGetDoF(skeleton, local, na);
    // Only the x lane of factor is used. With a factor of 0.5, a twist of 0.6 becomes 0.3 on a,
    // and b takes over the rest in RestoreEnd.
    m = float4(m.x() * factor.x(), m.y(), m.z(), 0.0f);
    SkeletonSetDoF(skeleton, local, m, na);
    // Brings na's bone axis back to where sa had it, so the limb keeps its direction and only the
    // turn about the bone differs.
    SkeletonAlignBoneAxis(skeleton, sa, local.m_X[na].q, na);
    RestoreEnd(skeleton, local, global, na, nb, gb);
}

void HumanDistributeTwist(const Human& human, SkeletonPose& local, SkeletonPose& global)
{
    for (const TwistPair& pair : kTwistPairs)
        HumanTwistSolve(human, local, global, pair.a, pair.b, float4(human.*pair.factor));
}

void HumanProjectHingeTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t na = human.m_HumanBoneIndex[a];
    const int32_t nb = human.m_HumanBoneIndex[b];
    const Axes& y = NodeAxes(skeleton, nb);
    ChainRelativeToParent(skeleton, local, global, na, nb);
    const float4 sa = local.m_X[na].q;
    const float4 gb = global.m_X[nb].q;
    // nb's rotation in the space of its Axes, with the pre and post rotations taken off; the line
    // that stores p puts them back.
    const float4 r = NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(QuatConjugate(y.m_PreQ), local.m_X[nb].q)), y.m_PostQ));
    const float d = r.w() == 0.0f ? kAnimationEpsilon : r.w();
    const float tx = r.x() / d, ty = r.y() / d, tz = r.z() / d;
    // p is built as an x and a z rotation with no y of its own, so its y must equal tx * k. This k
    // is the least-squares fit to ty and tz: for (1, 1, 0) it is (0 + 1) / 2 = 0.5, giving (1,
    // 0.5, 0.5, 1) before normalizing. When ty is already tx * tz, k equals tz and nothing
    // changes.
    const float k = (tz + ty * tx) / (tx * tx + 1.0f);
    const float4 p = NormalizeQuat(float4(tx, tx * k, k, 1.0f));
    local.m_X[nb].q = NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(y.m_PreQ, p)), QuatConjugate(y.m_PostQ)));
    SkeletonPoseComputeGlobalQChain(skeleton, local, global, nb, nb);
    // What nb lost in the projection, as a rotation in the frame of na's parent. That frame is the
    // identity here, so it can be multiplied straight onto na's local rotation.
    const float4 delta = QuatProduct(gb, QuatConjugate(global.m_X[nb].q));
    local.m_X[na].q = NormalizeQuat(QuatProduct(delta, local.m_X[na].q));
    SkeletonAlignBoneAxis(skeleton, sa, local.m_X[na].q, na);
    RestoreEnd(skeleton, local, global, na, nb, gb);
}

void HumanTransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t na = human.m_HumanBoneIndex[a];
    const int32_t nb = human.m_HumanBoneIndex[b];
    ChainRelativeToParent(skeleton, local, global, na, nb);
    const float4 sa = local.m_X[na].q;
    const float4 gb = global.m_X[nb].q;
    const float4 ra = DoFRotation(skeleton, local, na, float4(0.0f));
    // Both nodes go to their zero-muscle rotations, so delta below measures the full turn from
    // there to gb. na's new twist therefore comes from nb's rotation; of its own old rotation only
    // the bone axis survives, through sa.
    local.m_X[na].q = ra;
    local.m_X[nb].q = DoFRotation(skeleton, local, nb, float4(0.0f));
    SkeletonPoseComputeGlobalQChain(skeleton, local, global, nb, na);
    const float4 delta = QuatProduct(gb, QuatConjugate(global.m_X[nb].q));
    local.m_X[na].q = NormalizeQuat(QuatProduct(delta, ra));
    SkeletonAlignBoneAxis(skeleton, sa, local.m_X[na].q, na);
    RestoreEnd(skeleton, local, global, na, nb, gb);
}

void HumanSetEndBoneRotation(const Human& human, const SkeletonPose& source, SkeletonPose& global, SkeletonPose& local,
                             SkeletonPose& scratch, int32_t end, int32_t middle)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t ne = human.m_HumanBoneIndex[end];
    const int32_t nm = human.m_HumanBoneIndex[middle];
    SkeletonPoseComputeGlobalQChain(skeleton, local, global, ne, nm);
    global.m_X[ne].q = source.m_X[ne].q;
    SkeletonPoseComputeLocalQChain(skeleton, global, local, ne, nm);
    // The transfer overwrites the parent's rotation in the pose it is given, so it gets scratch
    // and not global. global thus keeps the source's rotation for end, and for middle the rotation
    // from before the transfer.
    HumanTransferEndTwist(human, local, scratch, middle, end);
}
