#pragma once
// What engine objects need of the script runtime: handles that pin or weakly track a managed object,
// the native pointer cached inside a wrapper, and the script classes, scripts and script behaviours
// that adding and removing components consult. The script runtime host implements this and installs
// itself; without one, no object can be linked and no script class is known.
#include <cstdint>

class Object;
class Component;

typedef void* ScriptingObjectPtr;
// A managed class; null means none.
typedef void* ScriptingClassPtr;
// A managed array (of reflection type objects here); null counts as empty.
typedef void* ScriptingArrayPtr;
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

    // --- Script classes (a host without scripts keeps the defaults) ---
    // The managed class a reflection type object describes.
    virtual ScriptingClassPtr ClassFromType(ScriptingObjectPtr type) { return nullptr; }
    // Equal, derived or implementing (interfaces count).
    virtual bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) { return klass == base; }
    virtual ScriptingClassPtr GetObjectClass(ScriptingObjectPtr object) { return nullptr; }
    virtual const char* GetClassNamespace(ScriptingClassPtr klass) { return ""; }
    virtual const char* GetClassName(ScriptingClassPtr klass) { return ""; }
    // The managed base class of script behaviours.
    virtual ScriptingClassPtr GetScriptBehaviourBaseClass() { return nullptr; }
    // The managed class registered for an engine class.
    virtual ScriptingClassPtr GetClassForClassID(int32_t classID) { return nullptr; }
    // The types a class requires through its required-component attributes; runs managed code.
    virtual ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass) { return nullptr; }
    virtual int32_t GetArrayLength(ScriptingArrayPtr array) { return 0; }
    virtual ScriptingObjectPtr GetArrayObjectElement(ScriptingArrayPtr array, int32_t index) { return nullptr; }
    // The engine object's managed wrapper, created on first request.
    virtual ScriptingObjectPtr GetOrCreateManagedWrapper(Object& object) { return nullptr; }

    // --- Scripts (engine class 115) ---
    virtual Object* FindScriptForClass(ScriptingClassPtr klass) { return nullptr; }
    virtual Object* FindScriptByClassName(const char* className) { return nullptr; }
    // A new script bound to the class, also entered in the run-time script set.
    virtual Object* CreateRuntimeScript(ScriptingClassPtr klass) { return nullptr; }
    virtual ScriptingClassPtr GetScriptClass(Object& script) { return nullptr; }
    // 0 attachable; -1 not compiled; -3 file/class name mismatch; -4 abstract; -5 interface;
    // -6 generic; anything else does not derive from the script-behaviour base.
    virtual int32_t GetScriptTypeStatus(Object& script) { return -1; }
    virtual bool IsEditorScript(Object& script) { return false; }

    // --- Script behaviours (engine class 114) ---
    // Binds the script (null for none) and creates the managed instance; runs script code.
    virtual void SetBehaviourScript(Component& behaviour, Object* script) {}
    virtual Object* GetBehaviourScript(Component& behaviour) { return nullptr; }
    // Set when its destruction notice started.
    virtual bool IsBehaviourBeingDestroyed(Component& behaviour) { return false; }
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

// --- Script classes, scripts and script behaviours; null, 0 or false while no host is installed ---
ScriptingClassPtr ScriptingClassFromType(ScriptingObjectPtr type);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
const char* GetScriptingClassNamespace(ScriptingClassPtr klass);
const char* GetScriptingClassName(ScriptingClassPtr klass);
// Whether the class is (or derives from) the script-behaviour base class.
bool IsScriptBehaviourClass(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassForClassID(int32_t classID);
ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass);
int32_t GetScriptingArrayLengthSafe(ScriptingArrayPtr array);
ScriptingObjectPtr GetScriptingArrayObjectElement(ScriptingArrayPtr array, int32_t index);
ScriptingObjectPtr GetOrCreateManagedWrapper(Object& object);

Object* FindScriptForClass(ScriptingClassPtr klass);
Object* FindScriptByClassName(const char* className);
Object* CreateRuntimeMonoScript(ScriptingClassPtr klass);
ScriptingClassPtr GetMonoScriptClass(Object& script);
// -1 (not compiled) while no host is installed.
int32_t ScriptTypeStatus(Object& script);
bool IsEditorMonoScript(Object& script);

void SetMonoBehaviourScript(Component& behaviour, Object* script);
Object* GetMonoBehaviourScript(Component& behaviour);
// The class of the behaviour's script, or null.
ScriptingClassPtr GetMonoBehaviourClass(Component& behaviour);
bool IsMonoBehaviourBeingDestroyed(Component& behaviour);
