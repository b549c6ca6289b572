#pragma once
// Creation of a human around its avatar skeleton, and the setup from the skeleton's reference pose:
// root frame, scale, local reference pose and the Axes of the body bones. ValidateHuman checks a
// human read from a file before anything evaluates it.
#include "Runtime/Animation/Core/Human.h"

// A reset human; null when the allocator has no memory.
Human* CreateHuman(AnimationAllocator& allocator, size_t alignment = 16);
// A reset human on the skeleton and its local reference pose, with identity handles and colliders.
Human* CreateHumanWithSkeleton(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                               AnimationAllocator& allocator);
// From the global reference pose: m_RootX (centre of mass and body orientation), m_Scale (the centre
// of mass's height), the local reference pose and the body bones' Axes. Bones that are unmapped or
// name a node past the pose are left out; a pose that is not the skeleton's is refused (false,
// reported) before anything changes.
bool HumanSetup(Human& human, const SkeletonPose& global);
// The bone's global xform that puts its collider at colliderX; identity when the bone has no node,
// no Axes or no collider.
xform HumanBoneXformFromCollider(const Human& human, const xform& colliderX, int32_t bone);
// The inverse of an xform whose scale has no zero lane, with the reciprocal by estimate and one step.
xform XformInverseEstimate(const xform& x);

// Checks a human against its skeleton: a well-formed skeleton and reference pose, bone, hand and
// collider indices inside their arrays (or -1), every required bone present, every bone and finger
// node below the root with Axes, a non-zero finite scale and mass. A failing human is reported as an
// error naming the avatar and must not be evaluated.
bool ValidateHuman(const Human& human, const char* avatarName, int32_t instanceID = 0);
