#pragma once
// What the skinned renderers need of the animator module: an animator's skeleton pose, world
// matrices of skeleton nodes, a job that fills a renderer's skin matrices from a pose, and the
// binding of a mesh's bone-name hashes to skeleton node indices. The module publishes its object
// with SetAnimationInterface; without it, bones come from transforms only.
#include <cstdint>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Math/Matrix4x4f.h"

class Object;

// One renderer's skin matrices from an animator pose: palette[i] = rootMatrix x world(node
// skeletonIndices[i]) x bindPoses[i] (no bind pose: identity).
struct AnimatorSkinRequest
{
    const void* skeletonPose = nullptr; // null: no request
    const uint16_t* skeletonIndices = nullptr;
    Matrix4x4f rootMatrix;
    int32_t boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr;
    Matrix4x4f* palette = nullptr;
};

class AnimationInterface
{
public:
    virtual ~AnimationInterface() {}
    // The animator's current skeleton pose, or null.
    virtual const void* GetSkeletonPose(Object& animator) = 0;
    virtual bool GetSkeletonNodeWorldMatrices(Object& animator, const uint16_t* nodeIndices, int32_t count,
                                              Matrix4x4f* out) = 0;
    // The job function that fills an AnimatorSkinRequest's palette (its user data is the request).
    virtual JobFunction GetSkinMatrixJobFunction() = 0;
    // False (logged) when a hash names no node.
    virtual bool BindSkeletonNodes(Object& animator, const uint32_t* boneNameHashes, int32_t count,
                                   uint16_t* outNodeIndices) = 0;
};
