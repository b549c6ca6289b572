#pragma once
// Humanoid IK: the look-at of spine, chest, neck, head and eyes, the four goals on feet and hands,
// the two-bone limb and three-bone finger solvers, and a goal's end bone set from a rotation.
#include "Runtime/Animation/Core/HumanPose.h"

// Bends and aims the limb top-middle-end so that its end reaches the goal, blended by w. A bone
// shorter than 1e-6 or a goal at the top joint leaves the limb as it was.
void SkeletonSolveLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float w,
                       SkeletonPose& local, SkeletonPose& global);
// Curls and aims a finger toward a target; nothing when w <= 0.
void SkeletonSolveFinger(const Skeleton& skeleton, int32_t n1, int32_t n2, int32_t n3, const float4& target, float w,
                         SkeletonPose& local, SkeletonPose& global);
void HumanSetGoalEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                             SkeletonPose& global, SkeletonPose& scratch);
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch);
// The goal's end, top and middle human bones.
void HumanGoalChain(int32_t goal, int32_t& end, int32_t& top, int32_t& middle);
