#pragma once
// The avatar-independent humanoid posture: root frame, four IK goals (0 left foot, 1 right foot,
// 2 left hand, 3 right hand), a look-at target, two hand poses and 52 body muscles; the elementary
// operations beside it (clear, add, subtract, mirror, folding, neutrality, hand override) and the
// weighted copies, blends and sums of whole poses.
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/HumanPoseMask.h"
#include "Runtime/Animation/Core/Xform.h"

constexpr int32_t kHumanGoalCount = 4;
constexpr int32_t kLeftFootGoal = 0;
constexpr int32_t kRightFootGoal = 1;
constexpr int32_t kLeftHandGoal = 2;
constexpr int32_t kRightHandGoal = 3;

struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
};

struct alignas(16) HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandMuscleCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    void Reset();
};

struct alignas(16) HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kHumanMuscleCount] = {};

    HumanPose() { Reset(); }
    void Reset();
};

// Mask bits of the pose's parts.
constexpr int32_t kHumanPoseMaskMuscleBit = 1;
constexpr int32_t kHumanPoseMaskGoalBit = 53;
constexpr int32_t kHumanPoseMaskLeftHandBit = 57;
constexpr int32_t kHumanPoseMaskRightHandBit = 58;

// 17.108: the records' own arithmetic.
void HumanPoseClear(HumanPose& pose);
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseFoldMissingBones(const Human& human, HumanPose& pose);
float HumanPoseNeutralWeight(const HumanPose& pose, float tolerance);
float4 HumanGoalRotationOffset(int32_t goal);
void HandPoseCopyDoF(const HandPose& source, HandPose& destination);
void HandPoseApplyOverride(const HandPose& source, HandPose& destination);

// Fractions and blends of transforms: rotations by their vector part, scales as signed powers.
xform XformWeight(const xform& x, float w);
xform XformBlend(const xform& a, const xform& b, float w);

// 17.109: copies, masks, weights, blends and sums.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool bodyOnly);
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float w);
void HumanPoseAddWeighted(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask);
void HumanPoseBlend(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask);
void HumanPoseWeightedSum(HumanPose& destination, const HumanPose* sources, const float* weights, uint32_t count);
// The same over poses kept apart (one per blend slot).
void HumanPoseWeightedSum(HumanPose& destination, const HumanPose* const* sources, const float* weights, uint32_t count);
