/*
 * Divides the placed trees into a binary tree of nodes by vertical planes, so that bounds and
 * prototype lists are available per group. BuildTreePartition starts with all instance indices in
 * the root and SplitTreePartitionNode passes them down until the leaves are small enough or cannot
 * be divided. Inner nodes keep bounds and a plane, leaves keep the indices. InsertLastTreeInstance
 * follows the same planes to add a newly appended tree without a rebuild. Nodes store indices into
 * the database's instance array, so removing or reordering instances requires building the
 * partition again.
 */
#include "Runtime/Terrain/TreePartition.h"

#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
const TreeInstance& Instance(const TreeInstanceDatabase& database, int32_t index)
{
    return database.GetInstances()[(size_t)index];
}

// The min and max corners of the instance's world bounds.
void GrowByInstance(AABB& box, const TreeInstanceDatabase& database, int32_t index, const Vector3f& position,
                    const Vector3f& size)
{
    const TreeInstance& tree = Instance(database, index);
    const Vector3f w = TreeWorldPosition(database, index, position, size);
    const std::vector<TreeInstanceDatabase::Prototype*>& records = database.GetPrototypeRecords();
    // Indices that name no record (no prototypes) count as a point.
    if (tree.index < 0 || (size_t)tree.index >= records.size())
    {
        box.Encapsulate(w);
        return;
    }
    const AABB& local = records[(size_t)tree.index]->bounds;
    const Vector3f c = local.GetCenter(), e = local.GetExtent();
    // The local bounds are scaled, then moved to the tree's position. With centre y 5, extent 5,
    // height scale 2 and position y 3, the box runs from 3 to 23.
    box.Encapsulate(Vector3f((c.x - e.x) * tree.widthScale + w.x, (c.y - e.y) * tree.heightScale + w.y,
                             (c.z - e.z) * tree.widthScale + w.z));
    box.Encapsulate(Vector3f((c.x + e.x) * tree.widthScale + w.x, (c.y + e.y) * tree.heightScale + w.y,
                             (c.z + e.z) * tree.widthScale + w.z));
}

void SplitTreePartitionNode(TreePartitionNode& node, const Vector3f& position, const Vector3f& size, int32_t maxPerNode)
{
    const TreeInstanceDatabase& database = *node.database;
    // Bounds come from the full index list, before a split moves the indices to the children.
    node.bounds = ComputeTreeInstanceBounds(database, node.indices, position, size);
    node.prototypes = CollectPartitionPrototypes(database, node.indices);
    if ((int64_t)node.indices.size() <= maxPerNode)
        return;
    // The split uses tree positions alone, so one wide crown cannot shift the plane away from
    // where the trees stand.
    const AABB positions = ComputeTreePositionBounds(database, node.indices, position, size);
    const Vector3f extent = positions.GetExtent();
    // All on one vertical line: nothing to split.
    if (std::fabs(extent.x) < 0.000001f && std::fabs(extent.z) < 0.000001f)
        return;
    // Cuts across the longer horizontal axis, through the middle of the positions. For x from 0 to
    // 100 the plane is at 50: a tree at 70 goes left, one at exactly 50 goes right.
    const Vector3f normal = extent.x > extent.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    const Plane plane(normal, -Dot(normal, positions.GetCenter()));
    std::vector<int32_t> first, second;
    for (int32_t index : node.indices)
        (plane.GetDistanceToPoint(TreeWorldPosition(database, index, position, size)) > 0.0f ? first : second)
            .push_back(index);
    // If rounding puts all trees on one side, the node stays a leaf; splitting on would recurse
    // with the same list. A leaf can therefore hold more than maxPerNode trees.
    if (first.empty() || second.empty())
        return;
    node.splitPlane = plane;
    // Inner nodes hold neither indices nor prototypes, so each tree belongs to exactly one leaf.
    node.indices.clear();
    node.prototypes.clear();
    // Children from an earlier split are freed before the pointers are replaced.
    for (TreePartitionNode** child : {&node.left, &node.right})
        if (*child != nullptr)
        {
            DestroyTreePartitionNode(**child);
            delete *child;
        }
    node.left = new TreePartitionNode();
    node.right = new TreePartitionNode();
    node.left->database = node.right->database = node.database;
    node.left->indices = std::move(first);
    node.right->indices = std::move(second);
    SplitTreePartitionNode(*node.left, position, size, maxPerNode);
    SplitTreePartitionNode(*node.right, position, size, maxPerNode);
}
} // namespace

// Instance positions are fractions of the terrain size: x 0.5 on a terrain 2000 wide placed at 100
// gives 1100. The index is not checked against the instance count.
Vector3f TreeWorldPosition(const TreeInstanceDatabase& database, int32_t index, const Vector3f& position,
                           const Vector3f& size)
{
    const Vector3f& p = Instance(database, index).position;
    return Vector3f(p.x * size.x + position.x, p.y * size.y + position.y, p.z * size.z + position.z);
}

AABB ComputeTreeInstanceBounds(const TreeInstanceDatabase& database, const std::vector<int32_t>& indices,
                               const Vector3f& position, const Vector3f& size)
{
    if (indices.empty())
        return AABB::zero;
    // Starting from the first tree's position instead of a zero box keeps the world origin out of
    // the bounds.
    AABB box(TreeWorldPosition(database, indices[0], position, size), Vector3f::zero);
    for (int32_t index : indices)
        GrowByInstance(box, database, index, position, size);
    return box;
}

// Encloses the bare positions, without mesh bounds, for choosing the split plane.
AABB ComputeTreePositionBounds(const TreeInstanceDatabase& database, const std::vector<int32_t>& indices,
                               const Vector3f& position, const Vector3f& size)
{
    if (indices.empty())
        return AABB::zero;
    AABB box(TreeWorldPosition(database, indices[0], position, size), Vector3f::zero);
    for (int32_t index : indices)
        box.Encapsulate(TreeWorldPosition(database, index, position, size));
    return box;
}

// Marks the prototypes in use, then lists them, so the result is ascending and free of duplicates:
// trees with indices 2, 0, 2 give 0, 2. Indices that name no record are ignored.
std::vector<int32_t> CollectPartitionPrototypes(const TreeInstanceDatabase& database, const std::vector<int32_t>& indices)
{
    std::vector<bool> used(database.GetPrototypeRecords().size(), false);
    for (int32_t index : indices)
    {
        const int32_t prototype = Instance(database, index).index;
        if (prototype >= 0 && (size_t)prototype < used.size())
            used[(size_t)prototype] = true;
    }
    std::vector<int32_t> out;
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i])
            out.push_back((int32_t)i);
    return out;
}

// The caller owns the returned root and frees it with DestroyTreePartitionNode followed by delete.
// Without any trees the root is an empty leaf, which can still take inserts.
TreePartitionNode* BuildTreePartition(TreeInstanceDatabase& database, const Vector3f& position, const Vector3f& size,
                                      int32_t maxPerNode)
{
    TreePartitionNode* root = new TreePartitionNode();
    root->database = &database;
    const size_t count = database.GetInstances().size();
    root->indices.resize(count);
    for (size_t i = 0; i < count; ++i)
        root->indices[i] = (int32_t)i;
    if (count > 0)
        SplitTreePartitionNode(*root, position, size, maxPerNode);
    return root;
}

// Expects the tree to be appended to the database already and takes the last instance. On false no
// leaf holds the tree, so the partition has to be built again to include it.
bool InsertLastTreeInstance(TreePartitionNode& node, const Vector3f& position, const Vector3f& size, int32_t maxPerNode)
{
    const TreeInstanceDatabase& database = *node.database;
    const int32_t k = (int32_t)database.GetInstances().size() - 1;
    if (k < 0)
        return false;
    // Bounds grow on the way down, so every node on the path encloses the new tree.
    GrowByInstance(node.bounds, database, k, position, size);
    if (!node.IsLeaf())
    {
        // Must be the same test as in SplitTreePartitionNode, so that a tree lands on the side a
        // split would have given it.
        TreePartitionNode& child =
            node.splitPlane.GetDistanceToPoint(TreeWorldPosition(database, k, position, size)) > 0.0f ? *node.left
                                                                                                      : *node.right;
        return InsertLastTreeInstance(child, position, size, maxPerNode);
    }
    node.builtForRegion = -1;
    // The mesh in use does not contain the new tree, so it is deleted. This comes before the
    // capacity test, so a refused insert drops it as well.
    if (node.meshInUse)
    {
        node.meshInUse = 0;
        if (node.mesh != nullptr)
            DeleteObjectInternal(node.mesh);
        node.mesh = nullptr;
    }
    if (node.indices.empty())
    {
        node.indices.push_back(k);
        // The first tree of an empty leaf sets the bounds anew, so whatever the box enclosed
        // before does not count.
        node.bounds = ComputeTreeInstanceBounds(database, node.indices, position, size);
    }
    else
    {
        // Leaves are not split here but may fill to twice the build limit: with maxPerNode 50, a
        // leaf takes trees up to 100 and refuses the next. The 64-bit product cannot overflow.
        if ((int64_t)node.indices.size() >= 2 * (int64_t)maxPerNode)
            return false;
        node.indices.push_back(k);
        GrowByInstance(node.bounds, database, k, position, size);
    }
    node.prototypes = CollectPartitionPrototypes(database, node.indices);
    return true;
}

// Frees the meshes and children below the node but not the node itself, which stays with its
// owner. The pointers are nulled, so calling it twice does no harm.
void DestroyTreePartitionNode(TreePartitionNode& node)
{
    if (node.mesh != nullptr)
        DeleteObjectInternal(node.mesh);
    node.mesh = nullptr;
    for (TreePartitionNode** child : {&node.left, &node.right})
        if (*child != nullptr)
        {
            DestroyTreePartitionNode(**child);
            delete *child;
            *child = nullptr;
        }
    node.prototypes.clear();
    node.indices.clear();
}
