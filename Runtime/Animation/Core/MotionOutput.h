#pragma once
// The root-motion record every evaluated clip produces, blended per layer and folded over the layers.
// Each operation moves only the groups the caller selects: the frame delta and gravity weight, the
// motion xforms, the previous-frame feet and the target.
#include "Runtime/Animation/Core/HumanPoseMask.h"
#include "Runtime/Animation/Core/Xform.h"

#include <cstdint>

struct alignas(16) MotionOutput
{
    xform m_DX;             // this frame's root motion: motion X now relative to the previous time
    xform m_MotionX;        // motion X now
    xform m_MotionStartX;   // motion X at the clip's start
    xform m_MotionStopX;    // motion X at the clip's stop
    xform m_PrevRootX;      // humanoid body X at the previous time
    xform m_PrevLeftFootX;  // left foot X at the previous time
    xform m_PrevRightFootX; // right foot X at the previous time
    xform m_TargetX;        // the matched target body part at the target time
    float m_GravityWeight;  // 0 .. 1
};

// Every xform identity, gravity weight 0.
void ResetMotionOutput(MotionOutput& output);

// Group selection: delta (m_DX, m_GravityWeight) with the root-motion bone or a humanoid mask with
// the root; motion xforms with the root-motion bone; feet with a humanoid mask holding the legs;
// target with a humanoid mask holding the root.
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool rootMotionBone, bool humanoid,
                      const HumanPoseMask& mask);
// The weighted sum of count records, the missing weight filled with the identity rotation; the
// destination is cleared first, so unselected groups end cleared (quaternions all zero).
void MotionOutputWeightedSum(MotionOutput& destination, const MotionOutput* const* sources, const float* weights,
                             uint32_t count, bool rootMotionBone, bool humanoid, const HumanPoseMask& mask);
// The destination blended toward the source by weight (a copy from weight 1 on).
void MotionOutputBlendOverride(MotionOutput& destination, const MotionOutput& source, float weight,
                               bool rootMotionBone, bool humanoid, const HumanPoseMask& mask);
// The source, scaled by weight, applied on top of the destination.
void MotionOutputBlendAdditive(MotionOutput& destination, const MotionOutput& source, float weight,
                               bool rootMotionBone, bool humanoid, const HumanPoseMask& mask);
