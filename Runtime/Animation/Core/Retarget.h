#pragma once
// Retargeting between avatar-independent human poses and one avatar's human skeleton: RetargetTo puts
// a pose (scaled by the human, placed by X) onto the skeleton's local pose, RetargetFrom measures a
// skeleton pose back into muscle space, keeping every limb inside what its muscles can express.
#include "Runtime/Animation/Core/HumanPose.h"

// second, when not null, gives the goals and (after the body is placed) the muscles.
void RetargetTo(const Human& human, const HumanPose& source, const HumanPose* second, const xform& x, HumanPose& output,
                SkeletonPose& local, SkeletonPose& global);
// g, b, w and d are working poses; w holds the muscle-space local pose afterwards.
void RetargetFrom(const Human& human, const SkeletonPose& source, HumanPose& output, SkeletonPose& g, SkeletonPose& b,
                  SkeletonPose& w, SkeletonPose& d, int32_t passes);
