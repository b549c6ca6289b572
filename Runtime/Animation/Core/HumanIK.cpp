/*
 * Turns a humanoid pose toward its targets: spine, chest, neck, head and eyes toward a look-at
 * point, then feet and hands to their goal positions, and last those end bones to their goal
 * rotations. The solvers read joints from the global pose, turn a node there and convert the
 * result back into the local pose, which carries the answer. A turned node leaves the globals
 * below it out of date, so global chains are rebuilt between steps, and a caller must rebuild them
 * after the last one.
 */
#include "Runtime/Animation/Core/HumanIK.h"

#include "Runtime/Animation/Core/HumanMuscle.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kLimbMinLength = 1e-6f;

// The inputs need no unit length, only a zero w lane, as the dots run over four lanes.
// Perpendicular unit vectors give a vector part of length 1 and w = 1, normalised to w = 0.707: a
// 90 degree turn.
float4 ShortestArc(const float4& a, const float4& b)
{
    return NormalizeQuat(WithW(Cross(a, b), std::sqrt(Dot4(a, a) * Dot4(b, b)) + Dot4(a, b)));
}

float4 PartialRotation(const float4& r, float w) { return NormalizeQuat(float4(w * r.x(), w * r.y(), w * r.z(), r.w())); }

float4 Nlerp(const float4& a, const float4& b, float w)
{
    // b and -b are the same rotation; taking the one on a's side blends along the shorter way.
    const float4 sb = Dot4(a, b) < 0.0f ? -b : b;
    return NormalizeQuat(a + (sb - a) * w);
}

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float4 Vector3(float x, float y, float z) { return float4(x, y, z, 0.0f); }

struct LookAt
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;
    int32_t headNode;

    float4 P(int32_t node) const { return global.m_X[node].t; }
    float4 HeadFrame() const
    {
        const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[headNode].m_AxesId];
        return NormalizeQuat(QuatProduct(global.m_X[headNode].q, axes.m_PostQ));
    }
    // Turns bone node b so that the head's line of sight from the origin, seen from b, meets the target.
    void Turn(int32_t node, const float4& origin, const float4& target, float weight)
    {
        const float dist = Length4(WithW(target - origin, 0.0f));
        // The head looks along the negative y of its frame. f is the point it looks at now, as far
        // from the origin as the target is, and the turn carries f toward the target around this
        // node's own position.
        const float4 f = origin - RotateVector(HeadFrame(), Vector3(0.0f, dist, 0.0f));
        const float4 a = WithW(f - P(node), 0.0f);
        const float4 v = WithW(target - P(node), 0.0f);
        const float4 r = PartialRotation(ShortestArc(a, v), weight);
        global.m_X[node].q = NormalizeQuat(QuatProduct(r, global.m_X[node].q));
        SkeletonPoseComputeLocalQChain(skeleton, global, local, node, node);
    }
};

// Each row is end, top, middle. The legs come first: HumanIK takes the leg stretch for goals below
// 2.
const int32_t kGoalChains[kHumanGoalCount][3] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg},
                                                 {kRightFoot, kRightUpperLeg, kRightLowerLeg},
                                                 {kLeftHand, kLeftUpperArm, kLeftLowerArm},
                                                 {kRightHand, kRightUpperArm, kRightLowerArm}};
} // namespace

void HumanGoalChain(int32_t goal, int32_t& end, int32_t& top, int32_t& middle)
{
    end = kGoalChains[goal][0];
    top = kGoalChains[goal][1];
    middle = kGoalChains[goal][2];
}

void SkeletonSolveLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float w,
                       SkeletonPose& local, SkeletonPose& global)
{
    const float4 qA = local.m_X[top].q;
    const float4 qB = local.m_X[middle].q;
    // The share of the old top rotation that is kept at the end: all at w = 0, 0.0625 at w = 0.5,
    // none at w = 1.
    const float k = std::pow(1.0f - w, 4.0f);
    // The solve starts with no y and 0.9 of the z of the middle joint; the bend axis and the
    // present reach are measured from this start.
    const float4 bend = SkeletonGetDoF(skeleton, local, middle) * float4(1.0f, 0.0f, 0.9f, 0.0f);
    SkeletonSetDoF(skeleton, local, bend, middle);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
    const float4 pA = global.m_X[top].t, pB = global.m_X[middle].t, pE = global.m_X[end].t;
    const float4 a = WithW(pB - pA, 0.0f), b = WithW(pE - pB, 0.0f);
    const float la = Length4(a), lb = Length4(b);
    const float reachNow = Length4(WithW(pE - pA, 0.0f));
    const float reachGoal = Length4(WithW(goal - pA, 0.0f));
    // A bone of no length or a goal on the top joint has no bend to solve for: the limb stays.
    if (!(la >= kLimbMinLength) || !(lb >= kLimbMinLength) || !(reachNow >= kLimbMinLength) || !(reachGoal >= kLimbMinLength))
    {
        // Only the middle joint has changed so far, so restoring qB undoes the whole local change.
        local.m_X[middle].q = qB;
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
        return;
    }
    // The law of cosines gives the inner angle at the middle joint, now and at the goal. With both
    // bones 1 long, a reach of 1.414 is 90 degrees and a goal at 1 is 60, so theta, a half angle
    // for the quaternion, is 15 and the joint closes by 30. A goal beyond la + lb clamps to -1, a
    // straight limb.
    const float cosNow = std::clamp((la * la + lb * lb - reachNow * reachNow) / (la * lb) / 2.0f, -1.0f, 1.0f);
    const float cosGoal = std::clamp((la * la + lb * lb - reachGoal * reachGoal) / (la * lb) / 2.0f, -1.0f, 1.0f);
    const float theta = (std::acos(cosNow) - std::acos(cosGoal)) * 0.5f;
    const float4 axis = NormalizeVector3(Cross(a, b));
    const float4 r = WithW(axis * std::sin(theta), std::cos(theta));
    global.m_X[middle].q = NormalizeQuat(QuatProduct(r, global.m_X[middle].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, middle, middle);
    local.m_X[middle].q = Nlerp(qB, local.m_X[middle].q, w);

    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);
    const float4 aim = ShortestArc(WithW(global.m_X[end].t - pA, 0.0f), WithW(goal - pA, 0.0f));
    global.m_X[top].q = NormalizeQuat(QuatProduct(aim, global.m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
    local.m_X[top].q = Nlerp(local.m_X[top].q, qA, k);
}

void SkeletonSolveFinger(const Skeleton& skeleton, int32_t n1, int32_t n2, int32_t n3, const float4& target, float w,
                         SkeletonPose& local, SkeletonPose& global)
{
    if (!(w > 0.0f))
        return;
    const int32_t nodes[3] = {n1, n2, n3};
    float4 kept[3];
    float length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        kept[i] = local.m_X[nodes[i]].q;
        const int32_t axesId = skeleton.m_Node[nodes[i]].m_AxesId;
        length += axesId >= 0 ? skeleton.m_AxesArray[axesId].m_Length : 0.0f;
    }
    if (!(length > 0.0f))
        return;
    // The nearer the target, the tighter the curl: at the full finger length or beyond it is 1, at
    // half the length -0.875, and at the base -1.
    const float r = Clamp01(Length4(WithW(global.m_X[n1].t - target, 0.0f)) / length);
    const float curl = 2.0f * r * r * r * r - 1.0f;
    SkeletonSetDoF(skeleton, local, float4(0.0f, 0.0f, curl, 0.0f), n2);
    SkeletonSetDoF(skeleton, local, float4(0.0f, 0.0f, curl, 0.0f), n3);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, n3, n2);
    const float4 tip = SkeletonNodeEndPoint(skeleton, n3, global);
    const float4 base = global.m_X[n1].t;
    const float4 aim = ShortestArc(WithW(tip - base, 0.0f), WithW(target - base, 0.0f));
    global.m_X[n1].q = NormalizeQuat(QuatProduct(aim, global.m_X[n1].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, n1, n1);
    // The solve ran at full strength on the local pose; the weight comes in only here, and the
    // global pose does not receive the blend.
    for (int i = 0; i < 3; ++i)
        local.m_X[nodes[i]].q = Nlerp(kept[i], local.m_X[nodes[i]].q, w);
}

void HumanSetGoalEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                             SkeletonPose& global, SkeletonPose& scratch)
{
    int32_t end, top, middle;
    HumanGoalChain(goal, end, top, middle);
    const int32_t node = human.m_HumanBoneIndex[end];
    const int32_t parent = human.m_Skeleton->m_Node[node].m_ParentId;
    // The rotation is the node's own in global space, not that of its axes frame, and the parent's
    // global rotation must be current.
    local.m_X[node].q = NormalizeQuat(QuatProduct(QuatConjugate(global.m_X[parent].q), rotation));
    HumanTransferEndTwist(human, local, scratch, middle, end);
}

void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t* bones = human.m_HumanBoneIndex;
    LookAt look{human, skeleton, local, global, bones[kHead]};
    // x limits how far the gaze may turn, y drives spine and chest, z neck and head, w the eyes; a
    // weight of 0 skips its step.
    const float lx = Clamp01(pose.m_LookAtWeight.x()), ly = Clamp01(pose.m_LookAtWeight.y());
    const float lz = Clamp01(pose.m_LookAtWeight.z()), lw = Clamp01(pose.m_LookAtWeight.w());
    float4 target = WithW(pose.m_LookAtPosition, 0.0f);

    // The look origin: between the eyes when both exist, else the head.
    float4 origin = look.P(bones[kHead]);
    if (bones[kLeftEye] >= 0 && bones[kRightEye] >= 0)
    {
        const xform& head = global.m_X[bones[kHead]];
        const float4 between = (human.m_SkeletonPose->m_X[bones[kLeftEye]].t + human.m_SkeletonPose->m_X[bones[kRightEye]].t) * 0.5f;
        origin = head.t + RotateVector(head.q, head.s * between);
    }
    if (lx > 0.0f)
    {
        // Turns whose half angle has a cosine of at least c stay as they are: lx = 0.5 gives c =
        // 0.707, so up to 90 degrees. Past that the turn eases off: |w| = 0.354 gives s = 0.5,
        // which halves the vector part and raises w to 0.854. As the target nears the back, s
        // nears 1 and the turn fades out.
        const float c = std::cos((1.0f - lx) * 180.0f * kDegreesToRadians * 0.5f);
        const float4 d = WithW(target - origin, 0.0f);
        const float4 f = RotateVector(look.HeadFrame(), Vector3(0.0f, -Length4(d), 0.0f));
        float4 r = ShortestArc(f, d);
        if (std::fabs(r.w()) < c)
        {
            const float s = (c - std::fabs(r.w())) / c;
            r = WithW(r * (Sign(r.w()) * (1.0f - s)), c + s * (1.0f - c));
        }
        target = origin + RotateVector(r, f);
    }
    if (ly > 0.0f)
    {
        const bool chest = bones[kChest] >= 0;
        // With a chest the spine takes half the weight, and the chest then turns at the full ly
        // from the rebuilt chain to close what is left.
        look.Turn(bones[kSpine], look.P(bones[kHead]), target, chest ? ly * 0.5f : ly);
        if (chest)
        {
            SkeletonPoseComputeGlobalChain(skeleton, local, global, bones[kHead], bones[kSpine]);
            look.Turn(bones[kChest], look.P(bones[kHead]), target, ly);
        }
    }
    if (lz > 0.0f)
    {
        SkeletonPoseComputeGlobalChain(skeleton, local, global, bones[kHead], bones[kSpine]);
        if (bones[kNeck] >= 0)
            look.Turn(bones[kNeck], origin, target, lz * 0.5f);
        // Each pass covers roughly lz squared of the angle still left: at lz = 0.5 a small angle
        // shrinks to about 0.75 cubed, or 0.42 of itself.
        for (int pass = 0; pass < 3; ++pass)
        {
            look.Turn(bones[kHead], origin, target, lz * lz);
            SkeletonPoseComputeGlobalChain(skeleton, local, global, bones[kHead], bones[kHead]);
        }
    }
    if (lw > 0.0f)
        for (int32_t eye : {kLeftEye, kRightEye})
        {
            const int32_t node = bones[eye];
            if (node < 0)
                continue;
            // Spine, neck and head may have turned since this eye's global was built. An eye looks
            // along the positive x of its frame and pivots on its own position, so one turn is
            // enough.
            SkeletonPoseComputeGlobalChain(skeleton, local, global, node, bones[kSpine]);
            const float dist = Length4(WithW(target - look.P(node), 0.0f));
            const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
            const float4 e = NormalizeQuat(QuatProduct(global.m_X[node].q, axes.m_PostQ));
            const float4 a = RotateVector(e, Vector3(dist, 0.0f, 0.0f));
            const float4 r = PartialRotation(ShortestArc(a, WithW(target - look.P(node), 0.0f)), lw);
            global.m_X[node].q = NormalizeQuat(QuatProduct(r, global.m_X[node].q));
            SkeletonPoseComputeLocalQChain(skeleton, global, local, node, node);
        }

    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightT > 0.0f))
            continue;
        const int32_t end = bones[kGoalChains[g][0]], top = bones[kGoalChains[g][1]], middle = bones[kGoalChains[g][2]];
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, bones[kHips]);
        const float w = Clamp01(goal.m_WeightT);
        const float4 pEnd = global.m_X[end].t;
        // The stretch aims at a point already blended by w, while the limb solve below takes the
        // full goal and blends by w itself.
        const float4 t = pEnd + (WithW(goal.m_X.t, 0.0f) - pEnd) * w;
        const float stretch = g < 2 ? human.m_LegStretch : human.m_ArmStretch;
        SkeletonStretchLimb(top, middle, end, t, float4(w * stretch), local, global);
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
        SkeletonSolveLimb(skeleton, top, middle, end, WithW(goal.m_X.t, 0.0f), w, local, global);
    }
    // Rotations wait until all positions are solved, because turning the top and middle joints
    // would carry an end rotation set earlier along with them.
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const int32_t end = bones[kGoalChains[g][0]];
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, bones[kHips]);
        const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[end].m_AxesId];
        const float4 r0 = NormalizeQuat(QuatProduct(global.m_X[end].q, axes.m_PostQ));
        // The goal rotation is that of the axes frame, so m_PostQ is applied before the blend and
        // removed again below to get the node's rotation.
        const float4 frame = Nlerp(r0, goal.m_X.q, Clamp01(goal.m_WeightR));
        const int32_t parent = skeleton.m_Node[end].m_ParentId;
        local.m_X[end].q = NormalizeQuat(QuatProduct(QuatConjugate(global.m_X[parent].q),
                                                     NormalizeQuat(QuatProduct(frame, QuatConjugate(axes.m_PostQ)))));
        HumanTransferEndTwist(human, local, scratch, kGoalChains[g][2], kGoalChains[g][0]);
    }
}
