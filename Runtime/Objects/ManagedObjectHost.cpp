#include "Runtime/Objects/ManagedObjectHost.h"

#include <atomic>

namespace
{
std::atomic<ManagedObjectHost*> s_Host{nullptr};
}

ManagedObjectHost* SetManagedObjectHost(ManagedObjectHost* host)
{
    return s_Host.exchange(host);
}

ManagedObjectHost* GetManagedObjectHost()
{
    return s_Host.load(std::memory_order_acquire);
}

ScriptingObjectHandle ScriptingObjectHandleNew(ScriptingObjectPtr object)
{
    ManagedObjectHost* host = GetManagedObjectHost();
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
    ManagedObjectHost* host = GetManagedObjectHost();
    if (host != nullptr && wrapper != nullptr)
        host->SetCachedPtrOnManagedWrapper(wrapper, native);
}
