// EvaluateController of one generic character (30 bones: a position and a rotation each, four dense
// clips of a 2D freeform blend tree all carrying weight, layer 0) next to a plain C++ loop of the same
// four clip evaluations and the same weighted blend of the values, in turns within one benchmark.
// Goal: the controller evaluation within 1.5x of the plain loop.
// Also 1,000 such characters, each with its own records, through the state job's entry points as
// jobs on the workers, against Godot 3.2's AnimationTree (a BlendSpace2D inside a state machine of
// three states) on 1,000 skeletons of 30 bones (GodotPeer/TreePeer.tscn). Goal: at least 2x faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Benchmarks/Animation/GodotAnimationPeer.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Animation/Core/ControllerEvaluation.h"
#include "Runtime/Animation/Core/EvaluationEntryPoints.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace
{
constexpr uint32_t kControllerBenchBones = 30;
constexpr uint32_t kControllerBenchLeaves = 4;
constexpr uint32_t kControllerBenchCurves = kControllerBenchBones * 7; // three position and four rotation curves a bone
constexpr int32_t kControllerBenchFrames = 31;                // 1 s at 30 samples a second

struct ControllerBench
{
    AnimationHeapAllocator heap{kMemAnimation};
    Clip* clips[kControllerBenchLeaves] = {};
    ClipMuscleConstant* muscles[kControllerBenchLeaves] = {};
    std::vector<uint16_t> positionIndices, rotationIndices;
    BlendTreeConstant* tree = nullptr;
    BlendTreeConstant* singleTrees[2] = {};
    ConditionConstant* conditions[2] = {};
    TransitionConstant* transitions[2] = {};
    StateConstant* states[3] = {};
    StateMachineConstant* machine = nullptr;
    LayerConstant* layer = nullptr;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* parameterDefaults = nullptr;
    ControllerConstant* controller = nullptr;
    LayerClipSet* clipSet = nullptr;
    ValueArray* defaults = nullptr;
    ControllerBindings bindings;
    AnimatorEvaluationSet set;
    // The plain loop's own buffers.
    ClipMemory* plainMemories[kControllerBenchLeaves] = {};
    std::vector<float> plainCurves[kControllerBenchLeaves];
    std::vector<float> plainValues;
    const float weights[kControllerBenchLeaves] = {0.1f, 0.2f, 0.3f, 0.4f};

    ControllerBench()
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (uint32_t b = 0; b < kControllerBenchBones; ++b)
        {
            positionIndices.push_back(uint16_t(b * 7));
            rotationIndices.push_back(uint16_t(b * 7 + 3));
        }
        for (uint32_t k = 0; k < kControllerBenchLeaves; ++k)
        {
            clips[k] = CreateClip(heap);
            DenseClip& dense = clips[k]->m_DenseClip;
            dense.m_FrameCount = kControllerBenchFrames;
            dense.m_CurveCount = kControllerBenchCurves;
            dense.m_SampleRate = 30.0f;
            dense.m_SampleArraySize = kControllerBenchFrames * kControllerBenchCurves;
            float* samples = AllocateAnimationArray<float>(heap, dense.m_SampleArraySize);
            for (uint32_t i = 0; i < dense.m_SampleArraySize; ++i)
                samples[i] = u(rng);
            dense.m_SampleArray = samples;
            muscles[k] = CreateClipMuscleConstantForClip(*clips[k], heap);
            muscles[k]->m_LoopTime = true;
            ComputeClipMotionStartStop(*muscles[k]);
            plainMemories[k] = CreateClipMemory(*clips[k], heap);
            plainCurves[k].resize(kControllerBenchCurves);
        }
        plainValues.resize(kControllerBenchBones * 7);

        const uint32_t floatType[] = {kFloatType, kFloatType, kFloatType};
        parameters = CreateValueArrayConstant(floatType, 3, heap);
        for (uint32_t i = 0; i < 3; ++i)
            parameters->m_ValueArray[i].m_ID = i + 1;
        parameterDefaults = CreateValueArray(*parameters, heap);
        BlendTreeNodeConstant* nodes[1 + kControllerBenchLeaves];
        const uint32_t children[kControllerBenchLeaves] = {1, 2, 3, 4};
        const BlendPosition positions[kControllerBenchLeaves] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        nodes[0] = CreateBlend2dNode(1, 2, kBlend2dFreeformCartesian, kControllerBenchLeaves, children, positions, heap);
        for (uint32_t k = 0; k < kControllerBenchLeaves; ++k)
            nodes[1 + k] = CreateBlendTreeLeafNode(k, 1.0f, false, 0.0f, heap);
        tree = CreateBlendTree(nodes, 1 + kControllerBenchLeaves, heap);
        // Three states: the blend tree, then two single clips reached on a parameter never raised.
        for (uint32_t k = 0; k < 2; ++k)
        {
            singleTrees[k] = CreateSingleClipBlendTree(k, heap);
            conditions[k] = CreateConditionConstant(kConditionGreater, 3, 0.5f, 0.0f, heap);
            transitions[k] = CreateTransitionConstant(&conditions[k], 1, k + 1, 0.25f, 0.0f, false, k + 1, 0, heap);
        }
        states[0] = CreateStateConstant(&transitions[0], 1, 1.0f, false, false, 0.0f, &tree, 1, 1, 0, 0, true, heap);
        states[1] = CreateStateConstant(&transitions[1], 1, 1.0f, false, false, 0.0f, &singleTrees[0], 1, 2, 0, 0, true, heap);
        states[2] = CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &singleTrees[1], 1, 3, 0, 0, true, heap);
        machine = CreateStateMachineConstant(states, 3, 0, nullptr, 0, 1, heap);
        layer = CreateLayerConstant(0, 0, heap);
        controller = CreateControllerConstant(1, &layer, 1, &machine, parameters, parameterDefaults, heap);
        clipSet = CreateLayerClipSet(*controller, heap);
        std::vector<uint32_t> types(kControllerBenchBones, kPositionType);
        types.insert(types.end(), kControllerBenchBones, kQuaternionType);
        clipSet->m_AnimatedValues = CreateValueArrayConstant(types.data(), uint32_t(types.size()), heap);
        clipSet->m_IntegerTableStride = 4;
        // Slots: the tree's four leaves, then the two single-clip states' clips 0 and 1.
        for (uint32_t k = 0; k < clipSet->m_ClipCounts[0]; ++k)
        {
            LayerClipSlot& slot = clipSet->m_Clips[0][k];
            slot.m_Clip = muscles[k % kControllerBenchLeaves];
            slot.m_ClipID = int32_t(k);
            slot.m_CurveCount = kControllerBenchCurves;
            slot.m_CurveIndices[kSlotPositions] = positionIndices.data();
            slot.m_CurveIndices[kSlotQuaternions] = rotationIndices.data();
        }
        clipSet->m_LayerMasks[0] = CreateValueArrayMask(*clipSet->m_AnimatedValues, heap);
        ValueArrayMaskSet(*clipSet->m_LayerMasks[0], true);
        defaults = CreateValueArray(*clipSet->m_AnimatedValues, heap);
        bindings.m_Values = clipSet->m_AnimatedValues;
        bindings.m_DefaultValues = defaults;
        bindings.m_Controller = controller;
        bindings.m_ClipSet = clipSet;
        CreateAvatarEvaluationSet(set, nullptr, true, XformIdentity(), heap);
        bindings.m_Avatar = set.m_AvatarConstant;
        CreateControllerEvaluationSet(set, *controller, *clipSet, heap);
        set.m_ControllerMemory->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[0] = 1.0f;
        // The state machine's report: the one state with its four weighted leaves.
        StateMachineOutput& o = *set.m_AvatarScratch->m_ControllerScratch->m_StateMachineOutputs[0];
        o.blendWeight = 0.0f;
        MotionSetOutput& current = o.current.motionSets[0];
        current.leafCount = kControllerBenchLeaves;
        for (uint32_t k = 0; k < kControllerBenchLeaves; ++k)
        {
            current.clipIndices[k] = int32_t(k);
            current.weights[k] = weights[k];
            current.reverse[k] = false;
            current.mirror[k] = false;
            current.cycleOffsets[k] = 0.0f;
        }
        o.next.motionSets[0].leafCount = 0;
    }
    ~ControllerBench()
    {
        DestroyAnimatorEvaluationSet(set, nullptr, nullptr, heap);
        DestroyValueArray(defaults, heap);
        DestroyLayerClipSet(clipSet, heap);
        DestroyControllerConstant(controller, heap);
        DestroyLayerConstant(layer, heap);
        DestroyStateMachineConstant(machine, heap);
        for (StateConstant* s : states)
            DestroyStateConstant(s, heap);
        DestroyBlendTree(tree, heap);
        for (uint32_t k = 0; k < 2; ++k)
        {
            DestroyBlendTree(singleTrees[k], heap);
            DestroyTransitionConstant(transitions[k], heap);
            DestroyConditionConstant(conditions[k], heap);
        }
        for (uint32_t k = 0; k < kControllerBenchLeaves; ++k)
        {
            DestroyClipMemory(plainMemories[k], heap);
            DestroyClipMuscleConstantDeltas(muscles[k], heap);
            DestroyClip(clips[k], heap);
        }
        DestroyValueArray(parameterDefaults, heap);
        DestroyValueArrayConstant(parameters, heap);
    }

    void Controller(float time)
    {
        StateMachineOutput& o = *set.m_AvatarScratch->m_ControllerScratch->m_StateMachineOutputs[0];
        o.current.previousTime = o.current.time;
        o.current.time = time;
        EvaluateController(bindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, *set.m_ClipMemories);
    }

    // The same four clip evaluations and the same blend: positions summed by weight, rotations summed
    // with the sign of the running sum and normalised.
    void Plain(float time)
    {
        const float t = time - std::floor(time);
        for (uint32_t k = 0; k < kControllerBenchLeaves; ++k)
        {
            ClipOutput output;
            output.m_Values = plainCurves[k].data();
            EvaluateClip(*clips[k], t, *plainMemories[k], output);
        }
        for (uint32_t b = 0; b < kControllerBenchBones; ++b)
        {
            float p[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < kControllerBenchLeaves; ++k)
            {
                const float* c = plainCurves[k].data() + b * 7;
                const float w = weights[k];
                for (int i = 0; i < 3; ++i)
                    p[i] += w * c[i];
                const float dot = q[0] * c[3] + q[1] * c[4] + q[2] * c[5] + q[3] * c[6];
                const float sw = dot < 0.0f ? -w : w;
                for (int i = 0; i < 4; ++i)
                    q[i] += sw * c[3 + i];
            }
            const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            float* out = plainValues.data() + b * 7;
            for (int i = 0; i < 3; ++i)
                out[i] = p[i];
            for (int i = 0; i < 4; ++i)
                out[3 + i] = q[i] / n;
        }
    }
};

void BM_EvaluateControllerAgainstPlainLoop(benchmark::State& state)
{
    ControllerBench bench;
    double controllerSeconds = 0.0, plainSeconds = 0.0;
    uint64_t frames = 0;
    float time = 0.0f;
    constexpr int kFramesPerTurn = 200;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        float t = time;
        for (int f = 0; f < kFramesPerTurn; ++f, t += 1.0f / 60.0f)
            bench.Controller(t);
        auto middle = std::chrono::steady_clock::now();
        t = time;
        for (int f = 0; f < kFramesPerTurn; ++f, t += 1.0f / 60.0f)
            bench.Plain(t);
        auto end = std::chrono::steady_clock::now();
        time = t;
        controllerSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        frames += kFramesPerTurn;
        benchmark::DoNotOptimize(bench.set.m_Output->m_Values->m_PositionValues[0]);
        benchmark::DoNotOptimize(bench.plainValues.data());
    }
    state.counters["controller_us"] = controllerSeconds / double(frames) * 1e6;
    state.counters["plain_us"] = plainSeconds / double(frames) * 1e6;
    state.counters["ratio"] = controllerSeconds / plainSeconds;
}
BENCHMARK(BM_EvaluateControllerAgainstPlainLoop)->Unit(benchmark::kMillisecond);

constexpr int kCrowdCharacters = 1000;
constexpr int kCrowdFrames = 300;

// One character's own records over the shared controller, clips and bindings; its blend position
// weighs all four leaves of the tree.
struct CrowdCharacter
{
    const ControllerBench& shared;
    AnimationHeapAllocator heap{kMemAnimation};
    AnimatorEvaluationSet set;
    explicit CrowdCharacter(const ControllerBench& s) : shared(s)
    {
        CreateAvatarEvaluationSet(set, nullptr, true, XformIdentity(), heap);
        CreateControllerEvaluationSet(set, *s.controller, *s.clipSet, heap);
        set.m_ControllerMemory->m_Values->m_FloatValues[0] = 0.3f;
        set.m_ControllerMemory->m_Values->m_FloatValues[1] = 0.6f;
        set.m_Input->m_DeltaTime = 1.0f / 60.0f;
    }
    ~CrowdCharacter() { DestroyAnimatorEvaluationSet(set, nullptr, nullptr, heap); }
    static int32_t Job(void* userData)
    {
        CrowdCharacter& c = *static_cast<CrowdCharacter*>(userData);
        ControllerBindings bindings = c.shared.bindings;
        bindings.m_Avatar = c.set.m_AvatarConstant;
        EvaluateStateMachines(*c.set.m_AvatarConstant, *c.set.m_Input, *c.set.m_Output, *c.set.m_AvatarMemory,
                              *c.set.m_AvatarScratch, c.set.m_ControllerConstant);
        EvaluateController(bindings, *c.set.m_Input, *c.set.m_Output, *c.set.m_AvatarMemory, *c.set.m_AvatarScratch,
                           *c.set.m_ClipMemories);
        IntegrateAvatarX(*c.set.m_AvatarConstant, *c.set.m_Input, *c.set.m_Output, *c.set.m_AvatarMemory, *c.set.m_AvatarScratch);
        return 1;
    }
};

void BM_ThousandCharactersOnWorkersAgainstGodotTree(benchmark::State& state)
{
    // Godot first and alone, so that the two never share the machine.
    const GodotAnimationPeerResult godot = RunGodotAnimationPeer(kCrowdCharacters, kCrowdFrames, "TreePeer.tscn");
    ControllerBench shared;
    std::vector<std::unique_ptr<CrowdCharacter>> characters;
    for (int i = 0; i < kCrowdCharacters; ++i)
        characters.push_back(std::make_unique<CrowdCharacter>(shared));
    const int workers = std::clamp(GetPhysicalProcessorCount() - 1, 1, int(JobScheduler::kMaxWorkers));
    JobScheduler scheduler(workers, JobScheduler::kGroupCount, -1);
    std::vector<int32_t> results(kCrowdCharacters, 0);
    double seconds = 0.0;
    uint64_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kCrowdFrames; ++f)
        {
            const JobGroupID group = scheduler.BeginGroup(kCrowdCharacters);
            for (int i = 0; i < kCrowdCharacters; ++i)
                scheduler.SubmitJob(group, &CrowdCharacter::Job, characters[i].get(), &results[i]);
            scheduler.WaitForGroup(group);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += kCrowdFrames;
        benchmark::DoNotOptimize(characters.back()->set.m_Output->m_Values->m_PositionValues[0]);
    }
    const double engineMs = seconds / double(frames) * 1e3;
    state.counters["engine_ms"] = engineMs;
    state.counters["workers"] = workers;
    if (godot.ran)
    {
        state.counters["godot_ms"] = godot.msPerFrame;
        state.counters["godot_over_engine"] = godot.msPerFrame / engineMs;
    }
}
BENCHMARK(BM_ThousandCharactersOnWorkersAgainstGodotTree)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
