/*
 * Builds, copies and frees transform hierarchies and their poses, and converts poses between
 * parent-relative (local) and skeleton-space (global) transforms. Whole-pose conversions rest on
 * node order: the root is node 0 and a parent precedes its children, so a single loop is enough.
 * The chain versions follow m_ParentId upward instead and touch one branch. Skeletons are matched
 * with each other through path hashes or index tables. The limb helpers at the end read global
 * transforms, which must be current when they run; SkeletonStretchLimb writes local translations
 * only, so the global pose has to be recomputed after it.
 */
#include "Runtime/Animation/Core/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, AnimationAllocator& allocator)
{
    Skeleton* skeleton = AllocateAnimationRecord<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    skeleton->m_Count = nodeCount;
    skeleton->m_AxesCount = axesCount;
    Node* nodes = AllocateAnimationArray<Node>(allocator, nodeCount);
    skeleton->m_Node = nodes;
    // Zeroed entries would name node 0 as parent and frame 0 as Axes. Both indices start at -1
    // instead, which the chain walks and SkeletonAlignBoneAxis read as none.
    if (nodes != nullptr)
        std::fill(nodes, nodes + nodeCount, Node{-1, -1});
    skeleton->m_ID = AllocateAnimationArray<uint32_t>(allocator, nodeCount);
    Axes* axes = AllocateAnimationArray<Axes>(allocator, axesCount, 16);
    skeleton->m_AxesArray = axes;
    if (axes != nullptr)
    {
        Axes initial;
        initial.m_PreQ = QuatIdentity();
        initial.m_PostQ = QuatIdentity();
        initial.m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);
        // An empty range until the builder sets real limits.
        initial.m_Limit.m_Min = float4(1.0f, 1.0f, 1.0f, 1.0f);
        initial.m_Limit.m_Max = float4(-1.0f, -1.0f, -1.0f, -1.0f);
        initial.m_Length = 1.0f;
        initial.m_Type = 3;
        std::fill(axes, axes + axesCount, initial);
    }
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, AnimationAllocator& allocator)
{
    if (skeleton == nullptr)
        return;
    // The arrays are reached through the record, so they are freed first and the record last.
    AnimationAllocator::DeallocateIfNotNull(skeleton->m_Node.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(skeleton->m_ID.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(skeleton->m_AxesArray.Get(), allocator);
    allocator.Deallocate(skeleton);
}

void SkeletonCopy(const Skeleton& source, Skeleton& destination)
{
    // The destination's own counts are overwritten without being consulted. Contents are copied
    // array by array, because the OffsetPtr members are self-relative and must keep pointing at
    // the destination's own arrays.
    destination.m_Count = source.m_Count;
    destination.m_AxesCount = source.m_AxesCount;
    if (source.m_Count != 0)
    {
        std::copy(source.m_Node.Get(), source.m_Node.Get() + source.m_Count, destination.m_Node.Get());
        std::copy(source.m_ID.Get(), source.m_ID.Get() + source.m_Count, destination.m_ID.Get());
    }
    if (source.m_AxesCount != 0)
        std::copy(source.m_AxesArray.Get(), source.m_AxesArray.Get() + source.m_AxesCount, destination.m_AxesArray.Get());
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, AnimationAllocator& allocator)
{
    SkeletonPose* pose = AllocateAnimationRecord<SkeletonPose>(allocator, 16);
    if (pose == nullptr)
        return nullptr;
    pose->m_Count = skeleton.m_Count;
    xform* x = AllocateAnimationArray<xform>(allocator, skeleton.m_Count, 16);
    pose->m_X = x;
    if (x != nullptr)
        std::fill(x, x + skeleton.m_Count, XformIdentity());
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, AnimationAllocator& allocator)
{
    if (pose == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(pose->m_X.Get(), allocator);
    allocator.Deallocate(pose);
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, AnimationAllocator& allocator)
{
    SkeletonMask* mask = AllocateAnimationRecord<SkeletonMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    mask->m_Count = count;
    SkeletonMaskElement* data = AllocateAnimationArray<SkeletonMaskElement>(allocator, count);
    mask->m_Data = data;
    if (data != nullptr)
    {
        // With no elements given, the mask keeps count entries of hash 0 and weight 0.
        std::memset(static_cast<void*>(data), 0, static_cast<size_t>(count) * sizeof(SkeletonMaskElement));
        if (elements != nullptr)
            std::copy(elements, elements + count, data);
    }
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, AnimationAllocator& allocator)
{
    if (mask == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(mask->m_Data.Get(), allocator);
    allocator.Deallocate(mask);
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t pathHash)
{
    // A linear scan, so SkeletonBuildIndexArray and SkeletonPoseCopyByID cost up to a.m_Count
    // times b.m_Count comparisons.
    const uint32_t* ids = skeleton.m_ID.Get();
    if (ids == nullptr)
        return -1;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (ids[i] == pathHash)
            return static_cast<int32_t>(i);
    return -1;
}

void SkeletonBuildIndexArray(int32_t* output, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
        output[i] = SkeletonFindNode(b, a.m_ID[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* input, uint32_t inputCount, const Skeleton& skeleton)
{
    std::fill(output, output + skeleton.m_Count, -1);
    for (uint32_t i = 0; i < inputCount; ++i)
    {
        const int32_t v = input[i];
        // Drops the -1 of unmatched entries as well as indices past the array. For three nodes,
        // input {1, -1, 0} gives output {2, 0, -1}.
        if (v >= 0 && static_cast<uint32_t>(v) < skeleton.m_Count)
            output[v] = static_cast<int32_t>(i);
    }
}

void SkeletonSetAncestorBits(const Skeleton& skeleton, int32_t* flags, int32_t node, int32_t stop, int32_t bits)
{
    const Node* nodes = skeleton.m_Node.Get();
    for (int32_t n = node; n != -1; n = nodes[n].m_ParentId)
    {
        // The bits go in before the stop test, so the stop node is marked too. A node of -1 marks
        // nothing.
        flags[n] |= bits;
        if (n == stop)
            break;
    }
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    // The shorter pose sets the length; further xforms of a longer destination stay as they were.
    const uint32_t n = std::min(source.m_Count, destination.m_Count);
    if (n != 0)
        std::copy(source.m_X.Get(), source.m_X.Get() + n, destination.m_X.Get());
}

void SkeletonPoseCopyByID(const Skeleton& a, const SkeletonPose& poseA, const Skeleton& b, SkeletonPose& poseB)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        const int32_t j = SkeletonFindNode(b, a.m_ID[i]);
        if (j != -1)
            poseB.m_X[j] = poseA.m_X[i];
    }
}

void SkeletonPoseScatter(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    // The indices are used unchecked, so a -1 from SkeletonBuildIndexArray must not reach this
    // loop.
    for (uint32_t k = 0; k < count; ++k)
        destination.m_X[index[k]] = source.m_X[k];
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0] = l[0];
    // Ascending order makes g[parent] global before a child reads it. Local x translations of 1, 2
    // and 3 down a plain chain become 1, 3 and 6. Sharing one pose works because l[i] is read
    // before g[i] overwrites it.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        g[i] = ComposeXform(g[nodes[i].m_ParentId], l[i]);
}

void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    // Descending order lets both poses share storage: a node is converted while its parent still
    // holds its global xform. The early return matters here, since m_Count - 1 would wrap round
    // for a count of 0.
    for (uint32_t i = skeleton.m_Count - 1; i >= 1; --i)
        l[i] = RelativeXform(g[nodes[i].m_ParentId], g[i]);
    l[0] = g[0];
}

void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0].q = l[0].q;
    // Normalising each product keeps rounding errors from building up in the quaternion's length
    // along deep branches. Translations and scales in global are not touched.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        g[i].q = NormalizeQuat(QuatProduct(g[nodes[i].m_ParentId].q, l[i].q));
}

void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    // The conjugate equals the inverse for unit quaternions only, so the global rotations must
    // come in normalised.
    for (uint32_t i = skeleton.m_Count - 1; i >= 1; --i)
        l[i].q = NormalizeQuat(QuatProduct(QuatConjugate(g[nodes[i].m_ParentId].q), g[i].q));
    l[0].q = g[0].q;
}

namespace
{
// The chain of a global conversion, from its top (the stop node, or the root when the stop node is
// not an ancestor) down to node, converted parent before child. The path is kept on the stack for
// chains of ordinary depth; deeper ones find each step by walking up again.
template<typename Convert>
void ForChainTopDown(const Node* nodes, int32_t node, int32_t stop, Convert convert)
{
    constexpr int kStackDepth = 64;
    int32_t path[kStackDepth];
    int depth = 0;
    int32_t n = node;
    for (;;)
    {
        // The path keeps the lowest 64 nodes while depth goes on counting. The given node must be
        // a real index, as its parent is read without a test for -1.
        if (depth < kStackDepth)
            path[depth] = n;
        ++depth;
        if (n == stop || nodes[n].m_ParentId == -1)
            break;
        n = nodes[n].m_ParentId;
    }
    // In a chain of 70 nodes, k runs from 69 down to 0: for 69 to 64 the node is found by climbing
    // k parents from the bottom, the rest come from the path.
    for (int k = depth - 1; k >= 0; --k)
    {
        int32_t at;
        if (k < kStackDepth)
            at = path[k];
        else
        {
            at = node;
            for (int step = 0; step < k; ++step)
                at = nodes[at].m_ParentId;
        }
        convert(at, nodes[at].m_ParentId);
    }
}
}

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    ForChainTopDown(skeleton.m_Node.Get(), node, stop, [&](int32_t n, int32_t parent) {
        g[n] = parent == -1 ? l[n] : ComposeXform(g[parent], l[n]);
    });
}

void SkeletonPoseComputeGlobalQChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    ForChainTopDown(skeleton.m_Node.Get(), node, stop, [&](int32_t n, int32_t parent) {
        g[n].q = parent == -1 ? l[n].q : NormalizeQuat(QuatProduct(g[parent].q, l[n].q));
    });
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    const Node* nodes = skeleton.m_Node.Get();
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    // Going upward converts a child before its parent, so the parent's global xform is still
    // intact when both poses are the same.
    for (int32_t n = node; n != -1; n = nodes[n].m_ParentId)
    {
        const int32_t parent = nodes[n].m_ParentId;
        l[n] = parent == -1 ? g[n] : RelativeXform(g[parent], g[n]);
        if (n == stop)
            break;
    }
}

void SkeletonPoseComputeLocalQChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    const Node* nodes = skeleton.m_Node.Get();
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (int32_t n = node; n != -1; n = nodes[n].m_ParentId)
    {
        const int32_t parent = nodes[n].m_ParentId;
        l[n].q = parent == -1 ? g[n].q : NormalizeQuat(QuatProduct(QuatConjugate(g[parent].q), g[n].q));
        if (n == stop)
            break;
    }
}

namespace
{
const float4 kBoneAxisX(1.0f, 0.0f, 0.0f, 0.0f);
const float4 kBoneAxisY(0.0f, 1.0f, 0.0f, 0.0f);
}

float4 SkeletonNodeEndPoint(const Skeleton& skeleton, int32_t node, const SkeletonPose& global)
{
    const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
    const xform& g = global.m_X[node];
    // The bone lies along the x axis as turned by m_PostQ. Scale acts before the node's rotation:
    // with identity rotations, length 0.5, scale 2 and the node at x = 1, the tip is at x = 2.
    const float4 bone = float4(axes.m_Length) * RotateVector(axes.m_PostQ, kBoneAxisX);
    return g.t + RotateVector(g.q, g.s * bone);
}

void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& a, float4& b, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId == -1)
        return;
    const float4 postQ = skeleton.m_AxesArray[axesId].m_PostQ;
    const float4 frameB = NormalizeQuat(QuatProduct(b, postQ));
    // Multiplying m_PostQ on the right turns a node rotation into its bone frame, so both x axes
    // end up in the space that a and b are given in.
    const float4 axisA = RotateVector(NormalizeQuat(QuatProduct(a, postQ)), kBoneAxisX);
    const float4 axisB = RotateVector(frameB, kBoneAxisX);
    const float lengths = std::sqrt(Dot3(axisA, axisA) * Dot3(axisB, axisB));
    // Cross product and w together form the shortest-arc quaternion, not yet normalised.
    // Perpendicular unit axes give a cross of length 1 and w = 1, a quarter turn. Towards opposite
    // axes both parts vanish, so w is tested relative to the lengths.
    const float w = lengths + Dot3(axisA, axisB);
    float4 r;
    if (w > kAnimationEpsilon * lengths)
        r = WithW(Cross(axisB, axisA), w);
    else
        // The axes point (all but) exactly apart: the shortest arc has no axis of its own. Half a turn
        // about b's second bone axis, which is perpendicular to both, keeps the bone's frame defined.
        r = RotateVector(frameB, kBoneAxisY);
    // Applied on the left, the swing acts after b's own rotation, which carries b's roll about the
    // bone along with it.
    b = NormalizeQuat(QuatProduct(r, b));
}

void SkeletonPoseAlignBoneAxis(const Skeleton& skeleton, const SkeletonPose& a, SkeletonPose& b, int32_t node)
{
    SkeletonAlignBoneAxis(skeleton, a.m_X[node].q, b.m_X[node].q, node);
}

void SkeletonStretchLimb(int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& stretch,
                         SkeletonPose& local, const SkeletonPose& global)
{
    const float4 pTop = global.m_X[top].t;
    const float4 pMiddle = global.m_X[middle].t;
    const float4 pEnd = global.m_X[end].t;
    // The length is measured along both bones in the global pose, so it includes whatever scale
    // and earlier stretch that pose holds.
    const float4 length = Length4Vector(pMiddle - pTop) + Length4Vector(pEnd - pMiddle);
    const float4 ratio = Length4Vector(goal - pTop) / length;
    const float4 reach = float4(1.0f) - stretch;
    // Written as a negation so that a NaN ratio, from a limb and goal all at one point, also
    // leaves the limb unchanged.
    if (!(reach.x() < ratio.x()))
        return;
    // With a stretch of 0.1 the growth starts at 90% of reach and ends at 110%: a ratio of 1.0
    // gives k = 0.5 and a factor of 1.025, a ratio of 1.1 gives the full 1.1. Squaring k makes the
    // growth start with zero slope, so the limb does not jump on entering the range.
    const float4 k = Clamp((ratio - reach) / (float4(2.0f) * stretch), float4(0.0f), float4(1.0f));
    const float4 factor = float4(1.0f) + stretch * (k * k);
    // Scaling the two child translations lengthens the bones without turning them, and the top
    // node stays where it is.
    local.m_X[middle].t = local.m_X[middle].t * factor;
    local.m_X[end].t = local.m_X[end].t * factor;
}
