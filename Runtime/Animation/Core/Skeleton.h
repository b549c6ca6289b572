#pragma once
// Transform hierarchies of the animation core: nodes in parent-before-child order with a path hash
// each, optional limited rotation frames (Axes) of humanoid bones, poses of one xform per node, and
// weighted masks of path hashes. The operations allocate nothing beyond the create routines and keep
// no state; node indices, equal node counts of a skeleton and its poses and non-zero parent scales
// are preconditions of the callers.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/Float4.h"
#include "Runtime/Animation/Core/OffsetPtr.h"
#include "Runtime/Animation/Core/Xform.h"

#include <cstdint>

struct Node
{
    int32_t m_ParentId; // -1 for the root
    int32_t m_AxesId;   // -1 without Axes
};

struct Limit
{
    float4 m_Min;
    float4 m_Max;
};

struct Axes
{
    float4 m_PreQ;
    float4 m_PostQ;
    float4 m_Sgn;
    Limit m_Limit;
    float m_Length;
    uint32_t m_Type;
};

struct Skeleton
{
    uint32_t m_Count;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount;
    OffsetPtr<Axes> m_AxesArray;
};

struct alignas(16) SkeletonPose
{
    uint32_t m_Count;
    OffsetPtr<xform> m_X;
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash;
    float m_Weight;
};

struct SkeletonMask
{
    uint32_t m_Count;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

// Nodes {-1, -1}, IDs left to the caller, Axes with identity frames, an empty limit range, length 1
// and type 3. A count of 0 leaves its array null.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, AnimationAllocator& allocator);
void DestroySkeleton(Skeleton* skeleton, AnimationAllocator& allocator);
// Copies counts, nodes, IDs and Axes into a destination whose arrays are at least as long.
void SkeletonCopy(const Skeleton& source, Skeleton& destination);

// One identity xform per node of the skeleton.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, AnimationAllocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, AnimationAllocator& allocator);

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, AnimationAllocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, AnimationAllocator& allocator);

// Lowest node index with the path hash; -1 when none.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t pathHash);
// output[i] = the node of b with a's node i's hash (or -1), for every node of a.
void SkeletonBuildIndexArray(int32_t* output, const Skeleton& a, const Skeleton& b);
// output[0 .. skeleton.m_Count) = -1, then output[input[i]] = i for each valid input (a later i wins).
void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* input, uint32_t inputCount, const Skeleton& skeleton);
// ORs bits into the node and its ancestors up to and including stop (or up to the root).
void SkeletonSetAncestorBits(const Skeleton& skeleton, int32_t* flags, int32_t node, int32_t stop, int32_t bits);

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// For each node of a, the first node of b with the same hash takes a's xform.
void SkeletonPoseCopyByID(const Skeleton& a, const SkeletonPose& poseA, const Skeleton& b, SkeletonPose& poseB);
// destination[index[k]] = source[k] for k below count.
void SkeletonPoseScatter(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);

// Whole skeleton, full xforms or rotations only; any of them may run in place. A skeleton without
// nodes converts nothing.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);

// One chain: the global forms recompute from the stop node (or the root, when stop is not an
// ancestor) down to node, the stop node from its parent's stored global value; the local forms
// convert node and its ancestors up to and including stop (or the root).
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
void SkeletonPoseComputeGlobalQChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);
void SkeletonPoseComputeLocalQChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);

// The tip of the node's bone in the global pose; the node must have Axes.
float4 SkeletonNodeEndPoint(const Skeleton& skeleton, int32_t node, const SkeletonPose& global);
// Swings b so that its bone axis points along a's, keeping b's twist about the bone. Opposite axes
// turn b half way round its own second bone axis. A node without Axes leaves b unchanged.
void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& a, float4& b, int32_t node);
void SkeletonPoseAlignBoneAxis(const Skeleton& skeleton, const SkeletonPose& a, SkeletonPose& b, int32_t node);
// Soft lengthening of a two-bone limb toward a goal: within (1 - stretch) of full reach nothing
// changes, beyond it the middle and end translations grow smoothly to at most (1 + stretch).
void SkeletonStretchLimb(int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& stretch,
                         SkeletonPose& local, const SkeletonPose& global);
