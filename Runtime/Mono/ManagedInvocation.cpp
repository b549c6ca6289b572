/*
 * Calls managed methods from native code and turns whatever they throw into a logged exception and
 * a null result. Arguments are gathered in fixed slots, and an invocation joins them with a method
 * and a target. Both Invoke versions end in InvokeWithArguments, which attaches an unknown thread
 * for the length of the call. The static calls by name take a ready pointer array instead and go
 * through InvokeOnAttachedThread, which refuses a thread that is not attached. Invoke does not run
 * Check, so callers run it themselves or use CheckAndInvoke.
 */
#include "Runtime/Mono/ManagedInvocation.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/metadata.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/ScriptClassLookup.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"

// ---------------------------------------------------------------------------------------------
// ManagedArguments

void ManagedArguments::Clear()
{
    memset(m_Values, 0, sizeof(m_Values));
    memset(m_Pointers, 0, sizeof(m_Pointers));
    memset(m_Kinds, 0, sizeof(m_Kinds));
    m_Count = 0;
    m_Overflowed = false;
}

// Answers whether slot m_Count is free. With ten arguments stored, slots 0 to 9 are taken, so an
// eleventh is dropped and the count stays 10.
bool ManagedArguments::Reserve()
{
    if (m_Count < kMaxArguments)
        return true;
    // Logged for the first dropped argument; later ones find the mark already set, until Clear
    // resets it.
    if (!m_Overflowed)
        ErrorStringFormat("A managed call takes at most %d arguments: the argument is dropped and the call will "
                          "not be made",
                          (int)kMaxArguments);
    m_Overflowed = true;
    return false;
}

void ManagedArguments::AddBool(bool flag)
{
    if (!Reserve())
        return;
    m_Values[m_Count] = flag ? 1 : 0;
    // Value types are passed by address, and this one points into the list itself, so the list
    // must outlive the call.
    m_Pointers[m_Count] = &m_Values[m_Count];
    m_Kinds[m_Count++] = kManagedArgumentBool;
}

void ManagedArguments::AddInt(int32_t value)
{
    if (!Reserve())
        return;
    // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF and reads as -1 again through the
    // address.
    m_Values[m_Count] = (uint32_t)value;
    m_Pointers[m_Count] = &m_Values[m_Count];
    m_Kinds[m_Count++] = kManagedArgumentInt;
}

void ManagedArguments::AddFloat(float value)
{
    if (!Reserve())
        return;
    // Copies the bits, not the number: 1.0f is stored as 0x3F800000, where an assignment would
    // store the integer 1.
    memcpy(&m_Values[m_Count], &value, sizeof(value));
    m_Pointers[m_Count] = &m_Values[m_Count];
    m_Kinds[m_Count++] = kManagedArgumentFloat;
}

void ManagedArguments::AddString(const char* utf8)
{
    if (!Reserve())
        return;
    // Reference kinds put the object itself in the pointer array and leave this slot of m_Values
    // as it was, so GetValue says nothing about them.
    m_Pointers[m_Count] = CreateScriptingString(utf8);
    m_Kinds[m_Count++] = kManagedArgumentString;
}

void ManagedArguments::AddPointer(MonoObject* object)
{
    if (!Reserve())
        return;
    // Null is allowed here and passes MatchesMethod for any parameter class.
    m_Pointers[m_Count] = object;
    m_Kinds[m_Count++] = kManagedArgumentPointer;
}

void ManagedArguments::AddObject(MonoObject* object)
{
    if (!Reserve())
        return;
    m_Pointers[m_Count] = object;
    m_Kinds[m_Count++] = kManagedArgumentObject;
}

// Drops surplus arguments from the end: three arguments for a method with one parameter leave the
// first. A list that is too short stays as it is. The overflow mark is kept, so a list that
// overflowed is still refused after trimming.
void ManagedArguments::TrimToMethod(const ScriptMethod* method)
{
    if (method == nullptr)
        return;
    const int32_t parameters = GetScriptingMethodParameterCount(method);
    if (parameters >= 0 && m_Count > parameters)
        m_Count = parameters;
}

bool ManagedArguments::MatchesMethod(const ScriptMethod* method) const
{
    if (method == nullptr || m_Overflowed)
        return false;
    MonoMethodSignature* signature = mono_method_signature(method->method);
    if (signature == nullptr || (int32_t)mono_signature_get_param_count(signature) != m_Count)
        return false;
    void* iterator = nullptr;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // Fetched before the skip below because each call moves the iterator on by one parameter;
        // skipping first would pair later arguments with the wrong parameter.
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        if (m_Kinds[i] != kManagedArgumentPointer || m_Pointers[i] == nullptr)
            continue;
        MonoClass* argumentClass = mono_object_get_class(static_cast<MonoObject*>(m_Pointers[i]));
        MonoClass* parameterClass = parameter != nullptr ? mono_class_from_mono_type(parameter) : nullptr;
        // Passes for the parameter's own class or a class derived from it. The final false leaves
        // interfaces out, so an argument that merely implements an interface parameter does not
        // match.
        if (parameterClass == nullptr || !mono_class_is_subclass_of(argumentClass, parameterClass, false))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ManagedInvocationBase

ManagedInvocationBase::ManagedInvocationBase()
    : method(nullptr), target(nullptr), context(0), logException(true), exception(nullptr)
{
}

ManagedInvocationBase::ManagedInvocationBase(ScriptMethod* method)
    : method(method), target(nullptr), context(0), logException(true), exception(nullptr)
{
}

// With no method cache, or no such method, the method stays null; the constructor reports nothing
// itself, and Check or Invoke logs it later.
ManagedInvocationBase::ManagedInvocationBase(MonoClass* klass, const char* methodName) : ManagedInvocationBase()
{
    if (ScriptMethodCache* cache = GetScriptMethodCachePtr())
        method = cache->FindMethod(klass, methodName, kScriptMethodAny);
}

ManagedInvocationBase::ManagedInvocationBase(const char* nameSpace, const char* className, const char* methodName)
    : ManagedInvocationBase()
{
    ScriptClassCache* classes = GetScriptClassCachePtr();
    ScriptMethodCache* methods = GetScriptMethodCachePtr();
    if (classes == nullptr || methods == nullptr)
        return;
    if (MonoClass* klass = classes->FindClass(nameSpace, className))
        method = methods->FindMethod(klass, methodName, kScriptMethodAny);
}

MonoObject* ManagedInvocationBase::InvokeWithArguments(ManagedArguments& arguments, MonoObject** exceptionSlot)
{
    MonoObject* localException = nullptr;
    // The slot and the stored exception are cleared before the early returns, so a refused call
    // shows a null result with no exception and nothing stale from the call before.
    MonoObject** slot = exceptionSlot != nullptr ? exceptionSlot : &localException;
    *slot = nullptr;
    exception = nullptr;
    if (method == nullptr)
    {
        ErrorStringObject("Failed to call function because it was null", context);
        return nullptr;
    }
    // The list is missing at least one argument by now, so calling with the ten that were kept
    // would hand the method the wrong set.
    if (arguments.HasOverflowed())
    {
        ErrorStringObjectFormat(context, "Failed to call function %s because it was given more than %d arguments",
                                GetScriptingMethodName(method), (int)ManagedArguments::kMaxArguments);
        return nullptr;
    }

    // A thread the runtime does not know would crash it: attach around the call.
    void* token = nullptr;
    // The token stays null for the main thread and for a thread already attached, and the end of
    // the method relies on that to leave their attachment alone.
    if (!Thread::CurrentThreadIsMainThread() && !IsCurrentThreadAttachedToScripting())
    {
        token = ScriptingAttachCurrentThread(GetScriptRootDomain());
        if (token == nullptr)
        {
            LogThreadNotAttached();
            return nullptr;
        }
    }

    MonoObject* result = ScriptingMethodInvoke(method, target, arguments, slot);
    if (*slot != nullptr)
    {
        exception = *slot;
        // Logging comes before the detach below, because the exception is a managed object and the
        // thread must still be attached to read it.
        if (logException)
            LogScriptingException(exception, context, "");
        result = nullptr;
    }

    if (token != nullptr)
        ScriptingDetachCurrentThread();
    return result;
}

MonoObject* ManagedInvocationBase::Invoke(MonoObject** exceptionSlot)
{
    ManagedArguments none;
    return InvokeWithArguments(none, exceptionSlot);
}

bool ManagedInvocationBase::Check()
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    // Two pairings pass: an instance method with a target, and a static method without one. This
    // test and the next reject the other two.
    if (method->isInstance && target == nullptr)
    {
        ErrorStringObjectFormat(context, "Failed to call instance function %s because the no object was provided",
                                GetScriptingMethodName(method));
        return false;
    }
    if (!method->isInstance && target != nullptr)
    {
        ErrorStringObjectFormat(context, "Failed to call static function %s because an object was provided",
                                GetScriptingMethodName(method));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ManagedInvocation

MonoObject* ManagedInvocation::Invoke(MonoObject** exceptionSlot)
{
    return InvokeWithArguments(arguments, exceptionSlot);
}

bool ManagedInvocation::Check()
{
    // The base check runs first and logs what it rejects; an argument mismatch gives false without
    // a message.
    return ManagedInvocationBase::Check() && arguments.MatchesMethod(method);
}

MonoObject* ManagedInvocation::InvokeNoException()
{
    // The local slot keeps the exception from the caller's view, but the `exception` member still
    // holds it afterwards.
    MonoObject* localException = nullptr;
    return Invoke(&localException);
}

MonoObject* ManagedInvocation::CheckAndInvoke()
{
    if (!Check())
        return nullptr;
    return InvokeNoException();
}

bool ManagedInvocation::InvokeBool(MonoObject** exceptionSlot)
{
    MonoObject* localException = nullptr;
    // A slot is needed even when the caller gave none, since it is what tells a throw from a
    // returned value.
    MonoObject** slot = exceptionSlot != nullptr ? exceptionSlot : &localException;
    MonoObject* result = Invoke(slot);
    // There is no box to read in either case, so a void method also answers false.
    if (*slot != nullptr || result == nullptr)
        return false;
    return IsBoxedTrue(result);
}

void ManagedInvocation::TrimArguments()
{
    arguments.TrimToMethod(method);
}

// ---------------------------------------------------------------------------------------------
// Static calls by name

namespace
{
MonoObject* InvokeStaticAndLog(MonoMethod* method, void** argumentPointers, MonoObject** exceptionSlot)
{
    MonoObject* localException = nullptr;
    MonoObject** slot = exceptionSlot != nullptr ? exceptionSlot : &localException;
    // The target is null, so the method found by name has to be static.
    MonoObject* result = InvokeOnAttachedThread(method, nullptr, argumentPointers, slot);
    if (*slot != nullptr)
    {
        // No engine object belongs to these calls, hence context 0.
        LogScriptingException(*slot, 0, "");
        return nullptr;
    }
    return result;
}
} // namespace

MonoObject* ManagedInvocation::CallMethodByName(MonoClass* klass, const char* methodName, void** argumentPointers,
                                                MonoObject** exceptionSlot)
{
    // Cleared before the lookup, so a method that is not found does not leave an older exception
    // in the caller's slot.
    if (exceptionSlot != nullptr)
        *exceptionSlot = nullptr;
    // A parameter count of -1 matches any count, so argumentPointers must fit whichever overload
    // is found.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorStringFormat("Couldn't call method %s in class %s because it wasn't found.", methodName,
                          GetScriptingClassName(klass));
        return nullptr;
    }
    return InvokeStaticAndLog(method, argumentPointers, exceptionSlot);
}

MonoObject* CallStaticMethodInEngineNamespaces(const char* className, const char* methodName, void** argumentPointers,
                                               MonoObject** exceptionSlot)
{
    if (exceptionSlot != nullptr)
        *exceptionSlot = nullptr;
    MonoMethod* method = FindMethodInEngineNamespaces(className, methodName);
    if (method == nullptr)
    {
        ErrorStringFormat("Couldn't call method %s because the class %s couldn't be found.", methodName, className);
        return nullptr;
    }
    return InvokeStaticAndLog(method, argumentPointers, exceptionSlot);
}

// The slot must not be null, as it is written first; InvokeStaticAndLog supplies a local one when
// its caller gave none. Unlike InvokeWithArguments, this does not attach the thread.
MonoObject* InvokeOnAttachedThread(MonoMethod* method, MonoObject* target, void** argumentPointers,
                                   MonoObject** exceptionSlot)
{
    *exceptionSlot = nullptr;
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogThreadNotAttached();
        return nullptr;
    }
    return mono_runtime_invoke(method, target, argumentPointers, exceptionSlot);
}
