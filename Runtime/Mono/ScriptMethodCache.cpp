/*
 * Finds managed methods by class and name and shares one record per runtime method among all
 * lookups. A lookup by name tries the remembered answers in m_PerClass, then the finder on the
 * class itself, then the parent class by recursion. m_Records maps runtime methods to their
 * records, so that the ways of asking end at the same pointer. The finder makes and frees the
 * records, and the cache's destructor still calls it, so the finder has to outlive the cache.
 */
#include "Runtime/Mono/ScriptMethodCache.h"

#include <cstring>
#include <set>

#include <mono/metadata/metadata.h>

#include "Runtime/Mono/ScriptingUtility.h"

// Each bit can only rule a method out, so flags 0 accept everything. Flags 5 (instance and
// parameterless) accept an instance method with 0 parameters, and refuse a static one or one with
// 1 parameter. An unknown count of -1 fails the parameterless test too, as it is not 0.
bool MethodMatchesFlags(int32_t flags, bool isInstance, int32_t parameterCount)
{
    if ((flags & kScriptMethodStaticOnly) != 0 && isInstance)
        return false;
    if ((flags & kScriptMethodInstanceOnly) != 0 && !isInstance)
        return false;
    if ((flags & kScriptMethodParameterless) != 0 && parameterCount != 0)
        return false;
    return true;
}

int32_t GetMonoMethodParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = method != nullptr ? mono_method_signature(method) : nullptr;
    return signature != nullptr ? (int32_t)mono_signature_get_param_count(signature) : -1;
}

// --- MonoScriptMethodFinder ---

ScriptMethod* MonoScriptMethodFinder::FindMethod(MonoClass* klass, const char* name, int32_t flags)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    // The runtime keeps its place in this variable between calls; null makes it start at the
    // class's first method.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), name) != 0)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        // Without a signature the flags cannot be tested, so the method is passed over even when
        // the flags are 0.
        if (signature == nullptr)
            continue;
        // An overload that fails does not end the search: if a one-parameter Foo comes before a
        // parameterless Foo, flag 4 yields the second.
        if (MethodMatchesFlags(flags, mono_signature_is_instance(signature) != 0,
                               (int32_t)mono_signature_get_param_count(signature)))
            return MakeMethodRecord(method);
    }
    return nullptr;
}

ScriptMethod* MonoScriptMethodFinder::MakeMethodRecord(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    ScriptMethod* record = new ScriptMethod;
    record->method = method;
    record->thunk = nullptr;
    // A method whose signature is unavailable is recorded as static.
    record->isInstance = signature != nullptr && mono_signature_is_instance(signature) != 0;
    return record;
}

void MonoScriptMethodFinder::FreeMethodRecord(ScriptMethod* record)
{
    delete record;
}

// --- ScriptMethodCache ---

ScriptMethodCache::ScriptMethodCache(ScriptMethodFinder* finder, ScriptClassCache* classCache)
    : m_Finder(finder), m_ClassCache(classCache)
{
}

ScriptMethodCache::~ScriptMethodCache()
{
    Clear();
}

ScriptMethod* ScriptMethodCache::FindMethod(MonoClass* klass, const char* name, int32_t flags)
{
    if (klass == nullptr || name == nullptr || m_Finder == nullptr)
        return nullptr;

    // A remembered answer: a null entry means "none", else the first record that passes the flags.
    auto perClass = m_PerClass.find(klass);
    if (perClass != m_PerClass.end())
    {
        auto named = perClass->second.find(name);
        if (named != perClass->second.end())
        {
            for (ScriptMethod* record : named->second)
            {
                if (record == nullptr)
                    return nullptr;
                if (MethodMatchesFlags(flags, record->isInstance, GetMonoMethodParameterCount(record->method)))
                    return record;
            }
        }
    }

    ScriptMethod* result = m_Finder->FindMethod(klass, name, flags);
    if (result != nullptr)
    {
        // Keep one record per runtime method, so that Clear frees each once and lookups by method
        // agree with lookups by name.
        auto known = m_Records.find(result->method);
        if (known != m_Records.end())
        {
            // The finder makes a new record for each hit. The new one is dropped, not the known
            // one, because callers may already hold the known pointer.
            m_Finder->FreeMethodRecord(result);
            result = known->second;
        }
        else
            m_Records.insert(std::make_pair(result->method, result));
    }
    else if ((flags & kScriptMethodThisClassOnly) == 0)
    {
        // The recursion stores its answer for each class it passes. If C derives from B, B from A,
        // and only A declares Foo, a first lookup on C leaves the same record under A, B and C.
        if (MonoClass* parent = mono_class_get_parent(klass))
            result = FindMethod(parent, name, flags);
    }

    // The first answer for the pair is kept for good.
    NameMap& names = m_PerClass[klass];
    // The key is a std::string copy, so the caller may free its name after the call. Adding only
    // when the name is absent keeps each list at one entry.
    if (names.find(name) == names.end())
        names[name].push_back(result);
    return result;
}

ScriptMethod* ScriptMethodCache::FindMethod(const char* nameSpace, const char* className, const char* methodName,
                                            int32_t flags)
{
    if (m_ClassCache == nullptr)
        return nullptr;
    MonoClass* klass = m_ClassCache->FindClass(nameSpace, className);
    if (klass == nullptr)
        return nullptr;
    return FindMethod(klass, methodName, flags);
}

ScriptMethod* ScriptMethodCache::GetMethodRecord(MonoMethod* method)
{
    if (method == nullptr || m_Finder == nullptr)
        return nullptr;
    // This is the map that lookups by name also fill, so a method found by name earlier gives back
    // that same record.
    auto known = m_Records.find(method);
    if (known != m_Records.end())
        return known->second;
    ScriptMethod* record = m_Finder->MakeMethodRecord(method);
    // A failure is not remembered, so the next call asks the finder again.
    if (record != nullptr)
        m_Records.insert(std::make_pair(method, record));
    return record;
}

// Appends to methods without emptying it first; a null klass adds nothing. Classes come from the
// most derived upwards, and an overridden method appears once for each class that declares it.
void ScriptMethodCache::ListMethods(MonoClass* klass, std::vector<ScriptMethod*>& methods, int32_t flags)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            // The record is made and kept even if the flags then reject the method; Clear gives it
            // back with the rest.
            ScriptMethod* record = GetMethodRecord(method);
            if (record == nullptr)
                continue;
            if (MethodMatchesFlags(flags, record->isInstance, GetMonoMethodParameterCount(method)))
                methods.push_back(record);
        }
        if ((flags & kScriptMethodThisClassOnly) != 0)
            break;
    }
}

void ScriptMethodCache::Clear()
{
    // One record can sit under several classes as well as in m_Records, so a set gathers the
    // pointers and each is freed once.
    std::set<ScriptMethod*> records;
    for (auto& perClass : m_PerClass)
        for (auto& named : perClass.second)
            for (ScriptMethod* record : named.second)
                if (record != nullptr)
                    records.insert(record);
    for (auto& entry : m_Records)
        if (entry.second != nullptr)
            records.insert(entry.second);
    // Both maps are emptied before the records are freed, so neither holds a dead pointer. Record
    // pointers that callers still keep become invalid here.
    m_PerClass.clear();
    m_Records.clear();
    // Without a finder no record was ever made, so the set is empty in that case.
    if (m_Finder != nullptr)
        for (ScriptMethod* record : records)
            m_Finder->FreeMethodRecord(record);
}
