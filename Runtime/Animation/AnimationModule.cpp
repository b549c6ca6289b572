/*
 * Connects the animation classes and their script calls to the engine's module tables.
 * RegisterModule_Animation only hands over two callbacks. The class callback builds the humanoid
 * curve table and then registers eight classes, while the script callback walks a fixed table of
 * binding groups and runs those that exist. Nothing is registered until the module tables invoke
 * the callbacks.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace
{
// These two empty functions give their classes a non-null cleanup callback that does nothing,
// whereas classes such as Motion and Avatar pass null for it.
void CleanupAnimationClipClass() {}
void CleanupOverrideControllerClass() {}

void RegisterAnimationClasses()
{
    // Read without locks by every Animator job afterwards.
    BuildHumanoidCurveTable();
    // After the class ID come the register, initialize and cleanup functions, with one more slot
    // before cleanup that is null in every call here. Keep the positions straight when adding a
    // class.
    Object::RegisterClassCallbacks(ClassID_Animation, &Animation::RegisterClass, &Animation::InitializeClass, nullptr,
                                   &Animation::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_AnimationClip, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                                   nullptr, &CleanupAnimationClipClass);
    Object::RegisterClassCallbacks(ClassID_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Avatar, &Avatar::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_RuntimeAnimatorController, &RuntimeAnimatorController::RegisterClass, nullptr,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AnimatorController, &AnimatorController::RegisterClass,
                                   &AnimatorController::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AnimatorOverrideController, &AnimatorOverrideController::RegisterClass,
                                   &AnimatorOverrideController::InitializeClass, nullptr, &CleanupOverrideControllerClass);
    Object::RegisterClassCallbacks(ClassID_Animator, &Animator::RegisterClass, &Animator::InitializeClass, nullptr,
                                   &Animator::CleanupClass);
}

// Groups take no arguments and return nothing, so one plain table of function pointers can hold
// them all.
typedef void ScriptOperationGroup();

// The module's internal calls go in six groups, registered in this order. A group whose classes
// have no script bindings in the player yet stays empty.
ScriptOperationGroup* const kScriptOperationGroups[] = {
    nullptr,                          // (empty)
    &RegisterAnimatorScriptBindings,  // Animator, AnimationInfo
    &RegisterLegacyAnimationScriptBindings, // AnimationEvent, AnimationClip, AnimationCurve, Animation, AnimationState
    &RegisterAvatarBuilderBindings,   // AvatarBuilder
    &RegisterAvatarAndHumanTraitBindings, // Avatar, HumanTrait
    &RegisterAnimatorOverrideControllerBindings, // AnimatorOverrideController
};

// Runs the groups in table order. The null test is what allows an empty group to keep its place,
// since the first entry would otherwise be a call through a null pointer.
void RegisterAnimationScriptOperations()
{
    for (ScriptOperationGroup* group : kScriptOperationGroups)
        if (group != nullptr)
            group();
}
} // namespace

void RegisterModule_Animation()
{
    AddModuleClassRegistration(&RegisterAnimationClasses);
    AddModuleICallRegistration(&RegisterAnimationScriptOperations);
}
