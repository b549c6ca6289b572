#pragma once
// What an Animator calls each update, in its job order: the state machines, the controller evaluation
// (ControllerEvaluation.h), the avatar X integrated by the root motion, the humanoid pose retargeted
// onto the avatar with feet stabilised, the IK pass and the human skeleton written into the avatar's
// output pose. Each touches one Animator's records and allocates nothing.
#include "Runtime/Animation/Core/ControllerEvaluation.h"
#include "Runtime/Animation/Core/ControllerRecords.h"

// Full weight on the foot's goal, following the animated goal only as fast as the foot and the avatar
// move when feet are stabilised, then pushed sideways by the feet spacing.
void StabilizeFootGoal(bool isLeft, const AvatarConstant& avatar, const AnimatorFrameInput& input, AvatarRuntimeMemory& memory,
                       const AvatarScratch& scratch, AnimatorFrameOutput& output);

void EvaluateStateMachines(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                           AvatarRuntimeMemory& memory, AvatarScratch& scratch, const ControllerConstant* controller);
void IntegrateAvatarX(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                      AvatarRuntimeMemory& memory, AvatarScratch& scratch);
void EvaluateHumanPoseOutput(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                             AvatarRuntimeMemory& memory, AvatarScratch& scratch, const ControllerConstant* controller);
void EvaluateIKPass(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                    AvatarRuntimeMemory& memory, AvatarScratch& scratch, const ControllerConstant* controller);
void WriteHumanSkeletonPose(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                            AvatarRuntimeMemory& memory, AvatarScratch& scratch);
