#pragma once
// A controller that scripts steer through its parameters: states "Idle", "Walk" and "Jump" (paths
// "Base Layer.<name>", all looping, state s plays clip s % clips.size()); Idle goes to Walk while the
// bool "Moving" is set and back when it is cleared, Idle goes to Jump on the trigger "Jump", and Jump
// returns to Idle at its exit time; every transition takes a quarter of the source state. Parameters:
// float "Speed", int "Count", bool "Moving", trigger "Jump". Layer 0 is "Base Layer"; a second layer
// (when asked for) "Upper" plays the same machine. Header only: programs that use it link the
// animation layer.
#include <string>
#include <vector>

#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

namespace steering
{
inline const char* const kStateNames[3] = {"Idle", "Walk", "Jump"};
inline const char* const kLayerNames[2] = {"Base Layer", "Upper"};
constexpr float kTransitionDuration = 0.25f;

inline uint32_t TransitionNameHash(const char* from, const char* to)
{
    return BindingHash(std::string(from) + " -> " + to);
}
inline uint32_t TransitionUserHash(const char* from, const char* to)
{
    return BindingHash(std::string("user ") + from + " -> " + to);
}
} // namespace steering

inline bool BuildSteeringController(AnimatorController& controller, const std::vector<AnimationClip*>& clips, uint32_t layerCount = 1)
{
    AnimationBlockAllocator& a = controller.GetAllocator();
    const uint32_t types[4] = {kFloatType, kIntType, kBoolType, kTriggerType};
    const char* names[4] = {"Speed", "Count", "Moving", "Jump"};
    ValueArrayConstant* parameters = CreateValueArrayConstant(types, 4, a);
    if (parameters == nullptr || clips.empty() || layerCount == 0 || layerCount > 2)
        return false;
    for (uint32_t i = 0; i < 4; ++i)
        parameters->m_ValueArray[i].m_ID = BindingHash(std::string(names[i]));
    ValueArray* defaults = CreateValueArray(*parameters, a);
    const uint32_t moving = BindingHash(std::string("Moving"));
    const uint32_t jump = BindingHash(std::string("Jump"));

    auto transition = [&](uint32_t mode, uint32_t eventID, float exitTime, uint32_t from, uint32_t to) -> TransitionConstant* {
        ConditionConstant* condition = CreateConditionConstant(mode, eventID, 0.0f, exitTime, a);
        if (condition == nullptr)
            return nullptr;
        return CreateTransitionConstant(&condition, 1, to, steering::kTransitionDuration, 0.0f, false,
                                        steering::TransitionNameHash(steering::kStateNames[from], steering::kStateNames[to]),
                                        steering::TransitionUserHash(steering::kStateNames[from], steering::kStateNames[to]), a);
    };
    std::vector<std::vector<TransitionConstant*>> out(3);
    out[0].push_back(transition(kConditionIf, moving, 0.0f, 0, 1));
    out[0].push_back(transition(kConditionIf, jump, 0.0f, 0, 2));
    out[1].push_back(transition(kConditionIfNot, moving, 0.0f, 1, 0));
    out[2].push_back(transition(kConditionExitTime, 0, 1.0f, 2, 0));
    std::vector<StateConstant*> states(3, nullptr);
    for (uint32_t s = 0; s < 3; ++s)
    {
        for (TransitionConstant* t : out[s])
            if (t == nullptr)
                return false;
        BlendTreeConstant* tree = CreateSingleClipBlendTree(s % (uint32_t)clips.size(), a);
        if (tree == nullptr)
            return false;
        const std::string name = steering::kStateNames[s];
        const std::string path = std::string("Base Layer.") + name;
        const uint32_t nameHash = BindingHash(name);
        const uint32_t pathHash = BindingHash(path);
        states[s] = CreateStateConstant(out[s].data(), (uint32_t)out[s].size(), 1.0f, false, false, 0.0f, &tree, 1, nameHash,
                                        pathHash, BindingHash(std::string("tag ") + name), true, a);
        if (states[s] == nullptr)
            return false;
        controller.GetTOS()[nameHash] = name;
        controller.GetTOS()[pathHash] = path;
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states.data(), 3, 0, nullptr, 0, 1, a);
    std::vector<LayerConstant*> layers;
    for (uint32_t l = 0; l < layerCount; ++l)
    {
        layers.push_back(CreateLayerConstant(0, 0, a));
        if (layers.back() == nullptr)
            return false;
        layers.back()->m_DefaultWeight = 1.0f;
        const uint32_t layerHash = BindingHash(std::string(steering::kLayerNames[l]));
        layers.back()->m_Binding = layerHash;
        controller.GetTOS()[layerHash] = steering::kLayerNames[l];
    }
    if (machine == nullptr || defaults == nullptr)
        return false;
    ControllerConstant* constant = CreateControllerConstant(layerCount, layers.data(), 1, &machine, parameters, defaults, a);
    if (constant == nullptr)
        return false;
    controller.AdoptConstant(constant, 0);
    controller.GetAnimationClipList().clear();
    for (AnimationClip* clip : clips)
        controller.GetAnimationClipList().push_back(PPtr<AnimationClip>(clip));
    return true;
}
