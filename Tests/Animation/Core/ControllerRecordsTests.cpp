// Per-Animator records: what each creates for generic, bone-root-motion and humanoid avatars, the
// initial values, motion-slot counts from the largest blend tree, leaf durations, and a whole set
// created and destroyed with nothing left allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
// One state machine whose states each play a 1D tree of the given leaf count (clip ids 100 s + k),
// one or more layers on it, one float parameter with default 0.25.
struct TestController
{
    // Borrowed, so the allocator has to outlive this object. The tests therefore close an inner
    // scope, which runs the destructor, before they read heap.live.
    AnimationAllocator& heap;
    std::vector<BlendTreeConstant*> trees;
    std::vector<StateConstant*> states;
    StateMachineConstant* machine = nullptr;
    std::vector<LayerConstant*> layers;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* defaults = nullptr;
    ControllerConstant* controller = nullptr;

    // Builds from the bottom up: parameters, then a tree and a state per entry of leafCounts, then
    // the machine, the layers and the controller. An empty list leaves machine null and marks the
    // layers with kNoStateMachine; otherwise the layers all share state machine 0.
    TestController(AnimationAllocator& allocator, std::vector<uint32_t> leafCounts, uint32_t layerCount = 1)
        : heap(allocator)
    {
        const uint32_t types[] = {kFloatType};
        parameters = CreateValueArrayConstant(types, 1, heap);
        // The 1D nodes below blend on this ID, so both places must use the same number.
        parameters->m_ValueArray[0].m_ID = 77;
        defaults = CreateValueArray(*parameters, heap);
        defaults->m_FloatValues[0] = 0.25f;
        for (size_t s = 0; s < leafCounts.size(); ++s)
        {
            const uint32_t n = leafCounts[s];
            std::vector<BlendTreeNodeConstant*> nodes;
            // A single leaf is the root itself, with no blend node above it.
            if (n == 1)
                nodes.push_back(CreateBlendTreeLeafNode(uint32_t(100 * s), 1.0f, false, 0.0f, heap));
            else
            {
                std::vector<uint32_t> children;
                std::vector<float> thresholds;
                for (uint32_t k = 0; k < n; ++k)
                {
                    // Children are positions in the node array, where the root takes 0, so leaf k
                    // sits at k + 1. For s = 1 and n = 3 the root has children 1, 2, 3 at
                    // thresholds 0, 1, 2, and the leaves play clips 100, 101, 102.
                    children.push_back(k + 1);
                    thresholds.push_back(float(k));
                }
                nodes.push_back(CreateBlend1dNode(77, n, children.data(), thresholds.data(), heap));
                for (uint32_t k = 0; k < n; ++k)
                    nodes.push_back(CreateBlendTreeLeafNode(uint32_t(100 * s + k), 1.0f, false, 0.0f, heap));
            }
            // The destructor destroys trees but no single nodes, and the tests expect nothing
            // left, so the nodes belong to the tree from here on. The vector holding the pointers
            // is gone after this pass of the loop.
            trees.push_back(CreateBlendTree(nodes.data(), uint32_t(nodes.size()), heap));
            BlendTreeConstant* tree = trees.back();
            // The state gets the address of a local pointer, valid only during this pass. The tree
            // itself stays owned by the trees list and is destroyed after the states.
            states.push_back(CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &tree, 1, uint32_t(s + 1), 0, 0,
                                                 true, heap));
        }
        if (!states.empty())
            machine = CreateStateMachineConstant(states.data(), uint32_t(states.size()), 0, nullptr, 0, 1, heap);
        for (uint32_t j = 0; j < layerCount; ++j)
        {
            layers.push_back(CreateLayerConstant(machine != nullptr ? 0 : kNoStateMachine, 0, heap));
            // Layer 0 gets 0.5 and layer 1 gets 0.625. Such eighths are exact in a float, which
            // lets the tests compare weights with EXPECT_EQ.
            layers.back()->m_DefaultWeight = 0.5f + 0.125f * float(j);
        }
        // Without states the machine count is 0, although &machine still points at a null pointer.
        controller = CreateControllerConstant(layerCount, layers.data(), machine != nullptr ? 1 : 0, &machine, parameters,
                                              defaults, heap);
    }
    ~TestController()
    {
        // Takes things down in the reverse of their use, from the controller to the parameter
        // arrays. The machine is null when leafCounts was empty, so its destroy call has to accept
        // null.
        DestroyControllerConstant(controller, heap);
        for (LayerConstant* l : layers)
            DestroyLayerConstant(l, heap);
        DestroyStateMachineConstant(machine, heap);
        for (StateConstant* s : states)
            DestroyStateConstant(s, heap);
        for (BlendTreeConstant* t : trees)
            DestroyBlendTree(t, heap);
        DestroyValueArray(defaults, heap);
        DestroyValueArrayConstant(parameters, heap);
    }
};

// A three-node chain with ids 10, 11, 12.
Skeleton* ChainSkeleton(AnimationAllocator& heap)
{
    Skeleton* s = CreateSkeleton(3, 0, heap);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Node 0 gets -1, which marks the root; nodes 1 and 2 get 0 and 1.
        s->m_Node[i].m_ParentId = int32_t(i) - 1;
        s->m_ID[i] = 10 + i;
    }
    return s;
}

// One position, one quaternion and one float. The tests store the result in m_AnimatedValues of a
// clip set and never free it on its own: destroying the clip set releases it, as the leak checks
// confirm.
ValueArrayConstant* AnimatedValues(AnimationAllocator& heap)
{
    const uint32_t types[] = {kPositionType, kQuaternionType, kFloatType};
    return CreateValueArrayConstant(types, 3, heap);
}
} // namespace

TEST(ControllerRecords, RecordsAreSizedFromTheirTypes)
{
    // A slot holds six pointers: it cannot be the nine 32-bit words of a 32-bit build.
    EXPECT_GE(sizeof(LayerClipSlot), 2 * sizeof(int32_t) + 7 * sizeof(void*));
    EXPECT_EQ(alignof(AvatarConstant), 16u);
    EXPECT_EQ(alignof(AvatarRuntimeMemory), 16u);
    EXPECT_EQ(alignof(AvatarScratch), 16u);
    AnimTestCountingAllocator heap;
    // The avatar is a temporary that dies at the end of this statement, so the scratch can't
    // depend on it later. The address check covers the allocator, since alignof alone says nothing
    // about where a block really lands.
    AvatarScratch* scratch = CreateAvatarScratch(AvatarConstant(), heap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch) % 16, 0u);
    DestroyAvatarScratch(scratch, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(ControllerRecords, InitialValues)
{
    AnimTestCountingAllocator heap;
    // With no controller there is no goto-state array. WholeSetLifecycle shows the other case,
    // where the array exists once a controller is set up.
    AnimatorFrameInput* input = CreateAnimatorFrameInput(nullptr, heap);
    EXPECT_EQ(input->m_GotoStateArray, nullptr);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_FeetPivotActive, 1.0f);
    EXPECT_FALSE(input->m_StabilizeFeet);
    EXPECT_FALSE(input->m_LayersAffectMassCenter);
    AvatarRuntimeMemory* memory = CreateAvatarRuntimeMemory(nullptr, heap);
    EXPECT_TRUE(memory->m_ControllerMemory.IsNull());
    EXPECT_TRUE(AnimTestNear(memory->m_AvatarX, XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(memory->m_Pivot, float4(0, 0, 0, 0), 0.0f));
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    ClipMotionArgs* args = CreateClipMotionArgs(nullptr, heap);
    // The clip arguments start at target 0, whereas the frame input above starts at -1.
    EXPECT_EQ(args->m_TargetIndex, 0);
    EXPECT_EQ(args->m_TargetNormalizedTime, 1.0f);
    // Two different arguments show which one lands in which field. No state machine 3 exists;
    // creating a layer just records the index.
    LayerConstant* layer = CreateLayerConstant(3, 1, heap);
    EXPECT_EQ(layer->m_StateMachineIndex, 3u);
    EXPECT_EQ(layer->m_StateMachineMotionSetIndex, 1u);
    EXPECT_TRUE(layer->m_IKPass);
    EXPECT_FALSE(layer->m_SyncedLayerAffectsTiming);
    EXPECT_EQ(layer->m_LayerBlendingMode, kLayerBlendingOverride);
    EXPECT_EQ(layer->m_DefaultWeight, 0.0f);
    EXPECT_TRUE(layer->m_SkeletonMask.IsNull());
    DestroyLayerConstant(layer, heap);
    // Both were created from null and hold nothing nested, so freeing the single block is enough
    // here, as the final count confirms.
    AnimationAllocator::DeallocateIfNotNull(args, heap);
    AnimationAllocator::DeallocateIfNotNull(memory, heap);
    DestroyAnimatorFrameInput(input, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(ControllerRecords, MotionSlotCountFollowsTheLargestTree)
{
    struct Case
    {
        std::vector<uint32_t> leaves;
        uint32_t slots;
        uint32_t clips;
    };
    // Motion slots are twice the leaves of the largest tree, while clip slots are the sum over the
    // trees. {2, 3, 1} gives 2 * 3 = 6 and 2 + 3 + 1 = 6. {1, 1} tells the rules apart: 2 slots,
    // where twice the sum would be 4.
    const Case cases[] = {{{1}, 2, 1}, {{1, 1}, 2, 2}, {{5}, 10, 5}, {{2, 3, 1}, 6, 6}};
    for (const Case& c : cases)
    {
        AnimTestCountingAllocator heap;
        {
            TestController t(heap, c.leaves, 2);
            LayerClipSet* set = CreateLayerClipSet(*t.controller, heap);
            EXPECT_EQ(set->m_MotionSlotCount, c.slots);
            ASSERT_EQ(set->m_LayerCount, 2u);
            for (uint32_t j = 0; j < 2; ++j)
            {
                EXPECT_EQ(set->m_ClipCounts[j], c.clips);
                // Slots start empty, with clip ID -1 and a null clip, up to the last one. The
                // index can't wrap because each case has at least one clip.
                EXPECT_EQ(set->m_Clips[j][c.clips - 1].m_ClipID, -1);
                EXPECT_EQ(set->m_Clips[j][0].m_Clip, nullptr);
                EXPECT_EQ(set->m_LayerMasks[j], nullptr);
            }
            EXPECT_EQ(set->m_ParameterCount, 1u);
            EXPECT_EQ(set->m_ParameterValueIndex[0], -1);
            EXPECT_EQ(set->m_ValueIndex0, -1);
            EXPECT_EQ(set->m_IntegerTableStride, -1);
            DestroyLayerClipSet(set, heap);
        }
        EXPECT_EQ(heap.live, 0);
    }
}

TEST(ControllerRecords, ControllerWithoutStateMachines)
{
    AnimTestCountingAllocator heap;
    {
        TestController t(heap, {}, 1);
        LayerClipSet* set = CreateLayerClipSet(*t.controller, heap);
        // Two motion slots remain even with no tree to count.
        EXPECT_EQ(set->m_MotionSlotCount, 2u);
        EXPECT_EQ(set->m_ClipCounts[0], 0u);
        EXPECT_EQ(set->m_Clips[0], nullptr);
        set->m_AnimatedValues = AnimatedValues(heap);
        // A default avatar has neither skeleton nor human, and it lives on the stack, so it needs
        // no destroy call.
        AvatarConstant avatar;
        ControllerScratch* scratch = CreateControllerScratch(*t.controller, avatar, *set, *set->m_AnimatedValues, heap);
        EXPECT_EQ(scratch->m_MotionSetWeights, nullptr);
        EXPECT_EQ(scratch->m_StateMachineWorkspaces, nullptr);
        EXPECT_EQ(scratch->m_StateMachineOutputs, nullptr);
        EXPECT_EQ(scratch->m_StateMachineCount, 0u);
        ControllerMemory* memory = CreateControllerMemory(*t.controller, avatar, *set->m_AnimatedValues, heap);
        EXPECT_EQ(memory->m_StateMachineCount, 0u);
        EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
        // The weight comes from the layer's default, 0.5 for layer 0, and the value below from the
        // parameter default of 0.25.
        EXPECT_EQ(memory->m_LayerWeights[0], 0.5f);
        EXPECT_EQ(memory->m_Values->m_FloatValues[0], 0.25f);
        DestroyControllerMemory(memory, heap);
        DestroyControllerScratch(scratch, heap);
        DestroyLayerClipSet(set, heap);
    }
    EXPECT_EQ(heap.live, 0);
}

// Which optional parts exist, per avatar kind and transform hierarchy.
TEST(ControllerRecords, OptionalPartsPerAvatarKind)
{
    AnimTestCountingAllocator heap;
    {
        TestHuman testHuman;
        Skeleton* chain = ChainSkeleton(heap);
        // Holds the first two nodes of the chain under the same IDs, 10 and 11. The bone avatar's
        // index array is expected to map them to chain nodes 0 and 1.
        Skeleton* rootChain = CreateSkeleton(2, 0, heap);
        rootChain->m_Node[0].m_ParentId = -1;
        rootChain->m_Node[1].m_ParentId = 0;
        rootChain->m_ID[0] = 10;
        rootChain->m_ID[1] = 11;
        AvatarConstant* generic = CreateAvatarConstant(chain, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), heap);
        AvatarConstant* bone = CreateAvatarConstant(chain, nullptr, nullptr, nullptr, rootChain, 1, XformIdentity(), heap);
        AvatarConstant* human = CreateAvatarConstant(testHuman.skeleton, nullptr, nullptr, testHuman.human, nullptr, -1,
                                                     XformIdentity(), heap);
        AvatarConstant* humanNoSkeleton = CreateAvatarConstant(nullptr, nullptr, nullptr, testHuman.human, nullptr, -1,
                                                               XformIdentity(), heap);

        ASSERT_EQ(bone->m_RootMotionSkeletonIndexCount, 2u);
        EXPECT_EQ(bone->m_RootMotionSkeletonIndexArray[0], 0);
        EXPECT_EQ(bone->m_RootMotionSkeletonIndexArray[1], 1);
        EXPECT_EQ(generic->m_RootMotionSkeletonIndexCount, 0u);
        // The expected mapping is the identity in both directions: node i of the human's skeleton
        // is node i of the avatar skeleton.
        ASSERT_EQ(human->m_HumanSkeletonIndexCount, testHuman.skeleton->m_Count);
        for (uint32_t i = 0; i < testHuman.skeleton->m_Count; ++i)
        {
            EXPECT_EQ(human->m_HumanSkeletonIndexArray[i], int32_t(i));
            EXPECT_EQ(human->m_HumanSkeletonReverseIndexArray[i], int32_t(i));
        }
        EXPECT_TRUE(AvatarIsHuman(*human));
        EXPECT_FALSE(AvatarIsHuman(*generic));
        EXPECT_TRUE(AvatarHasRootMotion(*bone));
        EXPECT_FALSE(AvatarHasRootMotion(*generic));

        // One tree of three leaves on two layers gives the sizes checked below: 2 * 3 = 6 motion
        // slots, and 6 * 2 layers = 12 clip infos.
        TestController t(heap, {3}, 2);
        LayerClipSet* set = CreateLayerClipSet(*t.controller, heap);
        set->m_AnimatedValues = AnimatedValues(heap);
        struct Case
        {
            const AvatarConstant* avatar;
            bool hierarchy;
            bool skeletonPose, motion, humanPoses, humanScratch, rootScratch;
        };
        // The first two rows differ only in the hierarchy flag: a generic avatar gets a skeleton
        // pose in its output when there is no transform hierarchy. The last row separates output
        // from scratch: a human without an avatar skeleton still gets motion and human poses in
        // the output, but no human poses in the scratch.
        const Case cases[] = {
            {generic, true, false, false, false, false, false},
            {generic, false, true, false, false, false, false},
            {bone, true, false, true, false, false, true},
            {human, true, true, true, true, true, false},
            {humanNoSkeleton, true, false, true, true, false, false},
        };
        for (const Case& c : cases)
        {
            // The distance from the start of the table is the row number in a failure message,
            // which works because c is a reference into the table and not a copy.
            SCOPED_TRACE(&c - cases);
            AnimatorFrameOutput* output = CreateAnimatorFrameOutput(*c.avatar, c.hierarchy, heap);
            EXPECT_EQ(output->m_SkeletonPose != nullptr, c.skeletonPose);
            EXPECT_EQ(output->m_Motion != nullptr, c.motion);
            EXPECT_EQ(output->m_HumanPose != nullptr, c.humanPoses);
            EXPECT_EQ(output->m_MassCenterHumanPose != nullptr, c.humanPoses);
            if (output->m_Motion != nullptr)
            {
                EXPECT_TRUE(AnimTestNear(output->m_Motion->m_DX, XformIdentity(), 0.0f));
                EXPECT_EQ(output->m_Motion->m_GravityWeight, 0.0f);
            }
            AvatarScratch* scratch = CreateAvatarScratch(*c.avatar, heap);
            EXPECT_EQ(scratch->m_HumanLocalPose != nullptr, c.humanScratch);
            EXPECT_EQ(scratch->m_HumanWorkPose != nullptr, c.humanScratch);
            EXPECT_EQ(scratch->m_HumanPose != nullptr, c.humanScratch);
            EXPECT_EQ(scratch->m_RootMotionLocalPose != nullptr, c.rootScratch);
            EXPECT_EQ(scratch->m_RootMotionGlobalPose != nullptr, c.rootScratch);

            // Motion records in the blending states, the slots and the layer result only with root motion;
            // human poses only for a humanoid (a human with its skeleton).
            const bool rootMotion = AvatarHasRootMotion(*c.avatar);
            const bool humanoid = AvatarIsHuman(*c.avatar);
            ControllerMemory* memory = CreateControllerMemory(*t.controller, *c.avatar, *set->m_AnimatedValues, heap);
            ControllerScratch* controllerScratch = CreateControllerScratch(*t.controller, *c.avatar, *set, *set->m_AnimatedValues, heap);
            // One blending state per layer. The value arrays and their mask exist for each avatar
            // kind; only the motion and human-pose parts are optional.
            for (uint32_t j = 0; j < 2; ++j)
            {
                const BlendingState& state = memory->m_InteruptedTransitionsBlendingStateArray[j];
                EXPECT_EQ(!state.m_MotionBlending.IsNull(), rootMotion);
                EXPECT_EQ(!state.m_HumanPoseBlending.IsNull(), humanoid);
                EXPECT_FALSE(state.m_DynamicValuesBlending.IsNull());
                EXPECT_FALSE(state.m_DynamicValuesBlendingMask.IsNull());
            }
            EXPECT_EQ(memory->m_LayerWeights[1], 0.625f);
            EXPECT_EQ(!controllerScratch->m_LayerMotion.IsNull(), rootMotion);
            EXPECT_EQ(!controllerScratch->m_LayerHumanPose.IsNull(), humanoid);
            const MotionBlendScratch& slots = *controllerScratch->m_MotionSlots;
            ASSERT_EQ(slots.m_Count, 6u);
            EXPECT_EQ(slots.m_Motions != nullptr, rootMotion);
            EXPECT_EQ(slots.m_HumanPoses != nullptr, humanoid);
            for (uint32_t k = 0; k < slots.m_Count; ++k)
            {
                EXPECT_NE(slots.m_Values[k], nullptr);
                EXPECT_EQ(slots.m_Weights[k], 0.0f);
            }
            ASSERT_EQ(controllerScratch->m_ClipInfoCapacity, 12u);
            EXPECT_EQ(controllerScratch->m_ClipInfos[11].m_ClipID, -1);
            EXPECT_EQ(controllerScratch->m_ClipInfos[11].m_LayerIndex, -1);
            EXPECT_EQ(controllerScratch->m_StateMachineOutputs[0]->leafCapacity, 6u);
            DestroyControllerScratch(controllerScratch, heap);
            DestroyControllerMemory(memory, heap);
            DestroyAvatarScratch(scratch, heap);
            DestroyAnimatorFrameOutput(output, heap);
        }
        DestroyLayerClipSet(set, heap);
        // The avatars go before the skeletons they were built from. Generic and bone share the
        // chain, so it is freed once, after both.
        for (AvatarConstant* a : {generic, bone, human, humanNoSkeleton})
            DestroyAvatarConstant(a, heap);
        DestroySkeleton(rootChain, heap);
        DestroySkeleton(chain, heap);
    }
    EXPECT_EQ(heap.live, 0);
}

// Setup in the Animator's order with clips in the slots, then clean-up: durations reach the blend-tree
// memories, the avatar X comes from the transform, and an Animator without avatar owns an empty one.
TEST(ControllerRecords, WholeSetLifecycle)
{
    AnimTestCountingAllocator heap;
    {
        TestController t(heap, {2, 1}, 1);
        LayerClipSet* clipSet = CreateLayerClipSet(*t.controller, heap);
        clipSet->m_AnimatedValues = AnimatedValues(heap);
        ASSERT_EQ(clipSet->m_ClipCounts[0], 3u);
        Clip* clip = CreateClip(heap);
        // Four constants cover the largest curve count given to a slot below, 2 + 2 = 4. Both
        // muscle constants point to this one clip, so it is destroyed once, after them.
        AllocateConstantClipData(clip->m_ConstantClip, 4, heap);
        std::vector<ClipMuscleConstant*> muscles;
        const float lengths[] = {1.5f, 0.0f, 2.25f};
        for (uint32_t k = 0; k < 3; ++k)
        {
            if (k == 1)
                continue; // an empty slot
            muscles.push_back(CreateClipMuscleConstant(heap));
            muscles.back()->m_Clip = clip;
            // A start other than zero proves that a duration is stop minus start: slot 2 stops at
            // 2.75 and must report 2.75 - 0.5 = 2.25. These values are exact in a float.
            muscles.back()->m_StartTime = 0.5f;
            muscles.back()->m_StopTime = 0.5f + lengths[k];
            clipSet->m_Clips[0][k].m_Clip = muscles.back();
            // Slot 0 gets 2 curves and slot 2 gets 4. The clip memories checked below have 2 and 4
            // constants, so their size follows the slot and not the shared clip.
            clipSet->m_Clips[0][k].m_CurveCount = 2 + k;
        }

        AnimatorEvaluationSet set;
        // The fourth lanes, 7 and 5, are deliberately odd: the avatar X in memory must come out
        // with 0 for the translation and 1 for the scale. The rotation is already of unit length,
        // as 0.36 + 0.64 = 1.
        xform animatorX(float4(1, 2, 3, 7), float4(0, 0.6f, 0, 0.8f), float4(2, 2, 2, 5));
        CreateAvatarEvaluationSet(set, nullptr, true, animatorX, heap);
        ASSERT_TRUE(set.m_OwnsAvatarConstant);
        EXPECT_EQ(set.m_AvatarConstant->m_RootMotionBoneIndex, -1);
        EXPECT_TRUE(set.m_AvatarConstant->m_AvatarSkeleton.IsNull());
        EXPECT_TRUE(AnimTestNear(set.m_AvatarMemory->m_AvatarX,
                                 xform(float4(1, 2, 3, 0), float4(0, 0.6f, 0, 0.8f), float4(2, 2, 2, 1)), 0.0f));
        // Needs the avatar part first, because it links the new controller memory into the avatar
        // memory.
        CreateControllerEvaluationSet(set, *t.controller, *clipSet, heap);
        EXPECT_EQ(set.m_AvatarMemory->m_ControllerMemory.Get(), set.m_ControllerMemory);
        ASSERT_NE(set.m_Input->m_GotoStateArray, nullptr);
        EXPECT_EQ(set.m_Input->m_GotoStateArray[0].stateID, 0u);
        ASSERT_NE(set.m_Output->m_Values, nullptr);
        EXPECT_EQ(set.m_Output->m_Values->m_PositionCount, 1u);
        ASSERT_NE(set.m_ClipMemories->m_Memories[0][0], nullptr);
        EXPECT_EQ(set.m_ClipMemories->m_Memories[0][1], nullptr);
        EXPECT_EQ(set.m_ClipMemories->m_Memories[0][0]->m_ConstantCount, 2u);
        EXPECT_EQ(set.m_ClipMemories->m_Memories[0][2]->m_ConstantCount, 4u);

        const StateMachineMemory& machine = *set.m_ControllerMemory->m_StateMachineMemory[0];
        const BlendTreeMemory* first = GetStateBlendTreeMemory(*t.states[0], *machine.m_StateMemoryArray[0], 0);
        const BlendTreeMemory* second = GetStateBlendTreeMemory(*t.states[1], *machine.m_StateMemoryArray[1], 0);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        // Durations are indexed by leaf and not by node: the first tree has a blend root, yet
        // entry 0 is its first leaf. Slots 0 and 1 feed the first state and slot 2 the second; the
        // empty slot 1 gives a duration of 0.
        EXPECT_EQ(first->m_NodeDurationArray[0], 1.5f);
        EXPECT_EQ(first->m_NodeDurationArray[1], 0.0f);
        EXPECT_EQ(second->m_NodeDurationArray[0], 2.25f);

        int released = 0;
        // The lambda captures nothing and gets its counter through the context pointer. It has to
        // be called exactly once.
        DestroyAnimatorEvaluationSet(
            set, [](AnimatorEvaluationSet& s, void* context) {
                // The memory is gone, the scratch still there.
                EXPECT_NE(s.m_AvatarScratch->m_ControllerScratch, nullptr);
                ++*static_cast<int*>(context);
            },
            &released, heap);
        EXPECT_EQ(released, 1);
        // The set had made its own avatar, so destroying it frees that avatar and clears both the
        // pointer and the ownership flag.
        EXPECT_EQ(set.m_AvatarConstant, nullptr);
        EXPECT_FALSE(set.m_OwnsAvatarConstant);
        // The slots still point at these constants when they are freed, so the clip set only
        // borrows them and must not read them while it is destroyed.
        for (ClipMuscleConstant* m : muscles)
            DestroyClipMuscleConstant(m, heap);
        DestroyClip(clip, heap);
        DestroyLayerClipSet(clipSet, heap);
    }
    EXPECT_EQ(heap.live, 0);
}
