#pragma once
// Controllers and generic clips for the Animator binding and character tests: a one-layer (or
// two-layer) controller of states, each a single clip or a 1D blend tree, with float-parameter
// transitions; clips of dense and constant curves with their generic bindings, built through the
// data writer's muscle clip setup.
#include <cstdint>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Tools/SerializedFileWriter/AnimationClipWriter.h"

namespace animtest
{
struct TestStateSpec
{
    std::vector<uint32_t> clips;   // leaf clip IDs; one: a single-clip state
    uint32_t blendParameter = 0;   // with two or more clips: the 1D blend parameter
    std::vector<float> thresholds; // one per clip
};
inline TestStateSpec SingleClipState(uint32_t clip)
{
    return TestStateSpec{{clip}, 0, {}};
}

struct TestTransitionSpec
{
    uint32_t from, to;
    uint32_t parameter;
    float threshold;
    float duration; // of the source state, normalized
};

// Both layers play the same machine; the second, when asked for, has the given skeleton mask. Built
// in the given allocator when one is given (a controller asset's blocks, which free it as a whole).
class TestController
{
public:
    TestController(const std::vector<uint32_t>& parameterIDs, const std::vector<float>& parameterDefaults,
                   const std::vector<TestStateSpec>& stateSpecs, const std::vector<TestTransitionSpec>& transitionSpecs,
                   const std::vector<SkeletonMaskElement>* secondLayerMask = nullptr, AnimationAllocator* blocks = nullptr)
        : owned(blocks == nullptr), alloc(blocks != nullptr ? *blocks : static_cast<AnimationAllocator&>(heap))
    {
        std::vector<uint32_t> types(parameterIDs.size(), kFloatType);
        parameters = CreateValueArrayConstant(types.data(), uint32_t(types.size()), alloc);
        for (size_t i = 0; i < parameterIDs.size(); ++i)
            parameters->m_ValueArray[i].m_ID = parameterIDs[i];
        parameterDefaults_ = CreateValueArray(*parameters, alloc);
        for (size_t i = 0; i < parameterDefaults.size(); ++i)
            parameterDefaults_->m_FloatValues[i] = parameterDefaults[i];

        std::vector<std::vector<TransitionConstant*>> outgoing(stateSpecs.size());
        for (const TestTransitionSpec& t : transitionSpecs)
        {
            conditions.push_back(CreateConditionConstant(kConditionGreater, t.parameter, t.threshold, 0.0f, alloc));
            transitions.push_back(CreateTransitionConstant(&conditions.back(), 1, t.to, t.duration, 0.0f, false,
                                                           uint32_t(transitions.size() + 1), 0, alloc));
            outgoing[t.from].push_back(transitions.back());
        }
        for (size_t s = 0; s < stateSpecs.size(); ++s)
        {
            const TestStateSpec& spec = stateSpecs[s];
            BlendTreeConstant* tree = nullptr;
            if (spec.clips.size() == 1)
                tree = CreateSingleClipBlendTree(spec.clips[0], alloc);
            else
            {
                std::vector<BlendTreeNodeConstant*> nodes;
                std::vector<uint32_t> children;
                for (size_t c = 0; c < spec.clips.size(); ++c)
                    children.push_back(uint32_t(c + 1));
                nodes.push_back(CreateBlend1dNode(spec.blendParameter, uint32_t(children.size()), children.data(),
                                                  spec.thresholds.data(), alloc));
                for (uint32_t clip : spec.clips)
                    nodes.push_back(CreateBlendTreeLeafNode(clip, 1.0f, false, 0.0f, alloc));
                tree = CreateBlendTree(nodes.data(), uint32_t(nodes.size()), alloc);
            }
            trees.push_back(tree);
            states.push_back(CreateStateConstant(outgoing[s].data(), uint32_t(outgoing[s].size()), 1.0f, false, false, 0.0f,
                                                 &trees.back(), 1, uint32_t(s + 1), 0, 0, true, alloc));
        }
        machine = CreateStateMachineConstant(states.data(), uint32_t(states.size()), 0, nullptr, 0, 1, alloc);
        layers.push_back(CreateLayerConstant(0, 0, alloc));
        layers.back()->m_DefaultWeight = 1.0f;
        if (secondLayerMask != nullptr)
        {
            layers.push_back(CreateLayerConstant(0, 0, alloc));
            layers.back()->m_DefaultWeight = 1.0f;
            mask = CreateSkeletonMask(uint32_t(secondLayerMask->size()), secondLayerMask->data(), alloc);
            layers.back()->m_SkeletonMask = mask;
        }
        controller = CreateControllerConstant(uint32_t(layers.size()), layers.data(), 1, &machine, parameters,
                                              parameterDefaults_, alloc);
    }
    ~TestController()
    {
        if (!owned)
            return;
        DestroyControllerConstant(controller, heap);
        for (LayerConstant* layer : layers)
            DestroyLayerConstant(layer, heap);
        DestroySkeletonMask(mask, heap);
        DestroyStateMachineConstant(machine, heap);
        for (StateConstant* s : states)
            DestroyStateConstant(s, heap);
        for (BlendTreeConstant* t : trees)
            DestroyBlendTree(t, heap);
        for (TransitionConstant* t : transitions)
            DestroyTransitionConstant(t, heap);
        for (ConditionConstant* c : conditions)
            DestroyConditionConstant(c, heap);
        DestroyValueArray(parameterDefaults_, heap);
        DestroyValueArrayConstant(parameters, heap);
    }
    TestController(const TestController&) = delete;
    TestController& operator=(const TestController&) = delete;

    AnimationHeapAllocator heap{kMemAnimation};
    ControllerConstant* controller = nullptr;

private:
    bool owned;
    AnimationAllocator& alloc;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* parameterDefaults_ = nullptr;
    std::vector<ConditionConstant*> conditions;
    std::vector<TransitionConstant*> transitions;
    std::vector<BlendTreeConstant*> trees;
    std::vector<StateConstant*> states;
    StateMachineConstant* machine = nullptr;
    std::vector<LayerConstant*> layers;
    SkeletonMask* mask = nullptr;
};

// Curves of a generic clip: dense ones (frame-major samples) and constants, in binding order; the
// bindings cover the dense curves first, then the constants.
struct TestClipCurves
{
    std::vector<GenericBinding> bindings;
    uint32_t denseCurveCount = 0;
    std::vector<float> denseSamples;
    std::vector<float> constants;
    float sampleRate = 30.0f;
    float stopTime = 1.0f;
    bool loop = true;
};

inline GenericBinding TransformBindingOf(const char* path, uint32_t attribute)
{
    GenericBinding b;
    CreateTransformBinding(path, attribute, b);
    return b;
}

inline GenericBinding FloatBindingOf(const char* path, int32_t classID, const char* attribute)
{
    GenericBinding b;
    CreateGenericBinding(path, classID, 0, attribute, false, b);
    return b;
}

inline AnimationClip* MakeGenericClip(const char* name, const TestClipCurves& curves)
{
    AnimationClip* clip = NewClip(name);
    StoredMuscleClipCurves stored;
    stored.denseCurveCount = curves.denseCurveCount;
    stored.sampleRate = curves.sampleRate;
    stored.denseSamples = curves.denseSamples;
    stored.constants = curves.constants;
    // The clip's own value list names each curve once, as stored clips do.
    const uint32_t curveCount = curves.denseCurveCount + uint32_t(curves.constants.size());
    for (uint32_t i = 0; i < curveCount; ++i)
        stored.values.push_back(ValueConstant{i, 0, kFloatType, i});
    StoredMuscleClipSettings settings;
    settings.stopTime = curves.stopTime;
    settings.loopTime = curves.loop;
    if (!BuildClipMuscleConstant(*clip, stored, settings, false))
        return clip;
    for (const GenericBinding& b : curves.bindings)
        clip->GetBindingConstant().genericBindings.push_back(b);
    return clip;
}
} // namespace animtest
