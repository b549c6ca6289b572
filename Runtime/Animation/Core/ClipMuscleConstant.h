#pragma once
// The evaluation-ready muscle clip: the clip with all its curves, the reference poses and timing used
// by root motion and looping, and which clip curve drives each of the 134 humanoid quantities.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Animation/Core/OffsetPtr.h"

struct ValueDelta
{
    float m_Start;
    float m_Stop;
};

struct alignas(16) ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kHumanoidCurveCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant();
};

// A new record with its defaults (reset delta pose, identity xforms, stop time 1, no curve indexed);
// null when the allocator has no memory.
ClipMuscleConstant* CreateClipMuscleConstant(AnimationAllocator& allocator, size_t alignment = 16);
// Frees the delta array and the record; the clip has its own destruction.
void DestroyClipMuscleConstant(ClipMuscleConstant* constant, AnimationAllocator& allocator);

// Root, goals, body and finger muscles from the clip values through m_IndexArray; a quantity without
// a curve reads 0 (1 for quaternion w). Nothing else of the pose is written.
void ClipValuesToHumanPose(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same from each curve's start value.
void ClipStartToHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);
