/*
 * Blends root-motion records by first turning the two flags and the mask into four group switches,
 * then running a small per-xform lambda over the xforms of the chosen groups. Copy, weighted sum,
 * override and additive share that walk and differ in the lambda and in how they treat the gravity
 * weight, a scalar that each of them handles beside the walk under the delta switch. Groups that
 * are not selected keep the destination's values, except in the weighted sum, which clears the
 * whole record first.
 */
#include "Runtime/Animation/Core/MotionOutput.h"

#include "Runtime/Animation/Core/BlendMath.h"

#include <algorithm>

namespace
{
struct MotionGroups
{
    bool delta;
    bool motion;
    bool feet;
    bool target;
};

// The root bit counts only for a humanoid. Without a root-motion bone, a humanoid mask with the
// root but no legs selects delta and target, and leaves motion and feet alone.
MotionGroups SelectMotionGroups(bool rootMotionBone, bool humanoid, const HumanPoseMask& mask)
{
    const bool root = humanoid && HumanPoseMaskBit(mask, kHumanPoseMaskRootBit);
    return MotionGroups{rootMotionBone || root, rootMotionBone, humanoid && HumanPoseMaskHasLegs(mask), root};
}

// Calls apply(destination xform, source xform) for every xform of the selected groups.
template<typename Destination, typename Source, typename Apply>
void ForSelectedXforms(Destination& d, Source& s, const MotionGroups& groups, Apply apply)
{
    if (groups.delta)
        apply(d.m_DX, s.m_DX);
    if (groups.motion)
    {
        apply(d.m_MotionX, s.m_MotionX);
        apply(d.m_MotionStartX, s.m_MotionStartX);
        apply(d.m_MotionStopX, s.m_MotionStopX);
    }
    if (groups.feet)
    {
        apply(d.m_PrevRootX, s.m_PrevRootX);
        apply(d.m_PrevLeftFootX, s.m_PrevLeftFootX);
        apply(d.m_PrevRightFootX, s.m_PrevRightFootX);
    }
    if (groups.target)
        apply(d.m_TargetX, s.m_TargetX);
}
}

void ResetMotionOutput(MotionOutput& output)
{
    output.m_DX = output.m_MotionX = output.m_MotionStartX = output.m_MotionStopX = XformIdentity();
    output.m_PrevRootX = output.m_PrevLeftFootX = output.m_PrevRightFootX = output.m_TargetX = XformIdentity();
    output.m_GravityWeight = 0.0f;
}

void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool rootMotionBone, bool humanoid,
                      const HumanPoseMask& mask)
{
    const MotionGroups groups = SelectMotionGroups(rootMotionBone, humanoid, mask);
    ForSelectedXforms(destination, source, groups, [](xform& d, const xform& s) { d = s; });
    if (groups.delta)
        destination.m_GravityWeight = source.m_GravityWeight;
}

void MotionOutputWeightedSum(MotionOutput& destination, const MotionOutput* const* sources, const float* weights,
                             uint32_t count, bool rootMotionBone, bool humanoid, const HumanPoseMask& mask)
{
    const MotionGroups groups = SelectMotionGroups(rootMotionBone, humanoid, mask);
    // Translations and quaternions start at zero because they are accumulated. The scale is never
    // summed, so it ends as 1 whatever the sources hold.
    const xform cleared(float4(0.0f), float4(0.0f), float4(1.0f));
    destination.m_DX = destination.m_MotionX = destination.m_MotionStartX = destination.m_MotionStopX = cleared;
    destination.m_PrevRootX = destination.m_PrevLeftFootX = destination.m_PrevRightFootX = destination.m_TargetX = cleared;
    destination.m_GravityWeight = 0.0f;

    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        const float4 wv(w);
        total += w;
        // Quaternion signs are taken against the running sum, so q and -q never cancel.
        ForSelectedXforms(destination, *sources[i], groups, [&wv](xform& d, const xform& s) {
            d.t = d.t + wv * s.t;
            // Against the all-zero start the dot product is 0, so the first source is added with
            // its own sign.
            d.q = Dot4(d.q, s.q) >= 0.0f ? d.q + wv * s.q : d.q - wv * s.q;
        });
        if (groups.delta)
            destination.m_GravityWeight += w * sources[i]->m_GravityWeight;
    }
    // Weights 0.25 and 0.5 leave 0.25 of identity rotation; a total above 1 leaves none. With
    // count 0 the selected rotations become identity.
    const float rest = std::min(std::max(1.0f - total, 0.0f), 1.0f);
    // The walk needs a source, so the destination stands in for it and the lambda ignores it.
    ForSelectedXforms(destination, destination, groups, [rest](xform& d, const xform&) {
        d.q = NormalizeQuat(d.q + float4(0.0f, 0.0f, 0.0f, rest));
    });
    // Unlike the translations, which keep the raw sum, gravity is a true average: values 1 and 0
    // at weights 0.25 and 0.5 give 0.25 / 0.75, a third.
    if (groups.delta && total > 0.0f)
        destination.m_GravityWeight /= total;
}

void MotionOutputBlendOverride(MotionOutput& destination, const MotionOutput& source, float weight,
                               bool rootMotionBone, bool humanoid, const HumanPoseMask& mask)
{
    if (weight >= 1.0f)
    {
        MotionOutputCopy(destination, source, rootMotionBone, humanoid, mask);
        return;
    }
    const MotionGroups groups = SelectMotionGroups(rootMotionBone, humanoid, mask);
    const float4 w(weight);
    ForSelectedXforms(destination, source, groups, [&w, weight](xform& d, const xform& s) {
        d.t = d.t + (s.t - d.t) * w;
        // Brings the source quaternion to the destination's side, so the blend takes the shorter
        // arc.
        const float4 k = SignBitSign(Dot4Vector(d.q, s.q));
        d.q = NormalizeQuat(d.q + (k * s.q - d.q) * w);
        d.s = BlendScale(d.s, s.s, weight);
    });
    if (groups.delta)
        destination.m_GravityWeight += (source.m_GravityWeight - destination.m_GravityWeight) * weight;
}

void MotionOutputBlendAdditive(MotionOutput& destination, const MotionOutput& source, float weight,
                               bool rootMotionBone, bool humanoid, const HumanPoseMask& mask)
{
    const MotionGroups groups = SelectMotionGroups(rootMotionBone, humanoid, mask);
    const float4 w(weight);
    ForSelectedXforms(destination, source, groups, [&w, weight](xform& d, const xform& s) {
        // Must come first: the offset is placed with the destination's rotation and scale from
        // before this layer changes them.
        d.t = d.t + RotateVector(d.q, d.s * (w * s.t));
        d.q = NormalizeQuat(QuatProduct(d.q, NormalizeQuat(WeightedQuat(s.q, weight))));
        // The magnitude is raised to the weight and the sign kept: a source scale of 4 at weight
        // 0.5 doubles the destination's scale.
        d.s = Sign(s.s) * AbsPow(s.s, weight) * d.s;
    });
    if (groups.delta)
        destination.m_GravityWeight += weight * source.m_GravityWeight;
}
