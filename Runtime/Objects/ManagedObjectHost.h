#pragma once
// What engine objects need of the script runtime to keep their link to a managed wrapper: handles
// that pin or weakly track a managed object, and the native pointer cached inside a wrapper. The
// script runtime host implements this and installs itself; without one, no object can be linked.
#include <cstdint>

class Object;

typedef void* ScriptingObjectPtr;
// 0 means no handle.
typedef uint32_t ScriptingObjectHandle;

class ManagedObjectHost
{
public:
    virtual ~ManagedObjectHost() {}
    // A pinned strong handle to the managed object.
    virtual ScriptingObjectHandle NewStrongHandle(ScriptingObjectPtr object) = 0;
    virtual ScriptingObjectHandle NewWeakHandle(ScriptingObjectPtr object) = 0;
    virtual void FreeHandle(ScriptingObjectHandle handle) = 0;
    // The managed object, or null once it has been collected.
    virtual ScriptingObjectPtr GetHandleTarget(ScriptingObjectHandle handle) = 0;
    // Stores the native pointer inside the wrapper; null makes scripts see a destroyed object.
    virtual void SetCachedPtrOnManagedWrapper(ScriptingObjectPtr wrapper, Object* native) = 0;
};

// Installs the host (null uninstalls); returns the previous one. Main thread, before objects link.
ManagedObjectHost* SetManagedObjectHost(ManagedObjectHost* host);
ManagedObjectHost* GetManagedObjectHost();

// The calls engine code makes; each does nothing (or answers 0/null) while no host is installed.
ScriptingObjectHandle ScriptingObjectHandleNew(ScriptingObjectPtr object);
ScriptingObjectHandle ScriptingObjectHandleNewWeak(ScriptingObjectPtr object);
void ScriptingObjectHandleFree(ScriptingObjectHandle handle);
ScriptingObjectPtr ScriptingObjectHandleGetTarget(ScriptingObjectHandle handle);
void SetCachedPtrOnManagedWrapper(ScriptingObjectPtr wrapper, Object* native);
