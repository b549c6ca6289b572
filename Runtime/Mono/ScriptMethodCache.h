#pragma once
// Lookups of managed methods by class and name: runtime methods become ScriptMethod records that
// invocations use, each (class, name) answer is remembered (misses too) and base classes are
// walked. The search of one class is left to a ScriptMethodFinder. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

class ScriptClassCache;

// The record by which native code calls a managed method.
struct ScriptMethod
{
    MonoMethod* method;
    // Native entry point taking (target, exception slot); null when made.
    void* thunk;
    // The signature has a `this`.
    bool isInstance;
};

enum ScriptMethodFlags : int32_t
{
    kScriptMethodAny = 0,
    kScriptMethodInstanceOnly = 1,
    kScriptMethodStaticOnly = 2,
    kScriptMethodParameterless = 4,
    kScriptMethodThisClassOnly = 8,
};

// Whether a method passes the instance/static/parameterless bits of flags (1 and 2 together match
// nothing; bit 8 does not concern one method).
bool MethodMatchesFlags(int32_t flags, bool isInstance, int32_t parameterCount);

class ScriptMethodFinder
{
public:
    virtual ~ScriptMethodFinder() {}
    // The first method the class itself declares (runtime order) with exactly this name that passes
    // the flags, as a new record; null when none.
    virtual ScriptMethod* FindMethod(MonoClass* klass, const char* name, int32_t flags) = 0;
    virtual ScriptMethod* MakeMethodRecord(MonoMethod* method) = 0;
    virtual void FreeMethodRecord(ScriptMethod* record) = 0;
};

// The finder over the runtime's own method tables; records are plain heap objects.
class MonoScriptMethodFinder : public ScriptMethodFinder
{
public:
    ScriptMethod* FindMethod(MonoClass* klass, const char* name, int32_t flags) override;
    ScriptMethod* MakeMethodRecord(MonoMethod* method) override;
    void FreeMethodRecord(ScriptMethod* record) override;
};

// Parameter count of a method's signature; -1 when the runtime cannot give the signature.
int32_t GetMonoMethodParameterCount(MonoMethod* method);

class ScriptMethodCache
{
public:
    // Neither is owned; classCache may be null (lookups by class name then find nothing).
    ScriptMethodCache(ScriptMethodFinder* finder, ScriptClassCache* classCache);
    ~ScriptMethodCache();
    ScriptMethodCache(const ScriptMethodCache&) = delete;
    ScriptMethodCache& operator=(const ScriptMethodCache&) = delete;

    // The first answer for a (class, name) pair is kept for good (null included); a later lookup
    // whose flags the kept record does not pass searches again without remembering.
    ScriptMethod* FindMethod(MonoClass* klass, const char* name, int32_t flags);
    ScriptMethod* FindMethod(const char* nameSpace, const char* className, const char* methodName, int32_t flags);
    // The record of a runtime method, made once.
    ScriptMethod* GetMethodRecord(MonoMethod* method);
    // The class's own methods, then (without bit 8) its base classes', that pass the flags.
    void ListMethods(MonoClass* klass, std::vector<ScriptMethod*>& methods, int32_t flags);
    // Hands every record back to the finder, each once, and forgets everything.
    void Clear();

    ScriptMethodFinder* GetFinder() const { return m_Finder; }
    ScriptClassCache* GetClassCache() const { return m_ClassCache; }

private:
    typedef std::vector<ScriptMethod*> MethodList;
    typedef std::map<std::string, MethodList> NameMap;

    ScriptMethodFinder* m_Finder;
    ScriptClassCache* m_ClassCache;
    std::map<MonoClass*, NameMap> m_PerClass;
    std::map<MonoMethod*, ScriptMethod*> m_Records;
};
