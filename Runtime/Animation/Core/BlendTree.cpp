/*
 * Builds, checks, evaluates and frees blend trees, in which inner nodes turn one or two float
 * parameters into child weights and leaves name clips. Evaluation is one forward pass over the
 * node array, which works because ValidateBlendTree demands that children come after their parent.
 * Freeform nodes get pair tables and neighbour lists when they are created, and the weight
 * functions read them later. The order of the leaves in the array is shared by the clip ID list,
 * the duration memory and the evaluator, so all of them must tell leaves from inner nodes in the
 * same way.
 */
#include "Runtime/Animation/Core/BlendTree.h"

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryLabels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr float kBlendInversePi = 0.31830987f;
// Far beyond any authored tree; keeps the recursive walks shallow and every n x n table small.
constexpr uint32_t kMaxBlendTreeNodes = 10000;
// In a tree that passes validation a freeform pair table has at most 1024 * 1024 = 1048576
// entries, well inside 32 bits.
constexpr uint32_t kMaxBlend2dChildren = 1024;

// Both position tests are exact: 0.0001 is already off the origin, while -0 counts as 0.
bool BlendAtOrigin(const BlendPosition& p) { return p.x == 0.0f && p.y == 0.0f; }
bool BlendSamePosition(const BlendPosition& a, const BlendPosition& b) { return a.x == b.x && a.y == b.y; }
float BlendLength(const BlendPosition& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// The signed angle from a to b; 0 when either is at the origin.
float BlendSignedAngle(const BlendPosition& a, const BlendPosition& b)
{
    const float la = BlendLength(a);
    const float lb = BlendLength(b);
    if (la == 0.0f || lb == 0.0f)
        return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos gives NaN, hence the clamp.
    const float c = std::min(std::max((a.x * b.x + a.y * b.y) / (la * lb), -1.0f), 1.0f);
    const float angle = std::acos(c);
    // The sign of the cross product gives the direction of the turn: from (1, 0) to (0, 1) it is 1
    // and the result is +pi/2, from (1, 0) to (0, -1) it is -1 and the result is -pi/2. Exactly
    // opposite positions give a cross product of 0 and therefore +pi.
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}

// Copies count elements when a source is given. Without one the elements are uninitialised and the
// caller has to fill them before they are read.
template<typename T>
T* BlendArray(AnimationAllocator& allocator, uint32_t count, const T* source = nullptr)
{
    T* data = AllocateAnimationArray<T>(allocator, count);
    if (data != nullptr && source != nullptr)
        std::copy(source, source + count, data);
    return data;
}

// Starts a node as 1D with neither clip nor parameter, so that a creator writes just the fields
// its kind needs. The IDs must begin as kBlendTreeNoID: m_ClipID is what tells a leaf from an
// inner node, and CollectBlendParameters stops at a node without an event ID.
BlendTreeNodeConstant* NewBlendNode(AnimationAllocator& allocator)
{
    BlendTreeNodeConstant* node = AllocateAnimationRecord<BlendTreeNodeConstant>(allocator);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = kBlend1d;
    node->m_BlendEventID = kBlendTreeNoID;
    node->m_BlendEventYID = kBlendTreeNoID;
    node->m_ClipID = kBlendTreeNoID;
    node->m_Duration = 0.0f;
    node->m_CycleOffset = 0.0f;
    node->m_Mirror = false;
    return node;
}

// The 2D freeform bound of child i against child k in the directional rule.
float DirectionalBound(const Blend2dDataConstant& data, const BlendPosition* scratch, uint32_t i, uint32_t k, bool vAtOrigin)
{
    // Takes angle and length as two axes and projects the step from child i to the sample onto the
    // step from child i to child k. The result is 1 at child i and 0 at child k. For children (1,
    // 0) and (0, 1) and a sample of length 1 halfway between them, it is 1 - (pi/4 * pi/2) / (pi/2
    // * pi/2) = 0.5.
    const uint32_t n = data.m_ChildPositionCount;
    const BlendPosition* p = data.m_ChildPositionArray.Get();
    // The pair (i, k) sits at i + k * n, the order in which CreateBlend2dNode fills the tables.
    // Swapped indices would read the step from k to i, with the length term negated.
    const BlendPosition pair = data.m_ChildPairVectorArray[i + k * n];
    const float phi = pair.x;
    const float s = pair.y;
    const float a = data.m_ChildPairAvgMagInvArray[i + k * n];
    const float thetaI = scratch[i].x;
    const float r = scratch[i].y;
    float thetaP;
    float phiP;
    // A point at the origin has no direction. With child k there, the sample's angle from child i
    // serves on both sides. With the sample there, the full angle between the children does.
    // Children in the same direction drop the angle and let the length alone decide.
    if (!BlendAtOrigin(p[i]))
    {
        if (BlendAtOrigin(p[k]))
            thetaP = phiP = thetaI;
        else if (phi == 0.0f)
            thetaP = phiP = 0.0f;
        else if (vAtOrigin)
            thetaP = phiP = phi;
        else
        {
            thetaP = thetaI;
            phiP = phi;
        }
    }
    else
    {
        // The callers store an angle of 0 for a child at the origin, so thetaI is 0 here. The
        // numerator keeps just the length term, and the angle between child k and the sample
        // enlarges the denominator.
        thetaP = thetaI;
        phiP = scratch[k].x;
    }
    return 1.0f - (thetaP * phiP + r * a * s) / (phiP * phiP + s * s);
}

// Normalised to sum 1; equal shares when nothing is left to normalise.
void NormalizeBlendWeights(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // Weights of 0.6 and 0.2 become 0.75 and 0.25. A NaN sum fails this test too and ends in equal
    // shares.
    if (sum > 0.0f)
    {
        const float inverse = 1.0f / sum;
        for (uint32_t i = 0; i < n; ++i)
            weights[i] *= inverse;
    }
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
}

// Fills the neighbour lists of a freeform node from its positions and pair arrays: per child, the
// children that gave it its smallest bound somewhere on a grid around the positions.
bool ComputeNeighborLists(Blend2dDataConstant& data, uint32_t type, AnimationAllocator& allocator)
{
    const uint32_t n = data.m_ChildPositionCount;
    const BlendPosition* p = data.m_ChildPositionArray.Get();
    MotionNeighborList* lists = AllocateAnimationArray<MotionNeighborList>(allocator, n);
    data.m_ChildNeighborListCount = n;
    data.m_ChildNeighborListArray = lists;
    if (lists == nullptr)
        return n == 0;
    // The lists are made empty before the scratch memory can fail, so DestroyBlendTreeNode can
    // free a node that was left half filled.
    for (uint32_t i = 0; i < n; ++i)
        new (&lists[i]) MotionNeighborList{0, {}};
    // Scratch from the temporary allocator: the n x n table can be large.
    AnimationHeapAllocator temp(kMemTempAlloc);
    bool* table = AllocateAnimationArray<bool>(temp, n * n, 1);
    float* weights = AllocateAnimationArray<float>(temp, n, 4);
    int32_t* neighbors = AllocateAnimationArray<int32_t>(temp, n, 4);
    BlendPosition* scratch = AllocateAnimationArray<BlendPosition>(temp, n, 4);
    if (table == nullptr || weights == nullptr || neighbors == nullptr || scratch == nullptr)
    {
        AnimationAllocator::DeallocateIfNotNull(table, temp);
        AnimationAllocator::DeallocateIfNotNull(weights, temp);
        AnimationAllocator::DeallocateIfNotNull(neighbors, temp);
        AnimationAllocator::DeallocateIfNotNull(scratch, temp);
        return false;
    }
    std::fill(table, table + size_t(n) * n, false);
    float xmin = 10000.0f, xmax = -10000.0f, ymin = 10000.0f, ymax = -10000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        xmin = std::min(xmin, p[i].x);
        xmax = std::max(xmax, p[i].x);
        ymin = std::min(ymin, p[i].y);
        ymax = std::max(ymax, p[i].y);
    }
    // The grid reaches half the extent beyond the positions on each side: positions from -1 to 1
    // are sampled from -2 to 2. That records neighbours for samples outside the children as well.
    const float halfWidth = (xmax - xmin) * 0.5f;
    const float halfHeight = (ymax - ymin) * 0.5f;
    xmin -= halfWidth;
    xmax += halfWidth;
    ymin -= halfHeight;
    ymax += halfHeight;
    // 101 by 101 samples with both edges included. Child k enters the list of child i only if it
    // gave the tightest bound at one of these 10201 points.
    for (int a = 0; a <= 100; ++a)
        for (int b = 0; b <= 100; ++b)
        {
            const float fa = a / 100.0f;
            const float fb = b / 100.0f;
            const float x = xmin * (1.0f - fa) + xmax * fa;
            const float y = ymin * (1.0f - fb) + ymax * fb;
            // Neighbour mode tries all pairs and writes neighbors alone. It must be used here,
            // because the normal mode would read the lists that are still being built.
            if (type == kBlend2dFreeformDirectional)
                Blend2dFreeformDirectionalWeights(data, weights, neighbors, scratch, x, y, true);
            else
                Blend2dFreeformCartesianWeights(data, weights, neighbors, scratch, x, y, true);
            // This table has child i as the row, i * n + k, unlike the pair tables with i + k * n.
            // The counting loop below relies on that.
            for (uint32_t i = 0; i < n; ++i)
                if (neighbors[i] >= 0)
                    table[i * n + uint32_t(neighbors[i])] = true;
        }
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i)
    {
        uint32_t count = 0;
        for (uint32_t k = 0; k < n; ++k)
            count += table[i * n + k];
        // Entries are stored in ascending child order. A child without neighbours has a count of 0
        // and a null array, which is valid and not a failure.
        uint32_t* entries = AllocateAnimationArray<uint32_t>(allocator, count);
        lists[i].m_NeighborCount = entries != nullptr ? count : 0;
        lists[i].m_NeighborArray = entries;
        if (entries == nullptr && count != 0)
            ok = false;
        for (uint32_t k = 0, at = 0; entries != nullptr && k < n; ++k)
            if (table[i * n + k])
                entries[at++] = k;
    }
    temp.Deallocate(table);
    temp.Deallocate(weights);
    temp.Deallocate(neighbors);
    temp.Deallocate(scratch);
    return ok;
}

// The ID leads to an entry of the constant, and the entry to a slot among the float values. Any
// step that fails gives 0, so the node blends as if its parameter stood at 0.
float BlendParameterValue(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id)
{
    const int32_t index = FindValueIndex(constant, id);
    if (index < 0 || values == nullptr)
        return 0.0f;
    const ValueConstant& entry = constant->m_ValueArray[index];
    if (entry.m_Type != kFloatType || entry.m_Index >= values->m_FloatCount)
        return 0.0f;
    return values->m_FloatValues[entry.m_Index];
}

// Lists each parameter ID once, in the order of a depth-first walk from nodeIndex. A 2D root over
// 7 and 9 with a 1D child over 7 gives 7, 9. Leaves have no event ID and end the walk.
void CollectBlendParameters(const BlendTreeConstant& tree, uint32_t nodeIndex, std::vector<uint32_t>& ids)
{
    const BlendTreeNodeConstant* node = tree.m_NodeArray[nodeIndex].Get();
    if (node == nullptr || node->m_BlendEventID == kBlendTreeNoID)
        return;
    auto add = [&ids](uint32_t id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    add(node->m_BlendEventID);
    if (node->m_BlendType != kBlend1d)
        add(node->m_BlendEventYID);
    for (uint32_t c = 0; c < node->m_ChildCount; ++c)
        if (node->m_ChildIndices[c] < tree.m_NodeCount)
            CollectBlendParameters(tree, node->m_ChildIndices[c], ids);
}

// Bounds how many leaves below a node are counted as active together. A 2D node may weight all its
// children, so their counts add up, while a 1D node is taken as two adjacent children at a time
// and gives the largest such pair. Children with counts 1, 3 and 2 give 6 under a 2D node and 3 +
// 2 = 5 under a 1D node.
uint32_t MaxActiveLeafCountOfNode(const BlendTreeConstant& tree, uint32_t nodeIndex)
{
    const BlendTreeNodeConstant* node = tree.m_NodeArray[nodeIndex].Get();
    if (node == nullptr)
        return 0;
    if (node->m_ClipID != kBlendTreeNoID)
        return 1;
    const uint32_t* children = node->m_ChildIndices.Get();
    if (node->m_BlendType != kBlend1d)
    {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < node->m_ChildCount; ++c)
            sum += MaxActiveLeafCountOfNode(tree, children[c]);
        return sum;
    }
    // A single child forms no pair, and the loop below would leave best at 0 for it.
    if (node->m_ChildCount == 1)
        return MaxActiveLeafCountOfNode(tree, children[0]);
    uint32_t best = 0;
    uint32_t previous = node->m_ChildCount != 0 ? MaxActiveLeafCountOfNode(tree, children[0]) : 0;
    for (uint32_t c = 1; c < node->m_ChildCount; ++c)
    {
        const uint32_t current = MaxActiveLeafCountOfNode(tree, children[c]);
        best = std::max(best, previous + current);
        previous = current;
    }
    return best;
}

// Always returns false, so that a check can log and fail in one return statement.
bool BlendTreeFails(const char* objectName, int32_t instanceID, uint32_t node, const char* what)
{
    ErrorStringObjectFormat(instanceID, "The blend tree of '%s' is damaged: node %u %s.",
                            objectName != nullptr ? objectName : "", node, what);
    return false;
}
}

BlendTreeNodeConstant* CreateBlendTreeLeafNode(uint32_t clipID, float duration, bool mirror, float cycleOffset,
                                               AnimationAllocator& allocator)
{
    BlendTreeNodeConstant* node = NewBlendNode(allocator);
    if (node == nullptr)
        return nullptr;
    node->m_ClipID = clipID;
    // This is a factor on the clip's length, not a time: EvaluateBlendTree multiplies it with the
    // length in the tree's memory, and the sign of the product ends up as a flag of the output
    // leaf.
    node->m_Duration = duration;
    node->m_Mirror = mirror;
    node->m_CycleOffset = cycleOffset;
    return node;
}

// Null comes back only when the node itself cannot be allocated. If an inner allocation fails, its
// pointer stays null while m_ChildCount keeps its value, a mismatch that ValidateBlendTree
// rejects. The thresholds must be in ascending order.
BlendTreeNodeConstant* CreateBlend1dNode(uint32_t parameterID, uint32_t childCount, const uint32_t* childIndices,
                                         const float* thresholds, AnimationAllocator& allocator)
{
    BlendTreeNodeConstant* node = NewBlendNode(allocator);
    if (node == nullptr)
        return nullptr;
    node->m_BlendEventID = parameterID;
    node->m_ChildCount = childCount;
    node->m_ChildIndices = BlendArray(allocator, childCount, childIndices);
    Blend1dDataConstant* data = AllocateAnimationRecord<Blend1dDataConstant>(allocator);
    if (data != nullptr)
    {
        data->m_ChildCount = childCount;
        data->m_ChildThresholdArray = BlendArray(allocator, childCount, thresholds);
    }
    node->m_Blend1dData = data;
    return node;
}

// As with the 1D node, a failed inner allocation still returns the node. The arrays are copied, so
// childIndices and positions need to live only for the call.
BlendTreeNodeConstant* CreateBlend2dNode(uint32_t parameterXID, uint32_t parameterYID, uint32_t type,
                                         uint32_t childCount, const uint32_t* childIndices,
                                         const BlendPosition* positions, AnimationAllocator& allocator)
{
    BlendTreeNodeConstant* node = NewBlendNode(allocator);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = type;
    node->m_BlendEventID = parameterXID;
    node->m_BlendEventYID = parameterYID;
    node->m_ChildCount = childCount;
    node->m_ChildIndices = BlendArray(allocator, childCount, childIndices);
    Blend2dDataConstant* data = AllocateAnimationRecord<Blend2dDataConstant>(allocator);
    node->m_Blend2dData = data;
    if (data == nullptr)
        return node;
    const uint32_t n = childCount;
    data->m_ChildPositionCount = n;
    data->m_ChildPositionArray = BlendArray(allocator, n, positions);
    // The simple directional blend works from the positions alone, so pair tables and neighbour
    // lists are made for the two freeform types.
    if (type != kBlend2dFreeformDirectional && type != kBlend2dFreeformCartesian)
        return node;
    const BlendPosition* p = data->m_ChildPositionArray.Get();
    const uint32_t pairs = n * n;
    BlendPosition* vectors = BlendArray<BlendPosition>(allocator, pairs);
    float* factors = BlendArray<float>(allocator, pairs);
    // A table that could not be allocated gets a count of 0, which then fails the n * n comparison
    // in ValidateBlendTree.
    data->m_ChildPairVectorCount = vectors != nullptr ? pairs : 0;
    data->m_ChildPairVectorArray = vectors;
    data->m_ChildPairAvgMagInvCount = factors != nullptr ? pairs : 0;
    data->m_ChildPairAvgMagInvArray = factors;
    if (type == kBlend2dFreeformDirectional)
    {
        float* magnitudes = BlendArray<float>(allocator, n);
        data->m_ChildMagnitudeCount = magnitudes != nullptr ? n : 0;
        data->m_ChildMagnitudeArray = magnitudes;
        for (uint32_t i = 0; magnitudes != nullptr && i < n; ++i)
            magnitudes[i] = BlendLength(p[i]);
    }
    if (vectors == nullptr || factors == nullptr || p == nullptr)
        return node;
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t at = i + j * n;
            if (type == kBlend2dFreeformCartesian)
            {
                // The step from child i to child j is stored with its inverse squared length, so
                // the projection at evaluation needs no division.
                const BlendPosition d{p[j].x - p[i].x, p[j].y - p[i].y};
                const float lengthSquared = d.x * d.x + d.y * d.y;
                vectors[at] = d;
                // Coincident children (and the diagonal) have no pair term: 0 instead of 1/0.
                factors[at] = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
            }
            else
            {
                // The length difference is divided by the mean length of the two children, so it
                // does not depend on the scale of the positions. Lengths 1 and 3 give avg = 2 / 4
                // = 0.5 and a length term of (3 - 1) * 0.5 = 1. Two children at the origin get 0
                // for both.
                const float mi = BlendLength(p[i]);
                const float mj = BlendLength(p[j]);
                const float avg = mi + mj > 0.0f ? 2.0f / (mi + mj) : 0.0f;
                vectors[at] = BlendPosition{BlendSignedAngle(p[i], p[j]), (mj - mi) * avg};
                factors[at] = avg;
            }
        }
    // This has to come last: it runs the freeform weight functions, which read the positions, pair
    // tables and magnitudes filled above.
    ComputeNeighborLists(*data, type, allocator);
    return node;
}

// Needs the allocator that made the node. Arrays go before the record that points at them, since
// the pointers are lost with it. Null arrays are skipped, so a partly built node can be freed as
// well.
void DestroyBlendTreeNode(BlendTreeNodeConstant* node, AnimationAllocator& allocator)
{
    if (node == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(node->m_ChildIndices.Get(), allocator);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        AnimationAllocator::DeallocateIfNotNull(data->m_ChildThresholdArray.Get(), allocator);
        allocator.Deallocate(data);
    }
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        AnimationAllocator::DeallocateIfNotNull(data->m_ChildPositionArray.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(data->m_ChildMagnitudeArray.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(data->m_ChildPairVectorArray.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(data->m_ChildPairAvgMagInvArray.Get(), allocator);
        if (MotionNeighborList* lists = data->m_ChildNeighborListArray.Get())
        {
            for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i)
                AnimationAllocator::DeallocateIfNotNull(lists[i].m_NeighborArray.Get(), allocator);
            allocator.Deallocate(lists);
        }
        allocator.Deallocate(data);
    }
    allocator.Deallocate(node);
}

// The tree keeps pointers to the nodes, and DestroyBlendTree frees them, so they must come from
// the same allocator as the tree. Node 0 is the root, and children have to follow their parent in
// the array.
BlendTreeConstant* CreateBlendTree(BlendTreeNodeConstant* const* nodes, uint32_t count, AnimationAllocator& allocator)
{
    BlendTreeConstant* tree = AllocateAnimationRecord<BlendTreeConstant>(allocator);
    if (tree == nullptr)
        return nullptr;
    OffsetPtr<BlendTreeNodeConstant>* array = AllocateAnimationArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, count);
    tree->m_NodeCount = array != nullptr ? count : 0;
    tree->m_NodeArray = array;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
    {
        // An OffsetPtr holds a distance from its own address, so each one is constructed in its
        // final slot and assigned there.
        new (&array[i]) OffsetPtr<BlendTreeNodeConstant>();
        array[i] = nodes[i];
    }
    if (tree->m_NodeCount != 0)
    {
        std::vector<uint32_t> ids;
        // The walk follows child indices through the tree's own node array, so it can run only
        // after that array is filled.
        CollectBlendParameters(*tree, 0, ids);
        if (!ids.empty())
        {
            ValueArrayConstant* constant =
                CreateUniformValueArrayConstant(kFloatType, static_cast<uint32_t>(ids.size()), allocator);
            // Entry i takes the ID collected at place i. BlendParameterValue later looks a node's
            // parameter up by this ID.
            for (uint32_t i = 0; constant != nullptr && i < constant->m_Count; ++i)
                constant->m_ValueArray[i].m_ID = ids[i];
            tree->m_BlendEventArrayConstant = constant;
        }
    }
    return tree;
}

// The leaf is also the root, so it is evaluated with weight 1, and its duration factor of 1 leaves
// the clip's length as it is.
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipID, AnimationAllocator& allocator)
{
    BlendTreeNodeConstant* leaf = CreateBlendTreeLeafNode(clipID, 1.0f, false, 0.0f, allocator);
    return CreateBlendTree(&leaf, 1, allocator);
}

void DestroyBlendTree(BlendTreeConstant* tree, AnimationAllocator& allocator)
{
    if (tree == nullptr)
        return;
    DestroyValueArrayConstant(tree->m_BlendEventArrayConstant.Get(), allocator);
    if (OffsetPtr<BlendTreeNodeConstant>* array = tree->m_NodeArray.Get())
    {
        // Nodes are freed by walking the array and not by following child indices, so a node goes
        // once however it is linked.
        for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
            DestroyBlendTreeNode(array[i].Get(), allocator);
        allocator.Deallocate(array);
    }
    allocator.Deallocate(tree);
}

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, AnimationAllocator& allocator)
{
    BlendTreeMemory* memory = AllocateAnimationRecord<BlendTreeMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    // The memory holds one duration per leaf, not per node, although its count is called
    // m_NodeCount. Slot k belongs to the leaf at place k in array order, which is also where
    // GetBlendTreeLeafClipIDs writes that leaf's clip ID.
    const uint32_t leaves = CountBlendTreeLeaves(tree);
    float* durations = AllocateAnimationArray<float>(allocator, leaves);
    // Zero until the controller fills in its clips' lengths.
    if (durations != nullptr)
        std::fill(durations, durations + leaves, 0.0f);
    memory->m_NodeCount = durations != nullptr ? leaves : 0;
    memory->m_NodeDurationArray = durations;
    return memory;
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, AnimationAllocator& allocator)
{
    if (memory == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(memory->m_NodeDurationArray.Get(), allocator);
    allocator.Deallocate(memory);
}

// capacity limits how many weighted leaves one evaluation can store; EvaluateBlendTree drops the
// ones that come after it is used up.
BlendTreeOutput* CreateBlendTreeOutput(const BlendTreeConstant&, uint32_t capacity, AnimationAllocator& allocator)
{
    BlendTreeOutput* output = AllocateAnimationRecord<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    BlendTreeLeaf* leaves = AllocateAnimationArray<BlendTreeLeaf>(allocator, capacity);
    if (leaves != nullptr)
        std::fill(leaves, leaves + capacity, BlendTreeLeaf{0.0f, 0, false, false, 0.0f});
    output->m_Capacity = leaves != nullptr ? capacity : 0;
    output->m_Leaves = leaves;
    output->m_Duration = 0.0f;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, AnimationAllocator& allocator)
{
    if (output == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(output->m_Leaves.Get(), allocator);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(const BlendTreeConstant& tree, AnimationAllocator& allocator)
{
    BlendTreeWorkspace* workspace = AllocateAnimationRecord<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t n = tree.m_NodeCount;
    // One slot per tree node also suffices for the children of any single node, because
    // ValidateBlendTree keeps a child count below the node count.
    workspace->m_NodeCount = n;
    workspace->m_NodeWeights = AllocateAnimationArray<float>(allocator, n);
    workspace->m_ChildWeights = AllocateAnimationArray<float>(allocator, n);
    workspace->m_NeighborScratch = AllocateAnimationArray<int32_t>(allocator, n);
    workspace->m_Scratch2d = AllocateAnimationArray<BlendPosition>(allocator, n);
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, AnimationAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(workspace->m_NodeWeights.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(workspace->m_ChildWeights.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(workspace->m_NeighborScratch.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(workspace->m_Scratch2d.Get(), allocator);
    allocator.Deallocate(workspace);
}

BlendParameterValues* CreateBlendParameterValues(const BlendTreeConstant& tree, AnimationAllocator& allocator)
{
    BlendParameterValues* values = AllocateAnimationRecord<BlendParameterValues>(allocator);
    // A tree whose nodes blend by no parameter has no constant to build values from, and its
    // record stays without values.
    if (values != nullptr && tree.m_BlendEventArrayConstant)
        values->m_Values = CreateValueArray(*tree.m_BlendEventArrayConstant, allocator);
    return values;
}

void DestroyBlendParameterValues(BlendParameterValues* values, AnimationAllocator& allocator)
{
    if (values == nullptr)
        return;
    DestroyValueArray(values->m_Values.Get(), allocator);
    allocator.Deallocate(values);
}

// Counts over the whole array, including leaves that no parent reaches, because the evaluator
// numbers its leaves over the whole array too.
uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get())
            count += node->m_ClipID != kBlendTreeNoID;
    return count;
}

// destination needs room for CountBlendTreeLeaves entries. A clip played by two leaves is written
// twice, so that places still match the duration slots.
void GetBlendTreeLeafClipIDs(const BlendTreeConstant& tree, uint32_t* destination)
{
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get())
            if (node->m_ClipID != kBlendTreeNoID)
                *destination++ = node->m_ClipID;
}

// Starts from the root, so unlike CountBlendTreeLeaves it leaves out nodes that nothing links to.
uint32_t MaxActiveLeafCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount == 0 ? 0 : MaxActiveLeafCountOfNode(tree, 0);
}

// Logs the first problem it meets and returns false. The evaluator and the recursive walks depend
// on what it establishes: child indices in range and after their parent, at most one parent per
// node, parameters of float type, and per-child arrays of matching length. An empty tree passes.
bool ValidateBlendTree(const BlendTreeConstant& tree, const char* objectName, int32_t instanceID)
{
    const uint32_t count = tree.m_NodeCount;
    if (count > kMaxBlendTreeNodes)
        return BlendTreeFails(objectName, instanceID, count, "is past the largest node count");
    if (count != 0 && tree.m_NodeArray.IsNull())
        return BlendTreeFails(objectName, instanceID, 0, "is missing");
    const ValueArrayConstant* parameters = tree.m_BlendEventArrayConstant.Get();
    if (parameters != nullptr && !ValidateValueArrayConstant(*parameters, objectName, instanceID))
        return false;
    // Every node hangs under at most one parent: a node shared by several would make the walks
    // that count leaves grow with every level.
    std::vector<uint8_t> hasParent(count, 0);
    auto hasParameter = [parameters](uint32_t id) {
        const int32_t index = FindValueIndex(parameters, id);
        return index >= 0 && parameters->m_ValueArray[index].m_Type == kFloatType;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            return BlendTreeFails(objectName, instanceID, i, "is missing");
        const uint32_t n = node->m_ChildCount;
        // A node without children is either a leaf or an inner node that the evaluator passes
        // over, so the checks on blend data do not apply.
        if (n == 0)
            continue;
        // A node cannot be its own child, so it has at most count - 1 children.
        if (n >= count || node->m_ChildIndices.IsNull())
            return BlendTreeFails(objectName, instanceID, i, "has more children than the tree has nodes");
        for (uint32_t c = 0; c < n; ++c)
        {
            // An index above the parent's rules out cycles, which would make the recursive walks
            // endless, and lets the evaluator finish a node's weight before it reaches the node.
            const uint32_t child = node->m_ChildIndices[c];
            if (child <= i || child >= count)
                return BlendTreeFails(objectName, instanceID, i, "has a child that is not a later node of the tree");
            if (hasParent[child])
                return BlendTreeFails(objectName, instanceID, i, "shares a child with another node");
            hasParent[child] = 1;
        }
        if (node->m_ClipID != kBlendTreeNoID)
            return BlendTreeFails(objectName, instanceID, i, "plays a clip and has children");
        if (node->m_BlendType > kBlend2dFreeformCartesian)
            return BlendTreeFails(objectName, instanceID, i, "has an unknown blend type");
        // A 1D node has just one parameter and keeps kBlendTreeNoID as the second, so that one is
        // looked up for 2D types alone.
        if (!hasParameter(node->m_BlendEventID) ||
            (node->m_BlendType != kBlend1d && !hasParameter(node->m_BlendEventYID)))
            return BlendTreeFails(objectName, instanceID, i, "blends by a parameter the tree does not list");
        if (node->m_BlendType == kBlend1d)
        {
            const Blend1dDataConstant* data = node->m_Blend1dData.Get();
            if (data == nullptr || data->m_ChildCount != n || data->m_ChildThresholdArray.IsNull())
                return BlendTreeFails(objectName, instanceID, i, "has no threshold per child");
            // NaN needs its own test, since the order comparison is false for it and would let it
            // pass. Equal neighbours are accepted.
            for (uint32_t c = 0; c < n; ++c)
                if (std::isnan(data->m_ChildThresholdArray[c]) ||
                    (c != 0 && data->m_ChildThresholdArray[c] < data->m_ChildThresholdArray[c - 1]))
                    return BlendTreeFails(objectName, instanceID, i, "has thresholds out of order");
            continue;
        }
        const Blend2dDataConstant* data = node->m_Blend2dData.Get();
        if (data == nullptr || data->m_ChildPositionCount != n || data->m_ChildPositionArray.IsNull())
            return BlendTreeFails(objectName, instanceID, i, "has no position per child");
        if (node->m_BlendType == kBlend2dSimpleDirectional)
            continue;
        if (n > kMaxBlend2dChildren)
            return BlendTreeFails(objectName, instanceID, i, "has too many children for a freeform blend");
        if (data->m_ChildPairVectorCount != n * n || data->m_ChildPairVectorArray.IsNull() ||
            data->m_ChildPairAvgMagInvCount != n * n || data->m_ChildPairAvgMagInvArray.IsNull())
            return BlendTreeFails(objectName, instanceID, i, "has no pair terms for every pair of children");
        // Magnitudes are read by the directional rule alone, so a Cartesian node passes without
        // them.
        if (node->m_BlendType == kBlend2dFreeformDirectional &&
            (data->m_ChildMagnitudeCount != n || data->m_ChildMagnitudeArray.IsNull()))
            return BlendTreeFails(objectName, instanceID, i, "has no magnitude per child");
        if (data->m_ChildNeighborListCount != n || data->m_ChildNeighborListArray.IsNull())
            return BlendTreeFails(objectName, instanceID, i, "has no neighbour list per child");
        // Neighbours are used directly as indices into the positions and pair tables, so an entry
        // of n or more would read past their end.
        for (uint32_t c = 0; c < n; ++c)
        {
            const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
            if (list.m_NeighborCount > n || (list.m_NeighborCount != 0 && list.m_NeighborArray.IsNull()))
                return BlendTreeFails(objectName, instanceID, i, "has a neighbour list longer than its children");
            for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
                if (list.m_NeighborArray[k] >= n)
                    return BlendTreeFails(objectName, instanceID, i, "has a neighbour that is not one of its children");
        }
    }
    return true;
}

// Each child peaks at its own threshold and falls linearly to 0 at the thresholds beside it. With
// thresholds 0, 1 and 3 and x = 1.5 the weights are 0, (1.5 - 3) / (1 - 3) = 0.75 and (1.5 - 1) /
// (3 - 1) = 0.25. The thresholds must be sorted.
void Blend1dWeights(const Blend1dDataConstant& data, float x, float* weights)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Beyond either end x moves onto the last threshold there: x = 5 over thresholds 0, 1 and 3
    // becomes 3, and the third child takes the full weight.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        float w;
        if (x >= t[i])
        {
            if (i == n - 1)
                w = 1.0f;
            else if (x > t[i + 1])
                w = 0.0f;
            else
                w = t[i] == t[i + 1] ? t[i] : (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
        else
        {
            if (i == 0)
                w = 1.0f;
            else if (x < t[i - 1])
                w = 0.0f;
            else
                w = t[i] == t[i - 1] ? t[i] : (x - t[i - 1]) / (t[i] - t[i - 1]);
        }
        weights[i] = w;
    }
}

// Picks the best aligned child on each side of the sample's direction, writes the sample as a mix
// of those two, and gives what is left to the child at the origin, or to all children when there
// is none.
void Blend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, float x, float y, float* weights)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    std::fill(weights, weights + n, 0.0f);
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const BlendPosition* p = data.m_ChildPositionArray.Get();
    // A sample at the origin has no direction to compare with. The first child found there takes
    // the full weight, otherwise all share equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (BlendAtOrigin(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        std::fill(weights, weights + n, 1.0f / float(n));
        return;
    }
    int32_t centre = -1;
    int32_t left = -1;
    int32_t right = -1;
    float bestLeft = -100000.0f;
    float bestRight = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (BlendAtOrigin(p[i]))
        {
            if (centre != -1)
                return; // two centres: all weights 0
            centre = static_cast<int32_t>(i);
            continue;
        }
        const float length = BlendLength(p[i]);
        const float ux = p[i].x / length;
        const float uy = p[i].y / length;
        const float d = ux * x + uy * y;
        // The cross product tells the side: above 0 the sample lies counter-clockwise from the
        // child, which makes the child a candidate for left. A child exactly in line with the
        // sample, ahead or behind, counts for right. On each side the largest projection d wins,
        // and a tie keeps the earlier child.
        if (ux * y - uy * x > 0.0f)
        {
            if (d > bestLeft)
            {
                bestLeft = d;
                left = static_cast<int32_t>(i);
            }
        }
        else if (d > bestRight)
        {
            bestRight = d;
            right = static_cast<int32_t>(i);
        }
    }
    // m is the share not taken by the pair. With children on one side of the sample only, it stays
    // 1 and the pair gets nothing.
    float m = 1.0f;
    if (left != -1 && right != -1)
    {
        const BlendPosition pl = p[left];
        const BlendPosition pr = p[right];
        const float det = pr.y * pl.x - pr.x * pl.y;
        float a = 0.0f;
        float b = 0.0f;
        // Opposite children on one line span no plane: the remainder goes to the centre or all.
        if (det != 0.0f)
        {
            // Solves a * pl + b * pr = (x, y). For pl = (1, 0), pr = (0, 1) and the sample (0.25,
            // 0.5), det is 1, a is 0.25, b is 0.5, and m = 0.25 remains.
            a = (pr.y * x - pr.x * y) / det;
            b = (pl.x * y - pl.y * x) / det;
            m = 1.0f - a - b;
            if (m < 0.0f)
            {
                // The sample lies beyond the line through the two children, so their shares are
                // scaled back to a sum of 1: 1.2 and 0.8 become 0.6 and 0.4.
                const float sum = a + b;
                a /= sum;
                b /= sum;
                m = 0.0f;
            }
            else if (m > 1.0f)
            {
                // A negative a + b means that the sample points away from the pair, so the
                // remainder takes everything.
                m = 1.0f;
                a = b = 0.0f;
            }
        }
        weights[left] = a;
        weights[right] = b;
    }
    // Without a centre the remainder is spread over all children, the pair included, and the sum
    // stays 1. Two children with 0.25 and 0.5 and m = 0.25 end at 0.375 and 0.625.
    if (centre == -1)
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += m / float(n);
    else
        weights[centre] = m;
}

// A child's weight is its smallest bound against the other children, so it fades to 0 where
// another child takes over. The normal mode tests just the stored neighbours and writes normalised
// weights. Neighbour mode tests all children and writes for each the one with the tightest bound,
// or -1, leaving weights untouched.
void Blend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights, int32_t* neighbors,
                                       BlendPosition* scratch, float x, float y, bool neighborMode)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    const BlendPosition* p = data.m_ChildPositionArray.Get();
    const BlendPosition v{x, y};
    const bool vAtOrigin = BlendAtOrigin(v);
    const float g = BlendLength(v);
    // Per child, scratch holds the angle from the child to the sample and the sample's length
    // minus the child's. It must be complete before the next loop, since DirectionalBound also
    // reads the entry of child k.
    for (uint32_t i = 0; i < n; ++i)
    {
        const float theta = vAtOrigin || BlendAtOrigin(p[i]) ? 0.0f : BlendSignedAngle(p[i], v);
        scratch[i] = BlendPosition{theta, g - data.m_ChildMagnitudeArray[i]};
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angle alone sets the first limit: 1 when the sample points the child's way, 0.5 at a
        // right angle and 0 in the opposite direction. It holds even for a child with no
        // neighbours.
        float bound = 1.0f - std::fabs(scratch[i].x) * kBlendInversePi;
        if (neighborMode)
        {
            neighbors[i] = -1;
            for (uint32_t k = 0; k < n; ++k)
            {
                // Two children at one position have no step between them to project on, so they do
                // not limit each other.
                if (k == i || BlendSamePosition(p[i], p[k]))
                    continue;
                const float h = DirectionalBound(data, scratch, i, k, vAtOrigin);
                // A bound of 0 or less means that child i has no weight at this sample. What
                // limits it here does not matter, so a neighbour noted earlier is taken back.
                if (h <= 0.0f)
                {
                    neighbors[i] = -1;
                    break;
                }
                // The comparison comes before the update of bound and is strict, so among equal
                // bounds the first child is kept.
                if (h < bound)
                    neighbors[i] = static_cast<int32_t>(k);
                bound = std::min(bound, h);
            }
            continue;
        }
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t j = 0; j < list.m_NeighborCount; ++j)
        {
            const uint32_t k = list.m_NeighborArray[j];
            if (k == i || BlendSamePosition(p[i], p[k]))
                continue;
            const float h = DirectionalBound(data, scratch, i, k, vAtOrigin);
            if (h <= 0.0f)
            {
                bound = 0.0f;
                break;
            }
            bound = std::min(bound, h);
        }
        weights[i] = bound;
    }
    if (!neighborMode)
        NormalizeBlendWeights(weights, n);
}

// Works like the directional version, with plain x and y offsets in place of angle and length. It
// needs neither magnitudes nor special cases for the origin.
void Blend2dFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights, int32_t* neighbors,
                                     BlendPosition* scratch, float x, float y, bool neighborMode)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    const BlendPosition* p = data.m_ChildPositionArray.Get();
    const BlendPosition* vectors = data.m_ChildPairVectorArray.Get();
    const float* factors = data.m_ChildPairAvgMagInvArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        scratch[i] = BlendPosition{x - p[i].x, y - p[i].y};
    // Projects the sample's offset from child i onto the step to child k. For children at (0, 0)
    // and (2, 0) and a sample at (0.5, 0) the factor is 1/4, so the first gets 1 - 2 * 0.5 / 4 =
    // 0.75 and the second 1 - (-2 * -1.5) / 4 = 0.25.
    auto bound = [&](uint32_t i, uint32_t k) {
        const BlendPosition& vk = vectors[i + k * n];
        return 1.0f - (vk.x * scratch[i].x + vk.y * scratch[i].y) * factors[i + k * n];
    };
    for (uint32_t i = 0; i < n; ++i)
    {
        // There is no angle to limit the weight, so a child without neighbours keeps 1 before
        // normalisation.
        float b = 1.0f;
        if (neighborMode)
        {
            neighbors[i] = -1;
            for (uint32_t k = 0; k < n; ++k)
            {
                if (k == i || BlendSamePosition(p[i], p[k]))
                    continue;
                const float h = bound(i, k);
                if (h <= 0.0f)
                {
                    neighbors[i] = -1;
                    break;
                }
                if (h < b)
                    neighbors[i] = static_cast<int32_t>(k);
                b = std::min(b, h);
            }
            continue;
        }
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t j = 0; j < list.m_NeighborCount; ++j)
        {
            const uint32_t k = list.m_NeighborArray[j];
            if (k == i || BlendSamePosition(p[i], p[k]))
                continue;
            const float h = bound(i, k);
            if (h < 0.0f)
            {
                b = 0.0f;
                break;
            }
            b = std::min(b, h);
        }
        weights[i] = b;
    }
    if (!neighborMode)
        NormalizeBlendWeights(weights, n);
}

// Passes false for neighbour mode, so the freeform functions read the stored lists and normalise.
// An unknown type or a missing data record leaves weights as the caller set them.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    switch (node.m_BlendType)
    {
        case kBlend1d:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                Blend1dWeights(*data, x, weights);
            break;
        case kBlend2dSimpleDirectional:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2dSimpleDirectionalWeights(*data, x, y, weights);
            break;
        case kBlend2dFreeformDirectional:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2dFreeformDirectionalWeights(*data, weights, workspace.m_NeighborScratch.Get(),
                                                  workspace.m_Scratch2d.Get(), x, y, false);
            break;
        case kBlend2dFreeformCartesian:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2dFreeformCartesianWeights(*data, weights, workspace.m_NeighborScratch.Get(),
                                                workspace.m_Scratch2d.Get(), x, y, false);
            break;
        default: break;
    }
}

// Weight flows from the root to the leaves: node 0 starts with 1, an inner node splits its weight
// among its children, and a leaf with a positive weight goes to the output. A leaf with a share of
// 0.4 under a node of weight 0.5 ends at 0.2. The output duration is the sum of the leaves'
// absolute lengths times their weights.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendParameterValues& parameters,
                       const BlendTreeMemory& memory, BlendTreeOutput& output, BlendTreeWorkspace& workspace)
{
    BlendTreeLeaf* leaves = output.m_Leaves.Get();
    // All slots are cleared first, so those not written below hold clip ID -1 and weight 0 instead
    // of a leaf of the previous evaluation.
    for (uint32_t i = 0; i < output.m_Capacity; ++i)
    {
        leaves[i].m_ClipID = -1;
        leaves[i].m_Weight = 0.0f;
    }
    output.m_Duration = 0.0f;
    uint32_t written = 0;
    const uint32_t count = std::min(tree.m_NodeCount, workspace.m_NodeCount);
    if (count != 0)
    {
        float* nodeWeights = workspace.m_NodeWeights.Get();
        float* childWeights = workspace.m_ChildWeights.Get();
        // Nodes that no parent reaches keep 0 and therefore never get into the output.
        std::fill(nodeWeights, nodeWeights + count, 0.0f);
        nodeWeights[0] = 1.0f;
        const ValueArrayConstant* constant = tree.m_BlendEventArrayConstant.Get();
        const ValueArray* values = parameters.m_Values.Get();
        uint32_t leaf = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
            const float weight = nodeWeights[i];
            if (node.m_ClipID != kBlendTreeNoID)
            {
                if (weight > 0.0f && written < output.m_Capacity)
                {
                    // A stored length of 2 with a factor of -0.5 gives -1: the leaf's flag for a
                    // negative length is set, and the duration grows by 1 times the weight. A leaf
                    // without a slot in the memory has length 0.
                    const float length = (leaf < memory.m_NodeCount ? memory.m_NodeDurationArray[leaf] : 0.0f) * node.m_Duration;
                    leaves[written] = BlendTreeLeaf{weight, static_cast<int32_t>(node.m_ClipID), length < 0.0f,
                                                    node.m_Mirror, node.m_CycleOffset};
                    output.m_Duration += std::fabs(length) * weight;
                    ++written;
                }
                // Advances for leaves without weight too, otherwise the leaves after them would
                // read another clip's duration.
                ++leaf;
                continue;
            }
            if (node.m_ChildCount == 0)
                continue;
            const float x = BlendParameterValue(constant, values, node.m_BlendEventID);
            const float y = node.m_BlendType != kBlend1d ? BlendParameterValue(constant, values, node.m_BlendEventYID) : 0.0f;
            // All nodes share this buffer, so it is cleared for the children at hand. Otherwise
            // shares of the previous node could remain where the weight function writes nothing.
            std::fill(childWeights, childWeights + node.m_ChildCount, 0.0f);
            ComputeBlendNodeWeights(node, workspace, childWeights, x, y);
            // Children come later in the array, so their weights are set before the outer loop
            // gets to them. Plain assignment is enough because a child has a single parent.
            for (uint32_t c = 0; c < node.m_ChildCount; ++c)
                nodeWeights[node.m_ChildIndices[c]] = weight * childWeights[c];
        }
    }
    // With no weighted leaf, as in an empty tree, the duration is 1 and not 0. Weighted leaves
    // whose lengths are all 0 still leave it at 0.
    if (written == 0)
        output.m_Duration = 1.0f;
}
