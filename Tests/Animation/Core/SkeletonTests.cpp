// Skeletons, poses and masks: lookups, copies, whole and chain conversions against double-precision
// reference math, bone end points, bone-axis alignment and limb stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// Nodes and parents: 0 is the root, 1 under 0, the branches 2-3 and 4-5 under 1.
const int32_t kSkeletonTestParents[] = {-1, 0, 1, 2, 1, 4};
// Must equal the length of kSkeletonTestParents, which the loops index up to this count.
constexpr uint32_t kSkeletonTestNodes = 6;

class SkeletonTest : public ::testing::Test
{
protected:
    // Builds the six-node skeleton with room for two Axes and a random local pose. Node i gets the
    // ID 1000 + i. Nodes start without Axes, so a test that needs them sets m_AxesId itself. The
    // fixed seed gives the same random number sequence in each run, and global stays at identity
    // until a test computes it.
    void SetUp() override
    {
        skeleton = CreateSkeleton(kSkeletonTestNodes, 2, heap);
        for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
        {
            skeleton->m_Node[i].m_ParentId = kSkeletonTestParents[i];
            skeleton->m_ID[i] = 1000 + i;
        }
        local = CreateSkeletonPose(*skeleton, heap);
        global = CreateSkeletonPose(*skeleton, heap);
        std::mt19937 rng(17);
        for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
            local->m_X[i] = AnimTestRandomXform(rng);
    }
    void TearDown() override
    {
        for (SkeletonPose* p : extraPoses)
            DestroySkeletonPose(p, heap);
        DestroySkeletonPose(global, heap);
        DestroySkeletonPose(local, heap);
        DestroySkeleton(skeleton, heap);
    }
    // Returns a new identity pose with room for all six nodes. TearDown destroys it, so a test
    // must not. The vector holds pointers, so poses returned earlier stay valid when it grows.
    SkeletonPose* Pose()
    {
        extraPoses.push_back(CreateSkeletonPose(*skeleton, heap));
        return extraPoses.back();
    }
    // Global xforms by the double-precision reference, parents first.
    std::vector<xform> ReferenceGlobal(const SkeletonPose& pose) const
    {
        std::vector<xform> g(kSkeletonTestNodes);
        // Works in a single pass because a parent has a lower index than its children: node 5
        // reads g[4], which was built from g[1].
        for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
            g[i] = kSkeletonTestParents[i] == -1 ? pose.m_X[i] : AnimTestCompose(g[kSkeletonTestParents[i]], pose.m_X[i]);
        return g;
    }

    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    std::vector<SkeletonPose*> extraPoses;
};

TEST_F(SkeletonTest, CreationFillsTheDefaults)
{
    Skeleton* s = CreateSkeleton(3, 2, heap);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(s->m_Node[i].m_AxesId, -1);
    }
    for (uint32_t i = 0; i < 2; ++i)
    {
        const Axes& a = s->m_AxesArray[i];
        EXPECT_TRUE(BitEqual(a.m_PreQ, float4(0, 0, 0, 1)));
        EXPECT_TRUE(BitEqual(a.m_PostQ, float4(0, 0, 0, 1)));
        EXPECT_TRUE(BitEqual(a.m_Sgn, float4(1, 1, 1, 1)));
        // Minimum 1 lies above maximum -1, so a new limit describes no range until one is set.
        EXPECT_TRUE(BitEqual(a.m_Limit.m_Min, float4(1, 1, 1, 1)));
        EXPECT_TRUE(BitEqual(a.m_Limit.m_Max, float4(-1, -1, -1, -1)));
        EXPECT_EQ(a.m_Length, 1.0f);
        EXPECT_EQ(a.m_Type, 3u);
    }
    // Axes holds float4 members, which need 16-byte alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->m_AxesArray.Get()) % 16, 0u);
    SkeletonPose* p = CreateSkeletonPose(*s, heap);
    EXPECT_EQ(p->m_Count, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(AnimTestNear(p->m_X[i], XformIdentity(), 0.0f));
    DestroySkeletonPose(p, heap);
    DestroySkeleton(s, heap);

    // Counts of zero leave the arrays null, so a lookup has to return -1 without reading them.
    Skeleton* empty = CreateSkeleton(0, 0, heap);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(empty->m_ID.IsNull());
    EXPECT_TRUE(empty->m_AxesArray.IsNull());
    EXPECT_EQ(SkeletonFindNode(*empty, 5), -1);
    DestroySkeleton(empty, heap);
    // Destroying null must do nothing, for skeletons, poses and masks alike.
    DestroySkeleton(nullptr, heap);
    DestroySkeletonPose(nullptr, heap);
    DestroySkeletonMask(nullptr, heap);

    const SkeletonMaskElement elements[] = {{11, 0.5f}, {12, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, heap);
    EXPECT_EQ(mask->m_Count, 2u);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 12u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.5f);
    DestroySkeletonMask(mask, heap);
}

// A skeleton without nodes converts nothing: node 0 of the poses keeps whatever it holds.
TEST_F(SkeletonTest, NoNodesMeansNoConversion)
{
    Skeleton* empty = CreateSkeleton(0, 0, heap);
    SkeletonPose* a = Pose();
    SkeletonPose* b = Pose();
    // The poses keep their storage for six nodes while their count says zero. Node 0 can therefore
    // still be read, and the two different xforms put there would show a stray write in either
    // direction.
    a->m_Count = 0;
    b->m_Count = 0;
    a->m_X[0] = local->m_X[1];
    b->m_X[0] = local->m_X[2];
    SkeletonPoseComputeGlobal(*empty, *a, *b);
    SkeletonPoseComputeLocal(*empty, *a, *b);
    SkeletonPoseComputeGlobalQ(*empty, *a, *b);
    SkeletonPoseComputeLocalQ(*empty, *a, *b);
    EXPECT_TRUE(AnimTestNear(b->m_X[0], local->m_X[2], 0.0f));
    EXPECT_TRUE(AnimTestNear(a->m_X[0], local->m_X[1], 0.0f));
    DestroySkeleton(empty, heap);
}

// A lone root has no parent to combine with, so its global and local xforms must be equal bit for
// bit, not just within a tolerance.
TEST_F(SkeletonTest, OneNodeCopiesItsXform)
{
    Skeleton* one = CreateSkeleton(1, 0, heap);
    SkeletonPose* a = CreateSkeletonPose(*one, heap);
    SkeletonPose* b = CreateSkeletonPose(*one, heap);
    a->m_X[0] = local->m_X[3];
    SkeletonPoseComputeGlobal(*one, *a, *b);
    EXPECT_TRUE(BitEqual(b->m_X[0].t, a->m_X[0].t) && BitEqual(b->m_X[0].q, a->m_X[0].q) && BitEqual(b->m_X[0].s, a->m_X[0].s));
    // Resets the target first; otherwise the result of the global conversion would still be there
    // and a conversion that does nothing would pass.
    b->m_X[0] = XformIdentity();
    SkeletonPoseComputeLocal(*one, *a, *b);
    EXPECT_TRUE(BitEqual(b->m_X[0].q, a->m_X[0].q));
    DestroySkeletonPose(b, heap);
    DestroySkeletonPose(a, heap);
    DestroySkeleton(one, heap);
}

TEST_F(SkeletonTest, WholeConversionsMatchReferenceMathAndRoundTripInPlace)
{
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    const std::vector<xform> expected = ReferenceGlobal(*local);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
        EXPECT_TRUE(AnimTestNear(global->m_X[i], expected[i], 5e-4f)) << i;

    SkeletonPose* work = Pose();
    SkeletonPoseCopy(*local, *work);
    // Source and target are the same pose. A node's local xform must be read before its global one
    // replaces it, and its parent must already be global. The result has to equal the
    // separate-target conversion with a tolerance of zero.
    SkeletonPoseComputeGlobal(*skeleton, *work, *work);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
        EXPECT_TRUE(AnimTestNear(work->m_X[i], global->m_X[i], 0.0f)) << i;
    // The way back in place needs the opposite care: a node's parent must still be global when the
    // node is converted. Node 5 would come out wrong if node 4 had already become local.
    SkeletonPoseComputeLocal(*skeleton, *work, *work);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
        EXPECT_TRUE(AnimTestNear(work->m_X[i], local->m_X[i], 5e-4f)) << i;
}

TEST_F(SkeletonTest, RotationOnlyConversionsLeaveTranslationAndScale)
{
    SkeletonPose* g = Pose();
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
    {
        // Marker values: translation and scale that a rotation-only conversion has no reason to
        // produce, so any write to them shows up below.
        g->m_X[i].t = float4(float(i), 0, 0, 0);
        g->m_X[i].s = float4(3, 3, 3, 1);
    }
    SkeletonPoseComputeGlobalQ(*skeleton, *local, *g);
    const std::vector<xform> expected = ReferenceGlobal(*local);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
    {
        EXPECT_TRUE(AnimTestSameRotation(g->m_X[i].q, expected[i].q, 1e-5f)) << i;
        EXPECT_TRUE(BitEqual(g->m_X[i].t, float4(float(i), 0, 0, 0)));
        EXPECT_TRUE(BitEqual(g->m_X[i].s, float4(3, 3, 3, 1)));
    }
    SkeletonPose* l = Pose();
    SkeletonPoseComputeLocalQ(*skeleton, *g, *l);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
    {
        EXPECT_TRUE(AnimTestSameRotation(l->m_X[i].q, local->m_X[i].q, 1e-5f)) << i;
        // The zero translation is the identity that Pose() started with, not something converted
        // from g.
        EXPECT_TRUE(BitEqual(l->m_X[i].t, float4(0, 0, 0, 0)));
    }
}

TEST_F(SkeletonTest, GlobalChainsRecomputeFromTheStopNodeDown)
{
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    // From the root: the chain 0-1-2-3 equals the whole conversion, the other branch is untouched.
    SkeletonPose* g = Pose();
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *g, 3, 0);
    for (int32_t n : {0, 1, 2, 3})
        EXPECT_TRUE(AnimTestNear(g->m_X[n], global->m_X[n], 0.0f)) << n;
    for (int32_t n : {4, 5})
        EXPECT_TRUE(AnimTestNear(g->m_X[n], XformIdentity(), 0.0f)) << n;

    // Stop at 2: node 2 is recomputed from node 1's stored value (identity here), node 1 untouched.
    SkeletonPose* h = Pose();
    // Nodes 3 and 2 are recomputed and the walk ends there. Node 1's stored global value is taken
    // as it is, so a caller must have it up to date; here it is identity, and the result is
    // relative to that.
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *h, 3, 2);
    EXPECT_TRUE(AnimTestNear(h->m_X[1], XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(h->m_X[2], ComposeXform(XformIdentity(), local->m_X[2]), 0.0f));
    EXPECT_TRUE(AnimTestNear(h->m_X[3], ComposeXform(h->m_X[2], local->m_X[3]), 0.0f));

    // Node equal to the stop node: only that node.
    SkeletonPose* k = Pose();
    // Node 4's parent is node 1, so this is the one global value the call needs. The rest of k can
    // stay at identity.
    k->m_X[1] = global->m_X[1];
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *k, 4, 4);
    EXPECT_TRUE(AnimTestNear(k->m_X[4], global->m_X[4], 0.0f));
    EXPECT_TRUE(AnimTestNear(k->m_X[5], XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(k->m_X[0], XformIdentity(), 0.0f));

    // A stop node off the path: up to the root.
    SkeletonPose* m = Pose();
    // The path from 5 is 5-4-1-0 and never meets 3. The walk then ends at the root, so the whole
    // path is computed, and node 3 is not written.
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *m, 5, 3);
    for (int32_t n : {0, 1, 4, 5})
        EXPECT_TRUE(AnimTestNear(m->m_X[n], global->m_X[n], 0.0f)) << n;
    EXPECT_TRUE(AnimTestNear(m->m_X[3], XformIdentity(), 0.0f));

    // Rotations only, in place on a copy of the local pose.
    SkeletonPose* q = Pose();
    SkeletonPoseCopy(*local, *q);
    // Turns the rotations of 0, 1, 4 and 5 global while their translations stay local. Node 3 is
    // off the path and keeps its local rotation, so the pose is mixed afterwards.
    SkeletonPoseComputeGlobalQChain(*skeleton, *q, *q, 5, 0);
    SkeletonPose* whole = Pose();
    SkeletonPoseComputeGlobalQ(*skeleton, *local, *whole);
    for (int32_t n : {0, 1, 4, 5})
    {
        EXPECT_TRUE(BitEqual(q->m_X[n].q, whole->m_X[n].q)) << n;
        EXPECT_TRUE(BitEqual(q->m_X[n].t, local->m_X[n].t)) << n;
    }
    EXPECT_TRUE(BitEqual(q->m_X[3].q, local->m_X[3].q));
}

TEST_F(SkeletonTest, LocalChainsConvertUpToTheStopNode)
{
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    SkeletonPose* l = Pose();
    // The stop node is included: 3, 2 and 1 become local. Node 1 needs the global xform of its
    // parent, node 0, although node 0 itself is not written.
    SkeletonPoseComputeLocalChain(*skeleton, *global, *l, 3, 1);
    for (int32_t n : {1, 2, 3})
        EXPECT_TRUE(AnimTestNear(l->m_X[n], local->m_X[n], 5e-4f)) << n;
    for (int32_t n : {0, 4, 5})
        EXPECT_TRUE(AnimTestNear(l->m_X[n], XformIdentity(), 0.0f)) << n;

    // In place, up to the root.
    SkeletonPose* g = Pose();
    SkeletonPoseCopy(*global, *g);
    // Node 3 keeps its global xform although its ancestors 1 and 0 are now local. A chain
    // conversion in place leaves the nodes off the path in their old space.
    SkeletonPoseComputeLocalChain(*skeleton, *g, *g, 5, 0);
    for (int32_t n : {0, 1, 4, 5})
        EXPECT_TRUE(AnimTestNear(g->m_X[n], local->m_X[n], 5e-4f)) << n;
    EXPECT_TRUE(AnimTestNear(g->m_X[3], global->m_X[3], 0.0f));

    SkeletonPose* q = Pose();
    // With node and stop node equal, one rotation is converted, against the parent's global
    // rotation.
    SkeletonPoseComputeLocalQChain(*skeleton, *global, *q, 2, 2);
    EXPECT_TRUE(AnimTestSameRotation(q->m_X[2].q, local->m_X[2].q, 1e-5f));
    EXPECT_TRUE(BitEqual(q->m_X[2].t, float4(0, 0, 0, 0)));
    EXPECT_TRUE(BitEqual(q->m_X[1].q, float4(0, 0, 0, 1)));
}

TEST_F(SkeletonTest, LookupsAndIndexArrays)
{
    skeleton->m_ID[4] = 1002; // the same hash as node 2
    // Nodes 2 and 4 now share a hash and the lower index wins. Node 4 can no longer be found by
    // ID.
    EXPECT_EQ(SkeletonFindNode(*skeleton, 1002), 2);
    EXPECT_EQ(SkeletonFindNode(*skeleton, 1005), 5);
    EXPECT_EQ(SkeletonFindNode(*skeleton, 77), -1);

    Skeleton* other = CreateSkeleton(3, 0, heap);
    other->m_ID[0] = 1005;
    other->m_ID[1] = 1002;
    other->m_ID[2] = 99;
    int32_t index[3];
    // Entry i is the place in the second skeleton of node i of the first, matched by ID: 1005 is
    // at 5, 1002 at 2, and 99 is absent, which gives -1.
    SkeletonBuildIndexArray(index, *other, *skeleton);
    EXPECT_EQ(index[0], 5);
    EXPECT_EQ(index[1], 2);
    EXPECT_EQ(index[2], -1);

    // Copy by ID writes only the first node of the hash.
    SkeletonPose* from = CreateSkeletonPose(*other, heap);
    // This node has the ID 1002, so its xform must arrive at node 2 and not at node 4, which has
    // the same ID. The identity expected at node 5 is also what node 0 of from, with ID 1005,
    // holds.
    from->m_X[1] = local->m_X[0];
    SkeletonPose* to = Pose();
    SkeletonPoseCopyByID(*other, *from, *skeleton, *to);
    EXPECT_TRUE(AnimTestNear(to->m_X[2], local->m_X[0], 0.0f));
    EXPECT_TRUE(AnimTestNear(to->m_X[4], XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(to->m_X[5], XformIdentity(), 0.0f));
    DestroySkeletonPose(from, heap);

    Skeleton* four = CreateSkeleton(4, 0, heap);
    const int32_t input[] = {2, -1, 2};
    // Filled with 7 so that an entry the call fails to write is noticed.
    int32_t reverse[4] = {7, 7, 7, 7};
    // Inverts the mapping: inputs 0 and 2 both name node 2, and the later one wins, so reverse[2]
    // is 2. The -1 is skipped, and nodes that no input names get -1.
    SkeletonBuildReverseIndexArray(reverse, input, 3, *four);
    EXPECT_EQ(reverse[0], -1);
    EXPECT_EQ(reverse[1], -1);
    EXPECT_EQ(reverse[2], 2);
    EXPECT_EQ(reverse[3], -1);
    DestroySkeleton(four, heap);
    DestroySkeleton(other, heap);

    int32_t flags[kSkeletonTestNodes] = {};
    // Sets bit 4 on node 3 and its ancestors up to and including node 1, which gives nodes 1, 2
    // and 3.
    SkeletonSetAncestorBits(*skeleton, flags, 3, 1, 4);
    const int32_t withStop[] = {0, 4, 4, 4, 0, 0};
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
        EXPECT_EQ(flags[i], withStop[i]) << i;
    SkeletonSetAncestorBits(*skeleton, flags, 5, 3, 1); // 3 is not an ancestor of 5: up to the root
    // The new bit is added to the flags already there: node 1 lies on both paths and holds 4 | 1 =
    // 5, while nodes 2 and 3 keep their 4.
    const int32_t toRoot[] = {1, 5, 4, 4, 1, 1};
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
        EXPECT_EQ(flags[i], toRoot[i]) << i;
}

TEST_F(SkeletonTest, PoseCopiesAndScatter)
{
    Skeleton* five = CreateSkeleton(5, 0, heap);
    Skeleton* three = CreateSkeleton(3, 0, heap);
    SkeletonPose* a = CreateSkeletonPose(*five, heap);
    SkeletonPose* b = CreateSkeletonPose(*three, heap);
    for (uint32_t i = 0; i < 5; ++i)
        a->m_X[i] = local->m_X[i];
    // Poses of different size: as many nodes are copied as the smaller one has, three here.
    SkeletonPoseCopy(*a, *b);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(AnimTestNear(b->m_X[i], local->m_X[i], 0.0f));
    for (uint32_t i = 0; i < 3; ++i)
        b->m_X[i] = local->m_X[5];
    // The other way round, nodes 3 and 4 of the larger pose are beyond the source and keep their
    // values.
    SkeletonPoseCopy(*b, *a);
    EXPECT_TRUE(AnimTestNear(a->m_X[2], local->m_X[5], 0.0f));
    EXPECT_TRUE(AnimTestNear(a->m_X[3], local->m_X[3], 0.0f));

    const int32_t index[] = {4, 0, 2};
    b->m_X[0] = local->m_X[0];
    b->m_X[1] = local->m_X[1];
    b->m_X[2] = local->m_X[2];
    SkeletonPose* c = CreateSkeletonPose(*five, heap);
    // The index array names the target of each source node: 0 goes to 4, 1 to 0 and 2 to 2. Node 1
    // is not named and keeps its identity.
    SkeletonPoseScatter(*b, *c, 3, index);
    EXPECT_TRUE(AnimTestNear(c->m_X[4], local->m_X[0], 0.0f));
    EXPECT_TRUE(AnimTestNear(c->m_X[0], local->m_X[1], 0.0f));
    EXPECT_TRUE(AnimTestNear(c->m_X[2], local->m_X[2], 0.0f));
    EXPECT_TRUE(AnimTestNear(c->m_X[1], XformIdentity(), 0.0f));
    DestroySkeletonPose(c, heap);
    DestroySkeletonPose(b, heap);
    DestroySkeletonPose(a, heap);
    DestroySkeleton(three, heap);
    DestroySkeleton(five, heap);

    Skeleton* copy = CreateSkeleton(kSkeletonTestNodes, 2, heap);
    // Both values differ from the defaults of a new skeleton (length 1, m_AxesId -1), so finding
    // them in the copy proves that they were copied.
    skeleton->m_AxesArray[1].m_Length = 4.5f;
    skeleton->m_Node[3].m_AxesId = 1;
    SkeletonCopy(*skeleton, *copy);
    EXPECT_EQ(copy->m_Node[3].m_AxesId, 1);
    EXPECT_EQ(copy->m_Node[5].m_ParentId, 4);
    EXPECT_EQ(copy->m_ID[5], 1005u);
    EXPECT_EQ(copy->m_AxesArray[1].m_Length, 4.5f);
    DestroySkeleton(copy, heap);
}

TEST_F(SkeletonTest, BoneEndPointFollowsThePostRotationAndScale)
{
    skeleton->m_Node[2].m_AxesId = 0;
    Axes& axes = skeleton->m_AxesArray[0];
    axes.m_Length = 2.5f;
    std::mt19937 rng(23);
    axes.m_PostQ = AnimTestRandomQuat(rng);
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    const xform& g = global->m_X[2];
    // The expected point, built step by step in double precision: the x axis turned by the post
    // rotation and made 2.5 long, then scaled, then turned by the node's global rotation and added
    // to its translation.
    const AnimTestVec boneDir = AnimTestQuat::From(axes.m_PostQ).Rotate(AnimTestVec{1, 0, 0}) * 2.5;
    // The scale applies per component after the post rotation. Scaling the length alone would give
    // another point whenever the three scale factors differ.
    const AnimTestVec scaled{boneDir.x * g.s.x(), boneDir.y * g.s.y(), boneDir.z * g.s.z()};
    const AnimTestVec expected = AnimTestVec::From(g.t) + AnimTestQuat::From(g.q).Rotate(scaled);
    EXPECT_TRUE(AnimTestNear(SkeletonNodeEndPoint(*skeleton, 2, *global), expected.ToFloat4(), 1e-4f));
}

// The bone's direction: the x axis turned first by postQ, then by q. Normalizing the product keeps
// rounding in the factors from changing the length of the result.
float4 SkeletonTestBoneAxis(const float4& q, const float4& postQ)
{
    return RotateVector(NormalizeQuat(QuatProduct(q, postQ)), float4(1, 0, 0, 0));
}

TEST_F(SkeletonTest, AlignBoneAxisSwingsOntoTheOtherAxisKeepingTheTwist)
{
    skeleton->m_Node[3].m_AxesId = 1;
    std::mt19937 rng(29);
    const float4 postQ = AnimTestRandomQuat(rng);
    skeleton->m_AxesArray[1].m_PostQ = postQ;
    for (int i = 0; i < 50; ++i)
    {
        const float4 a = AnimTestRandomQuat(rng);
        const float4 before = AnimTestRandomQuat(rng);
        float4 b = before;
        // The rotation in b is both input and result, and node 3 is needed to find the post
        // rotation through its Axes.
        SkeletonAlignBoneAxis(*skeleton, a, b, 3);
        EXPECT_TRUE(AnimTestNear(SkeletonTestBoneAxis(b, postQ), SkeletonTestBoneAxis(a, postQ), 2e-5f)) << i;
        // A pure swing: the turn from before to after has its axis perpendicular to the old bone axis.
        const float4 turn = QuatProduct(b, QuatConjugate(before));
        EXPECT_NEAR(Dot3(turn, SkeletonTestBoneAxis(before, postQ)), 0.0f, 2e-5f) << i;
    }
    // The same axis: unchanged.
    const float4 q = AnimTestRandomQuat(rng);
    float4 same = q;
    SkeletonAlignBoneAxis(*skeleton, q, same, 3);
    EXPECT_TRUE(AnimTestNear(same, q, 1e-6f));
    // No Axes: unchanged, bit for bit.
    float4 untouched = q;
    // Node 2 still has an m_AxesId of -1, so there is no bone axis to align.
    SkeletonAlignBoneAxis(*skeleton, AnimTestRandomQuat(rng), untouched, 2);
    EXPECT_TRUE(BitEqual(untouched, q));
}

// Exactly opposite bone axes give no shortest arc: half a turn about a perpendicular axis instead.
TEST_F(SkeletonTest, OppositeBoneAxesTurnHalfWayRound)
{
    skeleton->m_Node[3].m_AxesId = 0;
    const float half = std::sqrt(0.5f);
    // No turn, a quarter turn about z and a quarter turn about x. They take the x axis to x, y and
    // x again.
    const float4 postQs[] = {QuatIdentity(), float4(0, 0, half, half), float4(half, 0, 0, half)};
    for (const float4& postQ : postQs)
    {
        skeleton->m_AxesArray[0].m_PostQ = postQ;
        const float4 bQuat = QuatIdentity();
        // a turned half way round z: its bone axis points exactly the other way (for these post rotations).
        const float4 a = QuatProduct(float4(0, 0, 1, 0), QuatProduct(QuatProduct(bQuat, postQ), QuatConjugate(postQ)));
        const float4 axisA = SkeletonTestBoneAxis(a, postQ);
        const float4 axisB = SkeletonTestBoneAxis(bQuat, postQ);
        if (!(Dot3(axisA, axisB) < -0.999999f))
            continue; // this post rotation's axis lies along z: a half turn about z leaves it
        float4 b = bQuat;
        SkeletonAlignBoneAxis(*skeleton, a, b, 3);
        // For opposite axes the cross product is zero, and normalizing it would fill the rotation
        // with NaN.
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE(std::isfinite(b[lane]));
        EXPECT_NEAR(Dot4(b, b), 1.0f, 1e-6f);
        EXPECT_TRUE(AnimTestNear(SkeletonTestBoneAxis(b, postQ), axisA, 1e-5f));
        // Half a turn: the new rotation is perpendicular to the old one as a 4-vector.
        EXPECT_NEAR(Dot4(b, bQuat), 0.0f, 1e-6f);
    }
    // A bone along x turned to -x: the pose pair by construction.
    skeleton->m_AxesArray[0].m_PostQ = QuatIdentity();
    float4 b = QuatIdentity();
    // The quaternion (0, 1, 0, 0) is a half turn about y and takes x to -x.
    SkeletonAlignBoneAxis(*skeleton, float4(0, 1, 0, 0), b, 3);
    EXPECT_TRUE(AnimTestNear(SkeletonTestBoneAxis(b, QuatIdentity()), float4(-1, 0, 0, 0), 1e-6f));
    EXPECT_TRUE(AnimTestNear(RotateVector(b, float4(0, 1, 0, 0)), float4(0, 1, 0, 0), 1e-6f)); // about y
}

// Node 3 is a child of node 2, yet its global rotation must stay as it was. The call does not
// carry the change down, so a caller has to recompute the descendants. The expected axes use
// identity because Axes 0 still has its default post rotation.
TEST_F(SkeletonTest, PoseAlignBoneAxisWritesOnlyTheNodeOfB)
{
    skeleton->m_Node[2].m_AxesId = 0;
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    SkeletonPose* b = Pose();
    SkeletonPoseCopy(*global, *b);
    std::mt19937 rng(31);
    b->m_X[2].q = AnimTestRandomQuat(rng);
    SkeletonPoseAlignBoneAxis(*skeleton, *global, *b, 2);
    EXPECT_TRUE(AnimTestNear(SkeletonTestBoneAxis(b->m_X[2].q, QuatIdentity()),
                             SkeletonTestBoneAxis(global->m_X[2].q, QuatIdentity()), 2e-5f));
    EXPECT_TRUE(BitEqual(b->m_X[3].q, global->m_X[3].q));
}

TEST_F(SkeletonTest, LimbStretchGrowsOnlyBeyondTheSoftReach)
{
    // A straight arm along x: top 0 at the origin, middle 1 at 2, end 2 at 3.5 (length 3.5).
    SkeletonPose* l = Pose();
    l->m_X[1].t = float4(2, 0, 0, 0);
    l->m_X[2].t = float4(1.5f, 0, 0, 0);
    Skeleton* arm = CreateSkeleton(3, 0, heap);
    arm->m_Node[1].m_ParentId = 0;
    arm->m_Node[2].m_ParentId = 1;
    // Poses from the fixture have six nodes, more than the three the arm needs; the arm's own
    // parents decide what is converted.
    SkeletonPose* g = Pose();
    SkeletonPoseComputeGlobal(*arm, *l, *g);
    const float stretch = 0.05f;
    struct Case
    {
        float reach; // goal distance over the limb length
        float factor;
    };
    // With a stretch of 0.05 the limb starts to grow at a reach of 0.95 and has its full factor of
    // 1.05 from 1.05 on; a reach of 2 gives no more. At 1.0, halfway between, it gets a quarter of
    // the stretch, 0.5 squared: 1 + 0.05 * 0.25 = 1.0125, which makes the upper part 2.025 long
    // and the lower 1.51875.
    const Case cases[] = {{0.5f, 1.0f}, {0.95f, 1.0f}, {1.0f, 1.0f + stretch * 0.25f}, {1.05f, 1.0f + stretch},
                          {2.0f, 1.0f + stretch}};
    for (const Case& c : cases)
    {
        // A new copy for each case, so that one case's stretch is not multiplied by the next.
        SkeletonPose* work = Pose();
        SkeletonPoseCopy(*l, *work);
        // The goal lies along y while the arm lies along x: the distance from the top joint
        // decides the stretch, not the direction. A reach of 1.05 puts it at 3.675.
        const float4 goal(0.0f, c.reach * 3.5f, 0.0f, 0.0f);
        SkeletonStretchLimb(0, 1, 2, goal, float4(stretch), *work, *g);
        EXPECT_NEAR(work->m_X[1].t.x(), 2.0f * c.factor, 1e-5f) << c.reach;
        EXPECT_NEAR(work->m_X[2].t.x(), 1.5f * c.factor, 1e-5f) << c.reach;
        EXPECT_TRUE(BitEqual(work->m_X[0].t, l->m_X[0].t));
    }
    DestroySkeleton(arm, heap);
}

// A skeleton and its pose built in one block, copied elsewhere as bytes, convert to the same bits.
TEST(SkeletonBlob, ACopiedBlobEvaluatesTheSame)
{
    AnimationBlockAllocator blob(64);
    // Skeleton and pose must share one block, since the byte copy below takes the first block
    // alone. The count is checked again after both have been created.
    ASSERT_TRUE(blob.AddBlock(4096));
    Skeleton* s = CreateSkeleton(kSkeletonTestNodes, 1, blob);
    SkeletonPose* p = CreateSkeletonPose(*s, blob);
    std::mt19937 rng(37);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
    {
        s->m_Node[i].m_ParentId = kSkeletonTestParents[i];
        s->m_ID[i] = 500 + i;
        p->m_X[i] = AnimTestRandomXform(rng);
    }
    // Gives the node Axes, so that the end point check also has to follow the offset to the Axes
    // array.
    s->m_Node[3].m_AxesId = 0;
    ASSERT_EQ(blob.GetBlockCount(), 1u);
    const uint8_t* start = blob.GetFirstBlock()->data;
    const size_t used = static_cast<size_t>(blob.GetFreePointer() - start);

    AnimationHeapAllocator heap(kMemAnimation);
    SkeletonPose* original = CreateSkeletonPose(*s, heap);
    // The reference results are computed while the blob still exists and are kept in the heap
    // pose, out of reach of Release.
    SkeletonPoseComputeGlobal(*s, *p, *original);
    const float4 originalEnd = SkeletonNodeEndPoint(*s, 3, *original);

    // A vector of float4 gives the copy the 16-byte alignment its contents need. The size is
    // rounded up to whole elements: 100 bytes would take 7 of them, 112 bytes.
    std::vector<float4> moved((used + 15) / 16);
    std::memcpy(static_cast<void*>(moved.data()), start, used);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(moved.data());
    // An object is as far from the start of the copy as it was from the start of the block.
    // Skeleton, pose and their arrays moved together, so the self-relative offsets need no
    // patching.
    const auto* s2 = reinterpret_cast<const Skeleton*>(base + (reinterpret_cast<const uint8_t*>(s) - start));
    const auto* p2 = reinterpret_cast<const SkeletonPose*>(base + (reinterpret_cast<const uint8_t*>(p) - start));
    // Released before the copy is used, so a pointer that still led into the old block could not
    // go unnoticed by reading intact data. From here on s, p and start must not be used.
    blob.Release();

    SkeletonPose* copied = CreateSkeletonPose(*s2, heap);
    SkeletonPoseComputeGlobal(*s2, *p2, *copied);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i)
    {
        EXPECT_TRUE(BitEqual(copied->m_X[i].t, original->m_X[i].t)) << i;
        EXPECT_TRUE(BitEqual(copied->m_X[i].q, original->m_X[i].q)) << i;
        EXPECT_TRUE(BitEqual(copied->m_X[i].s, original->m_X[i].s)) << i;
    }
    EXPECT_TRUE(BitEqual(SkeletonNodeEndPoint(*s2, 3, *copied), originalEnd));
    // The ID 504 was given to node 4 as 500 + 4. Finding it shows that the ID array is reached
    // through its offset too.
    EXPECT_EQ(SkeletonFindNode(*s2, 504), 4);
    DestroySkeletonPose(copied, heap);
    DestroySkeletonPose(original, heap);
}
}
