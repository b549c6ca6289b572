/*
 * Turns evaluated clip curves into typed value arrays, mixes those arrays with motions and
 * humanoid poses, and moves values in and out of skeleton poses. A mask travels with the values
 * and records which of them the clip drives, so later steps can skip the rest. Blending has two
 * stages: the leaf functions combine several sources by weight, and the layer functions stack
 * results on layer 0, which has to come first. Root motion removal goes from values to local and
 * global poses and back, on scratch poses that consecutive calls share.
 */
#include "Runtime/Animation/Core/EvaluationHelpers.h"

#include "Runtime/Animation/Core/ValueArrayBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void BlendLayerHumanPose(const Human& human, const HumanPose& layerPose, const HumanPoseMask& bodyMask, uint32_t layer,
                         float weight, bool additive, HumanPose& fullPose, HumanPose& massCenterPose)
{
    // The base layer ignores weight and additive, and later layers build on what it leaves in both
    // poses. Its mask is used as given, without the hand bits being cleared.
    if (layer == 0)
    {
        HumanPoseCopyMasked(massCenterPose, layerPose, bodyMask);
        HumanPoseCopyMasked(fullPose, layerPose, bodyMask);
        return;
    }
    // The negated test turns away NaN as well as zero and negative weights.
    if (!(weight > 0.0f))
        return;
    // A copy, so the caller's mask stays intact. word1 starts at bit 32, hence the subtraction: a
    // bit numbered 40 would be bit 8 of word1.
    HumanPoseMask mask = bodyMask;
    if (!human.m_HasLeftHand)
        mask.word1 &= ~(1u << (kHumanPoseMaskLeftHandBit - 32));
    if (!human.m_HasRightHand)
        mask.word1 &= ~(1u << (kHumanPoseMaskRightHandBit - 32));
    const bool root = HumanPoseMaskBit(mask, kHumanPoseMaskRootBit);
    if (additive)
    {
        HumanPoseAddWeighted(fullPose, layerPose, weight, mask);
        if (root)
            HumanPoseAddWeighted(massCenterPose, layerPose, weight, mask);
    }
    else
    {
        HumanPoseBlend(fullPose, layerPose, weight, mask);
        if (root)
            HumanPoseBlend(massCenterPose, layerPose, weight, mask);
    }
}

bool BlendLeafValues(const ValueArray& defaults, const ValueArrayMask& mask, ValueArray** sources, const float* weights,
                     uint32_t count, ValueArray& output, ValueArray* copyTarget, ValueArrayMask* copyMask,
                     ValueArray* substitute, bool noDefaults)
{
    bool result = false;
    if (count == 0)
        ValueArrayCopyMasked(defaults, output, mask);
    else if (count == 1 && IsFullWeight(weights[0]))
    {
        if (substitute != nullptr)
            result = true;
        else
            ValueArrayCopyMasked(*sources[0], output, mask);
    }
    else
    {
        // The blend takes one array of pointers, so the substitute sits in the caller's own array
        // during the call only. Without the restore, a later use of sources would read the
        // substitute.
        ValueArray* first = sources[0];
        if (substitute != nullptr)
            sources[0] = substitute;
        ValueArrayWeightedBlend(noDefaults ? nullptr : &defaults, output, sources, weights, count, mask);
        sources[0] = first;
    }
    if (copyTarget != nullptr)
    {
        ValueArrayCopyMasked(output, *copyTarget, mask);
        if (copyMask != nullptr)
            ValueArrayMaskCopy(*copyMask, mask);
    }
    return result;
}

void BlendLeafMotions(const MotionOutput* const* sources, const float* weights, uint32_t count, MotionOutput& output,
                      MotionOutput* copyTarget, bool rootMotionBone, bool humanoid, const HumanPoseMask& mask)
{
    // A single source of weight 0.4, say, still goes through the weighted sum. With a count of 0
    // neither branch runs, so output keeps what it held, and the copy target receives that.
    if (count == 1 && IsFullWeight(weights[0]))
        MotionOutputCopy(output, *sources[0], rootMotionBone, humanoid, mask);
    else if (count > 0)
        MotionOutputWeightedSum(output, sources, weights, count, rootMotionBone, humanoid, mask);
    if (copyTarget != nullptr)
        MotionOutputCopy(*copyTarget, output, rootMotionBone, humanoid, mask);
}

void BlendLeafHumanPoses(const HumanPose* const* sources, const float* weights, uint32_t count, HumanPose& output,
                         HumanPose* copyTarget)
{
    if (count == 1 && IsFullWeight(weights[0]))
        HumanPoseCopy(output, *sources[0], false);
    else if (count > 0)
        HumanPoseWeightedSum(output, sources, weights, count);
    if (copyTarget != nullptr)
        HumanPoseCopy(*copyTarget, output, false);
}

MotionOutput& BlendLayerMotion(const MotionOutput& layerMotion, uint32_t layer, float weight, bool additive,
                               MotionOutput& output, bool rootMotionBone, bool humanoid, const HumanPoseMask& mask)
{
    // Layer 0 replaces the whole record whatever the weight and mask say. For later layers a
    // weight of 0, below 0 or NaN leaves the accumulated motion unchanged.
    if (layer == 0)
        output = layerMotion;
    else if (weight > 0.0f)
    {
        if (additive)
            MotionOutputBlendAdditive(output, layerMotion, weight, rootMotionBone, humanoid, mask);
        else
            MotionOutputBlendOverride(output, layerMotion, weight, rootMotionBone, humanoid, mask);
    }
    return output;
}

void ValuesFromClipOutput(const ValueArray& defaults, const ClipMuscleConstant&, const ClipOutput& clipOutput,
                          const LayerClipSlot& slot, int32_t integerStride, ValueArray& values, ValueArrayMask& mask)
{
    // The curves lie in one flat float array: a position whose first curve is 6 reads v[6], v[7]
    // and v[8], and a quaternion starting there also reads v[9]. A negative SlotCurve result means
    // there is no usable curve.
    const float* v = clipOutput.m_Values.Get();
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
    {
        const int32_t c = SlotCurve(slot, kSlotPositions, i, 3);
        mask.m_PositionValues[i] = c >= 0;
        values.m_PositionValues[i] = c >= 0 ? float4(v[c], v[c + 1], v[c + 2], 0.0f) : defaults.m_PositionValues[i];
    }
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
    {
        const int32_t c = SlotCurve(slot, kSlotQuaternions, i, 4);
        mask.m_QuaternionValues[i] = c >= 0;
        values.m_QuaternionValues[i] = c >= 0 ? float4(v[c], v[c + 1], v[c + 2], v[c + 3]) : defaults.m_QuaternionValues[i];
    }
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
    {
        const int32_t c = SlotCurve(slot, kSlotScales, i, 3);
        mask.m_ScaleValues[i] = c >= 0;
        values.m_ScaleValues[i] = c >= 0 ? float4(v[c], v[c + 1], v[c + 2], 1.0f) : defaults.m_ScaleValues[i];
    }
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const int32_t c = SlotCurve(slot, kSlotFloats, i, 1);
        mask.m_FloatValues[i] = c >= 0;
        values.m_FloatValues[i] = c >= 0 ? v[c] : defaults.m_FloatValues[i];
    }
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        const int32_t c = SlotCurve(slot, kSlotIntegers, i, 1);
        // The flag is set before the entry is checked, so an integer whose entry is turned away
        // still counts as driven by the clip.
        mask.m_IntValues[i] = c >= 0;
        if (c < 0)
        {
            values.m_IntValues[i] = defaults.m_IntValues[i];
            continue;
        }
        // The curve holds a table entry number; truncation toward zero keeps (-1, 0) on entry 0, and
        // anything outside the table (negative, NaN, too large) is clip data we do not follow.
        const float entry = v[c];
        // Both range tests are negated because NaN fails every ordered comparison and so lands in
        // the reject branch. They must come before the cast below, as converting an out-of-range
        // float to an integer is undefined.
        if (slot.m_IntegerTable == nullptr || integerStride < static_cast<int32_t>(sizeof(int32_t)) || !(entry > -1.0f) ||
            !(entry < static_cast<float>(slot.m_IntegerTableCount)))
            continue;
        const uint32_t u = static_cast<uint32_t>(entry);
        int32_t word;
        // The stride is in bytes: entry 2.7 with a stride of 12 truncates to 2 and reads the 4
        // bytes at offset 24. memcpy keeps the read valid where that address is not aligned for an
        // int32_t.
        std::memcpy(&word, reinterpret_cast<const char*>(slot.m_IntegerTable) + static_cast<size_t>(u) * integerStride, sizeof word);
        values.m_IntValues[i] = word;
    }
}

void ValuesFromClipDeltas(const ClipMuscleConstant& clip, const LayerClipSlot& slot, const ValueArrayMask& mask,
                          ValueArray& startValues, ValueArray& stopValues)
{
    const ValueDelta* d = clip.m_ValueArrayDelta.Get();
    // Copied so the curve count can be cut to the number of deltas without touching the caller's
    // slot: 40 curves against 36 deltas give 36.
    LayerClipSlot bounded = slot;
    bounded.m_CurveCount = std::min(slot.m_CurveCount, clip.m_ValueArrayDeltaCount);
    auto vector = [d](int32_t c, float w, bool start) {
        return start ? float4(d[c].m_Start, d[c + 1].m_Start, d[c + 2].m_Start, w)
                     : float4(d[c].m_Stop, d[c + 1].m_Stop, d[c + 2].m_Stop, w);
    };
    for (uint32_t i = 0; i < startValues.m_PositionCount; ++i)
    {
        // Without a flag or a curve both outputs keep what they held, since no defaults are
        // written here. The loop bounds come from startValues, so stopValues and the mask need at
        // least as many entries.
        const int32_t c = mask.m_PositionValues[i] ? SlotCurve(bounded, kSlotPositions, i, 3) : -1;
        if (c < 0)
            continue;
        startValues.m_PositionValues[i] = vector(c, 0.0f, true);
        stopValues.m_PositionValues[i] = vector(c, 0.0f, false);
    }
    for (uint32_t i = 0; i < startValues.m_QuaternionCount; ++i)
    {
        const int32_t c = mask.m_QuaternionValues[i] ? SlotCurve(bounded, kSlotQuaternions, i, 4) : -1;
        if (c < 0)
            continue;
        startValues.m_QuaternionValues[i] = vector(c, d[c + 3].m_Start, true);
        stopValues.m_QuaternionValues[i] = vector(c, d[c + 3].m_Stop, false);
    }
    for (uint32_t i = 0; i < startValues.m_ScaleCount; ++i)
    {
        const int32_t c = mask.m_ScaleValues[i] ? SlotCurve(bounded, kSlotScales, i, 3) : -1;
        if (c < 0)
            continue;
        startValues.m_ScaleValues[i] = vector(c, 1.0f, true);
        stopValues.m_ScaleValues[i] = vector(c, 1.0f, false);
    }
    for (uint32_t i = 0; i < startValues.m_FloatCount; ++i)
    {
        const int32_t c = mask.m_FloatValues[i] ? SlotCurve(bounded, kSlotFloats, i, 1) : -1;
        if (c < 0)
            continue;
        startValues.m_FloatValues[i] = d[c].m_Start;
        stopValues.m_FloatValues[i] = d[c].m_Stop;
    }
}

namespace
{
inline void NodeFromValues(xform& x, const xform& fallback, const ValueArray& values, const SkeletonValueTriple& triple)
{
    // An index of -1 marks a part with no animated value. Each part falls back on its own, so a
    // node with only a rotation index takes the fallback translation and scale.
    x.t = triple.m_PositionIndex != -1 ? values.m_PositionValues[triple.m_PositionIndex] : fallback.t;
    x.q = triple.m_RotationIndex != -1 ? values.m_QuaternionValues[triple.m_RotationIndex] : fallback.q;
    x.s = triple.m_ScaleIndex != -1 ? values.m_ScaleValues[triple.m_ScaleIndex] : fallback.s;
}

inline void NodeToValues(const xform& x, ValueArray& values, const SkeletonValueTriple& triple)
{
    if (triple.m_PositionIndex != -1)
        values.m_PositionValues[triple.m_PositionIndex] = x.t;
    if (triple.m_RotationIndex != -1)
        values.m_QuaternionValues[triple.m_RotationIndex] = x.q;
    if (triple.m_ScaleIndex != -1)
        values.m_ScaleValues[triple.m_ScaleIndex] = x.s;
}

// The bone and its ancestors below node 0, root side first; returns how many.
uint32_t BoneChain(const Skeleton& skeleton, int32_t bone, int32_t* chain, uint32_t capacity)
{
    // Climbing stops at node 0 or a negative parent. For a chain 0, 1, 2, 3 and bone 3 the loop
    // stores 3, 2, 1, and the reversal returns 1, 2, 3 with a count of 3.
    uint32_t n = 0;
    for (int32_t node = bone; node > 0 && n < capacity; node = skeleton.m_Node[node].m_ParentId)
        chain[n++] = node;
    std::reverse(chain, chain + n);
    return n;
}
} // namespace

void ValuesFromSkeletonPose(uint32_t nodeCount, const SkeletonPose& pose, const SkeletonValueTriple* triples, ValueArray& values)
{
    for (uint32_t i = 0; i < nodeCount; ++i)
        NodeToValues(pose.m_X[i], values, triples[i]);
}

void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const SkeletonValueTriple* triples, SkeletonPose& pose, const int32_t* nodeFilter, bool skipRoot)
{
    for (uint32_t i = skipRoot ? 1 : 0; i < skeleton.m_Count; ++i)
        if (nodeFilter == nullptr || nodeFilter[i] == -1)
            NodeFromValues(pose.m_X[i], defaultPose.m_X[i], values, triples[i]);
}

void RemoveRootMotionFromBone(const ControllerBindings& bindings, const xform& rootX, ValueArray& values,
                              SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const AvatarConstant& avatar = *bindings.m_Avatar;
    const Skeleton* skeleton = avatar.m_RootMotionSkeleton.Get();
    const int32_t* nodeMap = avatar.m_RootMotionSkeletonIndexArray.Get();
    const SkeletonPose* defaults = avatar.m_AvatarSkeletonPose.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0 || nodeMap == nullptr || defaults == nullptr ||
        bindings.m_SkeletonTQSMap == nullptr)
        return;
    const int32_t bone = static_cast<int32_t>(skeleton->m_Count) - 1;
    // The root-motion skeleton is the chain from the root to the bone: its depth is its node count.
    constexpr uint32_t kMaxChain = 256;
    int32_t chain[kMaxChain];
    const uint32_t n = BoneChain(*skeleton, bone, chain, kMaxChain);
    for (uint32_t k = 0; k < n; ++k)
    {
        // nodeMap leads from a node of the root-motion skeleton to the avatar's node, which
        // indexes both the defaults and the value triples.
        const int32_t avatarNode = nodeMap[chain[k]];
        if (avatarNode < 0)
            continue;
        NodeFromValues(localPose.m_X[chain[k]], defaults->m_X[avatarNode], values, bindings.m_SkeletonTQSMap[avatarNode]);
    }
    // Node 0 is not in the chain, so this pass uses the root localPose came in with, and records
    // where the bone stands globally before the root moves.
    SkeletonPoseComputeGlobal(*skeleton, localPose, globalPose);
    localPose.m_X[0] = rootX;
    // Globals are recomputed only up to the bone's parent; including the bone would overwrite the
    // placement to be kept. The next step turns that kept global into a local under the moved
    // parent: with the root moved to x = 2 and the bone directly under it at global x = 5,
    // unrotated and unscaled, its local x becomes 3.
    if (avatar.m_RootMotionBoneIndex > 0 && bone >= 1)
        SkeletonPoseComputeGlobalChain(*skeleton, localPose, globalPose, bone - 1, 0);
    SkeletonPoseComputeLocalChain(*skeleton, globalPose, localPose, bone, bone);
    // The next call on the same scratch pose computes its globals before it writes node 0, so a
    // leftover rootX would shift them.
    localPose.m_X[0] = XformIdentity();
    for (uint32_t k = 0; k < n; ++k)
    {
        const int32_t avatarNode = nodeMap[chain[k]];
        if (avatarNode >= 0)
            NodeToValues(localPose.m_X[chain[k]], values, bindings.m_SkeletonTQSMap[avatarNode]);
    }
}

void RemoveRootMotionFromLeaf(const ControllerBindings& bindings, const MotionOutput& leafMotion, ValueArray& leafValues,
                              AvatarScratch& avatarScratch)
{
    ControllerScratch& scratch = *avatarScratch.m_ControllerScratch;
    SkeletonPose& local = *avatarScratch.m_RootMotionLocalPose;
    SkeletonPose& global = *avatarScratch.m_RootMotionGlobalPose;
    // The start and stop values must already be in the two blend arrays; each set is paired with
    // the motion xform of the same moment.
    RemoveRootMotionFromBone(bindings, leafMotion.m_MotionStartX, *scratch.m_BlendValues0, local, global);
    RemoveRootMotionFromBone(bindings, leafMotion.m_MotionStopX, *scratch.m_BlendValues1, local, global);
    RemoveRootMotionFromBone(bindings, leafMotion.m_MotionX, leafValues, local, global);
}

namespace
{
// std::modf's parts, bit for bit (signed zeros included), without the call for the usual times: below
// 2^23 the truncation through an integer is exact.
inline float SplitWhole(float x, float& integral)
{
    // NaN and infinities fail this test and go to std::modf. copysign matters for zero results:
    // -0.25 gives an integral part of -0, and -2 gives a fraction of -0, where the plain cast and
    // subtraction would give +0.
    if (std::fabs(x) < 8388608.0f)
    {
        const float whole = static_cast<float>(static_cast<int32_t>(x));
        integral = std::copysign(whole, x);
        return std::copysign(x - whole, x);
    }
    return std::modf(x, &integral);
}
} // namespace

float ClipLocalTime(float t, float start, float stop, float cycleOffset, bool loop, bool reverse, float& outNormalized,
                    float& outCycles)
{
    float integral = 0.0f;
    const float fraction = SplitWhole(cycleOffset + t, integral);
    outCycles = integral;
    // With start 2, stop 6, offset 0.5 and t 1.75 the sum is 2.25: outCycles is 2 and, looping, u
    // is 0.25 and the clip time 3, or 0.75 and 5 when reversed. Without looping the offset does
    // not enter u, so t clamps to 1 and the time is 6, with outCycles still 2.
    float u = loop ? fraction : std::min(1.0f, std::max(0.0f, t));
    if (reverse)
        u = 1.0f - u;
    outNormalized = u;
    return start + (stop - start) * u;
}
