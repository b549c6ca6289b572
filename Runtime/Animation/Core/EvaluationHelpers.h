#pragma once
// The small copies and blends the controller evaluation is made of: leaf and layer blending rules
// for values, root motion and humanoid poses, clip curves into values, skeleton poses to and from
// values, root motion taken out of a bone, and a clip's local time. Nothing here allocates.
#include "Runtime/Animation/Core/ControllerRecords.h"

#include <cstdint>

// Layer 0 is copied under its body mask; later layers of weight above 0 blend (or add) into the full
// pose, and into the mass-center pose when their mask holds the root. Hands the human lacks are masked.
void BlendLayerHumanPose(const Human& human, const HumanPose& layerPose, const HumanPoseMask& bodyMask, uint32_t layer,
                         float weight, bool additive, HumanPose& fullPose, HumanPose& massCenterPose);

// No source: defaults under the mask. One source of full weight: copied, or, with a substitute (the
// values already sit where the substitute is), nothing done and true returned. Otherwise the weighted
// blend (sources[0] standing in for the substitute when given), topped up from the defaults unless
// noDefaults. The output, and the mask, are then copied into the copy target when one is given.
bool BlendLeafValues(const ValueArray& defaults, const ValueArrayMask& mask, ValueArray** sources, const float* weights,
                     uint32_t count, ValueArray& output, ValueArray* copyTarget, ValueArrayMask* copyMask,
                     ValueArray* substitute, bool noDefaults);
void BlendLeafMotions(const MotionOutput* const* sources, const float* weights, uint32_t count, MotionOutput& output,
                      MotionOutput* copyTarget, bool rootMotionBone, bool humanoid, const HumanPoseMask& mask);
void BlendLeafHumanPoses(const HumanPose* const* sources, const float* weights, uint32_t count, HumanPose& output,
                         HumanPose* copyTarget);
MotionOutput& BlendLayerMotion(const MotionOutput& layerMotion, uint32_t layer, float weight, bool additive,
                               MotionOutput& output, bool rootMotionBone, bool humanoid, const HumanPoseMask& mask);

// The slot's curve indices pick the evaluated curves (one float each) that make each value; a value
// the clip has no curve for (or whose curve lies outside the clip) takes its default with its mask flag
// cleared. Integer curves hold entries of the slot's lookup table; an entry outside the table leaves
// the value as it was.
void ValuesFromClipOutput(const ValueArray& defaults, const ClipMuscleConstant& clip, const ClipOutput& clipOutput,
                          const LayerClipSlot& slot, int32_t integerStride, ValueArray& values, ValueArrayMask& mask);
// The start and stop value of every masked position, rotation, scale and float curve.
void ValuesFromClipDeltas(const ClipMuscleConstant& clip, const LayerClipSlot& slot, const ValueArrayMask& mask,
                          ValueArray& startValues, ValueArray& stopValues);

void ValuesFromSkeletonPose(uint32_t nodeCount, const SkeletonPose& pose, const SkeletonValueTriple* triples, ValueArray& values);
// Nodes not filtered out (filter null or its entry -1) from the values, defaults where a node has no value.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const SkeletonValueTriple* triples, SkeletonPose& pose, const int32_t* nodeFilter, bool skipRoot);

// Re-expresses the root-motion bone's values under the root xform, so the bone keeps its global
// placement while the root carries the motion.
void RemoveRootMotionFromBone(const ControllerBindings& bindings, const xform& rootX, ValueArray& values,
                              SkeletonPose& localPose, SkeletonPose& globalPose);
// The three removals of one leaf: start values, stop values, current values.
void RemoveRootMotionFromLeaf(const ControllerBindings& bindings, const MotionOutput& leafMotion, ValueArray& leafValues,
                              AvatarScratch& avatarScratch);

// Clip time from a normalized state time: the fractional part of offset + t when looping, t clamped
// to 0..1 otherwise, reversed on request; outCycles gets the integral part either way.
float ClipLocalTime(float t, float start, float stop, float cycleOffset, bool loop, bool reverse, float& outNormalized,
                    float& outCycles);
