// KavraEngine.Behaviour and KavraEngine.MonoBehaviour: enabling, timed invokes and coroutines.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// --- Behaviour ---

mono_bool Behaviour_get_enabled(MonoObject* self)
{
    // GetEnabled's answer becomes exactly 1 or 0, because mono_bool is an integer type on the
    // managed boundary and not a C++ bool.
    return ResolveScriptSelf<Behaviour>(self)->GetEnabled() ? 1 : 0;
}

void Behaviour_set_enabled(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<Behaviour>(self)->SetEnabled(value != 0);
}

// The name is the key that ties a row to its managed extern method. The cast to a plain pointer
// drops the signature, so the compiler cannot notice a wrong one: a change to a function's
// parameters or return type has to be made together with the managed declaration.
const InternalCallEntry kBehaviourBindings[] = {
    {"KavraEngine.Behaviour::get_enabled", (const void*)&Behaviour_get_enabled},
    {"KavraEngine.Behaviour::set_enabled", (const void*)&Behaviour_set_enabled},
};

// --- MonoBehaviour ---

void MonoBehaviour_ctor(MonoObject* self)
{
}

// Shares ScheduleInvoke with InvokeRepeating and differs just in the fixed repeat rate of 0.
// InvokeRepeating with a repeatRate of 0 therefore makes the very same call.
void MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    ScheduleInvoke(*ResolveScriptSelf<MonoBehaviour>(self), methodName, time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    ScheduleInvoke(*ResolveScriptSelf<MonoBehaviour>(self), methodName, time, repeatRate);
}

void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    CancelInvokeMethod(*ResolveScriptSelf<MonoBehaviour>(self), methodName);
}

void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    CancelInvokeAll(*ResolveScriptSelf<MonoBehaviour>(self));
}

mono_bool MonoBehaviour_IsInvoking(MonoObject* self, MonoString* methodName)
{
    return IsInvokingMethod(*ResolveScriptSelf<MonoBehaviour>(self), methodName) ? 1 : 0;
}

// Despite the name, this asks whether anything at all is pending (IsInvokingAny), not whether all
// methods are.
mono_bool MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return IsInvokingAny(*ResolveScriptSelf<MonoBehaviour>(self)) ? 1 : 0;
}

// Only a behaviour of a script class (not a stand-in on the class ID) runs coroutines.
MonoBehaviour* ResolveCoroutineOwner(MonoObject* self)
{
    // Resolved as a plain Object first, so that the class ID can be tested before the object is
    // treated as a MonoBehaviour. The dynamic_cast then gives null for an object that carries the
    // ID without being that C++ class.
    Object* object = ResolveScriptSelf<Object>(self);
    MonoBehaviour* behaviour = object->GetClassID() == ClassID_MonoBehaviour ? dynamic_cast<MonoBehaviour*>(object)
                                                                              : nullptr;
    // An instance ID of 0 is refused like a wrong class. The callers use the result without a null
    // check, so they rely on the raise not returning here.
    if (behaviour == nullptr || behaviour->GetInstanceID() == 0)
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return behaviour;
}

MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // A null routine is reported before the owner is looked at, so with both wrong the script sees
    // the error about the argument.
    RaiseIfNull(routine);
    return ResolveCoroutineOwner(self)->StartCoroutineManagedFromEnumerator(routine);
}

MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    // Both checks that can raise come before the name is converted; a raise after the conversion
    // would skip mono_free and leak the string.
    RaiseIfNull(methodName);
    MonoBehaviour* behaviour = ResolveCoroutineOwner(self);
    char* name = mono_string_to_utf8(methodName);
    // The UTF-8 copy belongs to this function and is freed right after the call, so the callee may
    // not keep the pointer. When the conversion gives no string, the script receives null and no
    // coroutine starts.
    MonoObject* coroutine = name != nullptr ? behaviour->StartCoroutineManaged(name, value) : nullptr;
    mono_free(name);
    return coroutine;
}

void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    // Unlike the start calls, this neither raises on a null method name nor goes through
    // ResolveCoroutineOwner. A null name converts to null, nothing is stopped, and mono_free
    // accepts the null.
    MonoBehaviour* behaviour = ResolveScriptSelf<MonoBehaviour>(self);
    char* name = mono_string_to_utf8(methodName);
    if (name != nullptr)
        behaviour->StopCoroutine(name);
    mono_free(name);
}

void MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    ResolveScriptSelf<MonoBehaviour>(self)->StopAllCoroutines();
}

mono_bool MonoBehaviour_get_useGUILayout(MonoObject* self)
{
    return ResolveScriptSelf<MonoBehaviour>(self)->GetUseGUILayout() ? 1 : 0;
}

void MonoBehaviour_set_useGUILayout(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<MonoBehaviour>(self)->SetUseGUILayout(value != 0);
}

// Rows carry no parameter list, so managed overloads need distinct names here: StartCoroutine_Auto
// takes an enumerator, while StartCoroutine takes a method name and a value.
const InternalCallEntry kMonoBehaviourBindings[] = {
    {"KavraEngine.MonoBehaviour::.ctor", (const void*)&MonoBehaviour_ctor},
    {"KavraEngine.MonoBehaviour::Invoke", (const void*)&MonoBehaviour_Invoke},
    {"KavraEngine.MonoBehaviour::InvokeRepeating", (const void*)&MonoBehaviour_InvokeRepeating},
    {"KavraEngine.MonoBehaviour::CancelInvoke", (const void*)&MonoBehaviour_CancelInvoke},
    {"KavraEngine.MonoBehaviour::Internal_CancelInvokeAll", (const void*)&MonoBehaviour_Internal_CancelInvokeAll},
    {"KavraEngine.MonoBehaviour::IsInvoking", (const void*)&MonoBehaviour_IsInvoking},
    {"KavraEngine.MonoBehaviour::Internal_IsInvokingAll", (const void*)&MonoBehaviour_Internal_IsInvokingAll},
    {"KavraEngine.MonoBehaviour::StartCoroutine_Auto", (const void*)&MonoBehaviour_StartCoroutine_Auto},
    {"KavraEngine.MonoBehaviour::StartCoroutine", (const void*)&MonoBehaviour_StartCoroutine},
    {"KavraEngine.MonoBehaviour::StopCoroutine", (const void*)&MonoBehaviour_StopCoroutine},
    {"KavraEngine.MonoBehaviour::StopAllCoroutines", (const void*)&MonoBehaviour_StopAllCoroutines},
    {"KavraEngine.MonoBehaviour::get_useGUILayout", (const void*)&MonoBehaviour_get_useGUILayout},
    {"KavraEngine.MonoBehaviour::set_useGUILayout", (const void*)&MonoBehaviour_set_useGUILayout},
};
} // namespace

void RegisterBehaviourBindings()
{
    // The count comes from the array itself, so a new row is registered without touching this
    // line. It works because the table is a real array here; on a pointer the division would give
    // a wrong count.
    RegisterInternalCallTable(kBehaviourBindings, int(sizeof(kBehaviourBindings) / sizeof(kBehaviourBindings[0])));
}

void RegisterMonoBehaviourBindings()
{
    RegisterInternalCallTable(kMonoBehaviourBindings,
                              int(sizeof(kMonoBehaviourBindings) / sizeof(kMonoBehaviourBindings[0])));
}
