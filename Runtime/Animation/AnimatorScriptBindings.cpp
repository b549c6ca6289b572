// KavraEngine.Animator and AnimationInfo: thin calls from scripts onto the Animator component. Each
// resolves the managed this (raising NullReferenceException for a null or dead animator), converts
// its arguments, calls one animator operation and converts the result; none keeps state.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The pointer is dereferenced untested, which holds because ResolveScriptSelf raises and does not
// return for a null or dead animator.
Animator& Self(MonoObject* self) { return *ResolveScriptSelf<Animator>(self); }

// Lets a binding pass on a missing bone, avatar or controller as a managed null without a test of
// its own.
MonoObject* WrapperOf(Object* object) { return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr; }

// The parameter hash of a script's name: CRC-32 of its UTF-8 bytes; 0 for a null string.
int32_t NameHash(MonoString* name)
{
    // No exception for a null name: the parameter calls go on with ID 0, and since the name is
    // null too, a failure is reported as "Hash 0".
    if (name == nullptr)
        return 0;
    // Counts UTF-16 units, which equals the number of UTF-8 bytes only when the text is ASCII.
    const int32_t length = GetScriptingStringLength(name);
    const uint16_t* chars = GetScriptingStringChars(name);
    // An empty string stays on the ASCII path, as the loop finds nothing against it.
    bool ascii = true;
    for (int32_t i = 0; i < length && ascii; ++i)
        ascii = chars[i] < 128;
    // Copying low bytes is right below 128 only. The character 0xE9 is the two bytes C3 A9 in
    // UTF-8, so its low byte alone would give a different hash from the one made from UTF-8.
    if (ascii)
    {
        // The low bytes are the UTF-8 bytes already.
        std::string bytes(size_t(length), '\0');
        for (int32_t i = 0; i < length; ++i)
            bytes[size_t(i)] = char(chars[i]);
        // The cast keeps the 32 bits, so a hash with the top bit set reaches scripts as a negative
        // number.
        return int32_t(BindingHash(bytes));
    }
    // The general path converts the whole string, and gives the same hash for the same text as the
    // path above would.
    return int32_t(BindingHash(ScriptingStringToUTF8(name)));
}

// Reports a parameter call's failure with the name, or "Hash <id>" for the ID forms.
void Report(MonoObject* self, int32_t code, MonoString* name, int32_t id)
{
    // Being in playback is passed over in silence like success, so scripts that go on setting
    // parameters during playback do not fill the log.
    if (code == Animator::kParameterDone || code == Animator::kParameterInPlayback)
        return;
    // The name is converted to UTF-8 only here, after a failure, so calls that succeed do not pay
    // for it.
    if (name != nullptr)
        Self(self).ReportParameterResult(code, ScriptingStringToUTF8(name).c_str());
    else
    {
        // Large enough for any ID: "Hash " takes 5 characters, the longest int32 takes 11 with its
        // sign, and the terminator 1, which makes 17.
        char text[32];
        std::snprintf(text, sizeof(text), "Hash %d", id);
        Self(self).ReportParameterResult(code, text);
    }
}

// --- Avatar values and motion ---

MonoBoolean Animator_get_isOptimizable(MonoObject* self) { return Self(self).IsOptimizable() ? 1 : 0; }
MonoBoolean Animator_get_isHuman(MonoObject* self) { return Self(self).IsHuman() ? 1 : 0; }
MonoBoolean Animator_get_hasRootMotion(MonoObject* self) { return Self(self).HasRootMotion() ? 1 : 0; }
float Animator_get_humanScale(MonoObject* self) { return Self(self).GetHumanScale(); }
float Animator_get_leftFeetBottomHeight(MonoObject* self) { return Self(self).GetLeftFeetBottomHeight(); }
float Animator_get_rightFeetBottomHeight(MonoObject* self) { return Self(self).GetRightFeetBottomHeight(); }
// Returned by value, unlike the INTERNAL_ forms below, which write through a pointer. The managed
// declaration has to use the same form as its native function.
Vector3f Animator_get_deltaPosition(MonoObject* self) { return Self(self).GetDeltaPosition(); }
Quaternionf Animator_get_deltaRotation(MonoObject* self) { return Self(self).GetDeltaRotation(); }
Vector3f Animator_get_pivotPosition(MonoObject* self) { return Self(self).GetPivotPosition(); }
Vector3f Animator_get_targetPosition(MonoObject* self) { return Self(self).GetTargetPosition(); }
Quaternionf Animator_get_targetRotation(MonoObject* self) { return Self(self).GetTargetRotationForScript(); }
// The caller supplies the storage; the pointer is written without a null test, so the managed side
// must pass a variable by reference.
void Animator_INTERNAL_get_rootPosition(MonoObject* self, Vector3f* out) { *out = Self(self).GetRootPosition(); }
// The value is read during the call, through a pointer that the managed side must supply.
void Animator_INTERNAL_set_rootPosition(MonoObject* self, const Vector3f* value) { Self(self).SetRootPosition(*value); }
void Animator_INTERNAL_get_rootRotation(MonoObject* self, Quaternionf* out) { *out = Self(self).GetRootRotation(); }
void Animator_INTERNAL_set_rootRotation(MonoObject* self, const Quaternionf* value) { Self(self).SetRootRotation(*value); }
void Animator_INTERNAL_get_bodyPosition(MonoObject* self, Vector3f* out) { *out = Self(self).GetBodyPosition(); }
void Animator_INTERNAL_set_bodyPosition(MonoObject* self, const Vector3f* value) { Self(self).SetBodyPosition(*value); }
void Animator_INTERNAL_get_bodyRotation(MonoObject* self, Quaternionf* out) { *out = Self(self).GetBodyRotation(); }
void Animator_INTERNAL_set_bodyRotation(MonoObject* self, const Quaternionf* value) { Self(self).SetBodyRotation(*value); }

// --- Plain properties ---

MonoBoolean Animator_get_applyRootMotion(MonoObject* self) { return Self(self).GetApplyRootMotion() ? 1 : 0; }
// MonoBoolean is a byte, not a bool: on the way in anything but 0 counts as true, and on the way
// out the bindings give exactly 0 or 1.
void Animator_set_applyRootMotion(MonoObject* self, MonoBoolean value) { Self(self).SetApplyRootMotion(value != 0); }
MonoBoolean Animator_get_animatePhysics(MonoObject* self) { return Self(self).GetAnimatePhysics() ? 1 : 0; }
void Animator_set_animatePhysics(MonoObject* self, MonoBoolean value) { Self(self).SetAnimatePhysics(value != 0); }
MonoBoolean Animator_get_hasTransformHierarchy(MonoObject* self) { return Self(self).GetHasTransformHierarchy() ? 1 : 0; }
float Animator_get_gravityWeight(MonoObject* self) { return Self(self).GetGravityWeight(); }
MonoBoolean Animator_get_stabilizeFeet(MonoObject* self) { return Self(self).GetStabilizeFeet() ? 1 : 0; }
void Animator_set_stabilizeFeet(MonoObject* self, MonoBoolean value) { Self(self).SetStabilizeFeet(value != 0); }
float Animator_get_feetPivotActive(MonoObject* self) { return Self(self).GetFeetPivotActive(); }
void Animator_set_feetPivotActive(MonoObject* self, float value) { Self(self).SetFeetPivotActive(value); }
float Animator_get_pivotWeight(MonoObject* self) { return Self(self).GetPivotWeight(); }
float Animator_get_speed(MonoObject* self) { return Self(self).GetSpeed(); }
void Animator_set_speed(MonoObject* self, float value) { Self(self).SetSpeed(value); }
MonoBoolean Animator_get_layersAffectMassCenter(MonoObject* self) { return Self(self).GetLayersAffectMassCenter() ? 1 : 0; }
void Animator_set_layersAffectMassCenter(MonoObject* self, MonoBoolean value) { Self(self).SetLayersAffectMassCenter(value != 0); }
int32_t Animator_get_cullingMode(MonoObject* self) { return Self(self).GetCullingMode(); }
// The mode crosses as a bare integer and is handed on without a range check, so what to do with an
// unknown value is up to SetCullingMode.
void Animator_set_cullingMode(MonoObject* self, int32_t value) { Self(self).SetCullingMode(value); }
MonoBoolean Animator_get_isInManagerList(MonoObject* self) { return Self(self).IsInManagerList() ? 1 : 0; }
MonoBoolean Animator_get_logWarnings(MonoObject* self) { return Self(self).GetLogWarnings() ? 1 : 0; }
void Animator_set_logWarnings(MonoObject* self, MonoBoolean value) { Self(self).SetLogWarnings(value != 0); }
MonoBoolean Animator_get_fireEvents(MonoObject* self) { return Self(self).GetFireEvents() ? 1 : 0; }
void Animator_set_fireEvents(MonoObject* self, MonoBoolean value) { Self(self).SetFireEvents(value != 0); }
void Animator_Update(MonoObject* self, float deltaTime) { Self(self).Update(deltaTime); }

// --- IK and look-at ---

Vector3f Animator_GetIKPosition(MonoObject* self, int32_t goal) { return Self(self).GetIKPosition(goal); }
// The goal index is passed on unchecked, here and in the other goal calls, so its range is for the
// Animator to judge.
void Animator_INTERNAL_CALL_SetIKPosition(MonoObject* self, int32_t goal, const Vector3f* p) { Self(self).SetIKPosition(goal, *p); }
Quaternionf Animator_GetIKRotation(MonoObject* self, int32_t goal) { return Self(self).GetIKRotation(goal); }
void Animator_INTERNAL_CALL_SetIKRotation(MonoObject* self, int32_t goal, const Quaternionf* q) { Self(self).SetIKRotation(goal, *q); }
float Animator_GetIKPositionWeight(MonoObject* self, int32_t goal) { return Self(self).GetIKPositionWeight(goal); }
void Animator_SetIKPositionWeight(MonoObject* self, int32_t goal, float w) { Self(self).SetIKPositionWeight(goal, w); }
float Animator_GetIKRotationWeight(MonoObject* self, int32_t goal) { return Self(self).GetIKRotationWeight(goal); }
void Animator_SetIKRotationWeight(MonoObject* self, int32_t goal, float w) { Self(self).SetIKRotationWeight(goal, w); }
void Animator_INTERNAL_CALL_SetLookAtPosition(MonoObject* self, const Vector3f* p) { Self(self).SetLookAtPosition(*p); }
void Animator_SetLookAtWeight(MonoObject* self, float weight, float body, float head, float eyes, float clamp)
{
    // Five floats in a row: a swapped pair would compile without complaint, so the order must
    // match both the managed declaration and SetLookAtWeight.
    Self(self).SetLookAtWeight(weight, body, head, eyes, clamp);
}

// --- Layers and states ---

int32_t Animator_get_layerCount(MonoObject* self) { return Self(self).GetLayerCount(); }
MonoString* Animator_GetLayerName(MonoObject* self, int32_t layer)
{
    // The script gets a managed string of its own, made anew on each call.
    return CreateScriptingStringFromStdString(Self(self).GetLayerName(layer));
}
float Animator_GetLayerWeight(MonoObject* self, int32_t layer) { return Self(self).GetLayerWeight(layer); }
void Animator_SetLayerWeight(MonoObject* self, int32_t layer, float weight) { Self(self).SetLayerWeight(layer, weight); }
MonoBoolean Animator_IsInTransition(MonoObject* self, int32_t layer) { return Self(self).IsInTransition(layer) ? 1 : 0; }
// The struct is returned by value to managed code, so its fields must keep the layout of the
// managed struct of that name.
AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(MonoObject* self, int32_t layer)
{
    AnimatorStateInfo info;
    // The flag picks the state: true for the current one here, false for the next one in the
    // binding below.
    Self(self).GetAnimatorStateInfo(layer, true, info);
    return info;
}
AnimatorStateInfo Animator_GetNextAnimatorStateInfo(MonoObject* self, int32_t layer)
{
    AnimatorStateInfo info;
    Self(self).GetAnimatorStateInfo(layer, false, info);
    return info;
}
AnimatorTransitionInfo Animator_GetAnimatorTransitionInfo(MonoObject* self, int32_t layer)
{
    AnimatorTransitionInfo info;
    // Like the state infos, this crosses by value, and the script sees whatever the Animator wrote
    // into it.
    Self(self).GetAnimatorTransitionInfo(layer, info);
    return info;
}

// The managed AnimationInfo elements are written field by field at the offsets the runtime gave them.
MonoArray* ClipStateArray(MonoObject* self, int32_t layer, bool current)
{
    // Resolved before the vector exists, so an exception for a dead animator leaves no native list
    // behind.
    Animator& animator = Self(self);
    std::vector<AnimatorClipInfo> clips;
    // Collected natively first, because the managed array needs its length when it is created.
    animator.GetAnimationClipState(layer, current, clips);
    MonoManager* manager = GetMonoManagerPtr();
    // Without the manager or the managed class no array can be made, and the script receives null,
    // not an empty array.
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationInfo : nullptr;
    MonoArray* array = klass != nullptr ? CreateScriptingArray(klass, int32_t(clips.size())) : nullptr;
    if (array == nullptr)
        return nullptr;
    // The field offsets are kept between calls, together with the class they were read from.
    static MonoClass* s_LayoutClass = nullptr;
    static int32_t s_ClipOffset = -1, s_WeightOffset = -1;
    // Compared with the class in use and not with null, so when the runtime supplies another class
    // object the offsets are looked up again.
    if (s_LayoutClass != klass)
    {
        // These strings are the managed field names. If a managed field is renamed, its lookup
        // gives null, its offset becomes -1 and that field is no longer written.
        MonoClassField* clipField = mono_class_get_field_from_name(klass, "m_ClipInstanceID");
        MonoClassField* weightField = mono_class_get_field_from_name(klass, "m_Weight");
        // The runtime counts field offsets from the start of a boxed object, header included, but
        // array elements hold the bare struct. With a header of 16 bytes, offsets 16 and 20 become
        // 0 and 4.
        s_ClipOffset = clipField != nullptr ? int32_t(mono_field_get_offset(clipField)) - int32_t(sizeof(MonoObject)) : -1;
        s_WeightOffset = weightField != nullptr ? int32_t(mono_field_get_offset(weightField)) - int32_t(sizeof(MonoObject)) : -1;
        // Set after both offsets, so the cached class stands for a finished lookup.
        s_LayoutClass = klass;
    }
    // The distance between elements comes from the runtime, so padding or further managed fields
    // do not upset the walk.
    const int32_t elementSize = mono_class_array_element_size(klass);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // This gives an address without a bounds check; the index stays in range because the array
        // was made with clips.size() elements.
        char* element = mono_array_addr_with_size(array, elementSize, i);
        // The clip's ID only while it is alive.
        const int32_t id = CastInstanceIDToObject<AnimationClip>(clips[i].clipInstanceID) != nullptr ? clips[i].clipInstanceID : 0;
        // Plain copies into managed memory will do here, since an integer ID and a float are not
        // references that the garbage collector must track.
        if (s_ClipOffset >= 0)
            std::memcpy(element + s_ClipOffset, &id, sizeof(id));
        // The weight is written for a dead clip as well: its element stays in the array with ID 0,
        // so the length still matches the Animator's list.
        if (s_WeightOffset >= 0)
            std::memcpy(element + s_WeightOffset, &clips[i].weight, sizeof(float));
    }
    return array;
}
// Shares its code with the next-state form, the flag being the only difference.
MonoArray* Animator_GetCurrentAnimationClipState(MonoObject* self, int32_t layer) { return ClipStateArray(self, layer, true); }
MonoArray* Animator_GetNextAnimationClipState(MonoObject* self, int32_t layer) { return ClipStateArray(self, layer, false); }

void Animator_CrossFade(MonoObject* self, int32_t stateHash, float duration, int32_t layer, float normalizedTime)
{
    // The script's order differs from GotoState's, and numbers convert silently if mixed up. A
    // cross fade with duration 0.25, layer 0 and normalized time 0.5 becomes GotoState(0, hash,
    // 0.5, 0.25, 0).
    Self(self).GotoState(layer, stateHash, normalizedTime, duration, 0.0f);
}
void Animator_Play(MonoObject* self, int32_t stateHash, int32_t layer, float normalizedTime)
{
    // The same call as a cross fade with a duration of 0.
    Self(self).GotoState(layer, stateHash, normalizedTime, 0.0f, 0.0f);
}

// --- Target matching ---

// The managed weight mask: position weights then the rotation weight.
struct ManagedWeightMask
{
    // Read straight from the managed struct through a pointer, so the order and the types of these
    // two fields must stay as they are there.
    Vector3f position;
    float rotation;
};

void Animator_INTERNAL_CALL_MatchTarget(MonoObject* self, const Vector3f* position, const Quaternionf* rotation, int32_t target,
                                        const ManagedWeightMask* mask, float start, float end)
{
    // The mask is taken apart here, so the Animator does not depend on the managed layout. All
    // three pointers are read without a null test.
    Self(self).MatchTarget(*position, *rotation, target, mask->position, mask->rotation, start, end);
}
// The flag is handed on as a bool; what completing the match means is decided by the Animator.
void Animator_InterruptMatchTarget(MonoObject* self, MonoBoolean complete) { Self(self).InterruptMatchTarget(complete != 0); }
MonoBoolean Animator_get_isMatchingTarget(MonoObject* self) { return Self(self).IsMatchingTargetOfCurrentState() ? 1 : 0; }
void Animator_SetTarget(MonoObject* self, int32_t target, float time) { Self(self).SetTarget(target, time); }

// --- Recorder ---

void Animator_StartRecording(MonoObject* self, int32_t frameCount) { Self(self).StartRecording(frameCount); }
void Animator_StopRecording(MonoObject* self) { Self(self).StopRecording(); }
// Refused with a warning while recording, so a script has to call StopRecording first.
void Animator_StartPlayback(MonoObject* self) { Self(self).StartPlayback(); }
void Animator_StopPlayback(MonoObject* self) { Self(self).StopPlayback(); }
// Gives -1 and a warning outside playback.
float Animator_get_playbackTime(MonoObject* self) { return Self(self).GetPlaybackTime(); }
// In playback this restores the recorded state at once, within the call; outside it, only a
// warning is logged.
void Animator_set_playbackTime(MonoObject* self, float time) { Self(self).SetPlaybackTime(time); }
float Animator_get_recorderStartTime(MonoObject* self) { return Self(self).GetRecorderStartTime(); }
float Animator_get_recorderStopTime(MonoObject* self) { return Self(self).GetRecorderStopTime(); }
// The record's ends follow from the frames kept; scripts cannot move them.
void Animator_set_recorderStartTime(MonoObject* self, float) { Self(self); }
// Self is called just for its exception, so that setting this on a null or dead animator still
// raises as the other properties do.
void Animator_set_recorderStopTime(MonoObject* self, float) { Self(self); }

// --- Bones and references ---

MonoBoolean Animator_IsControlled(MonoObject* self, MonoObject*)
{
    // Kept for the exception alone; the answer below does not depend on the animator or on the
    // second argument.
    Self(self);
    return 0;
}
MonoBoolean Animator_IsBoneTransform(MonoObject* self, MonoObject* transform)
{
    // Resolved in its own statement, so a bad self raises before the transform argument is looked
    // at.
    Animator& animator = Self(self);
    return animator.IsBoneTransform(ResolveScriptObject<Transform>(transform)) ? 1 : 0;
}
MonoObject* Animator_get_avatarRoot(MonoObject* self) { return WrapperOf(Self(self).GetAvatarRoot()); }
// A bone that the Animator has no transform for comes back as null, through WrapperOf.
MonoObject* Animator_GetBoneTransform(MonoObject* self, int32_t bone) { return WrapperOf(Self(self).GetBoneTransform(bone)); }
MonoObject* Animator_get_runtimeAnimatorController(MonoObject* self) { return WrapperOf(Self(self).GetRuntimeAnimatorController()); }
void Animator_set_runtimeAnimatorController(MonoObject* self, MonoObject* controller)
{
    // The animator comes first, so its exception takes precedence over anything wrong with the
    // controller argument.
    Animator& animator = Self(self);
    // Resolved to a live object, because the Animator takes a pointer here.
    // AnimatorOverrideController's setter takes a reference by ID instead, and can store a dead
    // controller.
    animator.SetRuntimeAnimatorController(ResolveScriptObject<RuntimeAnimatorController>(controller));
}
MonoObject* Animator_get_avatar(MonoObject* self) { return WrapperOf(Self(self).GetAvatar()); }
void Animator_set_avatar(MonoObject* self, MonoObject* avatar)
{
    Animator& animator = Self(self);
    // The avatar is resolved to a pointer in the same way as the controller above.
    animator.SetAvatar(ResolveScriptObject<Avatar>(avatar));
}
// Has no self, as the hash depends on the name alone. The result is what the ID forms below take,
// so a script can hash a name once and spare the work on later calls.
int32_t Animator_StringToHash(MonoString* name) { return NameHash(name); }

// --- Parameters ---

void SetFloatByHash(MonoObject* self, int32_t id, float value, MonoString* name)
{
    // The lookup goes by ID; the name is carried along just for the message, and is null in the ID
    // forms.
    Report(self, Self(self).SetFloat(id, value), name, id);
}
float GetFloatByHash(MonoObject* self, int32_t id, MonoString* name)
{
    // Starts at 0, so a failed read that leaves it untouched gives the script 0 along with the
    // report.
    float value = 0.0f;
    Report(self, Self(self).GetFloat(id, value), name, id);
    return value;
}
void SetBoolByHash(MonoObject* self, int32_t id, bool value, MonoString* name)
{
    // Also the path of the trigger calls, so a failure there is reported in the same way as for a
    // bool.
    Report(self, Self(self).SetBool(id, value), name, id);
}
MonoBoolean GetBoolByHash(MonoObject* self, int32_t id, MonoString* name)
{
    // A failed read that leaves this untouched comes back as false.
    bool value = false;
    Report(self, Self(self).GetBool(id, value), name, id);
    return value ? 1 : 0;
}
void SetIntegerByHash(MonoObject* self, int32_t id, int32_t value, MonoString* name)
{
    Report(self, Self(self).SetInteger(id, value), name, id);
}
int32_t GetIntegerByHash(MonoObject* self, int32_t id, MonoString* name)
{
    // As with floats, 0 is what a script sees if the read fails without writing a value.
    int32_t value = 0;
    Report(self, Self(self).GetInteger(id, value), name, id);
    return value;
}
MonoBoolean ControlledByCurve(MonoObject* self, int32_t id, MonoString* name)
{
    const int32_t code = Self(self).IsParameterControlledByCurve(id);
    // Here this code is the answer yes and not a failure, so it is tested before Report, which
    // would otherwise pass it on as a problem.
    if (code == Animator::kParameterControlledByCurve)
        return 1;
    // Any other code means no. Report stays silent if the parameter was simply found, and speaks
    // up for the failures, such as an unknown parameter.
    Report(self, code, name, id);
    return 0;
}

// The string forms hash the name on each call and then share the path of the ID forms.
void Animator_SetFloatString(MonoObject* self, MonoString* name, float value) { SetFloatByHash(self, NameHash(name), value, name); }
// The null name makes Report write the ID, for example "Hash 42" for ID 42.
void Animator_SetFloatID(MonoObject* self, int32_t id, float value) { SetFloatByHash(self, id, value, nullptr); }
float Animator_GetFloatString(MonoObject* self, MonoString* name) { return GetFloatByHash(self, NameHash(name), name); }
float Animator_GetFloatID(MonoObject* self, int32_t id) { return GetFloatByHash(self, id, nullptr); }
void Animator_SetBoolString(MonoObject* self, MonoString* name, MonoBoolean value) { SetBoolByHash(self, NameHash(name), value != 0, name); }
void Animator_SetBoolID(MonoObject* self, int32_t id, MonoBoolean value) { SetBoolByHash(self, id, value != 0, nullptr); }
MonoBoolean Animator_GetBoolString(MonoObject* self, MonoString* name) { return GetBoolByHash(self, NameHash(name), name); }
MonoBoolean Animator_GetBoolID(MonoObject* self, int32_t id) { return GetBoolByHash(self, id, nullptr); }
void Animator_SetIntegerString(MonoObject* self, MonoString* name, int32_t value) { SetIntegerByHash(self, NameHash(name), value, name); }
void Animator_SetIntegerID(MonoObject* self, int32_t id, int32_t value) { SetIntegerByHash(self, id, value, nullptr); }
int32_t Animator_GetIntegerString(MonoObject* self, MonoString* name) { return GetIntegerByHash(self, NameHash(name), name); }
int32_t Animator_GetIntegerID(MonoObject* self, int32_t id) { return GetIntegerByHash(self, id, nullptr); }
// Setting a trigger writes true through the bool path; resetting it, below, writes false.
void Animator_SetTriggerString(MonoObject* self, MonoString* name) { SetBoolByHash(self, NameHash(name), true, name); }
void Animator_SetTriggerID(MonoObject* self, int32_t id) { SetBoolByHash(self, id, true, nullptr); }
void Animator_ResetTriggerString(MonoObject* self, MonoString* name) { SetBoolByHash(self, NameHash(name), false, name); }
void Animator_ResetTriggerID(MonoObject* self, int32_t id) { SetBoolByHash(self, id, false, nullptr); }
MonoBoolean Animator_IsParameterControlledByCurveString(MonoObject* self, MonoString* name)
{
    // The name is hashed for the lookup and passed on as well, so a message can show it in
    // readable form.
    return ControlledByCurve(self, NameHash(name), name);
}
MonoBoolean Animator_IsParameterControlledByCurveID(MonoObject* self, int32_t id) { return ControlledByCurve(self, id, nullptr); }
void Animator_SetFloatStringDamp(MonoObject* self, MonoString* name, float value, float dampTime, float deltaTime)
{
    // Kept in a variable because it is used twice, for the call and for the report, and should be
    // hashed once.
    const int32_t id = NameHash(name);
    // Calls the Animator directly, since the shared float helper has no damping arguments, but
    // reports failures just as it does.
    Report(self, Self(self).SetFloatDamped(id, value, dampTime, deltaTime), name, id);
}
void Animator_SetFloatIDDamp(MonoObject* self, int32_t id, float value, float dampTime, float deltaTime)
{
    Report(self, Self(self).SetFloatDamped(id, value, dampTime, deltaTime), nullptr, id);
}

MonoObject* AnimationInfo_ClipInstanceToScriptingObject(int32_t instanceID)
{
    // ID 0 is what ClipStateArray writes for a dead clip, and gives null without a lookup. Other
    // IDs are looked up again, because a clip can be destroyed after the array was filled.
    return instanceID != 0 ? WrapperOf(CastInstanceIDToObject<AnimationClip>(instanceID)) : nullptr;
}

// Each row joins its class and method names with an underscore to reach the function above. A new
// binding needs a row here, or scripts will find no native call behind the managed method.
const InternalCallEntry kAnimatorBindings[] = {
    KAVRA_ANIMATION_CALL(AnimationInfo, ClipInstanceToScriptingObject),
    KAVRA_ANIMATION_CALL(Animator, get_isOptimizable),
    KAVRA_ANIMATION_CALL(Animator, get_isHuman),
    KAVRA_ANIMATION_CALL(Animator, get_hasRootMotion),
    KAVRA_ANIMATION_CALL(Animator, get_humanScale),
    KAVRA_ANIMATION_CALL(Animator, get_deltaPosition),
    KAVRA_ANIMATION_CALL(Animator, get_deltaRotation),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_get_rootPosition),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_set_rootPosition),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_get_rootRotation),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_set_rootRotation),
    KAVRA_ANIMATION_CALL(Animator, get_applyRootMotion),
    KAVRA_ANIMATION_CALL(Animator, set_applyRootMotion),
    KAVRA_ANIMATION_CALL(Animator, get_animatePhysics),
    KAVRA_ANIMATION_CALL(Animator, set_animatePhysics),
    KAVRA_ANIMATION_CALL(Animator, get_hasTransformHierarchy),
    KAVRA_ANIMATION_CALL(Animator, get_gravityWeight),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_get_bodyPosition),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_set_bodyPosition),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_get_bodyRotation),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_set_bodyRotation),
    KAVRA_ANIMATION_CALL(Animator, GetIKPosition),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_CALL_SetIKPosition),
    KAVRA_ANIMATION_CALL(Animator, GetIKRotation),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_CALL_SetIKRotation),
    KAVRA_ANIMATION_CALL(Animator, GetIKPositionWeight),
    KAVRA_ANIMATION_CALL(Animator, SetIKPositionWeight),
    KAVRA_ANIMATION_CALL(Animator, GetIKRotationWeight),
    KAVRA_ANIMATION_CALL(Animator, SetIKRotationWeight),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_CALL_SetLookAtPosition),
    KAVRA_ANIMATION_CALL(Animator, SetLookAtWeight),
    KAVRA_ANIMATION_CALL(Animator, get_stabilizeFeet),
    KAVRA_ANIMATION_CALL(Animator, set_stabilizeFeet),
    KAVRA_ANIMATION_CALL(Animator, get_layerCount),
    KAVRA_ANIMATION_CALL(Animator, GetLayerName),
    KAVRA_ANIMATION_CALL(Animator, GetLayerWeight),
    KAVRA_ANIMATION_CALL(Animator, SetLayerWeight),
    KAVRA_ANIMATION_CALL(Animator, GetCurrentAnimatorStateInfo),
    KAVRA_ANIMATION_CALL(Animator, GetNextAnimatorStateInfo),
    KAVRA_ANIMATION_CALL(Animator, GetAnimatorTransitionInfo),
    KAVRA_ANIMATION_CALL(Animator, GetCurrentAnimationClipState),
    KAVRA_ANIMATION_CALL(Animator, GetNextAnimationClipState),
    KAVRA_ANIMATION_CALL(Animator, IsInTransition),
    KAVRA_ANIMATION_CALL(Animator, get_feetPivotActive),
    KAVRA_ANIMATION_CALL(Animator, set_feetPivotActive),
    KAVRA_ANIMATION_CALL(Animator, get_pivotWeight),
    KAVRA_ANIMATION_CALL(Animator, get_pivotPosition),
    KAVRA_ANIMATION_CALL(Animator, INTERNAL_CALL_MatchTarget),
    KAVRA_ANIMATION_CALL(Animator, InterruptMatchTarget),
    KAVRA_ANIMATION_CALL(Animator, get_isMatchingTarget),
    KAVRA_ANIMATION_CALL(Animator, get_speed),
    KAVRA_ANIMATION_CALL(Animator, set_speed),
    KAVRA_ANIMATION_CALL(Animator, CrossFade),
    KAVRA_ANIMATION_CALL(Animator, Play),
    KAVRA_ANIMATION_CALL(Animator, SetTarget),
    KAVRA_ANIMATION_CALL(Animator, get_targetPosition),
    KAVRA_ANIMATION_CALL(Animator, get_targetRotation),
    KAVRA_ANIMATION_CALL(Animator, IsControlled),
    KAVRA_ANIMATION_CALL(Animator, IsBoneTransform),
    KAVRA_ANIMATION_CALL(Animator, get_avatarRoot),
    KAVRA_ANIMATION_CALL(Animator, GetBoneTransform),
    KAVRA_ANIMATION_CALL(Animator, get_cullingMode),
    KAVRA_ANIMATION_CALL(Animator, set_cullingMode),
    KAVRA_ANIMATION_CALL(Animator, StartPlayback),
    KAVRA_ANIMATION_CALL(Animator, StopPlayback),
    KAVRA_ANIMATION_CALL(Animator, get_playbackTime),
    KAVRA_ANIMATION_CALL(Animator, set_playbackTime),
    KAVRA_ANIMATION_CALL(Animator, StartRecording),
    KAVRA_ANIMATION_CALL(Animator, StopRecording),
    KAVRA_ANIMATION_CALL(Animator, get_recorderStartTime),
    KAVRA_ANIMATION_CALL(Animator, set_recorderStartTime),
    KAVRA_ANIMATION_CALL(Animator, get_recorderStopTime),
    KAVRA_ANIMATION_CALL(Animator, set_recorderStopTime),
    KAVRA_ANIMATION_CALL(Animator, get_runtimeAnimatorController),
    KAVRA_ANIMATION_CALL(Animator, set_runtimeAnimatorController),
    KAVRA_ANIMATION_CALL(Animator, StringToHash),
    KAVRA_ANIMATION_CALL(Animator, get_avatar),
    KAVRA_ANIMATION_CALL(Animator, set_avatar),
    KAVRA_ANIMATION_CALL(Animator, SetFloatString),
    KAVRA_ANIMATION_CALL(Animator, SetFloatID),
    KAVRA_ANIMATION_CALL(Animator, GetFloatString),
    KAVRA_ANIMATION_CALL(Animator, GetFloatID),
    KAVRA_ANIMATION_CALL(Animator, SetBoolString),
    KAVRA_ANIMATION_CALL(Animator, SetBoolID),
    KAVRA_ANIMATION_CALL(Animator, GetBoolString),
    KAVRA_ANIMATION_CALL(Animator, GetBoolID),
    KAVRA_ANIMATION_CALL(Animator, SetIntegerString),
    KAVRA_ANIMATION_CALL(Animator, SetIntegerID),
    KAVRA_ANIMATION_CALL(Animator, GetIntegerString),
    KAVRA_ANIMATION_CALL(Animator, GetIntegerID),
    KAVRA_ANIMATION_CALL(Animator, SetTriggerString),
    KAVRA_ANIMATION_CALL(Animator, SetTriggerID),
    KAVRA_ANIMATION_CALL(Animator, ResetTriggerString),
    KAVRA_ANIMATION_CALL(Animator, ResetTriggerID),
    KAVRA_ANIMATION_CALL(Animator, IsParameterControlledByCurveString),
    KAVRA_ANIMATION_CALL(Animator, IsParameterControlledByCurveID),
    KAVRA_ANIMATION_CALL(Animator, SetFloatStringDamp),
    KAVRA_ANIMATION_CALL(Animator, SetFloatIDDamp),
    KAVRA_ANIMATION_CALL(Animator, get_layersAffectMassCenter),
    KAVRA_ANIMATION_CALL(Animator, set_layersAffectMassCenter),
    KAVRA_ANIMATION_CALL(Animator, get_leftFeetBottomHeight),
    KAVRA_ANIMATION_CALL(Animator, get_rightFeetBottomHeight),
    KAVRA_ANIMATION_CALL(Animator, Update),
    KAVRA_ANIMATION_CALL(Animator, get_isInManagerList),
    KAVRA_ANIMATION_CALL(Animator, get_logWarnings),
    KAVRA_ANIMATION_CALL(Animator, set_logWarnings),
    KAVRA_ANIMATION_CALL(Animator, get_fireEvents),
    KAVRA_ANIMATION_CALL(Animator, set_fireEvents),
};
} // namespace

// Has to run before a script first calls one of these methods, since the runtime finds them by
// their registered names.
void RegisterAnimatorScriptBindings()
{
    // The count follows from the array itself, so rows can be added without a number to keep in
    // step, unlike in the override controller's table.
    RegisterInternalCallTable(kAnimatorBindings, (int)(sizeof(kAnimatorBindings) / sizeof(kAnimatorBindings[0])));
}
