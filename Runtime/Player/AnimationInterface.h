#pragma once
// What the skinned renderers need of the animator module: an animator's skeleton pose, world
// matrices of skeleton nodes, a job that fills a renderer's skin matrices from a pose, and the
// binding of a mesh's bone-name hashes to skeleton node indices. The module publishes its object
// with SetAnimationInterface; without it, bones come from transforms only.
#include <cstdint>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Math/Matrix4x4f.h"

class Object;

// One renderer's skin matrices from an animator pose (the animator's world-space SkeletonPose):
// palette[i] = rootMatrix x world(node skeletonIndices[i]) x bindPoses[i]. An index outside the
// pose (a bind older than the avatar) reads as identity.
struct SkinMatrixJobData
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
    // The animator's world-space skeleton pose once it has evaluated, or null.
    virtual const void* GetGlobalSkeletonPose(Object& animator) = 0;
    // One world matrix per node index (no root matrix, no bind pose); before the first evaluation,
    // the default pose placed at the animator's transform.
    virtual bool CalculateBoneMatrices(Object& animator, const uint16_t* nodeIndices, int32_t count,
                                              Matrix4x4f* out) = 0;
    // The job function that fills an SkinMatrixJobData's palette (its user data is the request).
    virtual JobFunction GetSkinMatrixJob() = 0;
    // False (logged) when a hash names no node; silently false for an animator that keeps its
    // transform hierarchy or has no avatar data.
    virtual bool BindMeshBonesToSkeleton(Object& animator, const uint32_t* boneNameHashes, int32_t count,
                                   uint16_t* outNodeIndices) = 0;
};
