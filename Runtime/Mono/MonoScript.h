#pragma once
// The asset that names one managed script class (class name, namespace, assembly file name) and
// resolves it to the class and its message table (MonoScriptCache). Every script behaviour refers
// to one. Its stored form leaves the text fields of TextAsset out.
#include <cstdint>
#include <string>

#include <mono/metadata/class.h>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/TextAsset.h"

class MonoScript : public TextAsset
{
    KAVRA_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    KAVRA_DECLARE_SERIALIZE(MonoScript)

public:
    MonoScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~MonoScript() override;

    // Rebuilds the cache, unless the object was integrated from a loading thread and its cache was
    // built already (by PostLoadThreaded run on the main thread, or for a script component that
    // needed it first).
    void PostLoad(int32_t mode) override;
    // Builds the cache when run on the main thread only: the class and method caches behind it
    // belong to the main thread, so a loading thread leaves the build to the integration.
    void PostLoadThreaded() override;
    // Script assets hold no references the reference scan needs to follow.
    bool IsReferenceScanExempt() const override { return true; }
    // The class name.
    const std::string& GetDeclaredName() const override { return m_ClassName; }

    // A new script made at run time for a class that has no asset: names from the class, entered
    // in the script runtime manager's set, cache built. Null for a null class.
    static MonoScript* CreateForClass(MonoClass* klass);

    void Init(const std::string& text, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);
    void InitFromClass(MonoClass* klass);

    // The resolved class; null without cache or when the names did not resolve.
    MonoClass* GetClass() const;
    // The cache's status; kScriptCacheNotInitialized without cache.
    int32_t GetScriptType() const;
    // The shared message table; null until resolved. Callers that keep it Retain it.
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The method of the class by exact name; null without cache.
    ScriptMethod* FindMethod(const char* name) const;

    // Resolves the names through the script runtime manager and rebuilds the cache.
    void Rebuild();
    void RebuildFromClass(MonoClass* klass);
    void ReleaseScriptCache();

    // All three names equal, bytewise.
    bool MatchesClassName(const std::string& className, const std::string& nameSpace,
                          const std::string& assemblyName) const;
    // "Namespace.Class", or the class name alone in the global namespace.
    std::string GetScriptFullClassName() const;

    const std::string& GetScriptClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetScriptClassName(const std::string& name) { m_ClassName = name; }
    void SetNameSpace(const std::string& nameSpace) { m_Namespace = nameSpace; }
    void SetAssemblyName(const std::string& name) { m_AssemblyName = name; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(uint32_t hash) { m_PropertiesHash = hash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

private:
    void ReplaceScriptCache(MonoScriptCache* cache);

    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};
