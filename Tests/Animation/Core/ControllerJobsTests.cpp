// 1,000 Animators sharing one controller and its clips, updated as jobs on the workers in the state
// job's order (state machines, controller evaluation, avatar X): every Animator ends with the values a
// single-threaded run gives, and an update takes no memory from the memory manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Runtime/Animation/Core/EvaluationEntryPoints.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
// Builds one controller with its clips, trees, states and avatar, then gives each Animator its own
// heap and evaluation set on top of that shared data. An update runs the state machines, then the
// controller, then the avatar X, and the three steps hand results on through the output, memory
// and scratch of the one Animator. The test sends 59 frames through the scheduler while a
// reference Animator does the same on the test thread, and a 60th frame runs on the test thread
// alone between two readings of the memory total. The shared data has to outlive the Animators,
// which refer to it.
constexpr uint32_t kJobsAnimators = 1000;
constexpr uint32_t kJobsSpeedID = 99;

// Idle (clip 0) to Walk (clip 1) when Speed > 0.1, over 0.25 of Idle; clips of three positions.
struct SharedController
{
    AnimationHeapAllocator heap{kMemAnimation};
    Clip* clips[2] = {};
    ClipMuscleConstant* muscles[2] = {};
    // First curve of each position: three floats from 0, 3 and 6 fill the nine curves of a clip.
    // The slots are given a pointer into this vector, so it must not be resized after the
    // constructor.
    std::vector<uint16_t> positions = {0, 3, 6};
    BlendTreeConstant* trees[2] = {};
    ConditionConstant* condition = nullptr;
    TransitionConstant* transition = nullptr;
    StateConstant* states[2] = {};
    StateMachineConstant* machine = nullptr;
    LayerConstant* layer = nullptr;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* parameterDefaults = nullptr;
    ControllerConstant* controller = nullptr;
    LayerClipSet* clipSet = nullptr;
    ValueArray* defaults = nullptr;
    AvatarConstant* avatar = nullptr;
    ControllerBindings bindings;

    SharedController()
    {
        // A fixed seed makes mt19937 yield the same sequence each run. The sample values don't
        // matter, as the test compares Animators with each other and not with stored numbers.
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int k = 0; k < 2; ++k)
        {
            clips[k] = CreateClip(heap);
            DenseClip& dense = clips[k]->m_DenseClip;
            // 31 frames at 30 per second span 30 intervals, so a clip lasts one second; the update
            // count of the test relies on this.
            dense.m_FrameCount = 31;
            dense.m_CurveCount = 9;
            dense.m_SampleRate = 30.0f;
            dense.m_SampleArraySize = 31 * 9;
            float* samples = AllocateAnimationArray<float>(heap, dense.m_SampleArraySize);
            for (uint32_t i = 0; i < dense.m_SampleArraySize; ++i)
                samples[i] = u(rng);
            dense.m_SampleArray = samples;
            muscles[k] = CreateClipMuscleConstantForClip(*clips[k], heap);
            muscles[k]->m_LoopTime = true;
            ComputeClipMotionStartStop(*muscles[k]);
            // The leaf of tree k names clip k, the same number the slot gets as m_ClipID further
            // down. The two have to stay in step.
            trees[k] = CreateSingleClipBlendTree(uint32_t(k), heap);
        }
        const uint32_t types[] = {kFloatType};
        parameters = CreateValueArrayConstant(types, 1, heap);
        parameters->m_ValueArray[0].m_ID = kJobsSpeedID;
        parameterDefaults = CreateValueArray(*parameters, heap);
        condition = CreateConditionConstant(kConditionGreater, kJobsSpeedID, 0.1f, 0.0f, heap);
        transition = CreateTransitionConstant(&condition, 1, 1, 0.25f, 0.0f, false, 1, 0, heap);
        states[0] = CreateStateConstant(&transition, 1, 1.0f, false, false, 0.0f, &trees[0], 1, 1, 0, 0, true, heap);
        // Walk has no transitions, so an Animator that gets there stays until the end of the run.
        states[1] = CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &trees[1], 1, 2, 0, 0, true, heap);
        machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, 1, heap);
        layer = CreateLayerConstant(0, 0, heap);
        controller = CreateControllerConstant(1, &layer, 1, &machine, parameters, parameterDefaults, heap);
        clipSet = CreateLayerClipSet(*controller, heap);
        const uint32_t valueTypes[] = {kPositionType, kPositionType, kPositionType};
        clipSet->m_AnimatedValues = CreateValueArrayConstant(valueTypes, 3, heap);
        clipSet->m_IntegerTableStride = 4;
        for (uint32_t k = 0; k < 2; ++k)
        {
            // Layer 0 has one slot per leaf, in state order: slot 0 serves Idle's tree and slot 1
            // Walk's.
            LayerClipSlot& slot = clipSet->m_Clips[0][k];
            slot.m_Clip = muscles[k];
            slot.m_ClipID = int32_t(k);
            slot.m_CurveCount = 9;
            slot.m_CurveIndices[kSlotPositions] = positions.data();
        }
        clipSet->m_LayerMasks[0] = CreateValueArrayMask(*clipSet->m_AnimatedValues, heap);
        ValueArrayMaskSet(*clipSet->m_LayerMasks[0], true);
        defaults = CreateValueArray(*clipSet->m_AnimatedValues, heap);
        avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), heap);
        bindings.m_Values = clipSet->m_AnimatedValues;
        bindings.m_DefaultValues = defaults;
        bindings.m_Controller = controller;
        bindings.m_ClipSet = clipSet;
        bindings.m_Avatar = avatar;
    }
    ~SharedController()
    {
        // Users go before what they refer to: the controller before its layers and state machine,
        // states before their transition and trees, trees before clips. The parameter arrays go
        // last because the controller was built on them.
        DestroyAvatarConstant(avatar, heap);
        DestroyValueArray(defaults, heap);
        DestroyLayerClipSet(clipSet, heap);
        DestroyControllerConstant(controller, heap);
        DestroyLayerConstant(layer, heap);
        DestroyStateMachineConstant(machine, heap);
        for (StateConstant* s : states)
            DestroyStateConstant(s, heap);
        DestroyTransitionConstant(transition, heap);
        DestroyConditionConstant(condition, heap);
        for (int k = 0; k < 2; ++k)
        {
            DestroyBlendTree(trees[k], heap);
            DestroyClipMuscleConstantDeltas(muscles[k], heap);
            DestroyClip(clips[k], heap);
        }
        DestroyValueArray(parameterDefaults, heap);
        DestroyValueArrayConstant(parameters, heap);
    }
};

// One Animator. What an update writes lives in its own set, so different instances can run at
// once, but one instance must never be in two jobs at the same time.
struct JobAnimator
{
    const SharedController& shared;
    AnimationHeapAllocator heap{kMemAnimation};
    AnimatorEvaluationSet set;
    explicit JobAnimator(const SharedController& s) : shared(s)
    {
        CreateAvatarEvaluationSet(set, s.avatar, true, XformIdentity(), heap);
        CreateControllerEvaluationSet(set, *s.controller, *s.clipSet, heap);
        set.m_ControllerMemory->m_Values->m_FloatValues[0] = 1.0f; // Speed: Idle goes to Walk
        // Sixty updates of 1/60 s make one second. A quarter of the one-second Idle is about 15
        // updates, which leaves plenty of frames for Walk to be reached.
        set.m_Input->m_DeltaTime = 1.0f / 60.0f;
    }
    ~JobAnimator() { DestroyAnimatorEvaluationSet(set, nullptr, nullptr, heap); }
    void Update()
    {
        EvaluateStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                              set.m_ControllerConstant);
        EvaluateController(shared.bindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                           *set.m_ClipMemories);
        IntegrateAvatarX(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
    }
    static int32_t Job(void* userData)
    {
        static_cast<JobAnimator*>(userData)->Update();
        // The value lands in the job's result slot, which starts at 0, so a slot still at 0 means
        // that its job never ran.
        return 1;
    }
};
} // namespace

TEST(ControllerJobs, ThousandAnimatorsOnTheWorkersMatchOneThreadWithoutAllocating)
{
    SharedController shared;
    JobAnimator reference(shared);
    std::vector<std::unique_ptr<JobAnimator>> animators;
    for (uint32_t i = 0; i < kJobsAnimators; ++i)
        animators.push_back(std::make_unique<JobAnimator>(shared));
    // Declared after the Animators, so it is destroyed before them.
    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    std::vector<int32_t> results(kJobsAnimators, 0);

    auto runFrame = [&]() {
        const JobGroupID group = scheduler.BeginGroup(int(kJobsAnimators));
        ASSERT_GE(group, 0);
        for (uint32_t i = 0; i < kJobsAnimators; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, &JobAnimator::Job, animators[i].get(), &results[i]));
        // The wait ends the frame for the whole group. Without it the next frame could submit an
        // Animator whose previous update is still running.
        scheduler.WaitForGroup(group);
    };
    for (int frame = 0; frame < 59; ++frame)
    {
        runFrame();
        reference.Update();
    }
    // The update itself takes nothing from the memory manager: one more frame of every Animator (and
    // the reference) on this thread. The workers' own bookkeeping is the scheduler's, not measured.
    const size_t allocatedBefore = GetMemoryManager().GetTotalAllocatedMemory();
    for (std::unique_ptr<JobAnimator>& animator : animators)
        animator->Update();
    reference.Update();
    EXPECT_EQ(GetMemoryManager().GetTotalAllocatedMemory(), allocatedBefore);

    // Agreement alone would also hold if nobody ever left Idle, so the reference is checked to
    // have gone through the transition.
    const StateMachineMemory& machine = *reference.set.m_ControllerMemory->m_StateMachineMemory[0];
    EXPECT_EQ(machine.m_CurrentStateIndex, 1u); // Walk reached
    const ValueArray& expected = *reference.set.m_Output->m_Values;
    for (uint32_t i = 0; i < kJobsAnimators; ++i)
    {
        ASSERT_EQ(results[i], 1);
        const ValueArray& values = *animators[i]->set.m_Output->m_Values;
        // Compares bits, with no tolerance: each of the three positions is stored as a float4, and
        // its fourth lane has to match too.
        ASSERT_EQ(std::memcmp(values.m_PositionValues.Get(), expected.m_PositionValues.Get(), 3 * sizeof(float4)), 0)
            << "animator " << i;
    }
}
