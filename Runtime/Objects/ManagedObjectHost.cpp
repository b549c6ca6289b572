/*
 * Forwards the engine's scripting requests to one process-wide host object, reached through an
 * atomic pointer. Callers use plain functions that load the current host, check it and their
 * pointer arguments where null would be meaningless, and then make one virtual call. With no host
 * installed the queries give a neutral answer (null, 0, false, an empty string or -1) and the
 * setters do nothing, so native code can run without a scripting runtime. Install the host before
 * creating handles, since a handle has meaning only to the host that issued it.
 */
#include "Runtime/Objects/ManagedObjectHost.h"

#include <atomic>

namespace
{
// Not owned: replacing the pointer deletes nothing, so an installed host must outlive every call
// made through it.
std::atomic<ManagedObjectHost*> s_ManagedObjectHost{nullptr};
}

// Swaps in the new host and returns the previous one in a single atomic step, so the caller can
// restore or release it. Null uninstalls.
ManagedObjectHost* SetManagedObjectHost(ManagedObjectHost* host)
{
    return s_ManagedObjectHost.exchange(host);
}

ManagedObjectHost* GetManagedObjectHost()
{
    // The acquire load pairs with the exchange above: a thread that sees the pointer also sees the
    // host's construction finished.
    return s_ManagedObjectHost.load(std::memory_order_acquire);
}

ScriptingObjectHandle ScriptingObjectHandleNew(ScriptingObjectPtr object)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    // 0 stands for no handle, and the free and target functions below skip it, so a result
    // obtained without a host can be passed on unchecked.
    return host != nullptr ? host->NewStrongHandle(object) : 0;
}

ScriptingObjectHandle ScriptingObjectHandleNewWeak(ScriptingObjectPtr object)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr ? host->NewWeakHandle(object) : 0;
}

void ScriptingObjectHandleFree(ScriptingObjectHandle handle)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    if (host != nullptr && handle != 0)
        host->FreeHandle(handle);
}

ScriptingObjectPtr ScriptingObjectHandleGetTarget(ScriptingObjectHandle handle)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && handle != 0 ? host->GetHandleTarget(handle) : nullptr;
}

void SetCachedPtrOnManagedWrapper(ScriptingObjectPtr wrapper, Object* native)
{
    // Only the wrapper must be non-null; a null native pointer is passed on to the host.
    ManagedObjectHost* host = GetManagedObjectHost();
    if (host != nullptr && wrapper != nullptr)
        host->SetCachedPtrOnManagedWrapper(wrapper, native);
}

// --- Script classes, scripts and script behaviours ---

ScriptingClassPtr ScriptingClassFromType(ScriptingObjectPtr type)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && type != nullptr ? host->ClassFromType(type) : nullptr;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    if (host == nullptr || klass == nullptr || base == nullptr)
        return false;
    return host->ClassIsSubclassOf(klass, base);
}

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && object != nullptr ? host->GetObjectClass(object) : nullptr;
}

const char* GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    const char* text = host != nullptr && klass != nullptr ? host->GetClassNamespace(klass) : nullptr;
    // Null from the host also becomes an empty string, so callers can compare or print the result
    // without a check.
    return text != nullptr ? text : "";
}

const char* GetScriptingClassName(ScriptingClassPtr klass)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    const char* text = host != nullptr && klass != nullptr ? host->GetClassName(klass) : nullptr;
    return text != nullptr ? text : "";
}

bool IsScriptBehaviourClass(ScriptingClassPtr klass)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    if (host == nullptr || klass == nullptr)
        return false;
    // The subclass test rejects a null base, so a host that has no behaviour base class yields
    // false here.
    return ScriptingClassIsSubclassOf(klass, host->GetScriptBehaviourBaseClass());
}

ScriptingClassPtr GetScriptingClassForClassID(int32_t classID)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr ? host->GetClassForClassID(classID) : nullptr;
}

ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && klass != nullptr ? host->GetRequiredComponentTypes(klass) : nullptr;
}

int32_t GetScriptingArrayLengthSafe(ScriptingArrayPtr array)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    if (host == nullptr || array == nullptr)
        return 0;
    const int32_t length = host->GetArrayLength(array);
    // A negative length from the host is clamped to 0, so it can serve directly as a loop bound.
    return length > 0 ? length : 0;
}

ScriptingObjectPtr GetScriptingArrayObjectElement(ScriptingArrayPtr array, int32_t index)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    // Bounds are checked before the host is asked: with length 3, indices 0 to 2 pass, while -1
    // and 3 give null.
    if (host == nullptr || array == nullptr || index < 0 || index >= host->GetArrayLength(array))
        return nullptr;
    return host->GetArrayObjectElement(array, index);
}

ScriptingObjectPtr GetOrCreateManagedWrapper(Object& object)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr ? host->GetOrCreateManagedWrapper(object) : nullptr;
}

Object* FindScriptForClass(ScriptingClassPtr klass)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && klass != nullptr ? host->FindScriptForClass(klass) : nullptr;
}

Object* FindScriptByClassName(const char* className)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && className != nullptr ? host->FindScriptByClassName(className) : nullptr;
}

Object* CreateRuntimeMonoScript(ScriptingClassPtr klass)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && klass != nullptr ? host->CreateRuntimeScript(klass) : nullptr;
}

ScriptingClassPtr GetMonoScriptClass(Object& script)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr ? host->GetScriptClass(script) : nullptr;
}

int32_t ScriptTypeStatus(Object& script)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    // -1 is the answer without a host; otherwise the host's own status value is returned
    // unchanged.
    return host != nullptr ? host->GetScriptTypeStatus(script) : -1;
}

bool IsEditorMonoScript(Object& script)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && host->IsEditorScript(script);
}

void SetMonoBehaviourScript(Component& behaviour, Object* script)
{
    // A null script is handed on to the host, not filtered out here.
    if (ManagedObjectHost* host = GetManagedObjectHost())
        host->SetBehaviourScript(behaviour, script);
}

Object* GetMonoBehaviourScript(Component& behaviour)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr ? host->GetBehaviourScript(behaviour) : nullptr;
}

ScriptingClassPtr GetMonoBehaviourClass(Component& behaviour)
{
    // Two steps, behaviour to script and script to class. A behaviour without a script ends at the
    // first, because the second takes a reference and needs a real object.
    Object* script = GetMonoBehaviourScript(behaviour);
    return script != nullptr ? GetMonoScriptClass(*script) : nullptr;
}

bool IsMonoBehaviourBeingDestroyed(Component& behaviour)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    return host != nullptr && host->IsBehaviourBeingDestroyed(behaviour);
}
