// Invoke, InvokeRepeating, CancelInvoke and IsInvoking: delayed calls of the delayed-call manager on
// the behaviour's instance ID, whose user data is the method name as a UTF-8 copy owned by the
// runtime.
#include <cstring>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagedObjectHost.h"

namespace
{
// Both the fixed-step pass and the frame passes: whichever comes first once the call is due.
constexpr int32_t kInvokePasses = FixedStepPass | FramePass;
constexpr float kMinimumRepeatRate = 0.00001F;

void FreeMethodName(void* userData)
{
    mono_free(userData);
}

bool SameMethodName(void* callUserData, void* name)
{
    return strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(name)) == 0;
}
} // namespace

void ScheduleInvoke(Object& behaviour, MonoString* methodName, float delay, float rate)
{
    // NaN fails both tests.
    if (!(rate == 0.0F || rate > kMinimumRepeatRate))
        RaiseKavraExceptionMessage("Invoke repeat rate has to be larger than 0.00001F)");
    // Delays the delayed calls cannot order are theirs to settle (NaN: at once; +inf: never).
    char* name = mono_string_to_utf8(methodName);
    if (name == nullptr)
        return;
    CallDelayed(&InvokeCallback, PPtr<Object>(&behaviour), delay, name, rate, &FreeMethodName, kInvokePasses);
}

bool IsInvokingAny(Object& behaviour)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(PPtr<Object>(&behaviour), &InvokeCallback);
}

bool IsInvokingMethod(Object& behaviour, MonoString* methodName)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return false;
    char* name = mono_string_to_utf8(methodName);
    if (name == nullptr)
        return false;
    const bool pending = calls->HasDelayedCall(PPtr<Object>(&behaviour), &InvokeCallback, &SameMethodName, name);
    mono_free(name);
    return pending;
}

void CancelInvokeAll(Object& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(PPtr<Object>(&behaviour), &InvokeCallback);
}

void CancelInvokeMethod(Object& behaviour, MonoString* methodName)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    char* name = mono_string_to_utf8(methodName);
    if (name == nullptr)
        return;
    calls->CancelCallDelayed(PPtr<Object>(&behaviour), &InvokeCallback, &SameMethodName, name);
    mono_free(name);
}

void InvokeCallback(Object* behaviour, void* userData)
{
    const char* name = static_cast<const char*>(userData);
    if (MonoBehaviour* scripted = dynamic_cast<MonoBehaviour*>(behaviour))
    {
        scripted->CallMethodByName(name);
        return;
    }
    // Another behaviour class on the script class ID: its wrapper is its script instance.
    MonoManager* manager = GetMonoManagerPtr();
    MonoObject* instance = behaviour != nullptr && manager != nullptr
                               ? static_cast<MonoObject*>(GetOrCreateManagedWrapper(*behaviour))
                               : nullptr;
    if (instance == nullptr)
        return;
    ScriptMethod* method = manager->GetMethodCache().FindMethod(mono_object_get_class(instance), name,
                                                                kScriptMethodInstanceOnly | kScriptMethodParameterless);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.target = instance;
    invocation.context = behaviour->GetInstanceID();
    invocation.InvokeNoException();
}
