#pragma once
// Blend trees: a flat array of nodes, parents before children. Leaves name a clip; inner nodes mix
// their children by one parameter (1D) or two (simple directional, freeform directional, freeform
// cartesian). Freeform nodes carry precomputed pair quantities and, per child, the children that
// can limit its weight. Trees from files are checked once by ValidateBlendTree.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/OffsetPtr.h"
#include "Runtime/Animation/Core/ValueArray.h"

#include <cstdint>

enum BlendTreeType : uint32_t
{
    kBlend1d = 0,
    kBlend2dSimpleDirectional = 1,
    kBlend2dFreeformDirectional = 2,
    kBlend2dFreeformCartesian = 3,
};

constexpr uint32_t kBlendTreeNoID = 0xFFFFFFFFu; // -1: no parameter, no clip

struct BlendPosition
{
    float x;
    float y;
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount;
    OffsetPtr<float> m_ChildThresholdArray; // ascending
};

struct MotionNeighborList
{
    uint32_t m_NeighborCount;
    OffsetPtr<uint32_t> m_NeighborArray; // ascending child indices
};

// Pair arrays are indexed [i + j * n] for the ordered pair (i, j) of n children.
struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount;
    OffsetPtr<BlendPosition> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount;
    OffsetPtr<BlendPosition> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType;
    uint32_t m_BlendEventID;  // first parameter's hash; -1 on a leaf
    uint32_t m_BlendEventYID; // second parameter's hash (2D); -1 otherwise
    uint32_t m_ChildCount;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    uint32_t m_ClipID;   // -1 on an inner node
    float m_Duration;    // time scale of a leaf; negative plays backwards
    float m_CycleOffset;
    bool m_Mirror;
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    OffsetPtr<ValueArrayConstant> m_BlendEventArrayConstant; // one float per distinct parameter; null without
};

// Per animator.
struct BlendTreeMemory
{
    uint32_t m_NodeCount;                   // leaf count
    OffsetPtr<float> m_NodeDurationArray;   // per leaf, in node order: its clip's length in seconds (0 when new)
};

struct BlendTreeLeaf
{
    float m_Weight;
    int32_t m_ClipID; // -1: empty slot
    bool m_Reverse;
    bool m_Mirror;
    float m_CycleOffset;
};

struct BlendTreeOutput
{
    uint32_t m_Capacity;
    OffsetPtr<BlendTreeLeaf> m_Leaves;
    float m_Duration;
};

struct BlendTreeWorkspace
{
    uint32_t m_NodeCount;
    OffsetPtr<float> m_NodeWeights;
    OffsetPtr<float> m_ChildWeights;
    OffsetPtr<int32_t> m_NeighborScratch;
    OffsetPtr<BlendPosition> m_Scratch2d;
};

struct BlendParameterValues
{
    OffsetPtr<ValueArray> m_Values; // null for a tree without parameters
};

BlendTreeNodeConstant* CreateBlendTreeLeafNode(uint32_t clipID, float duration, bool mirror, float cycleOffset,
                                               AnimationAllocator& allocator);
BlendTreeNodeConstant* CreateBlend1dNode(uint32_t parameterID, uint32_t childCount, const uint32_t* childIndices,
                                         const float* thresholds, AnimationAllocator& allocator);
// Freeform types get their pair arrays and neighbour lists computed here. Children at the same
// position as each other never bound one another (their pair terms would divide by zero).
BlendTreeNodeConstant* CreateBlend2dNode(uint32_t parameterXID, uint32_t parameterYID, uint32_t type,
                                         uint32_t childCount, const uint32_t* childIndices,
                                         const BlendPosition* positions, AnimationAllocator& allocator);
void DestroyBlendTreeNode(BlendTreeNodeConstant* node, AnimationAllocator& allocator);

// A tree over the nodes (node 0 the root); it owns them from now on.
BlendTreeConstant* CreateBlendTree(BlendTreeNodeConstant* const* nodes, uint32_t count, AnimationAllocator& allocator);
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipID, AnimationAllocator& allocator);
void DestroyBlendTree(BlendTreeConstant* tree, AnimationAllocator& allocator);

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, AnimationAllocator& allocator);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, AnimationAllocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(const BlendTreeConstant& tree, uint32_t capacity, AnimationAllocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, AnimationAllocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(const BlendTreeConstant& tree, AnimationAllocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, AnimationAllocator& allocator);
BlendParameterValues* CreateBlendParameterValues(const BlendTreeConstant& tree, AnimationAllocator& allocator);
void DestroyBlendParameterValues(BlendParameterValues* values, AnimationAllocator& allocator);

uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree);
void GetBlendTreeLeafClipIDs(const BlendTreeConstant& tree, uint32_t* destination);
// The most leaves that can carry weight at once.
uint32_t MaxActiveLeafCount(const BlendTreeConstant& tree);

// Checks a tree read from a file: nodes present, children after their parents and inside the tree,
// each inner node's data of its type and size, neighbour lists inside the node, every parameter in
// the tree's parameter constant. A failing tree is reported as an error naming its object.
bool ValidateBlendTree(const BlendTreeConstant& tree, const char* objectName, int32_t instanceID);

// The weighted leaves and the tree's duration for the current parameter values.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendParameterValues& parameters,
                       const BlendTreeMemory& memory, BlendTreeOutput& output, BlendTreeWorkspace& workspace);

// The per-node rules. Freeform rules in neighbour mode write, per child, the child that gave its
// smallest bound (or -1) instead of weights.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y);
void Blend1dWeights(const Blend1dDataConstant& data, float x, float* weights);
void Blend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, float x, float y, float* weights);
void Blend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights, int32_t* neighbors,
                                       BlendPosition* scratch, float x, float y, bool neighborMode);
void Blend2dFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights, int32_t* neighbors,
                                     BlendPosition* scratch, float x, float y, bool neighborMode);
