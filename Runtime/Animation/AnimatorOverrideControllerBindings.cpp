// KavraEngine.AnimatorOverrideController: clips and base controllers cross as bare instance IDs,
// never resolved here, so a destroyed one is stored as what it was.
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingArrays.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Forms a reference without a null test, so it relies on ResolveScriptSelf raising a managed
// exception, not returning, when the object is null or dead.
AnimatorOverrideController& OverrideSelf(MonoObject* self)
{
    return *ResolveScriptSelf<AnimatorOverrideController>(self);
}

template<class T>
PPtr<T> ReferenceOf(MonoObject* wrapper)
{
    // T gives the reference its type and nothing more: the object's class is not checked here. The
    // check comes when WrapperOf reads the reference back.
    return PPtr<T>(GetInstanceIDFromManagedWrapper(wrapper));
}

// The wrapper of what the reference names when that is alive and of the class; else null.
template<class T>
MonoObject* WrapperOf(const PPtr<T>& reference)
{
    // Looked up afresh on each call, so one stored reference can give a wrapper now and null after
    // its object is destroyed.
    T* object = CastInstanceIDToObject<T>(reference.GetInstanceID());
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

void AnimatorOverrideController_Internal_CreateAnimationSet(MonoObject* self)
{
    // Takes self as it is, without OverrideSelf: the native object that OverrideSelf would resolve
    // is the one being created here.
    CreateObjectForScript(self, ClassID_AnimatorOverrideController);
}

MonoObject* AnimatorOverrideController_get_runtimeAnimatorController(MonoObject* self)
{
    // Null covers two cases that scripts cannot tell apart: no base was set, or the base that was
    // set is gone.
    return WrapperOf(OverrideSelf(self).GetAnimatorController());
}

void AnimatorOverrideController_set_runtimeAnimatorController(MonoObject* self, MonoObject* controller)
{
    OverrideSelf(self).SetAnimatorController(ReferenceOf<RuntimeAnimatorController>(controller));
}

MonoObject* AnimatorOverrideController_Internal_GetClipByName(MonoObject* self, MonoString* name, MonoBoolean effective)
{
    // A statement of its own, so that a null or dead self raises before the name is turned into a
    // std::string.
    AnimatorOverrideController& controller = OverrideSelf(self);
    // Null comes back for an unknown name, for a base clip without an entry, and for a reference
    // whose clip is dead.
    return WrapperOf(controller.GetClip(ScriptingStringRefToStdString(name), effective != 0));
}

void AnimatorOverrideController_Internal_SetClipByName(MonoObject* self, MonoString* name, MonoObject* clip)
{
    AnimatorOverrideController& controller = OverrideSelf(self);
    // A name that matches no base clip changes nothing, and the script gets no sign of it.
    controller.SetClip(ScriptingStringRefToStdString(name), ReferenceOf<AnimationClip>(clip));
}

MonoObject* AnimatorOverrideController_Internal_GetClip(MonoObject* self, MonoObject* originalClip,
                                                        MonoBoolean effective)
{
    return WrapperOf(OverrideSelf(self).GetClip(ReferenceOf<AnimationClip>(originalClip), effective != 0));
}

void AnimatorOverrideController_Internal_SetClip(MonoObject* self, MonoObject* originalClip, MonoObject* overrideClip)
{
    OverrideSelf(self).SetClip(ReferenceOf<AnimationClip>(originalClip), ReferenceOf<AnimationClip>(overrideClip));
}

MonoArray* AnimatorOverrideController_GetOriginalClips(MonoObject* self)
{
    return PPtrVectorToScriptingArray(OverrideSelf(self).GetOriginalClips(), ClassID_AnimationClip);
}

MonoArray* AnimatorOverrideController_GetOverrideClips(MonoObject* self)
{
    // One element per base clip: a clip without an entry stands in its own place, so the array is
    // not just the list of replacements.
    return PPtrVectorToScriptingArray(OverrideSelf(self).GetOverrideClips(), ClassID_AnimationClip);
}

// Each row pairs with the function above whose name is the class, an underscore and the method, so
// a rename has to be made in both places.
const InternalCallEntry kAnimatorOverrideControllerBindings[] = {
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, Internal_CreateAnimationSet),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, get_runtimeAnimatorController),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, set_runtimeAnimatorController),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, Internal_GetClipByName),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, Internal_SetClipByName),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, Internal_GetClip),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, Internal_SetClip),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, GetOriginalClips),
    KAVRA_ANIMATION_CALL(AnimatorOverrideController, GetOverrideClips),
};
// The count is written again in the registration call below. A new row stops the build here until
// the number is raised, and the one below must follow it.
static_assert(sizeof(kAnimatorOverrideControllerBindings) / sizeof(kAnimatorOverrideControllerBindings[0]) == 9,
              "the override controller binds 9 calls");
} // namespace

void RegisterAnimatorOverrideControllerBindings() { RegisterInternalCallTable(kAnimatorOverrideControllerBindings, 9); }
