// KavraEngine.AnimationEvent, AnimationClip and AnimationCurve: script events and the clips and
// curves scripts build.
#include <algorithm>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The managed Keyframe and Bounds have the native layouts: arrays of them are copied whole.
static_assert(sizeof(Keyframe) == 4 * sizeof(float), "Keyframe: time, value, inTangent, outTangent");
// The localBounds calls read and write a managed Bounds through an AABB pointer, so a size
// mismatch would make them touch bytes outside the managed struct.
static_assert(sizeof(AABB) == 6 * sizeof(float), "Bounds: center, extents");

// One-entry cache: the field is looked up by name when the object's class differs from the last
// one seen, and the stored offset answers otherwise. A class without the field is cached as -1 as
// well, which is why callers test for a negative offset before using it.
int32_t ManagedFieldOffset::Get(MonoObject* object)
{
    MonoClass* klass = object != nullptr ? mono_object_get_class(object) : nullptr;
    if (klass != m_Class)
    {
        // Mono counts an instance field's offset from the start of the object, header included, so
        // callers add it straight to the MonoObject address.
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, m_Name) : nullptr;
        m_Offset = field != nullptr ? (int32_t)mono_field_get_offset(field) : -1;
        m_Class = klass;
    }
    return m_Offset;
}

// Gives a managed object its native counterpart. The steps run in a fixed order: produce, reset to
// defaults, connect the wrapper, then PostLoad.
void CreateObjectForScript(MonoObject* self, int32_t classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // Without a native object the managed one stays unconnected, and no error is raised here.
    if (object == nullptr)
        return;
    object->Reset();
    // Connected before PostLoad, so anything PostLoad sets off already finds the managed and
    // native objects joined.
    ConnectManagedWrapperToObject(self, object);
    object->PostLoad(kPostLoadCreated);
}

namespace
{
// Shared by AnimationEvent and AnimationCurve wrappers, since both keep their native record in a
// field of this name. Switching between the two classes makes the cache look the field up again.
ManagedFieldOffset s_RecordField("m_Ptr");
ManagedFieldOffset s_EventSourceField("m_Source");
} // namespace

// Null means either that the class has no such field or that no record is set; callers treat both
// as having no record.
void* GetManagedRecordPointer(MonoObject* object)
{
    const int32_t offset = s_RecordField.Get(object);
    if (offset < 0)
        return nullptr;
    void* record;
    // Copied as bytes, so the read makes no assumption about the alignment or declared type of the
    // managed field.
    std::memcpy(&record, reinterpret_cast<char*>(object) + offset, sizeof(record));
    return record;
}

// Does nothing when the class has no pointer field. It does not free a record already stored
// there, so the caller must have dealt with that one first.
void SetManagedRecordPointer(MonoObject* object, void* record)
{
    const int32_t offset = s_RecordField.Get(object);
    if (offset >= 0)
        std::memcpy(reinterpret_cast<char*>(object) + offset, &record, sizeof(record));
}

namespace
{
// --- AnimationEvent ---

const char kEventOutOfScope[] = "Animation Event is out of scope";

// Only events a script made (source word 1) may be edited; the dispatcher's wrappers carry 0.
bool IsScriptCreatedEvent(MonoObject* self)
{
    // An object without the source field counts as not made by a script, so its setters are
    // refused and its record is never freed from here.
    const int32_t offset = s_EventSourceField.Get(self);
    if (offset < 0)
        return false;
    int32_t source;
    std::memcpy(&source, reinterpret_cast<char*>(self) + offset, sizeof(source));
    return source == 1;
}

// Shared by the getters. The dispatcher clears a wrapper's pointer once the handler has returned,
// so a script that keeps its event and reads it later gets the exception instead of a stale
// record. The dereference at the end relies on the raise leaving this function.
AnimationEvent& ReadableEvent(MonoObject* self)
{
    AnimationEvent* event = GetAnimationEventOfWrapper(self);
    if (event == nullptr)
        RaiseNullExceptionFormatted("%s", kEventOutOfScope);
    return *event;
}

AnimationEvent& WritableEvent(MonoObject* self)
{
    // The source test comes before the scope test, so writing to a dispatched event gives this
    // message both during its handler and afterwards. A null self skips it and is left to
    // ReadableEvent, which raises the null exception.
    if (self != nullptr && !IsScriptCreatedEvent(self))
        RaiseKavraExceptionMessage(
            "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
    return ReadableEvent(self);
}

// Has the signature the release queue calls back. The cast to the real type is needed so that
// delete runs the destructors of the event's strings.
void DestroyEventRecord(void* record)
{
    AnimationEvent* event = static_cast<AnimationEvent*>(record);
    delete event;
}

void AnimationEvent_Create(MonoObject* self)
{
    // A second Create keeps the first record; replacing it would leak the old one and lose the
    // values already set.
    if (self == nullptr || GetManagedRecordPointer(self) != nullptr)
        return;
    // Only the pointer is set here, not the source word that the setters and Destroy test.
    SetManagedRecordPointer(self, new AnimationEvent());
}

// Runs on the finalizer thread. Only a script's own record is freed: a dispatched wrapper's pointer
// (if one ever survived its call) is the clip's record, which the clip owns.
void AnimationEvent_Destroy(MonoObject* self)
{
    void* record = GetManagedRecordPointer(self);
    if (record == nullptr || !IsScriptCreatedEvent(self))
        return;
    // Cleared before the record is queued, so a second Destroy finds null and cannot queue the
    // same record twice.
    SetManagedRecordPointer(self, nullptr);
    ReleaseOnMainThread(&DestroyEventRecord, record);
}

MonoString* AnimationEvent_get_data(MonoObject* self)
{
    return CreateScriptingStringFromStdString(ReadableEvent(self).data);
}
void AnimationEvent_set_data(MonoObject* self, MonoString* value)
{
    // Write access is checked before the string is converted, so a refused write leaves the event
    // as it was. The other setters keep the same order.
    AnimationEvent& event = WritableEvent(self);
    event.data = ScriptingStringRefToStdString(value);
}
MonoString* AnimationEvent_get_functionName(MonoObject* self)
{
    return CreateScriptingStringFromStdString(ReadableEvent(self).functionName);
}
void AnimationEvent_set_functionName(MonoObject* self, MonoString* value)
{
    AnimationEvent& event = WritableEvent(self);
    event.functionName = ScriptingStringRefToStdString(value);
}
float AnimationEvent_get_floatParameter(MonoObject* self) { return ReadableEvent(self).floatParameter; }
void AnimationEvent_set_floatParameter(MonoObject* self, float value) { WritableEvent(self).floatParameter = value; }
int32_t AnimationEvent_get_intParameter(MonoObject* self) { return ReadableEvent(self).intParameter; }
void AnimationEvent_set_intParameter(MonoObject* self, int32_t value) { WritableEvent(self).intParameter = value; }
float AnimationEvent_get_time(MonoObject* self) { return ReadableEvent(self).time; }
void AnimationEvent_set_time(MonoObject* self, float value) { WritableEvent(self).time = value; }
int32_t AnimationEvent_get_messageOptions(MonoObject* self) { return ReadableEvent(self).messageOptions; }
void AnimationEvent_set_messageOptions(MonoObject* self, int32_t value) { WritableEvent(self).messageOptions = value; }
MonoObject* AnimationEvent_get_objectReferenceParameter(MonoObject* self)
{
    // The event stores an instance ID, not a pointer, so the wrapper is looked up again on every
    // read.
    return GetScriptingWrapperForInstanceID(ReadableEvent(self).objectReferenceParameter.GetInstanceID());
}
void AnimationEvent_set_objectReferenceParameter(MonoObject* self, MonoObject* value)
{
    AnimationEvent& event = WritableEvent(self);
    Object* object = ResolveScriptObject<Object>(value);
    // A value that resolves to no native object is stored as ID 0, which clears the reference.
    event.objectReferenceParameter.SetInstanceID(object != nullptr ? object->GetInstanceID() : 0);
}
MonoObject* AnimationEvent_get_animationState(MonoObject* self)
{
    // CallOnBehaviour sets stateSender just for the length of a handler call. At other times, or
    // when the event was fired without a state, a null state is passed on here.
    return GetAnimationStateWrapper(ReadableEvent(self).stateSender);
}

// --- AnimationClip ---

AnimationClip& ClipSelf(MonoObject* self) { return *ResolveScriptSelf<AnimationClip>(self); }

void AnimationClip_Internal_CreateAnimationClip(MonoObject* self)
{
    CreateObjectForScript(self, ClassID_AnimationClip);
}

// GetRange fills both ends at once and the flag picks one. For a clip whose range is 0.5 to 2.0,
// startTime gives 0.5 while stopTime and length both give 2.0.
float ClipRangeValue(MonoObject* self, bool stop)
{
    float start = 0.0f, end = 0.0f;
    ClipSelf(self).GetRange(start, end);
    return stop ? end : start;
}
// The end of the range, not its duration.
float AnimationClip_get_length(MonoObject* self) { return ClipRangeValue(self, true); }
float AnimationClip_get_startTime(MonoObject* self) { return ClipRangeValue(self, false); }
float AnimationClip_get_stopTime(MonoObject* self) { return ClipRangeValue(self, true); }
float AnimationClip_get_frameRate(MonoObject* self) { return ClipSelf(self).GetSampleRate(); }
void AnimationClip_set_frameRate(MonoObject* self, float value) { ClipSelf(self).SetSampleRate(value); }
int32_t AnimationClip_get_wrapMode(MonoObject* self) { return ClipSelf(self).GetWrapMode(); }
void AnimationClip_set_wrapMode(MonoObject* self, int32_t value) { ClipSelf(self).SetWrapMode(value); }
void AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
{
    ClipSelf(self).EnsureQuaternionContinuity();
}
void AnimationClip_INTERNAL_CALL_ClearCurves(MonoObject* self) { ClipSelf(self).ClearCurves(); }
void AnimationClip_INTERNAL_get_localBounds(MonoObject* self, AABB* value) { *value = ClipSelf(self).GetBounds(); }
void AnimationClip_INTERNAL_set_localBounds(MonoObject* self, const AABB* value) { ClipSelf(self).SetBounds(*value); }

void AnimationClip_AddEvent(MonoObject* self, MonoObject* event)
{
    // Null both for a null event and for a dispatched wrapper whose handler has returned; either
    // one raises before the clip itself is resolved.
    AnimationEvent* record = GetAnimationEventOfWrapper(event);
    RaiseIfNull(record);
    ClipSelf(self).AddEvent(*record);
}

// Translates the script type into a class ID, plus a script for MonoBehaviour types, then hands
// the curve to the clip. A null type raises, whereas a script class that cannot be found is logged
// and leaves the clip unchanged.
void AnimationClip_SetCurve(MonoObject* self, MonoString* relativePath, MonoObject* type, MonoString* propertyName,
                            MonoObject* curve)
{
    RaiseIfNullAlt(type);
    const int32_t classID = GetClassIDFromScriptingClass(ScriptingClassFromType(type, GetScriptClassCachePtr()));
    // Stays null for built-in classes, where the class ID alone names the target. All script
    // behaviours share one class ID, so they need the script as well to be told apart.
    MonoScript* script = nullptr;
    if (classID == ClassID_MonoBehaviour)
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* klass = ScriptingClassFromType(type, GetScriptClassCachePtr());
        script = manager != nullptr && klass != nullptr ? manager->FindScriptForClass(klass) : nullptr;
        if (script == nullptr)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
    }
    // A curve object without a record gives null, which is passed on to SetCurve without raising,
    // unlike the curve's own methods.
    const AnimationCurve* native = static_cast<const AnimationCurve*>(GetManagedRecordPointer(curve));
    AnimationClip& clip = ClipSelf(self);
    clip.SetCurve(ScriptingStringRefToStdString(relativePath), classID, script,
                  ScriptingStringRefToStdString(propertyName), native);
}

// --- AnimationCurve ---

void DestroyCurve(void* record)
{
    // The memory label has to be the one AnimationCurve_Init allocated the curve with.
    AnimationCurve* curve = static_cast<AnimationCurve*>(record);
    KAVRA_DELETE(curve, kMemMono);
}

// Raises for a curve that has no record, as before Init or after Cleanup. The dereference relies
// on the raise not returning.
AnimationCurve& CurveSelf(MonoObject* self)
{
    AnimationCurve* curve = static_cast<AnimationCurve*>(GetManagedRecordPointer(self));
    if (curve == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    return *curve;
}

// Negative indices are refused before the record is looked at, indices past the keys after.
AnimationCurve& CurveSelfAtKey(MonoObject* self, int32_t index)
{
    // With three keys, indices 0 to 2 pass and 3 raises below. Index -1 raises here, even on a
    // curve that has no record.
    if (index < 0)
        RaiseOutOfRangeException("%s", "");
    AnimationCurve& curve = CurveSelf(self);
    if (index >= curve.GetKeyCount())
        RaiseOutOfRangeException("%s", "");
    return curve;
}

// The keys of a managed Keyframe array, found through the runtime (a null array has none). False
// for an array whose elements are not keyframes.
bool ManagedKeys(MonoArray* keys, const Keyframe*& first, int32_t& count)
{
    // Both outputs are set before any test, so a rejected array still reports null and 0;
    // AnimationCurve_Init goes on with these values.
    first = nullptr;
    count = 0;
    if (keys == nullptr)
        return true;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(keys));
    // The element size must equal the 16 bytes of the four floats asserted at the top, because the
    // keys are read as a plain block with that stride.
    if (mono_array_element_size(arrayClass) != (int32_t)sizeof(Keyframe))
        return false;
    count = (int32_t)mono_array_length(keys);
    // An empty array has no element 0 to take the address of, so first stays null. Otherwise it
    // points into the managed array itself, and callers must copy the keys out while the array is
    // alive.
    if (count > 0)
        first = reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, (int)sizeof(Keyframe), 0));
    return true;
}

// Replaces the keys as given (no sorting); the storage grows to exactly the count, never shrinks.
void AssignKeys(AnimationCurve& curve, const Keyframe* first, int32_t count)
{
    AnimationCurve::KeyframeContainer& keys = curve.GetContainer();
    // With room for 4 keys, assigning 10 reserves 10, while assigning 3 leaves the room at 4.
    if ((size_t)count > keys.capacity())
        keys.reserve((size_t)count);
    // For a count of 0 the range runs from null to null, which simply empties the container.
    keys.assign(first, first + count);
    // The keys were changed through the container, not through the curve's own methods, so the
    // curve has to be told to drop what it cached from the old ones.
    curve.InvalidateCache();
}

// Creates the native curve behind a managed one. The keys are stored in the order given, so unlike
// SetKeys this expects them sorted by time already.
void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    // A repeated Init leaves the existing curve and its keys alone; a new record would leak the
    // old one.
    if (self == nullptr || GetManagedRecordPointer(self) != nullptr)
        return;
    const Keyframe* first = nullptr;
    int32_t count = 0;
    // Logs but carries on with no keys: the script object still gets an empty curve, and later
    // calls on it do not raise for a missing record.
    if (!ManagedKeys(keys, first, count))
        ErrorString("AnimationCurve: invalid key array");
    AnimationCurve* curve = KAVRA_NEW(AnimationCurve, kMemMono)();
    AssignKeys(*curve, first, count);
    SetManagedRecordPointer(self, curve);
}

// Runs on the finalizer thread: the curve is freed on the main thread.
void AnimationCurve_Cleanup(MonoObject* self)
{
    void* record = GetManagedRecordPointer(self);
    if (record == nullptr)
        return;
    // Cleared before queueing, so a repeated Cleanup queues nothing and the curve is deleted once.
    SetManagedRecordPointer(self, nullptr);
    ReleaseOnMainThread(&DestroyCurve, record);
}

float AnimationCurve_Evaluate(MonoObject* self, float time) { return CurveSelf(self).Evaluate(time); }
int32_t AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    // A bare time and value bring no tangents, so this goes through the smoothing helper;
    // AddKey_Internal receives a whole Keyframe and adds it with the tangents it carries.
    return AddKeySmoothed(CurveSelf(self), time, value);
}
int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    return CurveSelf(self).AddKey(*key);
}
int32_t AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int32_t index, const Keyframe* key)
{
    // The index is checked first, so the helper only sees a key that exists.
    return MoveKey(CurveSelfAtKey(self, index), index, *key);
}
void AnimationCurve_RemoveKey(MonoObject* self, int32_t index)
{
    // The end of the range is exclusive: removing key 2 passes 2 and 3.
    CurveSelfAtKey(self, index).RemoveKeys(index, index + 1);
}
int32_t AnimationCurve_get_length(MonoObject* self) { return CurveSelf(self).GetKeyCount(); }

// Replaces all keys and then sorts them by time, so scripts may pass them in any order. A null or
// empty array clears the curve.
void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    AnimationCurve& curve = CurveSelf(self);
    const Keyframe* first = nullptr;
    int32_t count = 0;
    // Unlike Init, a rejected array leaves the curve with the keys it had.
    if (!ManagedKeys(keys, first, count))
    {
        ErrorString("AnimationCurve: invalid key array");
        return;
    }
    AssignKeys(curve, first, count);
    AnimationCurve::KeyframeContainer& stored = curve.GetContainer();
    // Keys given at times 2, 0, 1 end up as 0, 1, 2. The sort is not stable, so keys with equal
    // times may end up in either order.
    if (!stored.empty())
        std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Needed again after AssignKeys, because the sort has moved keys since that invalidation.
    curve.InvalidateCache();
}

Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int32_t index)
{
    // Returned by value: a script that edits the result changes its own copy, and has to pass it
    // to MoveKey to alter the curve.
    return CurveSelfAtKey(self, index).GetKey(index);
}

// Builds a new managed array and copies the keys in one block, so later edits to the array do not
// reach the curve.
MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    const AnimationCurve& curve = CurveSelf(self);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->keyframe : nullptr;
    // Falls back to a lookup by name when the shared class table is absent or has no Keyframe
    // entry.
    if (klass == nullptr && GetEngineAssemblyImage() != nullptr)
        klass = mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", "Keyframe");
    const int32_t count = curve.GetKeyCount();
    MonoArray* array = CreateScriptingArray(klass, count);
    // An empty curve has no key 0 to address, hence the count test. Three keys copy 48 bytes; a
    // raw copy is enough because a Keyframe holds only floats and no references the garbage
    // collector must hear about.
    if (array != nullptr && count > 0)
        std::memcpy(mono_array_addr_with_size(array, (int)sizeof(Keyframe), 0), &curve.GetKey(0),
                    sizeof(Keyframe) * (size_t)count);
    return array;
}

void AnimationCurve_SmoothTangents(MonoObject* self, int32_t index, float weight)
{
    SmoothTangents(CurveSelfAtKey(self, index), index, weight);
}
int32_t AnimationCurve_get_preWrapMode(MonoObject* self) { return CurveSelf(self).GetPreInfinity(); }
// The mode is handed to the curve as a plain number, with no conversion or range check at this
// level.
void AnimationCurve_set_preWrapMode(MonoObject* self, int32_t mode) { CurveSelf(self).SetPreInfinity(mode); }
int32_t AnimationCurve_get_postWrapMode(MonoObject* self) { return CurveSelf(self).GetPostInfinity(); }
void AnimationCurve_set_postWrapMode(MonoObject* self, int32_t mode) { CurveSelf(self).SetPostInfinity(mode); }

// Pairs each managed method name with its native function. Addresses are stored as untyped
// pointers, so the compiler cannot notice a function whose parameters differ from the managed
// declaration; change both sides together.
const InternalCallEntry kAnimationClipScriptBindings[] = {
    KAVRA_ANIMATION_CALL(AnimationEvent, Create),
    KAVRA_ANIMATION_CALL(AnimationEvent, Destroy),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_data),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_data),
    // The string parameter is the data field under its other name.
    {"KavraEngine.AnimationEvent::get_stringParameter", (const void*)&AnimationEvent_get_data},
    {"KavraEngine.AnimationEvent::set_stringParameter", (const void*)&AnimationEvent_set_data},
    KAVRA_ANIMATION_CALL(AnimationEvent, get_floatParameter),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_floatParameter),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_intParameter),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_intParameter),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_objectReferenceParameter),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_objectReferenceParameter),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_functionName),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_functionName),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_time),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_time),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_messageOptions),
    KAVRA_ANIMATION_CALL(AnimationEvent, set_messageOptions),
    KAVRA_ANIMATION_CALL(AnimationEvent, get_animationState),

    KAVRA_ANIMATION_CALL(AnimationClip, Internal_CreateAnimationClip),
    KAVRA_ANIMATION_CALL(AnimationClip, get_length),
    KAVRA_ANIMATION_CALL(AnimationClip, get_startTime),
    KAVRA_ANIMATION_CALL(AnimationClip, get_stopTime),
    KAVRA_ANIMATION_CALL(AnimationClip, get_frameRate),
    KAVRA_ANIMATION_CALL(AnimationClip, set_frameRate),
    KAVRA_ANIMATION_CALL(AnimationClip, SetCurve),
    KAVRA_ANIMATION_CALL(AnimationClip, INTERNAL_CALL_EnsureQuaternionContinuity),
    KAVRA_ANIMATION_CALL(AnimationClip, INTERNAL_CALL_ClearCurves),
    KAVRA_ANIMATION_CALL(AnimationClip, get_wrapMode),
    KAVRA_ANIMATION_CALL(AnimationClip, set_wrapMode),
    KAVRA_ANIMATION_CALL(AnimationClip, AddEvent),
    KAVRA_ANIMATION_CALL(AnimationClip, INTERNAL_get_localBounds),
    KAVRA_ANIMATION_CALL(AnimationClip, INTERNAL_set_localBounds),

    KAVRA_ANIMATION_CALL(AnimationCurve, Cleanup),
    KAVRA_ANIMATION_CALL(AnimationCurve, Evaluate),
    KAVRA_ANIMATION_CALL(AnimationCurve, AddKey),
    KAVRA_ANIMATION_CALL(AnimationCurve, INTERNAL_CALL_AddKey_Internal),
    KAVRA_ANIMATION_CALL(AnimationCurve, INTERNAL_CALL_MoveKey),
    KAVRA_ANIMATION_CALL(AnimationCurve, RemoveKey),
    KAVRA_ANIMATION_CALL(AnimationCurve, get_length),
    KAVRA_ANIMATION_CALL(AnimationCurve, SetKeys),
    KAVRA_ANIMATION_CALL(AnimationCurve, GetKey_Internal),
    KAVRA_ANIMATION_CALL(AnimationCurve, GetKeys),
    KAVRA_ANIMATION_CALL(AnimationCurve, SmoothTangents),
    KAVRA_ANIMATION_CALL(AnimationCurve, get_preWrapMode),
    KAVRA_ANIMATION_CALL(AnimationCurve, set_preWrapMode),
    KAVRA_ANIMATION_CALL(AnimationCurve, get_postWrapMode),
    KAVRA_ANIMATION_CALL(AnimationCurve, set_postWrapMode),
    KAVRA_ANIMATION_CALL(AnimationCurve, Init),
};
// Adding or removing a row means changing the matching number, which catches a binding dropped by
// accident. The 19 for events includes the two stringParameter rows that reuse the data functions.
static_assert(sizeof(kAnimationClipScriptBindings) / sizeof(kAnimationClipScriptBindings[0]) == 19 + 14 + 16,
              "AnimationEvent 19, AnimationClip 14, AnimationCurve 16");
} // namespace

// The table is static, so its address stays valid after this returns. The row count comes from the
// array's size and follows any change to it.
void RegisterAnimationClipScriptBindings()
{
    RegisterInternalCallTable(kAnimationClipScriptBindings,
                              (int)(sizeof(kAnimationClipScriptBindings) / sizeof(kAnimationClipScriptBindings[0])));
}
