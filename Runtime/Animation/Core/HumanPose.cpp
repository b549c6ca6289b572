/*
 * Does arithmetic on whole human poses: clearing, adding, subtracting, mirroring, weighting,
 * blending and masked copying. Muscles are plain floats and combine linearly, while the root and
 * the goals are transforms that are composed, or blended with a renormalized rotation and a
 * multiplicative scale. HumanPoseAddWeighted and HumanPoseBlend build on what the destination
 * already holds, so it must be initialized first; the weighted sums start from zero themselves.
 * Apart from the Reset methods, nothing here writes the goal weights, the look-at values or a
 * hand's grab and override fields.
 */
#include "Runtime/Animation/Core/HumanPose.h"

#include "Runtime/Animation/Core/HumanMeasures.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// (x, -y, -z, w): the rotation seen in the mirror across the x = 0 plane.
float4 MirrorQuat(const float4& q) { return float4(_mm_xor_ps(q.v, _mm_setr_ps(0.0f, -0.0f, -0.0f, 0.0f))); }

// a as seen from b: the offset is turned into b's frame and b's rotation is taken off. With b
// unrotated at x = 2 and a at x = 5 the result lies at x = 3. Both scales are ignored and the
// result's scale is 1.
xform DeltaXform(const xform& a, const xform& b)
{
    const float4 inverseB = QuatConjugate(b.q);
    return xform(RotateVector(inverseB, a.t - b.t), NormalizeQuat(QuatProduct(inverseB, a.q)), float4(1.0f, 1.0f, 1.0f, 1.0f));
}

// sign(x)^1 * |x|^w per lane; a lane of -0 counts as negative.
float SignedPow(float x, float w)
{
    // The sign is taken off first because pow of a negative base with a fractional exponent is
    // NaN. So -4 with w = 0.5 gives -2, and with w = 0 the result is 1 or -1.
    const float magnitude = std::pow(std::fabs(x), w);
    return std::signbit(x) ? -magnitude : magnitude;
}

float4 SignedPow(const float4& s, float w)
{
    return float4(SignedPow(s.x(), w), SignedPow(s.y(), w), SignedPow(s.z(), w), SignedPow(s.w(), w));
}

// Interpolates magnitudes geometrically: 1 and 4 at w = 0.5 give 2, not 2.5. A sign cannot be
// interpolated this way, so it comes from the input with the larger weight, and from a at exactly
// 0.5.
float BlendScaleLane(float a, float b, float w)
{
    const float magnitude = std::pow(std::fabs(a), 1.0f - w) * std::pow(std::fabs(b), w);
    return std::signbit(w > 0.5f ? b : a) ? -magnitude : magnitude;
}

// Entry k - 6 belongs to muscle k: muscle 6 keeps its sign, muscle 7 is negated.
const float kMirrorFactors6To17[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
} // namespace

void HandPose::Reset()
{
    m_GrabX = XformIdentity();
    std::fill(m_DoFArray, m_DoFArray + kHandMuscleCount, 0.0f);
    m_Override = m_CloseOpen = m_InOut = m_Grab = 0.0f;
}

void HumanPose::Reset()
{
    m_RootX = XformIdentity();
    for (HumanGoal& goal : m_GoalArray)
    {
        goal.m_X = XformIdentity();
        goal.m_WeightT = goal.m_WeightR = 0.0f;
    }
    m_LeftHandPose.Reset();
    m_RightHandPose.Reset();
    std::fill(m_DoFArray, m_DoFArray + kHumanMuscleCount, 0.0f);
    m_LookAtPosition = float4(0.0f);
    m_LookAtWeight = float4(0.0f);
}

// Narrower than HumanPose::Reset: goal weights, look-at values and the hands' grab and override
// fields keep their contents.
void HumanPoseClear(HumanPose& pose)
{
    pose.m_RootX = XformIdentity();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformIdentity();
    std::fill(pose.m_DoFArray, pose.m_DoFArray + kHumanMuscleCount, 0.0f);
    std::fill(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + kHandMuscleCount, 0.0f);
    std::fill(pose.m_RightHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray + kHandMuscleCount, 0.0f);
}

// Each result depends only on the same element of a and b, so out may be either of them. The
// transforms are composed, so for them the order of a and b matters.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (int32_t i = 0; i < kHumanGoalCount; ++i)
        out.m_GoalArray[i].m_X = ComposeXform(a.m_GoalArray[i].m_X, b.m_GoalArray[i].m_X);
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        out.m_DoFArray[k] = a.m_DoFArray[k] + b.m_DoFArray[k];
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        out.m_LeftHandPose.m_DoFArray[k] = a.m_LeftHandPose.m_DoFArray[k] + b.m_LeftHandPose.m_DoFArray[k];
        out.m_RightHandPose.m_DoFArray[k] = a.m_RightHandPose.m_DoFArray[k] + b.m_RightHandPose.m_DoFArray[k];
    }
    out.m_RootX = ComposeXform(a.m_RootX, b.m_RootX);
}

// Muscles subtract directly, transforms go through DeltaXform. Differences therefore carry a scale
// of 1, and a scale difference between a and b is not recorded.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (int32_t i = 0; i < kHumanGoalCount; ++i)
        out.m_GoalArray[i].m_X = DeltaXform(a.m_GoalArray[i].m_X, b.m_GoalArray[i].m_X);
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        out.m_DoFArray[k] = a.m_DoFArray[k] - b.m_DoFArray[k];
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        out.m_LeftHandPose.m_DoFArray[k] = a.m_LeftHandPose.m_DoFArray[k] - b.m_LeftHandPose.m_DoFArray[k];
        out.m_RightHandPose.m_DoFArray[k] = a.m_RightHandPose.m_DoFArray[k] - b.m_RightHandPose.m_DoFArray[k];
    }
    out.m_RootX = DeltaXform(a.m_RootX, b.m_RootX);
}

void HumanPoseMirror(HumanPose& pose)
{
    float* v = pose.m_DoFArray;
    // Muscles 0 and 3 are missing from the list because they keep their sign.
    for (int32_t k : {1, 2, 4, 5})
        v[k] = -v[k];
    for (int32_t k = 6; k <= 17; ++k)
        v[k] *= kMirrorFactors6To17[k - 6];
    // Muscles 34 to 42 trade places with 43 to 51, and below 18 to 25 with 26 to 33. They are
    // swapped without a sign change, as each side measures its muscles in its own sense.
    for (int32_t k = 0; k < 9; ++k)
        std::swap(v[34 + k], v[43 + k]);
    for (int32_t k = 0; k < 8; ++k)
        std::swap(v[18 + k], v[26 + k]);

    const float4 flipX(-1.0f, 1.0f, 1.0f, 1.0f);
    const float4 footTurn(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 handTurn(0.0f, 0.0f, 1.0f, 0.0f);
    // Each goal is built from its partner, so the old transforms are copied first; otherwise goal
    // 1 would read goal 0 after it had been mirrored.
    xform old[kHumanGoalCount];
    for (int32_t i = 0; i < kHumanGoalCount; ++i)
        old[i] = pose.m_GoalArray[i].m_X;
    for (int32_t i = 0; i < kHumanGoalCount; ++i)
    {
        // Flipping the lowest bit pairs 0 with 1 and 2 with 3.
        const int32_t other = i ^ 1;
        xform& x = pose.m_GoalArray[i].m_X;
        x.t = old[other].t * flipX;
        x.s = old[other].s;
        // The turns are half turns about y for goals 0 and 1 and about z for the others.
        // Multiplied on the right, they act in the goal's own frame, on top of the mirrored
        // rotation.
        x.q = NormalizeQuat(QuatProduct(MirrorQuat(old[other].q), i < 2 ? footTurn : handTurn));
    }
    pose.m_RootX.t = pose.m_RootX.t * flipX;
    pose.m_RootX.q = MirrorQuat(pose.m_RootX.q);
    // Only the finger values change hands; grab and override fields stay on their side.
    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + kHandMuscleCount, pose.m_RightHandPose.m_DoFArray);
}

void HumanPoseFoldMissingBones(const Human& human, HumanPose& pose)
{
    float* v = pose.m_DoFArray;
    // Moves a muscle of a missing bone onto a neighbour's. Zeroing the source means a second call
    // adds nothing. No target below is also a source, so the order of the folds does not matter.
    auto fold = [v](int32_t to, int32_t from, float factor) {
        v[to] += factor * v[from];
        v[from] = 0.0f;
    };
    if (human.m_HumanBoneIndex[kNeck] < 0)
        for (int32_t k = 0; k < 3; ++k)
            fold(9 + k, 6 + k, 1.0f);
    if (human.m_HumanBoneIndex[kChest] < 0)
        for (int32_t k = 0; k < 3; ++k)
            fold(0 + k, 3 + k, 1.0f);
    if (human.m_HumanBoneIndex[kLeftShoulder] < 0)
    {
        // The shoulder's values are scaled down on the way: 0.4 in muscle 34 adds 0.4 * 0.15 =
        // 0.06 to muscle 36.
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (human.m_HumanBoneIndex[kRightShoulder] < 0)
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

// The share of the body near its neutral pose, from 0 to 1, with each muscle weighted by the mass
// its bone carries. tolerance must be above 0 because it is a divisor.
float HumanPoseNeutralWeight(const HumanPose& pose, float tolerance)
{
    float subtree[kHumanBoneCount];
    HumanSubtreeMass(kHips, subtree);
    float sum = 0.0f, total = 0.0f;
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
    {
        const float w = subtree[BoneFromMuscle(k)];
        // 1 for a muscle at 0, falling linearly to 0 at the tolerance: with tolerance 0.2, a value
        // of 0.05 or -0.05 counts 0.75.
        const float c = std::clamp((tolerance - std::fabs(pose.m_DoFArray[k])) / tolerance, 0.0f, 1.0f);
        sum += w;
        total += c * w;
    }
    return total / sum;
}

// Constant unit quaternions, equal for both feet but different for the two hands. Any other goal
// index gets the identity.
float4 HumanGoalRotationOffset(int32_t goal)
{
    switch (goal)
    {
    case kLeftFootGoal:
    case kRightFootGoal: return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case kLeftHandGoal: return float4(0.707107f, 0.0f, 0.707107f, 0.0f);
    case kRightHandGoal: return float4(0.0f, 0.707107f, 0.0f, 0.707107f);
    default: return QuatIdentity();
    }
}

void HandPoseCopyDoF(const HandPose& source, HandPose& destination)
{
    std::copy(source.m_DoFArray, source.m_DoFArray + kHandMuscleCount, destination.m_DoFArray);
}

void HandPoseApplyOverride(const HandPose& source, HandPose& destination)
{
    // m_Override fades out only the source's finger values; m_CloseOpen and m_InOut are added in
    // full. With an override of 0.25 and m_CloseOpen 0.1, a value of 0.8 becomes 0.6 + 0.1 = 0.7.
    // The in-out value goes to slot 1 alone, the sideways slot of the first phalange.
    const float keep = 1.0f - source.m_Override;
    for (int32_t f = 0; f < kFingerCount; ++f)
    {
        const int32_t base = f * kFingerDoFCount;
        destination.m_DoFArray[base + 0] = keep * source.m_DoFArray[base + 0] + source.m_CloseOpen;
        destination.m_DoFArray[base + 1] = keep * source.m_DoFArray[base + 1] + source.m_InOut;
        destination.m_DoFArray[base + 2] = keep * source.m_DoFArray[base + 2] + source.m_CloseOpen;
        destination.m_DoFArray[base + 3] = keep * source.m_DoFArray[base + 3] + source.m_CloseOpen;
    }
}

// Scales the tangent of the half angle, not the angle: a 90 degree turn at w = 0.5 comes out near
// 53 degrees. A half turn, where q.w is 0, stays a half turn for any w above 0. The scale moves
// toward 1 as w goes to 0.
xform XformWeight(const xform& x, float w)
{
    return xform(x.t * w, NormalizeQuat(float4(w * x.q.x(), w * x.q.y(), w * x.q.z(), x.q.w())), SignedPow(x.s, w));
}

xform XformBlend(const xform& a, const xform& b, float w)
{
    // q and -q are the same rotation. Flipping b when the dot product is negative makes the blend
    // take the shorter way round and keeps the two from cancelling.
    const float4 bq = Dot4(a.q, b.q) < 0.0f ? -b.q : b.q;
    const float4 s(BlendScaleLane(a.s.x(), b.s.x(), w), BlendScaleLane(a.s.y(), b.s.y(), w),
                   BlendScaleLane(a.s.z(), b.s.z(), w), BlendScaleLane(a.s.w(), b.s.w(), w));
    return xform(a.t + (b.t - a.t) * w, NormalizeQuat(a.q + (bq - a.q) * w), s);
}

// bodyOnly leaves the destination's root and goals alone; body and hand muscles are copied either
// way.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool bodyOnly)
{
    if (!bodyOnly)
    {
        destination.m_RootX = source.m_RootX;
        for (int32_t i = 0; i < kHumanGoalCount; ++i)
            destination.m_GoalArray[i].m_X = source.m_GoalArray[i].m_X;
    }
    std::copy(source.m_DoFArray, source.m_DoFArray + kHumanMuscleCount, destination.m_DoFArray);
    HandPoseCopyDoF(source.m_LeftHandPose, destination.m_LeftHandPose);
    HandPoseCopyDoF(source.m_RightHandPose, destination.m_RightHandPose);
}

// Entries outside the mask are set to 0 or the identity. This differs from HumanPoseAddWeighted
// and HumanPoseBlend, which leave them as they were.
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    if (mask.word1 == full.word1 && mask.word0 == full.word0)
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    destination.m_RootX = HumanPoseMaskBit(mask, kHumanPoseMaskRootBit) ? source.m_RootX : XformIdentity();
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        destination.m_DoFArray[k] = HumanPoseMaskBit(mask, kHumanPoseMaskMuscleBit + k) ? source.m_DoFArray[k] : 0.0f;
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        destination.m_GoalArray[g].m_X = HumanPoseMaskBit(mask, kHumanPoseMaskGoalBit + g) ? source.m_GoalArray[g].m_X : XformIdentity();
    const bool left = HumanPoseMaskBit(mask, kHumanPoseMaskLeftHandBit);
    const bool right = HumanPoseMaskBit(mask, kHumanPoseMaskRightHandBit);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        destination.m_LeftHandPose.m_DoFArray[k] = left ? source.m_LeftHandPose.m_DoFArray[k] : 0.0f;
        destination.m_RightHandPose.m_DoFArray[k] = right ? source.m_RightHandPose.m_DoFArray[k] : 0.0f;
    }
}

// Scales the pose toward neutral; because XformWeight handles the transforms, a weight of 1 keeps
// their rotations.
void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float w)
{
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        destination.m_DoFArray[k] = w * source.m_DoFArray[k];
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        destination.m_LeftHandPose.m_DoFArray[k] = w * source.m_LeftHandPose.m_DoFArray[k];
        destination.m_RightHandPose.m_DoFArray[k] = w * source.m_RightHandPose.m_DoFArray[k];
    }
    destination.m_RootX = XformWeight(source.m_RootX, w);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        destination.m_GoalArray[g].m_X = XformWeight(source.m_GoalArray[g].m_X, w);
}

void HumanPoseAddWeighted(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask)
{
    // Written as a negated test so that a NaN weight also returns early, along with 0 and negative
    // weights.
    if (!(w > 0.0f))
        return;
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        if (HumanPoseMaskBit(mask, kHumanPoseMaskMuscleBit + k))
            destination.m_DoFArray[k] += w * source.m_DoFArray[k];
    if (HumanPoseMaskBit(mask, kHumanPoseMaskLeftHandBit))
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
            destination.m_LeftHandPose.m_DoFArray[k] += w * source.m_LeftHandPose.m_DoFArray[k];
    if (HumanPoseMaskBit(mask, kHumanPoseMaskRightHandBit))
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
            destination.m_RightHandPose.m_DoFArray[k] += w * source.m_RightHandPose.m_DoFArray[k];
    // Transforms are composed onto the destination, so the result of several calls depends on
    // their order; for the muscles it does not, apart from rounding.
    if (HumanPoseMaskBit(mask, kHumanPoseMaskRootBit))
        destination.m_RootX = ComposeXform(destination.m_RootX, XformWeight(source.m_RootX, w));
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        if (HumanPoseMaskBit(mask, kHumanPoseMaskGoalBit + g))
            destination.m_GoalArray[g].m_X = ComposeXform(destination.m_GoalArray[g].m_X, XformWeight(source.m_GoalArray[g].m_X, w));
}

void HumanPoseBlend(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask)
{
    if (!(w > 0.0f))
        return;
    // From 1 upward the source is taken over as it is, which avoids both rounding and
    // extrapolation. Below that, 0.2 and 0.6 at w = 0.25 mix to 0.3.
    const bool copy = w >= 1.0f;
    auto mix = [w, copy](float a, float b) { return copy ? b : a * (1.0f - w) + b * w; };
    auto mixX = [w, copy](const xform& a, const xform& b) { return copy ? b : XformBlend(a, b, w); };
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        if (HumanPoseMaskBit(mask, kHumanPoseMaskMuscleBit + k))
            destination.m_DoFArray[k] = mix(destination.m_DoFArray[k], source.m_DoFArray[k]);
    if (HumanPoseMaskBit(mask, kHumanPoseMaskLeftHandBit))
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
            destination.m_LeftHandPose.m_DoFArray[k] = mix(destination.m_LeftHandPose.m_DoFArray[k], source.m_LeftHandPose.m_DoFArray[k]);
    if (HumanPoseMaskBit(mask, kHumanPoseMaskRightHandBit))
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
            destination.m_RightHandPose.m_DoFArray[k] = mix(destination.m_RightHandPose.m_DoFArray[k], source.m_RightHandPose.m_DoFArray[k]);
    if (HumanPoseMaskBit(mask, kHumanPoseMaskRootBit))
        destination.m_RootX = mixX(destination.m_RootX, source.m_RootX);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        if (HumanPoseMaskBit(mask, kHumanPoseMaskGoalBit + g))
            destination.m_GoalArray[g].m_X = mixX(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
}

namespace
{
// Expects a sum that starts with a zero rotation and a scale of 1, and leaves normalizing to the
// caller. Each rotation is flipped to the side of the running sum so that q and -q add up; the
// first meets a dot product of 0 and goes in unflipped.
void AccumulateXform(xform& sum, const xform& source, float w)
{
    sum.t += source.t * w;
    sum.q += source.q * (Dot4(sum.q, source.q) < 0.0f ? -w : w);
    sum.s *= SignedPow(source.s, w);
}
} // namespace

namespace
{
// sourceAt hides whether the poses are stored by value or by pointer. The destination is zeroed
// before any source is read, so it must not be one of them.
template<typename SourceAt>
void WeightedSumOf(HumanPose& destination, SourceAt sourceAt, const float* weights, uint32_t count)
{
    const xform zero(float4(0.0f), float4(0.0f), float4(1.0f));
    std::fill(destination.m_DoFArray, destination.m_DoFArray + kHumanMuscleCount, 0.0f);
    std::fill(destination.m_LeftHandPose.m_DoFArray, destination.m_LeftHandPose.m_DoFArray + kHandMuscleCount, 0.0f);
    std::fill(destination.m_RightHandPose.m_DoFArray, destination.m_RightHandPose.m_DoFArray + kHandMuscleCount, 0.0f);
    destination.m_RootX = zero;
    for (HumanGoal& goal : destination.m_GoalArray)
        goal.m_X = zero;
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const HumanPose& source = sourceAt(i);
        const float w = weights[i];
        total += w;
        for (int32_t k = 0; k < kHumanMuscleCount; ++k)
            destination.m_DoFArray[k] += w * source.m_DoFArray[k];
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
        {
            destination.m_LeftHandPose.m_DoFArray[k] += w * source.m_LeftHandPose.m_DoFArray[k];
            destination.m_RightHandPose.m_DoFArray[k] += w * source.m_RightHandPose.m_DoFArray[k];
        }
        AccumulateXform(destination.m_RootX, source.m_RootX, w);
        for (int32_t g = 0; g < kHumanGoalCount; ++g)
            AccumulateXform(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X, w);
    }
    // Weight missing from a total below 1 is filled with the identity rotation.
    const float4 fill(0.0f, 0.0f, 0.0f, std::clamp(1.0f - total, 0.0f, 1.0f));
    // Weights 0.3 and 0.5 leave 0.2 for the identity; totals of 1 or more add nothing. With count
    // 0 the fill is 1, so the rotations become the identity instead of a normalized zero. Muscles
    // and translations are not rescaled by the total.
    destination.m_RootX.q = NormalizeQuat(destination.m_RootX.q + fill);
    for (HumanGoal& goal : destination.m_GoalArray)
        goal.m_X.q = NormalizeQuat(goal.m_X.q + fill);
}
} // namespace

void HumanPoseWeightedSum(HumanPose& destination, const HumanPose* sources, const float* weights, uint32_t count)
{
    // The explicit return type makes the lambda hand back a reference; without it each pose would
    // be copied.
    WeightedSumOf(destination, [sources](uint32_t i) -> const HumanPose& { return sources[i]; }, weights, count);
}

// Every pointer up to count is dereferenced, even where its weight is 0, so none may be null.
void HumanPoseWeightedSum(HumanPose& destination, const HumanPose* const* sources, const float* weights, uint32_t count)
{
    WeightedSumOf(destination, [sources](uint32_t i) -> const HumanPose& { return *sources[i]; }, weights, count);
}
