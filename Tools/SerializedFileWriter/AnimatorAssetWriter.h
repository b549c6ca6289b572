#pragma once
// Animator assets for data files: generic clips that turn bones about z, a generic avatar of a
// transform hierarchy given by its paths, and controllers of a row of single-clip states, each
// leaving at its exit time for the next; every record built in the asset's own block allocator.
// Header only: programs that use it link the animation layer.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Tools/SerializedFileWriter/AnimationClipWriter.h"

// Each bone's rotation about z goes from fromDegrees to toDegrees over one second (30 samples a
// second, four dense curves a bone), plus phase degrees per bone index. A forward speed other than 0
// adds root motion: the clip's motion translation runs along z at that many units a second.
inline bool BuildBoneTurnClip(AnimationClip& clip, const std::vector<std::string>& bonePaths, float fromDegrees, float toDegrees,
                              float phase = 0.0f, bool loop = false, float forwardSpeed = 0.0f)
{
    clip.SetAnimationType(AnimationClip::kGeneric);
    StoredMuscleClipCurves curves;
    const uint32_t rotationCurves = 4 * (uint32_t)bonePaths.size();
    curves.denseCurveCount = rotationCurves + (forwardSpeed != 0.0f ? 3 : 0);
    for (int frame = 0; frame <= 30; ++frame)
    {
        for (size_t b = 0; b < bonePaths.size(); ++b)
        {
            const float degrees = fromDegrees + (toDegrees - fromDegrees) * (float)frame / 30.0f + phase * (float)b;
            const float half = 0.5f * degrees * 3.14159265f / 180.0f;
            curves.denseSamples.insert(curves.denseSamples.end(), {0.0f, 0.0f, std::sin(half), std::cos(half)});
        }
        if (forwardSpeed != 0.0f)
            curves.denseSamples.insert(curves.denseSamples.end(), {0.0f, 0.0f, forwardSpeed * (float)frame / 30.0f});
    }
    for (uint32_t i = 0; i < curves.denseCurveCount; ++i)
        curves.values.push_back(ValueConstant{i, 0, kFloatType, i});
    StoredMuscleClipSettings settings;
    settings.stopTime = 1.0f;
    settings.loopTime = loop;
    if (!BuildClipMuscleConstant(clip, curves, settings, false))
        return false;
    for (const std::string& path : bonePaths)
    {
        GenericBinding rotation;
        CreateTransformBinding(path, 2, rotation);
        clip.GetBindingConstant().genericBindings.push_back(rotation);
    }
    if (forwardSpeed != 0.0f)
    {
        ClipMuscleConstant& muscle = *clip.GetMuscleClip();
        for (uint32_t i = 0; i < 3; ++i)
        {
            GenericBinding motion;
            CreateGenericBinding("", ClassID_Animator, 0, i == 0 ? "MotionT.x" : i == 1 ? "MotionT.y" : "MotionT.z", false, motion);
            clip.GetBindingConstant().genericBindings.push_back(motion);
            muscle.m_IndexArray[i] = (int32_t)(rotationCurves + i);
        }
        ComputeClipMotionStartStop(muscle);
    }
    return true;
}

// paths[0] is the root (""); each later path's parent is the path before its last "/" (which must
// come earlier). Rest positions are 0.5 up from the parent. A root-motion bone other than -1 (0:
// the root itself) carries the clips' motion.
inline bool BuildGenericAvatar(Avatar& avatar, const std::vector<std::string>& paths, int32_t rootMotionBone = -1)
{
    AnimationBlockAllocator& a = avatar.GetAllocator();
    const uint32_t count = (uint32_t)paths.size();
    Skeleton* skeleton = CreateSkeleton(count, 0, a);
    SkeletonPose* pose = skeleton != nullptr ? CreateSkeletonPose(*skeleton, a) : nullptr;
    uint32_t* names = AllocateAnimationArray<uint32_t>(a, count);
    if (pose == nullptr || names == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_ID[i] = names[i] = BindingHash(paths[i]);
        const size_t slash = paths[i].rfind('/');
        const std::string parent = i == 0 ? std::string() : slash == std::string::npos ? std::string() : paths[i].substr(0, slash);
        int32_t parentIndex = -1;
        for (uint32_t p = 0; i > 0 && p < i; ++p)
            if (paths[p] == parent)
                parentIndex = (int32_t)p;
        skeleton->m_Node[i].m_ParentId = parentIndex;
        pose->m_X[i].t = float4(0.0f, i == 0 ? 0.0f : 0.5f, 0.0f, 0.0f);
        avatar.GetTOS()[names[i]] = paths[i];
    }
    AvatarConstant* constant = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, rootMotionBone, XformIdentity(), a);
    if (constant == nullptr)
        return false;
    constant->m_SkeletonNameIDCount = count;
    constant->m_SkeletonNameIDArray = names;
    avatar.AdoptConstant(constant, 0);
    return true;
}

// One layer of weight 1 over one machine: state s plays clip s % clips.size() and, unless it is
// the last, leaves at its exit time for state s + 1 in a quarter-second transition. The states
// are named names[s] (paths "Base Layer.<name>"); one float parameter "Speed".
inline bool BuildStateRowController(AnimatorController& controller, const std::vector<AnimationClip*>& clips,
                                    const std::vector<std::string>& names)
{
    AnimationBlockAllocator& a = controller.GetAllocator();
    const uint32_t types[1] = {kFloatType};
    ValueArrayConstant* parameters = CreateValueArrayConstant(types, 1, a);
    if (parameters == nullptr || clips.empty() || names.empty())
        return false;
    parameters->m_ValueArray[0].m_ID = BindingHash(std::string("Speed"));
    ValueArray* defaults = CreateValueArray(*parameters, a);
    const uint32_t stateCount = (uint32_t)names.size();
    std::vector<StateConstant*> states(stateCount, nullptr);
    for (uint32_t s = 0; s < stateCount; ++s)
    {
        TransitionConstant* next = nullptr;
        if (s + 1 < stateCount)
        {
            ConditionConstant* atEnd = CreateConditionConstant(kConditionExitTime, 0, 0.0f, 1.0f, a);
            next = atEnd != nullptr ? CreateTransitionConstant(&atEnd, 1, s + 1, 0.25f, 0.0f, false, s + 1, 0, a) : nullptr;
            if (next == nullptr)
                return false;
        }
        BlendTreeConstant* tree = CreateSingleClipBlendTree(s % (uint32_t)clips.size(), a);
        const uint32_t name = BindingHash(names[s]);
        const std::string pathText = "Base Layer." + names[s];
        const uint32_t path = BindingHash(pathText);
        if (tree == nullptr)
            return false;
        states[s] = CreateStateConstant(next != nullptr ? &next : nullptr, next != nullptr ? 1 : 0, 1.0f, false, false, 0.0f, &tree,
                                        1, name, path, 0, false, a);
        if (states[s] == nullptr)
            return false;
        controller.GetTOS()[name] = names[s];
        controller.GetTOS()[path] = pathText;
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states.data(), stateCount, 0, nullptr, 0, 1, a);
    LayerConstant* layer = CreateLayerConstant(0, 0, a);
    if (machine == nullptr || layer == nullptr || defaults == nullptr)
        return false;
    layer->m_DefaultWeight = 1.0f;
    ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, a);
    if (constant == nullptr)
        return false;
    controller.AdoptConstant(constant, 0);
    controller.GetAnimationClipList().clear();
    for (AnimationClip* clip : clips)
        controller.GetAnimationClipList().push_back(PPtr<AnimationClip>(clip));
    return true;
}
