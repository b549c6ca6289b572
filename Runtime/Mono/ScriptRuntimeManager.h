#pragma once
// The base of the script runtime manager: the tables through which the engine finds managed
// classes. It owns the common classes (looked up by name after every assembly load), the table
// from engine class ID to managed class, the reverse map from managed class to class ID, and the
// class and method caches. Everything here runs on the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <set>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Objects/GlobalGameManager.h"

class Component;
class GameObject;
class MonoManager;
class Object;
class ScriptClassCache;
class ScriptClassFinder;
class ScriptMethodCache;
class ScriptMethodFinder;

// One entry of the run-time script set as it is stored: a reference to a script asset.
struct MonoScriptReference
{
    int32_t instanceID = 0;

    MonoScriptReference() {}
    explicit MonoScriptReference(int32_t id) : instanceID(id) {}
    bool operator<(const MonoScriptReference& other) const { return instanceID < other.instanceID; }

    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }
};

class ScriptRuntimeManager : public GlobalGameManager
{
public:
    typedef std::set<MonoScriptReference, std::less<MonoScriptReference>,
                     LabelledStlAllocator<MonoScriptReference, kMemScriptManager>>
        ScriptSet;
    struct ClassIDEntry
    {
        MonoClass* klass;
        int32_t classID;
    };
    // What a component search for a managed type looks for: its class (null when the type names
    // none) and the engine class ID of an engine type, -1 for script classes and other types.
    struct ComponentQuery
    {
        MonoClass* klass;
        int32_t classID;
    };

    // The caches are made here on the finders; the method finder becomes the manager's. Enters the
    // manager table's script runtime slot.
    ScriptRuntimeManager(MemoryLabel label, ObjectCreationMode mode, ScriptClassFinder* classFinder,
                         ScriptMethodFinder* methodFinder);
    ~ScriptRuntimeManager() override;

    // The class-ID table and the class-to-ID map, from the classes found by engine class name.
    virtual void RebuildClassIDTables();
    // Class by namespace and name across the loaded assemblies (uncached).
    virtual MonoClass* FindClass(const char* nameSpace, const char* name) = 0;
    // Fills the common classes after an assembly load.
    virtual void RebuildCommonClasses() = 0;

    // The managed counterpart of an engine class (its nearest base's when it has none); null for an
    // ID outside the table.
    MonoClass* GetScriptingClassForClassID(int32_t classID) const
    {
        return (uint32_t)classID < (uint32_t)m_ClassIDToClass.size() ? m_ClassIDToClass[classID] : nullptr;
    }
    // The engine class ID of a managed class named exactly like an engine class; -1 otherwise.
    int32_t GetClassIDForClass(MonoClass* klass) const;
    // The search of a type key (a runtime type handle), resolved once per type and kept until the
    // class tables change: GetComponent from scripts pays one probe instead of a class lookup and a
    // class-ID search per call.
    ComponentQuery GetComponentQuery(MonoType* key)
    {
        if (!m_ComponentQueries.empty())
        {
            const size_t mask = m_ComponentQueries.size() - 1;
            for (size_t i = HashTypeKey(key) & mask;; i = (i + 1) & mask)
            {
                const ComponentQueryEntry& entry = m_ComponentQueries[i];
                if (entry.key == key)
                    return entry.query;
                if (entry.key == nullptr)
                    break;
            }
        }
        return ResolveComponentQuery(key);
    }
    // Forgets every resolved search: type handles of unloaded assemblies may come back as others.
    void ClearComponentQueries();
    // Changes whenever a manager's resolved searches may have changed (made, cleared, destroyed):
    // what a caller keeps of a search is good while this stays the same.
    static uint32_t GetComponentQueryGeneration() { return s_ComponentQueryGeneration.load(std::memory_order_acquire); }
    // A new, unconstructed object of the class; null for a null class.
    MonoObject* CreateObjectOfClass(MonoClass* klass);

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    ScriptClassCache& GetClassCache() { return *m_ClassCache; }
    ScriptMethodCache& GetMethodCache() { return *m_MethodCache; }
    ScriptSet& GetScripts() { return m_Scripts; }
    size_t GetClassIDTableSize() const { return m_ClassIDToClass.size(); }
    const dynamic_array<ClassIDEntry>& GetClassToClassIDMap() const { return m_ClassToClassID; }

protected:
    // Empties the class-ID table and the class-to-ID map (a failed engine assembly load).
    void ClearClassIDTables();

private:
    struct ComponentQueryEntry
    {
        MonoType* key;
        ComponentQuery query;
    };
    static std::atomic<uint32_t> s_ComponentQueryGeneration;
    static size_t HashTypeKey(MonoType* key) { return (size_t)(((uintptr_t)key >> 4) * 0x9E3779B97F4A7C15ull >> 32); }
    ComponentQuery ResolveComponentQuery(MonoType* key);
    void InsertComponentQuery(const ComponentQueryEntry& entry);

protected:

    ScriptSet m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<MonoClass*> m_ClassIDToClass;
    // Sorted by handle value.
    dynamic_array<ClassIDEntry> m_ClassToClassID;
    // Open addressing, a power of two long and at most half full; empty keys are null.
    dynamic_array<ComponentQueryEntry> m_ComponentQueries;
    size_t m_ComponentQueryCount = 0;
    ScriptMethodCache* m_MethodCache;
    ScriptClassCache* m_ClassCache;
    ScriptMethodFinder* m_MethodFinder;
};

// The manager of the manager table's script runtime slot; null while the managers are not loaded.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

// Performs every lookup of the common classes (missing required ones logged) and stores the results.
void FillCommonScriptingClasses(CommonScriptingClasses& common);
// The same with that manager's caches and assemblies.
void FillCommonScriptingClasses(MonoManager& manager, CommonScriptingClasses& common);
void ClearCommonScriptingClasses(CommonScriptingClasses& common);

// The class "KavraEngine.<name>" through the class cache; "Unable to find type KavraEngine.<name>"
// and null when it is missing.
MonoClass* RequireEngineClass(const char* name);
// The class named like the engine class, in "KavraEngine", when it is the base class or derives from
// it; null otherwise.
MonoClass* FindEngineClassForClassID(int32_t classID, MonoClass* baseClass);

// --- Component searches for a managed type ---
// Engine types (classes named like an engine class) search the component list by class ID; script
// classes and interfaces search script behaviours by their script class.

// The first matching component's wrapper, inactive game objects included; null when none. A null
// type raises ArgumentException "Type can not be null." into the calling script.
MonoObject* ScriptGetComponent(GameObject& gameObject, MonoObject* type);
// GameObject.GetComponent(Type) itself: self resolved as a game object (a wrapper whose object is
// gone raises NullReferenceException), then the search above.
MonoObject* ScriptGameObjectGetComponent(MonoObject* self, MonoObject* type);
// Component.GetComponent(Type) itself: the component's game object (self gone raises
// NullReferenceException, no game object raises the engine's exception), then the search above.
MonoObject* ScriptComponentGetComponent(MonoObject* self, MonoObject* type);
// The game object a search runs on: self when it is one, else the component's (self gone raises
// NullReferenceException, a component without a game object the engine's exception).
GameObject& ResolveSearchedGameObject(MonoObject* self);
// The same from a class; null class gives null.
MonoObject* ScriptGetComponentOfClass(GameObject& gameObject, MonoClass* klass);
// Every matching component's wrapper (children depth first when recursive; game objects that are not
// active contribute nothing unless includeInactive), in an array of the searched class when typed,
// else of Component.
MonoArray* ScriptGetComponents(GameObject& gameObject, MonoObject* type, bool typed, bool recursive,
                               bool includeInactive);

// --- Timed calls of a script method by name on a behaviour ---

// Calls the behaviour's parameterless instance method of that name after delay seconds, then every
// rate seconds unless rate is 0. A rate that is neither 0 nor above 0.00001 raises KavraException into
// the calling script; a NaN or -inf delay counts as 0 and +inf never comes due (the delayed calls' rule).
void ScheduleInvoke(Object& behaviour, MonoString* methodName, float delay, float rate);
// Whether a call of this behaviour (of that exact method name) is pending.
bool IsInvokingAny(Object& behaviour);
bool IsInvokingMethod(Object& behaviour, MonoString* methodName);
// Removes the pending calls of this behaviour (of that exact method name).
void CancelInvokeAll(Object& behaviour);
void CancelInvokeMethod(Object& behaviour, MonoString* methodName);
// The delayed-call function behind the timed calls: the method named by userData on the behaviour's
// script instance; nothing when it has no instance or no such method.
void InvokeCallback(Object* behaviour, void* userData);
