#pragma once
// Muscles of a whole human to and from its skeleton's local pose: body bones one at a time through
// their Axes, the hands' 20 finger values, the hand axes, and the limb twist operations that keep the
// arm and leg chains inside what their muscles can express. The global poses passed to the twist
// operations are scratch: on return they hold rotations relative to the limb's parent.
#include "Runtime/Animation/Core/HumanPose.h"

// The bone's three muscles (z, y, x slots, absent ones 0) to its node's local rotation, and back.
float4 HumanBoneDoF(const HumanPose& pose, int32_t bone);
void HumanBoneFromDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, int32_t bone);
void HumanBoneToDoF(const Human& human, const SkeletonPose& local, HumanPose& pose, int32_t bone);
void HumanDoFToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local);
void HumanSkeletonPoseToDoF(const Human& human, const SkeletonPose& local, HumanPose& pose);
// Keeps the bone inside muscle space while following the reference global pose's bone axis.
void HumanBoneRetargetThroughDoF(const Human& human, const SkeletonPose& reference, HumanPose& pose, SkeletonPose& global,
                                 SkeletonPose& local, int32_t bone, int32_t topBone);

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local);
void HandPoseFromSkeletonPose(const Hand& hand, const Skeleton& skeleton, const SkeletonPose& local, HandPose& handPose,
                              float offset);
void HandSetupAxes(const Hand& hand, const SkeletonPose& global, Skeleton& skeleton, bool left);
void HandFingerIK(const Hand& hand, const Skeleton& skeleton, const float4* targets, const float* weights,
                  SkeletonPose& local, SkeletonPose& global);

void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, const float4& factor);
void HumanDistributeTwist(const Human& human, SkeletonPose& local, SkeletonPose& global);
void HumanProjectHingeTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void HumanTransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void HumanSetEndBoneRotation(const Human& human, const SkeletonPose& source, SkeletonPose& global, SkeletonPose& local,
                             SkeletonPose& scratch, int32_t end, int32_t middle);
