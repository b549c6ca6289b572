#pragma once
// The per-class table of the engine messages a script class implements, built once per script
// class and shared (reference counted) by the script asset and every behaviour bound to it. Each
// method is checked against the signature the engine calls it with; a rejected method leaves its
// slot null, so the engine behaves as if the class did not have it. The per-frame paths index the
// table (fixed slots, then kScriptMessageSlotBase + message ID); the name map serves calls by name.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <mono/metadata/class.h>

#include "Runtime/Foundation/DynamicArray.h"

class Object;
struct ScriptMethod;

// What a script class is, or why it cannot be instantiated.
enum ScriptCacheStatus : int32_t
{
    kScriptCacheIsMonoBehaviour = 0,
    kScriptCacheIsScriptableObject = 1,
    kScriptCacheNotInitialized = -1,
    kScriptCacheNotDerived = -2,
    kScriptCacheClassNotFound = -3,
    kScriptCacheIsAbstract = -4,
    kScriptCacheIsInterface = -5,
    kScriptCacheIsGeneric = -6,
    // Set by the behaviour when its script reference does not resolve.
    kScriptCacheScriptMissing = -7,
};

inline bool IsValidScriptCacheStatus(int32_t status)
{
    return status == kScriptCacheIsMonoBehaviour || status == kScriptCacheIsScriptableObject;
}

// The fixed slots of the method table. Start and Main have two slots each: the plain slot only
// when the method does not return IEnumerator, the coroutine slot whatever it returns (Start is
// called through that one, as a coroutine when it returns IEnumerator).
enum ScriptMethodSlot : int32_t
{
    kScriptSlotUpdate = 0,
    kScriptSlotLateUpdate = 1,
    kScriptSlotFixedUpdate = 2,
    kScriptSlotAwake = 3,
    kScriptSlotStart = 4,
    kScriptSlotMain = 5,
    kScriptSlotRenderObject = 6,
    kScriptSlotOnEnable = 7,
    kScriptSlotOnDisable = 8,
    kScriptSlotOnDisableInternal = 9,
    kScriptSlotCoroutineStart = 10,
    kScriptSlotCoroutineMain = 11,
    kScriptSlotRenderImage = 12,
    kScriptSlotDrawGizmos = 13,
    kScriptSlotGUI = 14,
    kScriptSlotValidate = 15,
    kScriptSlotSerializeNetworkView = 16,
    kScriptSlotNetworkInstantiate = 17,
    kScriptSlotOnDestroy = 18,
    kScriptSlotAudioFilterRead = 19,
    // Registered message k has slot kScriptMessageSlotBase + k.
    kScriptMessageSlotBase = 20,
};

// Where the cache's log entries come from.
extern const char kMonoScriptCacheLogFile[];

class MonoScriptCache
{
public:
    // A new cache (count 1) for the class; script is only the context of the log entries (may be
    // null). Never null: a class that is missing or unusable gives a cache with that status.
    static MonoScriptCache* Build(MonoClass* klass, Object* script);

    // Atomic, with a full barrier.
    void Retain();
    // Frees the cache with the last reference.
    void Release();

    // The instance method of the class (or a base) with exactly that name; null when none.
    ScriptMethod* FindMethod(const char* name) const;
    // Whether the method takes exactly count parameters, each of the expected class or of a class
    // the expected one derives from (System.Object always passes); logs why not.
    static bool CheckParameters(MonoClass* klass, ScriptMethod* method, MonoClass* const* expected, int32_t count,
                                Object* script);

    MonoClass* GetClass() const { return m_Class; }
    int32_t GetStatus() const { return m_Status; }
    // The runtime's name of the class (empty without class).
    const char* GetClassName() const { return m_ClassName; }
    // kScriptMessageSlotBase + the registered message count slots.
    ScriptMethod* const* GetMethodTable() const { return m_Methods.data(); }
    size_t GetMethodCount() const { return m_Methods.size(); }
    // Null for an index outside the table.
    ScriptMethod* GetMethod(int32_t index) const
    {
        return (uint32_t)index < (uint32_t)m_Methods.size() ? m_Methods[(size_t)index] : nullptr;
    }
    int32_t GetRefCount() const { return m_RefCount.load(); }
    size_t GetNamedMethodCount() const { return m_Names.size(); }

private:
    MonoScriptCache(MonoClass* klass);
    ~MonoScriptCache() = default;
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    void FillNameMap();
    void FillFixedSlots(int32_t scriptInstanceID);
    void FillMessageSlots(int32_t scriptInstanceID);
    void ReportRPCMethods();

    std::atomic<int32_t> m_RefCount{1};
    MonoClass* m_Class;
    dynamic_array<ScriptMethod*> m_Methods;
    // Every instance method by name, most derived first (bytewise name order).
    std::map<std::string, ScriptMethod*, std::less<>> m_Names;
    int32_t m_Status = kScriptCacheNotInitialized;
    const char* m_ClassName = "";
};

// The network manager is told the name of every script method that carries the RPC attribute as
// caches are built. One global callback, null by default; set at start-up.
typedef void RPCMethodRegistrationCallback(const char* methodName);
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback* callback);

// The message of a status that stops a behaviour, with the script name in it; empty for the valid
// statuses and unknown values.
std::string GetScriptErrorText(int32_t status, const std::string& scriptName);
