#pragma once
// Root motion of one clip: the motion X now, at the start and at the stop, and the step between the
// previous and the current time, each reduced to its turn about Y and adjusted by the clip's offsets
// and loop-blend options; across the loop seam the step is carried over the stop. Also the humanoid
// body and feet at the previous time and a clip's average speeds.
#include "Runtime/Animation/Core/ClipMuscleConstant.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/Core/MotionOutput.h"

#include <cstdint>

// The turn about Y contained in a unit rotation.
float4 YawRotation(const float4& q);
// A turn about Y by the given degrees.
float4 OrientationOffset(float degrees);

// The motion X of the clip at a clip time from its motion curves (missing ones read 0, w 1).
xform EvaluateClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float clipTime);
void EvaluateGenericClipMotion(const ClipMuscleConstant& clip, const ClipMotionArgs& args, MotionOutput& output,
                               ClipMemory& memory);
// The body and the two feet at the previous state time, into m_PrevRootX and the previous feet.
void EvaluateHumanPreviousX(const ClipMuscleConstant& clip, const ClipMotionArgs& args, MotionOutput& output,
                            ClipMemory& memory);
// m_AverageSpeed and m_AverageAngularSpeed from the body curves at sampleCount + 1 evenly spaced times.
void ComputeClipAverageSpeed(ClipMuscleConstant& clip, int32_t sampleCount);

// The adjusted motion frames of one step (rotations already reduced to yaw and offset).
struct MotionFrames
{
    float4 prevT, prevQ;
    float4 nowT, nowQ;
    float4 startT, startQ, startS;
    float4 stopT, stopQ, stopS;
};
// The step from the previous to the current frame, over the loop seam when the clip loops and the
// normalized time wrapped; then reduced to a yaw with the loop-blend options applied.
xform MotionDeltaAcrossSeam(const MotionFrames& frames, bool loop, float previousStateTime, float stateTime,
                            float previousNormalized, float normalized, bool loopBlendPositionY, bool loopBlendPositionXZ,
                            bool loopBlendOrientation);

// A humanoid leaf: the pose from the evaluated clip with its body split into a motion frame (root
// motion) and the rest (kept in the pose root), the step, the previous feet in the previous motion
// frame, the target X for target matching, the loop-pose correction and mirroring. Expects
// EvaluateHumanPreviousX to have filled the previous body and feet of the same output.
void EvaluateHumanClipMotion(const ClipMuscleConstant& clip, const ClipMotionArgs& args, const ClipOutput& clipOutput,
                             MotionOutput& motion, HumanPose& pose, ClipMemory& memory);
