// One clip and one state machine in shared read-only blobs, evaluated by 64 jobs at once on
// "KavraWorker" threads, each job with records of its own: every job gives the bytes a single
// thread gives, and nothing is written to the shared blobs (the thread sanitizer build checks the
// accesses).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace
{
// Gives the float's exact bit pattern. Comparing these words is stricter than comparing floats:
// 0.0f and -0.0f differ, and a NaN matches a NaN with the same bits. memcpy reads the bits without
// breaking the aliasing rules.
uint32_t SharedTestBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// The shared constants: a clip of six streamed curves and one dense curve, a controller parameter
// set, and a two-state machine whose first state blends two clips by "speed" and leaves at exit
// time 0.6.
struct SharedConstants
{
    // Clip, parameters and machine are allocated here and must fit in one block, because snapshot
    // and Unchanged read the first block alone.
    AnimationBlockAllocator blob{1 << 16};
    Clip* clip = nullptr;
    ValueArrayConstant* parameters = nullptr;
    StateMachineConstant* machine = nullptr;
    std::vector<uint8_t> snapshot;

    SharedConstants()
    {
        clip = CreateClip(blob);
        std::vector<uint32_t> words;
        // A frame takes 32 words: its head value, the count 6, then six entries of an index and
        // four floats. Forty frames give 1280 words, and the closing pair makes 1282. The head
        // values run from 0 to 1.95.
        for (int frame = 0; frame < 40; ++frame)
        {
            words.push_back(SharedTestBits(frame * 0.05f));
            words.push_back(6);
            for (uint32_t c = 0; c < 6; ++c)
            {
                words.push_back(c);
                for (float k : {0.1f * c, -0.2f, 0.3f * frame, float(c) - frame * 0.01f})
                    words.push_back(SharedTestBits(k));
            }
        }
        // The bits of positive infinity where the other frames have their head value, then a count
        // of zero: a closing frame without entries, which no finite time reaches.
        words.push_back(0x7F800000u);
        words.push_back(0);
        clip->m_StreamedClip.curveCount = 6;
        // Counted in 32-bit words, not bytes, which is why the memcpy below multiplies by 4.
        clip->m_StreamedClip.dataSize = static_cast<uint32_t>(words.size());
        uint32_t* data = AllocateAnimationArray<uint32_t>(blob, clip->m_StreamedClip.dataSize);
        std::memcpy(data, words.data(), words.size() * 4);
        clip->m_StreamedClip.data = data;
        clip->m_DenseClip.m_FrameCount = 3;
        clip->m_DenseClip.m_CurveCount = 1;
        clip->m_DenseClip.m_SampleRate = 10.0f;
        clip->m_DenseClip.m_SampleArraySize = 3;
        float* samples = AllocateAnimationArray<float>(blob, 3);
        samples[0] = 1.0f;
        samples[1] = 4.0f;
        samples[2] = -2.0f;
        clip->m_DenseClip.m_SampleArray = samples;

        const uint32_t types[] = {kFloatType};
        parameters = CreateValueArrayConstant(types, 1, blob);
        // The same ID is passed to the blend node below. It ties the node to this one float, which
        // Run changes from frame to frame.
        parameters->m_ValueArray[0].m_ID = 77;

        const uint32_t children[] = {1, 2};
        const float thresholds[] = {0.0f, 1.0f};
        // The children 1 and 2 are positions in this array, so the order of the nodes matters: the
        // blend node comes first and its two leaves follow.
        BlendTreeNodeConstant* nodes[] = {CreateBlend1dNode(77, 2, children, thresholds, blob),
                                          CreateBlendTreeLeafNode(0, 1.0f, false, 0.0f, blob),
                                          CreateBlendTreeLeafNode(1, 1.0f, false, 0.0f, blob)};
        BlendTreeConstant* walk = CreateBlendTree(nodes, 3, blob);
        BlendTreeConstant* idle = CreateSingleClipBlendTree(2, blob);
        ConditionConstant* exit = CreateConditionConstant(kConditionExitTime, 0, 0.0f, 0.6f, blob);
        TransitionConstant* toIdle = CreateTransitionConstant(&exit, 1, 1, 0.3f, 0.0f, false, 0, 0, blob);
        StateConstant* states[] = {CreateStateConstant(&toIdle, 1, 1.0f, false, false, 0.0f, &walk, 1, 1, 1, 0, true, blob),
                                   CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &idle, 1, 2, 2, 0, true, blob)};
        machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, 1, blob);
        EXPECT_EQ(blob.GetBlockCount(), 1u);
        // EXPECT and not ASSERT, since gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(ValidateClip(*clip, "shared", 0));
        EXPECT_TRUE(ValidateStateMachine(*machine, "shared", 0));
        const uint8_t* start = blob.GetFirstBlock()->data;
        // Must stay the last step: a write to the blob after this copy would make Unchanged fail
        // without any job being at fault.
        snapshot.assign(start, blob.GetFreePointer());
    }
    bool Unchanged() const
    {
        return std::memcmp(snapshot.data(), blob.GetFirstBlock()->data, snapshot.size()) == 0;
    }
};

// One evaluator's own records, made on the main thread as the animator's setup makes them.
struct SharedEvaluator
{
    // Not owned: the constants must outlive the evaluator.
    const SharedConstants* shared = nullptr;
    AnimationHeapAllocator heap{kMemAnimation};
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
    ValueArray* values = nullptr;
    StateMachineMemory* smMemory = nullptr;
    StateMachineWorkspace* smWorkspace = nullptr;
    StateMachineOutput* smOutput = nullptr;
    StateGotoRequest request{};
    std::vector<uint32_t> bits;

    explicit SharedEvaluator(const SharedConstants& constants) : shared(&constants)
    {
        memory = CreateClipMemory(*constants.clip, heap);
        output = CreateClipOutput(*constants.clip, heap);
        values = CreateValueArray(*constants.parameters, heap);
        smMemory = CreateStateMachineMemory(*constants.machine, heap);
        smWorkspace = CreateStateMachineWorkspace(*constants.machine, 2, heap);
        smWorkspace->m_ValuesConstant = constants.parameters;
        smOutput = CreateStateMachineOutput(*constants.machine, 2, heap);
        for (uint32_t s = 0; s < 2; ++s)
        {
            // Durations are part of the evaluator's own memory, not of the shared constants, so
            // each evaluator needs the same values (1.5, 2.5 and so on) to match the reference.
            BlendTreeMemory* tree = GetStateBlendTreeMemory(*constants.machine->m_StateConstantArray[s],
                                                            *smMemory->m_StateMemoryArray[s], 0);
            for (uint32_t l = 0; l < tree->m_NodeCount; ++l)
                tree->m_NodeDurationArray[l] = 1.5f + l;
        }
        // Room for 16 words a frame. The two-clip state needs about 11: blend weight, time, two
        // leaf weights and seven curve values.
        bits.reserve(120 * 16);
    }
    ~SharedEvaluator()
    {
        DestroyStateMachineOutput(smOutput, heap);
        DestroyStateMachineWorkspace(smWorkspace, heap);
        DestroyStateMachineMemory(smMemory, heap);
        DestroyValueArray(values, heap);
        DestroyClipOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
    // Plays 120 frames of 1/60 second, two seconds in total, and appends the results to bits.
    // State memory and bits carry over from frame to frame, so a second call on the same evaluator
    // would not repeat the first.
    void Run()
    {
        const float weights[] = {1.0f};
        for (int frame = 0; frame < 120; ++frame)
        {
            // Sweeps the blend parameter from 0 to 29/30 and starts again every 30 frames: frame
            // 45 gives 15/30 = 0.5.
            values->m_FloatValues[0] = (frame % 30) / 30.0f;
            const StateMachineInput input{1.0f / 60.0f, values, weights, &request};
            EvaluateStateMachine(*shared->machine, input, *smOutput, *smMemory, *smWorkspace);
            bits.push_back(SharedTestBits(smOutput->blendWeight));
            bits.push_back(SharedTestBits(smOutput->current.time));
            for (uint32_t l = 0; l < smOutput->current.motionSets[0].leafCount; ++l)
                bits.push_back(SharedTestBits(smOutput->current.motionSets[0].weights[l]));
            // The clip at the state's time, going back whenever the state loops.
            const float t = smOutput->current.time - static_cast<float>(static_cast<int>(smOutput->current.time));
            // t is the fraction of the state's time, so a time of 1.25 samples the clip at 0.25 *
            // 1.9 = 0.475. The product stays below 1.95, the head value of the last frame with
            // keys.
            EvaluateClip(*shared->clip, t * 1.9f, *memory, *output);
            for (uint32_t c = 0; c < GetClipCurveCount(*shared->clip); ++c)
                bits.push_back(SharedTestBits(output->m_Values[c]));
        }
    }
    // Static, so that it can be passed as a plain function pointer. userData must point to a
    // SharedEvaluator. The 1 it returns differs from the 0 that results starts with, so a job that
    // never ran is noticed.
    static int32_t Job(void* userData)
    {
        static_cast<SharedEvaluator*>(userData)->Run();
        return 1;
    }
};

TEST(SharedEvaluation, SixtyFourJobsOnOneClipAndMachineGiveTheBytesOfOneThread)
{
    SharedConstants constants;
    SharedEvaluator reference(constants);
    reference.Run();
    // Guards the comparison below, which would also hold for empty vectors.
    ASSERT_GT(reference.bits.size(), 120u * 8);

    std::vector<SharedEvaluator*> evaluators;
    for (int i = 0; i < 64; ++i)
        evaluators.push_back(new SharedEvaluator(constants));
    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    const JobGroupID group = scheduler.BeginGroup(64);
    ASSERT_GE(group, 0);
    // Sized before the first submit because the jobs are given the addresses of its elements;
    // growing it later would move them.
    std::vector<int32_t> results(64, 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, &SharedEvaluator::Job, evaluators[i], &results[i]));
    // The evaluators' bits and the results are read without a lock, and the evaluators deleted, so
    // neither may happen before this wait returns.
    scheduler.WaitForGroup(group);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(results[i], 1);
        EXPECT_EQ(evaluators[i]->bits, reference.bits) << "job " << i;
        delete evaluators[i];
    }
    EXPECT_TRUE(constants.Unchanged());
}
}
