// KavraEngine.Animation, AnimationState and GameObject.SampleAnimation: the legacy component and
// its states as scripts see them.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The cached class is preferred; the lookup by name covers the time before the common classes are
// filled in. The result is null when the engine assembly is not loaded.
MonoClass* AnimationStateClass()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->animationState != nullptr)
        return common->animationState;
    MonoImage* image = GetEngineAssemblyImage();
    return image != nullptr ? mono_class_from_name(image, "KavraEngine", "AnimationState") : nullptr;
}

// A state going away: its wrapper stays with the script but no longer reaches it.
void ReleaseStateWrapper(uint32_t handle)
{
    // Without a root domain there is no Mono runtime in which to resolve or free the handle, so it
    // is left alone.
    if (mono_get_root_domain() == nullptr)
        return;
    // Clearing the pointer is what makes StateSelf raise on a later script call instead of
    // following a pointer to a destroyed state. A handle without a target skips this step but is
    // still freed.
    if (MonoObject* wrapper = ScriptingGCHandleGetTarget(handle))
        SetManagedRecordPointer(wrapper, nullptr);
    ScriptingGCHandleFree(handle);
}
} // namespace

// Gives the same managed object for the same state while the handle's target lives, so script
// references to one state compare equal. A null state gives null, which lets the callers below
// pass a lookup result straight in.
MonoObject* GetAnimationStateWrapper(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    uint32_t* holder = state->GetScriptHandleHolder();
    // Zero in the holder means that no handle has been made for this state yet.
    if (*holder != 0)
    {
        if (MonoObject* target = ScriptingGCHandleGetTarget(*holder))
            return target;
        // The handle has outlived its target. It is freed so that it does not leak, and zeroed
        // because the creation below can fail and return, which would otherwise leave a freed
        // handle in the holder.
        ScriptingGCHandleFree(*holder);
        *holder = 0;
    }
    MonoObject* wrapper = CreateScriptingObjectOfClass(AnimationStateClass());
    if (wrapper == nullptr)
        return nullptr;
    // The link runs both ways: the wrapper points to the state, and the state's holder keeps the
    // handle to the wrapper. ReleaseStateWrapper undoes both, so a change to one side needs the
    // matching change there.
    SetManagedRecordPointer(wrapper, state);
    *holder = ScriptingGCHandleNew(wrapper);
    return wrapper;
}

namespace
{
// --- Animation ---

Animation& AnimationSelf(MonoObject* self) { return *ResolveScriptSelf<Animation>(self); }

std::string Text(MonoString* value) { return ScriptingStringRefToStdString(value); }

// A missing clip reaches the script as a null reference, and no wrapper is made for it.
MonoObject* ClipWrapper(AnimationClip* clip) { return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr; }

MonoObject* Animation_get_clip(MonoObject* self) { return ClipWrapper(AnimationSelf(self).GetClip()); }
void Animation_set_clip(MonoObject* self, MonoObject* clip)
{
    Animation& animation = AnimationSelf(self);
    // There is no null check here, unlike in AddClip and RemoveClip: a null clip is a legal
    // assignment and is handed to SetClip as null.
    animation.SetClip(ResolveScriptObject<AnimationClip>(clip));
}
// Booleans cross the boundary as MonoBoolean: results are written as exactly 0 or 1, and any
// non-zero argument counts as true.
MonoBoolean Animation_get_playAutomatically(MonoObject* self)
{
    return AnimationSelf(self).GetPlayAutomatically() ? 1 : 0;
}
void Animation_set_playAutomatically(MonoObject* self, MonoBoolean value)
{
    AnimationSelf(self).SetPlayAutomatically(value != 0);
}
// Enum values cross as int32_t, and the number the script passes is handed on unchanged.
int32_t Animation_get_wrapMode(MonoObject* self) { return AnimationSelf(self).GetWrapMode(); }
void Animation_set_wrapMode(MonoObject* self, int32_t value) { AnimationSelf(self).SetWrapMode(value); }
void Animation_INTERNAL_CALL_Stop(MonoObject* self) { AnimationSelf(self).Stop(); }
void Animation_Internal_StopByName(MonoObject* self, MonoString* name)
{
    // Self is resolved in a statement of its own, so it is dealt with before the managed string is
    // converted. The other methods that take arguments keep the same order.
    Animation& animation = AnimationSelf(self);
    animation.Stop(Text(name));
}
void Animation_Internal_RewindByName(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    animation.Rewind(Text(name));
}
void Animation_INTERNAL_CALL_Rewind(MonoObject* self) { AnimationSelf(self).Rewind(); }
void Animation_INTERNAL_CALL_Sample(MonoObject* self) { AnimationSelf(self).Sample(); }
MonoBoolean Animation_get_isPlaying(MonoObject* self) { return AnimationSelf(self).IsPlaying() ? 1 : 0; }
MonoBoolean Animation_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    return animation.IsPlaying(Text(name)) ? 1 : 0;
}
MonoBoolean Animation_Play(MonoObject* self, MonoString* name, int32_t mode)
{
    Animation& animation = AnimationSelf(self);
    return animation.Play(Text(name), mode) ? 1 : 0;
}
void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int32_t mode)
{
    Animation& animation = AnimationSelf(self);
    animation.CrossFade(Text(name), fadeLength, mode);
}
void Animation_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    Animation& animation = AnimationSelf(self);
    animation.Blend(Text(name), targetWeight, fadeLength);
}
MonoObject* Animation_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int32_t queue, int32_t mode)
{
    Animation& animation = AnimationSelf(self);
    // The queued state comes back as a wrapper, or as null when PlayQueued gives no state.
    return GetAnimationStateWrapper(animation.PlayQueued(Text(name), fadeLength, queue, mode));
}
MonoObject* Animation_PlayQueued(MonoObject* self, MonoString* name, int32_t queue, int32_t mode)
{
    Animation& animation = AnimationSelf(self);
    // A plain queued play is a queued cross-fade of length zero; both bindings end in the same
    // native call and differ only in the fade they pass.
    return GetAnimationStateWrapper(animation.PlayQueued(Text(name), 0.0f, queue, mode));
}
void Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int32_t firstFrame, int32_t lastFrame,
                       MonoBoolean addLoopFrame)
{
    Animation& animation = AnimationSelf(self);
    AnimationClip* native = ResolveScriptObject<AnimationClip>(clip);
    // The dereference below relies on RaiseNullException not returning. The name is converted only
    // after this check, so no std::string is alive at the raise, which matters if the raise leaves
    // the frame without running destructors.
    if (native == nullptr)
        RaiseNullException();
    animation.AddClip(*native, Text(newName), firstFrame, lastFrame, addLoopFrame != 0);
}
void Animation_RemoveClip(MonoObject* self, MonoObject* clip)
{
    Animation& animation = AnimationSelf(self);
    AnimationClip* native = ResolveScriptObject<AnimationClip>(clip);
    // As in AddClip, the clip may be dereferenced below only because the raise does not come back.
    if (native == nullptr)
        RaiseNullException();
    animation.RemoveClip(*native);
}
int32_t Animation_GetClipCount(MonoObject* self) { return AnimationSelf(self).GetClipCount(); }
// The overload that removes by name. It is bound under a name of its own, so its table entry stays
// distinct from that of the overload taking a clip.
void Animation_RemoveClip2(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    animation.RemoveClip(Text(name));
}
MonoBoolean Animation_PlayDefaultAnimation(MonoObject* self, int32_t mode)
{
    return AnimationSelf(self).PlayDefaultAnimation(mode) ? 1 : 0;
}
void Animation_INTERNAL_CALL_SyncLayer(MonoObject* self, int32_t layer) { AnimationSelf(self).SyncLayer(layer); }
MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    return GetAnimationStateWrapper(animation.GetState(Text(name)));
}
MonoObject* Animation_GetStateAtIndex(MonoObject* self, int32_t index)
{
    Animation& animation = AnimationSelf(self);
    // The states are built before the count is read, so that the range check and the lookup both
    // see the current list.
    animation.BuildAnimationStates();
    // With three states the valid indices are 0 to 2; with none, every index raises. The lookup
    // below relies on the raise not returning.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseKavraExceptionMessage("Animation State out of bounds!");
    return GetAnimationStateWrapper(animation.GetStateAtIndex(index));
}
int32_t Animation_GetStateCount(MonoObject* self)
{
    Animation& animation = AnimationSelf(self);
    // Builds first, just as GetStateAtIndex does, so a script looping from 0 to this count finds
    // each index valid as long as the states do not change in between.
    animation.BuildAnimationStates();
    return animation.GetStateCount();
}
MonoBoolean Animation_get_animatePhysics(MonoObject* self) { return AnimationSelf(self).GetAnimatePhysics() ? 1 : 0; }
void Animation_set_animatePhysics(MonoObject* self, MonoBoolean value)
{
    AnimationSelf(self).SetAnimatePhysics(value != 0);
}
// A two-valued view of the culling type: true for kBasedOnRenderers alone, so every other type
// reads as false.
MonoBoolean Animation_get_animateOnlyIfVisible(MonoObject* self)
{
    return AnimationSelf(self).GetCullingType() == Animation::kBasedOnRenderers ? 1 : 0;
}
void Animation_set_animateOnlyIfVisible(MonoObject* self, MonoBoolean value)
{
    // Writing the flag replaces whatever culling type was set. False always stores kAlwaysAnimate,
    // so a different type that read as false is not kept when the value is written back.
    AnimationSelf(self).SetCullingType(value != 0 ? Animation::kBasedOnRenderers : Animation::kAlwaysAnimate);
}
int32_t Animation_get_cullingType(MonoObject* self) { return AnimationSelf(self).GetCullingType(); }
void Animation_set_cullingType(MonoObject* self, int32_t value) { AnimationSelf(self).SetCullingType(value); }
// The component keeps no bounds of its own.
void Animation_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // The result is dropped on purpose: self is resolved just so that an unusable one is handled
    // here as in the other calls, before the zero bounds are written.
    AnimationSelf(self);
    *value = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}
// The bounds passed in are ignored, so the getter goes on returning zero bounds whatever a script
// assigns.
void Animation_INTERNAL_set_localBounds(MonoObject* self, const AABB*) { AnimationSelf(self); }

// --- AnimationState ---

AnimationState& StateSelf(MonoObject* self)
{
    // The pointer is the one GetAnimationStateWrapper stored in the wrapper. It is null once
    // ReleaseStateWrapper has run for the state.
    AnimationState* state = static_cast<AnimationState*>(GetManagedRecordPointer(self));
    // A script may hold a wrapper longer than its state exists; using it then ends in a managed
    // null exception. The dereference below relies on the raise not returning.
    if (state == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    return *state;
}

// This and the accessors after it go through StateSelf on every call and keep no native pointer
// between calls, since a state can go away while its wrapper lives on.
MonoBoolean AnimationState_get_enabled(MonoObject* self) { return StateSelf(self).GetEnabled() ? 1 : 0; }
void AnimationState_set_enabled(MonoObject* self, MonoBoolean value) { StateSelf(self).SetEnabled(value != 0); }
float AnimationState_get_weight(MonoObject* self) { return StateSelf(self).GetWeight(); }
void AnimationState_set_weight(MonoObject* self, float value) { StateSelf(self).SetWeight(value); }
int32_t AnimationState_get_wrapMode(MonoObject* self) { return StateSelf(self).GetWrapMode(); }
void AnimationState_set_wrapMode(MonoObject* self, int32_t value) { StateSelf(self).SetWrapMode(value); }
// Scripts see the time in single precision, so a large time comes back rounded.
float AnimationState_get_time(MonoObject* self) { return (float)StateSelf(self).GetTime(); }
void AnimationState_set_time(MonoObject* self, float value) { StateSelf(self).SetTime(value); }
float AnimationState_get_normalizedTime(MonoObject* self)
{
    const AnimationState& state = StateSelf(self);
    // The division is done in double and narrowed afterwards. The result is not wrapped into 0..1:
    // time 3 on a length of 2 gives 1.5.
    return (float)(state.GetTime() / (double)state.GetLength());
}
void AnimationState_set_normalizedTime(MonoObject* self, float value)
{
    AnimationState& state = StateSelf(self);
    // The inverse of the getter: 0.25 on a length of 4 sets the time to 1.
    state.SetTime(value * state.GetLength());
}
float AnimationState_get_speed(MonoObject* self) { return StateSelf(self).GetSpeed(); }
void AnimationState_set_speed(MonoObject* self, float value) { StateSelf(self).SetSpeed(value); }
float AnimationState_get_normalizedSpeed(MonoObject* self)
{
    const AnimationState& state = StateSelf(self);
    // Speed in clip lengths instead of time units: speed 2 on a length of 4 gives 0.5.
    return state.GetSpeed() / state.GetLength();
}
void AnimationState_set_normalizedSpeed(MonoObject* self, float value)
{
    AnimationState& state = StateSelf(self);
    // The inverse of the getter: 0.5 on a length of 4 stores speed 2. It goes through
    // SetSpeedFields, while set_speed goes through SetSpeed, so a change made in only one of those
    // setters may not reach both script properties.
    state.SetSpeedFields(value * state.GetLength());
}
float AnimationState_get_length(MonoObject* self) { return StateSelf(self).GetLength(); }
int32_t AnimationState_get_layer(MonoObject* self) { return StateSelf(self).GetLayer(); }
void AnimationState_set_layer(MonoObject* self, int32_t value) { StateSelf(self).SetLayer(value); }
MonoObject* AnimationState_get_clip(MonoObject* self) { return ClipWrapper(StateSelf(self).GetClip()); }
void AnimationState_AddMixingTransform(MonoObject* self, MonoObject* transform, MonoBoolean recursive)
{
    AnimationState& state = StateSelf(self);
    Transform* native = ResolveScriptObject<Transform>(transform);
    // A mixing transform is required, so null raises here; the reference passed below depends on
    // the raise not returning.
    if (native == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    state.AddMixingTransform(*native, recursive != 0);
}
void AnimationState_RemoveMixingTransform(MonoObject* self, MonoObject* transform)
{
    AnimationState& state = StateSelf(self);
    Transform* native = ResolveScriptObject<Transform>(transform);
    // Removal refuses null in the same way as AddMixingTransform, so both calls fail alike for a
    // script.
    if (native == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    state.RemoveMixingTransform(*native);
}
MonoString* AnimationState_get_name(MonoObject* self)
{
    return CreateScriptingStringFromStdString(StateSelf(self).GetName());
}
void AnimationState_set_name(MonoObject* self, MonoString* value)
{
    AnimationState& state = StateSelf(self);
    state.SetName(Text(value));
}
int32_t AnimationState_get_blendMode(MonoObject* self) { return StateSelf(self).GetBlendMode(); }
void AnimationState_set_blendMode(MonoObject* self, int32_t value) { StateSelf(self).SetBlendMode(value); }

// --- GameObject ---

void GameObject_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    GameObject& gameObject = *ResolveScriptSelf<GameObject>(self);
    AnimationClip* native = ResolveScriptObject<AnimationClip>(clip);
    // Self is resolved before the clip, so an unusable object is met first; the null check then
    // guards the two dereferences of the clip below.
    if (native == nullptr)
        RaiseNullException();
    // The wrap mode is the clip's own. No Animation component or AnimationState is consulted here,
    // so overrides set on those are not passed along.
    SampleAnimation(gameObject, *native, time, native->GetWrapMode());
}

// Ties each managed method to the function of the same name above. A new binding needs its
// function, an entry here and a higher count in the assertion below.
const InternalCallEntry kLegacyAnimationBindings[] = {
    KAVRA_ANIMATION_CALL(Animation, get_clip),
    KAVRA_ANIMATION_CALL(Animation, set_clip),
    KAVRA_ANIMATION_CALL(Animation, get_playAutomatically),
    KAVRA_ANIMATION_CALL(Animation, set_playAutomatically),
    KAVRA_ANIMATION_CALL(Animation, get_wrapMode),
    KAVRA_ANIMATION_CALL(Animation, set_wrapMode),
    KAVRA_ANIMATION_CALL(Animation, INTERNAL_CALL_Stop),
    KAVRA_ANIMATION_CALL(Animation, Internal_StopByName),
    KAVRA_ANIMATION_CALL(Animation, Internal_RewindByName),
    KAVRA_ANIMATION_CALL(Animation, INTERNAL_CALL_Rewind),
    KAVRA_ANIMATION_CALL(Animation, INTERNAL_CALL_Sample),
    KAVRA_ANIMATION_CALL(Animation, get_isPlaying),
    KAVRA_ANIMATION_CALL(Animation, IsPlaying),
    KAVRA_ANIMATION_CALL(Animation, Play),
    KAVRA_ANIMATION_CALL(Animation, CrossFade),
    KAVRA_ANIMATION_CALL(Animation, Blend),
    KAVRA_ANIMATION_CALL(Animation, CrossFadeQueued),
    KAVRA_ANIMATION_CALL(Animation, PlayQueued),
    KAVRA_ANIMATION_CALL(Animation, AddClip),
    KAVRA_ANIMATION_CALL(Animation, RemoveClip),
    KAVRA_ANIMATION_CALL(Animation, GetClipCount),
    KAVRA_ANIMATION_CALL(Animation, RemoveClip2),
    KAVRA_ANIMATION_CALL(Animation, PlayDefaultAnimation),
    KAVRA_ANIMATION_CALL(Animation, INTERNAL_CALL_SyncLayer),
    KAVRA_ANIMATION_CALL(Animation, GetState),
    KAVRA_ANIMATION_CALL(Animation, GetStateAtIndex),
    KAVRA_ANIMATION_CALL(Animation, GetStateCount),
    KAVRA_ANIMATION_CALL(Animation, get_animatePhysics),
    KAVRA_ANIMATION_CALL(Animation, set_animatePhysics),
    KAVRA_ANIMATION_CALL(Animation, get_animateOnlyIfVisible),
    KAVRA_ANIMATION_CALL(Animation, set_animateOnlyIfVisible),
    KAVRA_ANIMATION_CALL(Animation, get_cullingType),
    KAVRA_ANIMATION_CALL(Animation, set_cullingType),
    KAVRA_ANIMATION_CALL(Animation, INTERNAL_get_localBounds),
    KAVRA_ANIMATION_CALL(Animation, INTERNAL_set_localBounds),

    KAVRA_ANIMATION_CALL(AnimationState, get_enabled),
    KAVRA_ANIMATION_CALL(AnimationState, set_enabled),
    KAVRA_ANIMATION_CALL(AnimationState, get_weight),
    KAVRA_ANIMATION_CALL(AnimationState, set_weight),
    KAVRA_ANIMATION_CALL(AnimationState, get_wrapMode),
    KAVRA_ANIMATION_CALL(AnimationState, set_wrapMode),
    KAVRA_ANIMATION_CALL(AnimationState, get_time),
    KAVRA_ANIMATION_CALL(AnimationState, set_time),
    KAVRA_ANIMATION_CALL(AnimationState, get_normalizedTime),
    KAVRA_ANIMATION_CALL(AnimationState, set_normalizedTime),
    KAVRA_ANIMATION_CALL(AnimationState, get_speed),
    KAVRA_ANIMATION_CALL(AnimationState, set_speed),
    KAVRA_ANIMATION_CALL(AnimationState, get_normalizedSpeed),
    KAVRA_ANIMATION_CALL(AnimationState, set_normalizedSpeed),
    KAVRA_ANIMATION_CALL(AnimationState, get_length),
    KAVRA_ANIMATION_CALL(AnimationState, get_layer),
    KAVRA_ANIMATION_CALL(AnimationState, set_layer),
    KAVRA_ANIMATION_CALL(AnimationState, get_clip),
    KAVRA_ANIMATION_CALL(AnimationState, AddMixingTransform),
    KAVRA_ANIMATION_CALL(AnimationState, RemoveMixingTransform),
    KAVRA_ANIMATION_CALL(AnimationState, get_name),
    KAVRA_ANIMATION_CALL(AnimationState, set_name),
    KAVRA_ANIMATION_CALL(AnimationState, get_blendMode),
    KAVRA_ANIMATION_CALL(AnimationState, set_blendMode),

    KAVRA_ANIMATION_CALL(GameObject, SampleAnimation),
};
// Stops the build when an entry is added or dropped without the totals being adjusted: 35 + 24 + 1
// makes 60 entries.
static_assert(sizeof(kLegacyAnimationBindings) / sizeof(kLegacyAnimationBindings[0]) == 35 + 24 + 1,
              "Animation 35, AnimationState 24, GameObject 1");
} // namespace

void RegisterLegacyAnimationComponentBindings()
{
    // The release hook is set before the calls that can create state wrappers are registered, so
    // no wrapper exists without it. Without the hook, a destroyed state would leave its wrapper
    // with a dangling pointer and its handle unfreed.
    AnimationState::SetScriptHandleRelease(&ReleaseStateWrapper);
    RegisterInternalCallTable(kLegacyAnimationBindings,
                              (int)(sizeof(kLegacyAnimationBindings) / sizeof(kLegacyAnimationBindings[0])));
}

void RegisterLegacyAnimationScriptBindings()
{
    // Clip bindings are registered first, then the component and state bindings whose calls take
    // and return clips.
    RegisterAnimationClipScriptBindings();
    RegisterLegacyAnimationComponentBindings();
}
