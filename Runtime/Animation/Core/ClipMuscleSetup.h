#pragma once
// Building a muscle clip around a clip and measuring it: the values at its start and stop time, the
// motion xforms there, the humanoid delta pose and start xforms; and the root and goal xforms of a
// clip at any time, which root motion samples. Clips from files come with these already measured; the
// clip-building tools run the sequence: create, copy the clip settings in, for a humanoid clip
// ComputeClipDeltaPoseAndStartX and the average speed, then ComputeClipMotionStartStop.
#include "Runtime/Animation/Core/ClipMuscleConstant.h"

// A muscle clip over clip with the building defaults and one (uninitialised) start/stop entry per curve;
// null when the allocator has no memory.
ClipMuscleConstant* CreateClipMuscleConstantForClip(Clip& clip, AnimationAllocator& allocator);
// Frees the start/stop entries and the record; accepts null.
void DestroyClipMuscleConstantDeltas(ClipMuscleConstant* constant, AnimationAllocator& allocator);

// m_MotionStartX and m_MotionStopX from the motion curves, and every curve's start and stop value.
void ComputeClipMotionStartStop(ClipMuscleConstant& constant);
// m_DeltaPose (the start pose relative to the stop pose), m_StartX and the two feet's start xforms.
void ComputeClipDeltaPoseAndStartX(ClipMuscleConstant& constant);
// The same measure between times a and b into the given records; scratch comes from allocator.
void ComputeClipDeltaPose(const ClipMuscleConstant& constant, float a, float b, HumanPose& deltaPose, xform& rootX,
                          xform& leftFootX, xform& rightFootX, AnimationAllocator& allocator);

// The root xform (root curves) of the clip at time, each curve evaluated on its own.
void SampleClipRootX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time);
// Goal g's xform (0 left foot, 1 right foot, 2 left hand, 3 right hand) at time.
void SampleClipGoalX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time, int32_t goal);
