#pragma once
#include <cstring>
// The controller and avatar fuzz body: arbitrary bytes opened as a serialized file of avatars,
// animator controllers, override controllers and animators (read by whichever reader the file
// asks for), every constant kept walked to its leaves through its counts and indices and every
// controller kept played by an Animator (with the file's first avatar) for a few updates, the
// override controllers' lists and bindings and each animator's stored fields and references taken.
// Nothing may crash or read outside a block.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TestGameObjects.h"

namespace AnimatorConstantsFuzz
{
struct Outcome
{
    int avatars = 0, avatarConstants = 0;
    int controllers = 0, controllerConstants = 0;
    int overrideControllers = 0, overrideEntries = 0;
    int animators = 0;
    int playedControllers = 0; // controllers kept and played by an animator that came up
    uint64_t checksum = 0; // every value visited, so that nothing is optimised away
};

inline void Visit(const Skeleton* skeleton, Outcome& o)
{
    if (skeleton == nullptr)
        return;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const Node& node = skeleton->m_Node[i];
        o.checksum += skeleton->m_ID[i];
        if (node.m_ParentId >= 0)
            o.checksum += skeleton->m_Node[node.m_ParentId].m_AxesId;
        if (node.m_AxesId >= 0)
            o.checksum += skeleton->m_AxesArray[node.m_AxesId].m_Type;
    }
}

inline void UseAvatar(Avatar& avatar, Outcome& o)
{
    ++o.avatars;
    const AvatarConstant* c = avatar.GetAsset();
    if (c == nullptr)
        return;
    ++o.avatarConstants;
    Visit(c->m_AvatarSkeleton.Get(), o);
    Visit(c->m_RootMotionSkeleton.Get(), o);
    const uint32_t nodes = c->m_AvatarSkeleton.IsNull() ? 0 : c->m_AvatarSkeleton->m_Count;
    if (c->m_RootMotionBoneIndex >= 0 && !c->m_AvatarSkeleton.IsNull())
        o.checksum += c->m_AvatarSkeleton->m_ID[c->m_RootMotionBoneIndex];
    for (uint32_t i = 0; i < c->m_HumanSkeletonIndexCount; ++i)
        if (c->m_HumanSkeletonIndexArray[i] >= 0)
            o.checksum += c->m_AvatarSkeleton->m_ID[c->m_HumanSkeletonIndexArray[i]] + nodes;
    if (c->m_Human.IsNull())
        return;
    const Human& human = *c->m_Human;
    Visit(human.m_Skeleton.Get(), o);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        if (human.m_HumanBoneIndex[b] >= 0)
            o.checksum += human.m_Skeleton->m_ID[human.m_HumanBoneIndex[b]];
        if (human.m_ColliderIndex[b] >= 0)
            o.checksum += human.m_ColliderArray[human.m_ColliderIndex[b]].m_Type;
    }
    for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull())
            for (int32_t i = 0; i < kHandBoneCount; ++i)
                if ((*hand)->m_HandBoneIndex[i] >= 0)
                    o.checksum += human.m_Skeleton->m_ID[(*hand)->m_HandBoneIndex[i]];
}

inline void Visit(const BlendTreeConstant& tree, Outcome& o)
{
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
        for (uint32_t i = 0; i < node.m_ChildCount; ++i)
            o.checksum += node.m_ChildIndices[i];
        if (!node.m_Blend1dData.IsNull())
            for (uint32_t i = 0; i < node.m_Blend1dData->m_ChildCount; ++i)
            {
                // The bits, not the value: thresholds from damaged data may be negative or NaN.
                uint32_t bits = 0;
                memcpy(&bits, &node.m_Blend1dData->m_ChildThresholdArray[i], sizeof(bits));
                o.checksum += bits;
            }
        if (!node.m_Blend2dData.IsNull())
            for (uint32_t i = 0; i < node.m_Blend2dData->m_ChildNeighborListCount; ++i)
                for (uint32_t k = 0; k < node.m_Blend2dData->m_ChildNeighborListArray[i].m_NeighborCount; ++k)
                    o.checksum += node.m_Blend2dData->m_ChildNeighborListArray[i].m_NeighborArray[k];
    }
}

inline void UseController(AnimatorController& controller, Outcome& o)
{
    ++o.controllers;
    const ControllerConstant* c = controller.GetAsset();
    if (c == nullptr)
        return;
    ++o.controllerConstants;
    for (uint32_t l = 0; l < c->m_LayerCount; ++l)
        o.checksum += c->m_LayerArray[l]->m_Binding;
    for (uint32_t m = 0; m < c->m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *c->m_StateMachineArray[m];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
                for (uint32_t k = 0; k < state.m_TransitionConstantArray[t]->m_ConditionConstantCount; ++k)
                    o.checksum += state.m_TransitionConstantArray[t]->m_ConditionConstantArray[k]->m_EventID;
            for (uint32_t k = 0; k < state.m_MotionSetCount; ++k)
            {
                o.checksum += (uint32_t)state.m_BlendTreeConstantIndexArray[k];
                for (uint32_t i = 0; i < state.m_LeafInfoArray[k].m_Count; ++i)
                    o.checksum += state.m_LeafInfoArray[k].m_IDArray[i];
            }
            for (uint32_t k = 0; k < state.m_BlendTreeCount; ++k)
                Visit(*state.m_BlendTreeConstantArray[k], o);
        }
    }
    if (!c->m_Values.IsNull())
        for (uint32_t i = 0; i < c->m_Values->m_Count; ++i)
            o.checksum += c->m_Values->m_ValueArray[i].m_ID;
}

// Its lists and bindings: the base (when one resolves) is looked up, never trusted to exist.
inline void UseOverrideController(AnimatorOverrideController& controller, Outcome& o)
{
    ++o.overrideControllers;
    o.overrideEntries += (int)controller.GetOverrides().size();
    for (const AnimationClipOverride& entry : controller.GetOverrides())
        o.checksum += (uint32_t)entry.m_OriginalClip.GetInstanceID() + (uint32_t)entry.m_OverrideClip.GetInstanceID();
    for (const PPtr<AnimationClip>& clip : controller.GetAnimationClips())
        o.checksum += (uint32_t)clip.GetInstanceID();
    o.checksum += controller.GetClipBindings() != nullptr ? 1 : 0;
}

inline void UseAnimator(Animator& animator, Outcome& o)
{
    ++o.animators;
    // References of a file read alone resolve to nothing; the stored values are whatever came.
    o.checksum += uint32_t(animator.GetCullingMode()) + animator.GetApplyRootMotion() + animator.GetAnimatePhysics() +
                  animator.GetHasTransformHierarchy() + (animator.GetAvatar() != nullptr) +
                  (animator.GetRuntimeAnimatorController() != nullptr) + animator.IsInitialized();
}

// A kept controller in an Animator on a small hierarchy (the seeds' bone paths), over the avatar
// when one is given: the evaluation set is built from the constant and a few updates run it,
// through the state machines, the transitions and the clip slots.
inline void PlayController(AnimatorController& controller, Avatar* avatar, Outcome& o)
{
    GameObject* root = NewGameObject("Fuzz");
    GameObject* bone = NewGameObject("Bone");
    GameObject* tip = NewGameObject("Tip");
    GetTransform(*bone)->SetParent(GetTransform(*root));
    GetTransform(*tip)->SetParent(GetTransform(*bone));
    Animator* animator = NewObject<Animator>();
    animator->Reset();
    root->AttachComponent(*animator);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(&controller);
    for (float dt : {1.0f / 60.0f, 1.0f / 60.0f, 0.75f, 0.0f})
        animator->Update(dt);
    if (animator->IsInitialized())
        ++o.playedControllers;
    o.checksum += uint32_t(animator->GetLayerCount());
    DeleteGameObjectTree(root);
}

// Once per fuzz process: the animation classes and the object model (test programs have them).
inline void Initialize()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterModule_Animation();
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

inline int RunFileInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    // Avatars and controllers are objects with IDs, so that an animator can hold them.
    std::vector<Avatar*> avatars;
    std::vector<AnimatorController*> controllers;
    file.ForEachObject([&](const ObjectInfo& info) {
        if (info.classID != ClassID_Avatar)
            return;
        avatars.push_back(NewObject<Avatar>());
        file.Read(info, *avatars.back(), "Avatar");
        UseAvatar(*avatars.back(), outcome);
    });
    file.ForEachObject([&](const ObjectInfo& info) {
        if (info.classID != ClassID_AnimatorController)
            return;
        controllers.push_back(NewObject<AnimatorController>());
        file.Read(info, *controllers.back(), "AnimatorController");
        UseController(*controllers.back(), outcome);
    });
    for (AnimatorController* controller : controllers)
        if (controller->GetAsset() != nullptr)
            PlayController(*controller, avatars.empty() ? nullptr : avatars.front(), outcome);
    file.ReadEach<AnimatorOverrideController>(
        ClassID_AnimatorOverrideController, "AnimatorOverrideController",
        [&](AnimatorOverrideController& controller) { UseOverrideController(controller, outcome); });
    file.ReadEach<Animator>(ClassID_Animator, "Animator", [&](Animator& animator) { UseAnimator(animator, outcome); });
    for (AnimatorController* controller : controllers)
        DeleteObjectInternal(controller);
    for (Avatar* avatar : avatars)
        DeleteObjectInternal(avatar);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace AnimatorConstantsFuzz
