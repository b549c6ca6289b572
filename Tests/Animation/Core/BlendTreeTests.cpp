// Blend trees: building (parameters, leaf counts, freeform precomputation), the four weight rules
// and evaluation with durations, reversed and mirrored leaves; the check of trees from files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Support/LogCapture.h"

namespace
{
// Builds small blend trees by hand and checks their precomputed data, the child weights of each
// blend rule, the evaluated leaves and the validator's verdicts. The fixture supplies one heap
// allocator and a list of trees that are destroyed after each test, while workspaces, memories,
// outputs and parameter values are destroyed by the code that creates them. Nodes are listed with
// the root at index 0 and children after their parent, and child indices refer to positions in
// that list. Evaluation takes a tree through parameter values, clip durations and a workspace to
// an output of weighted leaves. These three numbers are arbitrary parameter IDs that only need to
// differ.
constexpr uint32_t kBlendTestP = 101, kBlendTestQ = 202, kBlendTestR = 303;

// A tree registered in the list must not be destroyed by the test as well, since TearDown destroys
// each entry once.
class BlendTreeTest : public ::testing::Test
{
protected:
    // Hands the nodes to CreateBlendTree and registers the result for TearDown. The nodes are then
    // released through the tree and must not be destroyed separately.
    BlendTreeConstant* Tree(std::vector<BlendTreeNodeConstant*> nodes)
    {
        BlendTreeConstant* t = CreateBlendTree(nodes.data(), static_cast<uint32_t>(nodes.size()), heap);
        trees.push_back(t);
        return t;
    }
    // A negative duration marks a leaf that plays in reverse, as the evaluation test shows with
    // -1.
    BlendTreeNodeConstant* Leaf(uint32_t clip, float duration = 1.0f, bool mirror = false, float cycle = 0.0f)
    {
        return CreateBlendTreeLeafNode(clip, duration, mirror, cycle, heap);
    }
    // GoogleTest also runs this after a failed ASSERT has left the test body early, so registered
    // trees are still released while the heap member is alive.
    void TearDown() override
    {
        for (BlendTreeConstant* t : trees)
            DestroyBlendTree(t, heap);
    }
    // Weights of one 2D node evaluated alone.
    std::vector<float> Weights2d(uint32_t type, std::vector<BlendPosition> positions, float x, float y)
    {
        // The 2D node is node 0, so the child at position i is node i + 1. The leaves appended
        // below follow the same order.
        std::vector<uint32_t> children(positions.size());
        for (size_t i = 0; i < children.size(); ++i)
            children[i] = static_cast<uint32_t>(i + 1);
        std::vector<BlendTreeNodeConstant*> nodes = {CreateBlend2dNode(kBlendTestP, kBlendTestQ, type,
                                                                       static_cast<uint32_t>(positions.size()),
                                                                       children.data(), positions.data(), heap)};
        for (size_t i = 0; i < positions.size(); ++i)
            nodes.push_back(Leaf(static_cast<uint32_t>(i)));
        BlendTreeConstant* tree = Tree(nodes);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(*tree, heap);
        // No rule is expected to give -7, so a weight that is left unwritten shows up in the
        // checks.
        std::vector<float> weights(positions.size(), -7.0f);
        ComputeBlendNodeWeights(*tree->m_NodeArray[0], *workspace, weights.data(), x, y);
        // The weights live in their own vector and outlast the workspace. The tree stays
        // registered for TearDown.
        DestroyBlendTreeWorkspace(workspace, heap);
        return weights;
    }

    AnimationHeapAllocator heap{kMemAnimation};
    std::vector<BlendTreeConstant*> trees;
};

TEST_F(BlendTreeTest, ParametersAreCollectedDepthFirstOnce)
{
    const uint32_t rootChildren[] = {1, 2};
    const float thresholds[] = {0.0f, 1.0f};
    const uint32_t aChildren[] = {3, 4};
    const uint32_t bChildren[] = {5, 6};
    const BlendPosition positions[] = {{0, 0}, {1, 0}};
    // The root contributes P, node 1 adds Q because P is already listed, and node 2 adds R before
    // repeating P. That gives P, Q, R, each with one slot however many nodes read it.
    BlendTreeConstant* tree = Tree({
        CreateBlend1dNode(kBlendTestP, 2, rootChildren, thresholds, heap),
        CreateBlend2dNode(kBlendTestP, kBlendTestQ, kBlend2dSimpleDirectional, 2, aChildren, positions, heap),
        CreateBlend2dNode(kBlendTestR, kBlendTestP, kBlend2dFreeformCartesian, 2, bChildren, positions, heap),
        Leaf(0), Leaf(1), Leaf(2), Leaf(3),
    });
    const ValueArrayConstant* constant = tree->m_BlendEventArrayConstant.Get();
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_Count, 3u);
    EXPECT_EQ(constant->m_ValueArray[0].m_ID, kBlendTestP);
    EXPECT_EQ(constant->m_ValueArray[1].m_ID, kBlendTestQ);
    EXPECT_EQ(constant->m_ValueArray[2].m_ID, kBlendTestR);
    EXPECT_EQ(constant->m_ValueArray[2].m_Type, uint32_t(kFloatType));
    EXPECT_EQ(CountBlendTreeLeaves(*tree), 4u);
    // The caller supplies one slot per leaf, so the array size must match the count of 4 checked
    // just above.
    uint32_t clips[4];
    GetBlendTreeLeafClipIDs(*tree, clips);
    EXPECT_EQ(clips[3], 3u);
    EXPECT_TRUE(ValidateBlendTree(*tree, "Tree", 1));
    // A type-1 node keeps only its positions.
    const Blend2dDataConstant& simple = *tree->m_NodeArray[1]->m_Blend2dData;
    // The pair vectors and neighbour lists serve the freeform rules, so they stay null for this
    // type.
    EXPECT_EQ(simple.m_ChildPositionCount, 2u);
    EXPECT_TRUE(simple.m_ChildPairVectorArray.IsNull());
    EXPECT_TRUE(simple.m_ChildNeighborListArray.IsNull());
    // This tree does not come from Tree(), so it has to be registered by hand. With no blend node
    // there is no parameter, and its parameter array stays null.
    BlendTreeConstant* single = CreateSingleClipBlendTree(7, heap);
    trees.push_back(single);
    EXPECT_TRUE(single->m_BlendEventArrayConstant.IsNull());
    EXPECT_EQ(single->m_NodeArray[0]->m_Duration, 1.0f);
}

TEST_F(BlendTreeTest, MaxActiveLeafCounts)
{
    const uint32_t three[] = {1, 2, 3};
    const float thresholds[] = {0, 1, 2};
    // The node with three children reads only the first three of these positions; the four-child
    // node below reads them all.
    const BlendPosition positions[] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}};
    // A 1D node blends at most two neighbouring thresholds, so three leaves still need only two
    // slots. A 2D node can weight all its children at once and counts each of them.
    EXPECT_EQ(MaxActiveLeafCount(*Tree({CreateBlend1dNode(kBlendTestP, 3, three, thresholds, heap), Leaf(0), Leaf(1), Leaf(2)})), 2u);
    EXPECT_EQ(MaxActiveLeafCount(*Tree({CreateBlend2dNode(kBlendTestP, kBlendTestQ, kBlend2dSimpleDirectional, 3, three, positions, heap),
                                        Leaf(0), Leaf(1), Leaf(2)})),
              3u);
    const uint32_t rootChildren[] = {1, 2};
    const uint32_t a[] = {3, 4, 5};
    const uint32_t b[] = {6, 7, 8, 9};
    const float two[] = {0, 1};
    BlendTreeConstant* nested = Tree({CreateBlend1dNode(kBlendTestP, 2, rootChildren, two, heap),
                                      CreateBlend2dNode(kBlendTestP, kBlendTestQ, kBlend2dSimpleDirectional, 3, a, positions, heap),
                                      CreateBlend2dNode(kBlendTestP, kBlendTestQ, kBlend2dSimpleDirectional, 4, b, positions, heap),
                                      Leaf(0), Leaf(1), Leaf(2), Leaf(3), Leaf(4), Leaf(5), Leaf(6)});
    // The 1D root can have both children active, so their counts add up: 3 + 4 = 7.
    EXPECT_EQ(MaxActiveLeafCount(*nested), 7u);
    // A tree without nodes is allowed and needs no leaf slots.
    BlendTreeConstant* empty = CreateBlendTree(nullptr, 0, heap);
    trees.push_back(empty);
    EXPECT_EQ(MaxActiveLeafCount(*empty), 0u);
}

TEST_F(BlendTreeTest, CartesianPrecomputation)
{
    const uint32_t children[] = {1, 2, 3};
    const BlendPosition positions[] = {{0, 0}, {1, 0}, {0, 1}};
    BlendTreeConstant* tree = Tree({CreateBlend2dNode(kBlendTestP, kBlendTestQ, kBlend2dFreeformCartesian, 3, children, positions, heap),
                                    Leaf(0), Leaf(1), Leaf(2)});
    const Blend2dDataConstant& data = *tree->m_NodeArray[0]->m_Blend2dData;
    // Pair (0 -> 1) at [0 + 1 * 3].
    EXPECT_EQ(data.m_ChildPairVectorArray[3].x, 1.0f);
    EXPECT_EQ(data.m_ChildPairVectorArray[3].y, 0.0f);
    EXPECT_EQ(data.m_ChildPairAvgMagInvArray[3], 1.0f);
    const MotionNeighborList& first = data.m_ChildNeighborListArray[0];
    // A child is not listed as its own neighbour, so with three children the list has at most two
    // entries.
    ASSERT_EQ(first.m_NeighborCount, 2u);
    EXPECT_EQ(first.m_NeighborArray[0], 1u);
    EXPECT_EQ(first.m_NeighborArray[1], 2u);
    EXPECT_TRUE(ValidateBlendTree(*tree, "Tree", 1));
}

TEST_F(BlendTreeTest, OneDimensionalRule)
{
    Blend1dDataConstant data{};
    const float t[] = {0.0f, 1.0f, 2.0f};
    data.m_ChildCount = 3;
    // The threshold field needs writable storage, so the constants are copied. The vector must
    // outlive data, which only points into it.
    std::vector<float> copy(t, t + 3);
    data.m_ChildThresholdArray = copy.data();
    struct Case
    {
        float x;
        float w[3];
    };
    // Between two thresholds the weight is split linearly: 0.25 lies a quarter of the way from 0
    // to 1 and gives 0.75 and 0.25. Values outside the range go wholly to the nearest end child,
    // and a value exactly on a threshold goes to that child alone.
    const Case cases[] = {{1.5f, {0, 0.5f, 0.5f}}, {-3.0f, {1, 0, 0}}, {0.25f, {0.75f, 0.25f, 0}}, {9.0f, {0, 0, 1}}, {1.0f, {0, 1, 0}}};
    for (const Case& c : cases)
    {
        // The array is not initialised, so the rule has to write each child's weight, zeros
        // included.
        float w[3];
        Blend1dWeights(data, c.x, w);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(w[i], c.w[i]) << c.x << " child " << i;
    }
}

TEST_F(BlendTreeTest, SimpleDirectionalRule)
{
    const std::vector<BlendPosition> four = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // The point (0.5, 0.5) lies midway between the children at +y and +x and equals 0.5 * (0, 1) +
    // 0.5 * (1, 0), so these two take all the weight.
    std::vector<float> w = Weights2d(kBlend2dSimpleDirectional, four, 0.5f, 0.5f);
    EXPECT_NEAR(w[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.5f, 1e-6f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(w[3], 0.0f);

    const std::vector<BlendPosition> centred = {{0, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, 0}};
    // The point is 0.25 * (1, 0), which gives the +x child 0.25. The remaining 0.75 goes to the
    // centre child.
    w = Weights2d(kBlend2dSimpleDirectional, centred, 0.25f, 0.0f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);
    EXPECT_NEAR(w[0], 0.75f, 1e-6f);
    EXPECT_EQ(w[2] + w[3] + w[4], 0.0f);
    // At the origin: the centre child takes all.
    w = Weights2d(kBlend2dSimpleDirectional, centred, 0.0f, 0.0f);
    EXPECT_EQ(w[0], 1.0f);
    // Two centres: nothing.
    w = Weights2d(kBlend2dSimpleDirectional, {{0, 0}, {0, 0}, {1, 0}}, 0.5f, 0.5f);
    EXPECT_EQ(w[0] + w[1] + w[2], 0.0f);
}

TEST_F(BlendTreeTest, CartesianRuleAndCoincidentChildrenStayFinite)
{
    // The point lies a quarter of the way from the first child to the second, so the first keeps 1
    // - 0.25 = 0.75.
    std::vector<float> w = Weights2d(kBlend2dFreeformCartesian, {{0, 0}, {1, 0}}, 0.25f, 0.0f);
    EXPECT_NEAR(w[0], 0.75f, 1e-6f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);
    // Children at one position: never NaN, and the weights sum to 1, for both freeform types.
    std::mt19937 rng(61);
    // Samples reach out to 2 on each axis while no child lies beyond 1, so points outside the
    // children are covered as well.
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    // Two children at one position have a zero vector between them, which would put a division by
    // zero into a pair formula that does not handle it.
    for (uint32_t type : {uint32_t(kBlend2dFreeformCartesian), uint32_t(kBlend2dFreeformDirectional)})
        for (const std::vector<BlendPosition>& positions :
             {std::vector<BlendPosition>{{1, 0}, {1, 0}, {0, 1}}, std::vector<BlendPosition>{{0, 0}, {0, 0}, {1, 1}, {-1, 0}},
              std::vector<BlendPosition>{{0.5f, 0.5f}, {0.5f, 0.5f}}})
            for (int i = 0; i < 40; ++i)
            {
                // The first sample of each set is the origin, where the point has no direction
                // and, in the second set, lies on two children at once.
                const float x = u(rng), y = i == 0 ? 0.0f : u(rng);
                const std::vector<float> weights = Weights2d(type, positions, i == 0 ? 0.0f : x, y);
                float sum = 0.0f;
                for (float weight : weights)
                {
                    // Checked for each weight so that a NaN or infinity is reported at its source
                    // and not only through the sum.
                    EXPECT_TRUE(std::isfinite(weight)) << type;
                    sum += weight;
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f) << type << " at " << x << ", " << y;
            }
}

TEST_F(BlendTreeTest, DirectionalRuleFavoursTheNearerDirection)
{
    const std::vector<BlendPosition> ring = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    std::vector<float> w = Weights2d(kBlend2dFreeformDirectional, ring, 1.0f, 0.0f);
    EXPECT_NEAR(w[1], 1.0f, 1e-5f); // exactly on a child
    w = Weights2d(kBlend2dFreeformDirectional, ring, 0.0f, 0.0f);
    EXPECT_NEAR(w[0], 1.0f, 1e-5f); // the centre at the origin
    w = Weights2d(kBlend2dFreeformDirectional, ring, 0.5f, 0.5f);
    EXPECT_NEAR(w[1], w[2], 1e-5f); // symmetric between +x and +y
    // Equal weights alone would not show a preference, so a child on the far side must also get
    // less.
    EXPECT_GT(w[1], w[3]);
}

TEST_F(BlendTreeTest, EvaluationReportsWeightedLeavesAndTheirDuration)
{
    const uint32_t children[] = {1, 2};
    const float thresholds[] = {0.0f, 1.0f};
    BlendTreeConstant* tree = Tree({CreateBlend1dNode(kBlendTestP, 2, children, thresholds, heap),
                                    Leaf(10, -1.0f, true, 0.25f), Leaf(20, 1.0f)});
    BlendTreeMemory* memory = CreateBlendTreeMemory(*tree, heap);
    // The memory holds one duration per leaf and none for the blend node at the root.
    ASSERT_EQ(memory->m_NodeCount, 2u);
    // These clip lengths, and not the magnitudes given to the leaves, enter the result: 0.5 * 2 +
    // 0.5 * 4 = 3.
    memory->m_NodeDurationArray[0] = 2.0f;
    memory->m_NodeDurationArray[1] = 4.0f;
    // The output is sized by the largest number of leaves that can be active at once, which is two
    // for this 1D root.
    BlendTreeOutput* output = CreateBlendTreeOutput(*tree, MaxActiveLeafCount(*tree), heap);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(*tree, heap);
    BlendParameterValues* parameters = CreateBlendParameterValues(*tree, heap);
    // The tree has one parameter, so its value is in slot 0.
    parameters->m_Values->m_FloatValues[0] = 0.5f;
    EvaluateBlendTree(*tree, *parameters, *memory, *output, *workspace);
    EXPECT_FLOAT_EQ(output->m_Duration, 3.0f);
    ASSERT_EQ(output->m_Capacity, 2u);
    EXPECT_EQ(output->m_Leaves[0].m_ClipID, 10);
    // The reverse flag follows from the sign of the leaf's own duration, -1 here and 1 for the
    // other leaf.
    EXPECT_TRUE(output->m_Leaves[0].m_Reverse);
    EXPECT_TRUE(output->m_Leaves[0].m_Mirror);
    EXPECT_EQ(output->m_Leaves[0].m_CycleOffset, 0.25f);
    EXPECT_FLOAT_EQ(output->m_Leaves[0].m_Weight, 0.5f);
    EXPECT_EQ(output->m_Leaves[1].m_ClipID, 20);
    EXPECT_FALSE(output->m_Leaves[1].m_Reverse);
    // At 1 only the second leaf: duration 4, the other slot empty.
    parameters->m_Values->m_FloatValues[0] = 1.0f;
    EvaluateBlendTree(*tree, *parameters, *memory, *output, *workspace);
    EXPECT_FLOAT_EQ(output->m_Duration, 4.0f);
    // Active leaves are packed from slot 0, so a slot does not stand for a fixed leaf. Clip 20
    // moves here from slot 1, and the slot left over is reset to -1 and keeps nothing from the
    // evaluation before.
    EXPECT_EQ(output->m_Leaves[0].m_ClipID, 20);
    EXPECT_EQ(output->m_Leaves[1].m_ClipID, -1);
    DestroyBlendParameterValues(parameters, heap);
    DestroyBlendTreeWorkspace(workspace, heap);
    DestroyBlendTreeOutput(output, heap);
    DestroyBlendTreeMemory(memory, heap);

    // No weighted leaf: duration 1 and no leaves.
    BlendTreeConstant* lone = Tree({CreateBlend1dNode(kBlendTestP, 0, nullptr, nullptr, heap)});
    BlendTreeMemory* m = CreateBlendTreeMemory(*lone, heap);
    // The capacity is set to 1 by hand because this test needs a slot to inspect, even though
    // nothing can be active in a 1D node without children.
    BlendTreeOutput* o = CreateBlendTreeOutput(*lone, 1, heap);
    BlendTreeWorkspace* ws = CreateBlendTreeWorkspace(*lone, heap);
    BlendParameterValues* pv = CreateBlendParameterValues(*lone, heap);
    EvaluateBlendTree(*lone, *pv, *m, *o, *ws);
    EXPECT_EQ(o->m_Duration, 1.0f);
    EXPECT_EQ(o->m_Leaves[0].m_ClipID, -1);
    DestroyBlendParameterValues(pv, heap);
    DestroyBlendTreeWorkspace(ws, heap);
    DestroyBlendTreeOutput(o, heap);
    DestroyBlendTreeMemory(m, heap);
}

TEST_F(BlendTreeTest, DamagedTreesAreRefusedByName)
{
    const uint32_t children[] = {1, 2};
    const float thresholds[] = {0.0f, 1.0f};
    const BlendPosition positions[] = {{0, 0}, {1, 0}};
    using Damage = void (*)(BlendTreeConstant&);
    // Each entry breaks one rule in an otherwise valid tree of a 1D root and two leaves. The
    // lambdas capture nothing, which lets them convert to plain function pointers. The first entry
    // makes the root its own child, which is refused because a child's index must be greater than
    // its parent's.
    const struct
    {
        const char* what;
        Damage damage;
    } cases[] = {
        {"child before its parent", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[0] = 0; }},
        {"child outside", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 9; }},
        {"unknown type", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_BlendType = 7; }},
        {"threshold count", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildCount = 1; }},
        {"thresholds out of order", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1] = -1.0f; }},
        {"unlisted parameter", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_BlendEventID = 5; }},
        {"missing node", [](BlendTreeConstant& t) { t.m_NodeArray[2] = nullptr; }},
        {"leaf with children", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ClipID = 3; }},
        {"shared child", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 1; }},
    };
    for (const auto& c : cases)
    {
        // A fresh tree is built for each case so that damage does not carry over. It is not
        // registered with the fixture, so the loop destroys it itself.
        BlendTreeNodeConstant* root = CreateBlend1dNode(kBlendTestP, 2, children, thresholds, heap);
        BlendTreeNodeConstant* nodes[] = {root, Leaf(0), Leaf(1)};
        BlendTreeConstant* tree = CreateBlendTree(nodes, 3, heap);
        // The missing node case clears this slot, so the pointer is saved first. Without it the
        // leaf could no longer be reached and released.
        BlendTreeNodeConstant* kept = tree->m_NodeArray[2].Get();
        c.damage(*tree);
        // A new capture for each case keeps the name check below from matching a message logged
        // for an earlier one.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateBlendTree(*tree, "Locomotion", 9)) << c.what;
        EXPECT_TRUE(log.Contains("'Locomotion'")) << c.what;
        // Puts the leaf back before destruction. In the other cases this stores the pointer that
        // is already there.
        tree->m_NodeArray[2] = kept;
        DestroyBlendTree(tree, heap);
    }
    // Freeform arrays of the wrong size.
    const uint32_t two[] = {1, 2};
    // The raw pointer is kept only to damage the node in place; the tree releases it.
    BlendTreeNodeConstant* node = CreateBlend2dNode(kBlendTestP, kBlendTestQ, kBlend2dFreeformCartesian, 2, two, positions, heap);
    BlendTreeConstant* tree = Tree({node, Leaf(0), Leaf(1)});
    EXPECT_TRUE(ValidateBlendTree(*tree, "Free", 2));
    // With two children the only valid indices are 0 and 1, so neighbour 5 is out of range.
    node->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0] = 5;
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateBlendTree(*tree, "Free", 2));
    }
    // Restores the original entry, since child 1 is the only neighbour child 0 can have. The next
    // check then fails for the changed count alone.
    node->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0] = 1;
    // Two children need 2 * 2 = 4 pair vectors, one for each ordered pair including a child with
    // itself.
    node->m_Blend2dData->m_ChildPairVectorCount = 3;
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateBlendTree(*tree, "Free", 2));
    }
    node->m_Blend2dData->m_ChildPairVectorCount = 4;
    // With both edits undone the tree passes again, which ties the two refusals to those edits.
    EXPECT_TRUE(ValidateBlendTree(*tree, "Free", 2));
}
}
