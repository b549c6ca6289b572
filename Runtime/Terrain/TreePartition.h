#pragma once
// The tree instances of one terrain split in two along the longer horizontal extent of their
// positions, recursively, until a leaf holds at most a given number: the tree renderer culls whole
// nodes by their bounds and builds one billboard mesh per leaf.
#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3f.h"

class Mesh;
class TreeInstanceDatabase;

struct TreePartitionNode
{
    TreeInstanceDatabase* database = nullptr;
    // Indices into the database's instances; only leaves keep them.
    std::vector<int32_t> indices;
    AABB bounds = AABB::zero;
    // The tree renderer's billboard mesh of a leaf, owned.
    Mesh* mesh = nullptr;
    int32_t builtForRegion = 0;
    int32_t currentRegion = 0;
    // The tree renderer's: 0 no mesh, 1 built and listed this frame, -1 built but not (yet) listed.
    int32_t meshInUse = 0;
    Plane splitPlane = Plane(0, 0, 0, 0);
    // Ascending prototype indices of the node's trees.
    std::vector<int32_t> prototypes;
    TreePartitionNode* left = nullptr;
    TreePartitionNode* right = nullptr;

    bool IsLeaf() const { return left == nullptr; }
};

// A root over every instance, split until leaves hold at most maxPerNode (or cannot split); the
// caller owns it (DestroyTreePartitionNode, then delete).
TreePartitionNode* BuildTreePartition(TreeInstanceDatabase& database, const Vector3f& position, const Vector3f& size,
                                      int32_t maxPerNode);
// Adds the database's last instance where its position falls; false (nothing added) when that leaf
// holds 2 x maxPerNode already and the partition must be rebuilt.
bool InsertLastTreeInstance(TreePartitionNode& node, const Vector3f& position, const Vector3f& size, int32_t maxPerNode);
// The mesh and both subtrees go; the node itself is the caller's.
void DestroyTreePartitionNode(TreePartitionNode& node);

// World position and bounds of instance index (bounds from its prototype record; a point when the
// index names no record).
Vector3f TreeWorldPosition(const TreeInstanceDatabase& database, int32_t index, const Vector3f& position,
                           const Vector3f& size);
AABB ComputeTreeInstanceBounds(const TreeInstanceDatabase& database, const std::vector<int32_t>& indices,
                               const Vector3f& position, const Vector3f& size);
AABB ComputeTreePositionBounds(const TreeInstanceDatabase& database, const std::vector<int32_t>& indices,
                               const Vector3f& position, const Vector3f& size);
std::vector<int32_t> CollectPartitionPrototypes(const TreeInstanceDatabase& database, const std::vector<int32_t>& indices);
