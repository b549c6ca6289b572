#pragma once
// The animator side of skinning without bone transforms: an animator that does not keep its
// transform hierarchy writes a world-space skeleton pose, and skinned renderers under it bind their
// bones to the pose's nodes and take their matrices from it through the AnimationInterface.
#include <cstdint>

#include "Runtime/Player/AnimationInterface.h"

struct xform;

// Skeletons this large cannot be bound: 0xFFFF is the 16-bit "no node" index.
constexpr uint32_t kMaxSkinnedSkeletonNodes = 0xFFFF;

// The matrix of one pose xform, its rotation normalised with the reciprocal-square-root estimate
// and one Newton-Raphson step.
void XformToSkinMatrix(const xform& x, Matrix4x4f& out);

// The job the renderers submit per renderer (its user data is a SkinMatrixJobData); returns 0.
int32_t SkinMatrixJob(void* data);

// Creates and publishes the interface object, and withdraws and deletes it.
void InitializeAnimationInterface();
void CleanupAnimationInterface();
