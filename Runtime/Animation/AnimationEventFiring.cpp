/*
 * Delivers a clip event to the script behaviours of one game object. FireAnimationEvent notes the
 * behaviours' IDs, and CallOnBehaviour finds the named method on each, builds its argument from
 * the event and invokes it. A handler that takes an AnimationEvent gets a managed wrapper with a
 * bare pointer to the native event, not a copy. That pointer and the event's stateSender hold only
 * for the length of the call and are cleared after it, so a wrapper kept by a script reads as
 * null.
 */
#include "Runtime/Animation/AnimationEventFiring.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Where the class's m_Ptr sits in the managed object, as the runtime laid it out (the header size
// and the pointer's width are the runtime's, not a fixed layout). -1 without such a field.
int32_t EventPointerOffset(MonoClass* klass)
{
    // Starting from a null class and -1 makes a null class answer -1 even on the first call. Later
    // calls repeat the lookup only when the class changes.
    static MonoClass* s_Class = nullptr;
    static int32_t s_Offset = -1;
    if (klass != s_Class)
    {
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
        s_Offset = field != nullptr ? (int32_t)mono_field_get_offset(field) : -1;
        s_Class = klass;
    }
    return s_Offset;
}

void SetEventPointer(MonoObject* wrapper, AnimationEvent* event)
{
    // A wrapper class without the field is left untouched, and GetAnimationEventOfWrapper then
    // reports null for it.
    const int32_t offset = EventPointerOffset(mono_object_get_class(wrapper));
    if (offset >= 0)
        *reinterpret_cast<AnimationEvent**>(reinterpret_cast<char*>(wrapper) + offset) = event;
}

// Puts the event's argument for the method's one parameter; false when its type is not accepted.
// A new AnimationEvent wrapper goes to wrapper.
bool AddEventArgument(AnimationEvent& event, ScriptMethod* method, ManagedArguments& arguments, MonoObject*& wrapper)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = GetScriptingMethodFirstParameterClass(method, GetScriptClassCachePtr());
    if (common == nullptr || klass == nullptr)
        return false;
    // The parameter's class decides which event field is sent. Enums share the integer: an
    // intParameter of 2 arrives as the enum value 2.
    if (klass == common->floatSingle)
        arguments.AddFloat(event.floatParameter);
    else if (klass == common->int32)
        arguments.AddInt(event.intParameter);
    else if (klass == common->string)
        arguments.AddString(event.data.c_str());
    else if (common->animationEvent != nullptr && klass == common->animationEvent)
    {
        wrapper = CreateScriptingObjectOfClass(klass);
        if (wrapper == nullptr)
            return false;
        // The wrapper is handed back to the caller as well, which must clear this pointer after
        // the call.
        SetEventPointer(wrapper, &event);
        arguments.AddPointer(wrapper);
    }
    else if (ScriptingClassIsSubclassOf(klass, common->engineObject))
        arguments.AddPointer(GetScriptingWrapperForInstanceID(event.objectReferenceParameter.GetInstanceID()));
    else if (IsScriptingClassEnum(klass))
        arguments.AddInt(event.intParameter);
    else
        return false;
    return true;
}

void CallOnBehaviour(AnimationEvent& event, AnimationState* state, MonoBehaviour& behaviour)
{
    // A behaviour without a managed instance, or below without the named method, is skipped
    // silently; only an unsuitable parameter list is logged.
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    ScriptMethod* method = behaviour.FindMethod(event.functionName.c_str());
    if (method == nullptr)
        return;
    ManagedInvocation call(method);
    MonoObject* wrapper = nullptr;
    const int32_t parameters = GetScriptingMethodParameterCount(method);
    // A method without parameters is called with no arguments. With two or more the first test
    // already fails, so no argument is built.
    if (parameters > 1 || (parameters == 1 && !AddEventArgument(event, method, call.arguments, wrapper)))
    {
        KAVRA_LOG_FORMAT_AT(LogMode::Error, behaviour.GetInstanceID(),
                            "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                            "parameters and the parameter can only be: string, float, int, enum, Object and "
                            "AnimationEvent.",
                            event.functionName.c_str(), behaviour.GetScriptClassName().c_str());
        return;
    }
    // The old value is saved and put back, not simply reset to false, so an event fired from
    // inside a handler does not lift the outer call's setting.
    const bool savedDisable = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    // Set before the invocation so that the handler can read the event's animationState.
    event.stateSender = state;
    call.target = instance;
    call.logException = true;
    call.context = behaviour.GetInstanceID();
    MonoObject* returned = call.InvokeNoException();
    SetDisableImmediateDestruction(savedDisable);
    // Runs while stateSender and the wrapper's pointer are still set, so coroutine code executed
    // here can still read the event.
    if (returned != nullptr)
        behaviour.TryCreateAndRunCoroutine(method, returned);
    event.stateSender = nullptr;
    // This call's wrapper only: a handler that fired events itself cleared its own.
    if (wrapper != nullptr)
        SetEventPointer(wrapper, nullptr);
}

} // namespace

AnimationEvent* GetAnimationEventOfWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    const int32_t offset = EventPointerOffset(mono_object_get_class(wrapper));
    return offset >= 0 ? *reinterpret_cast<AnimationEvent**>(reinterpret_cast<char*>(wrapper) + offset) : nullptr;
}

bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& receiver)
{
    GameObject* gameObject = receiver.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // Handlers may add or remove components: the behaviours present now are called, each looked up
    // again by ID before its call.
    std::vector<int32_t> behaviours;
    // Only IDs are kept, because a component pointer could dangle once a handler destroys that
    // component.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (gameObject->GetComponentClassIDAtIndex(i) == ClassID_MonoBehaviour)
            behaviours.push_back(gameObject->GetComponentAtIndex(i).GetInstanceID());
    for (int32_t id : behaviours)
    {
        // A behaviour destroyed by an earlier handler no longer resolves; the cast of a null
        // pointer gives null and the entry is skipped.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour != nullptr)
            CallOnBehaviour(event, state, *behaviour);
    }
    return true;
}
