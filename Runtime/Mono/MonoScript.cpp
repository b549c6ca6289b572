/*
 * Keeps a script's three names, resolves them to a managed class and holds the MonoScriptCache
 * built for it. Once Transfer has filled the names, PostLoadThreaded or PostLoad goes through
 * Rebuild and RebuildFromClass to ReplaceScriptCache, where m_ScriptCache changes. Setting a name
 * does not touch that pointer, so a rebuild has to follow before GetClass, GetScriptType and
 * FindMethod answer for the new names. The script owns one reference to its cache and gives it
 * back on replacement or destruction.
 */
#include "Runtime/Mono/MonoScript.h"

#include <mono/metadata/assembly.h>
#include <mono/metadata/image.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace
{
// Meta flags of the stored fields.
constexpr uint32_t kScriptFieldMeta = 0x10;
constexpr uint32_t kEditorFlagMeta = 0x1;
} // namespace

KAVRA_IMPLEMENT_SERIALIZE(MonoScript)

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields are not part of a script's stored form.
    NamedObject::Transfer(transfer);
    // Reference remapping has no use for the numbers, strings and flag below, since none of them
    // points to another object.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMeta);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMeta);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMeta);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMeta);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMeta);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorFlagMeta);
    if (transfer.IsOldVersion(1))
    {
        // The first layout named the assembly by an identifier.
        transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
        // The two special identifiers also fix the namespace; another one, say "Foo", becomes
        // "Assembly - Foo.dll" and keeps the namespace read above.
        if (m_AssemblyName == "Kavra Engine Special")
        {
            m_AssemblyName = "KavraEngine.dll";
            m_Namespace = "KavraEngine";
        }
        else if (m_AssemblyName == "Kavra Editor Special")
        {
            m_AssemblyName = "KavraEditor.dll";
            m_Namespace = "KavraEditor";
        }
        else
            m_AssemblyName = "Assembly - " + m_AssemblyName + ".dll";
    }
}

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

void MonoScript::PostLoad(int32_t mode)
{
    TextAsset::PostLoad(mode);
    // Objects integrated from a loading thread had their cache built there; the loading thread
    // defers to this step when it could not build it (see PostLoadThreaded).
    if ((mode & kPostLoadFromLoadingThreadBit) == 0 || m_ScriptCache == nullptr)
        Rebuild();
}

void MonoScript::PostLoadThreaded()
{
    // The class and method caches the build reads belong to the main thread: a loading thread
    // leaves the build to the integration's post-load step.
    if (Thread::CurrentThreadIsMainThread())
        Rebuild();
}

MonoScript* MonoScript::CreateForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    Object* made = MonoScript::Factory(kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(Object::AllocateAndAssignInstanceID(made));
    script->Reset();
    // The names have to be in place before AddScript and PostLoad: the cache is built by looking
    // the class up by name, not from klass itself.
    script->InitFromClass(klass);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AddScript(script);
    script->PostLoad(kPostLoadCreated);
    return script;
}

void MonoScript::Init(const std::string& text, const std::string& className, const std::string& nameSpace,
                      const std::string& assemblyName, bool isEditorScript)
{
    SetScript(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    if (klass == nullptr)
        return;
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    m_PropertiesHash = 0;
    MonoImage* image = mono_class_get_image(klass);
    MonoAssembly* assembly = image != nullptr ? mono_image_get_assembly(image) : nullptr;
    MonoAssemblyName* name = assembly != nullptr ? mono_assembly_get_name(assembly) : nullptr;
    if (name != nullptr)
    {
        // Mono hands over an allocated string, so it is copied into m_AssemblyName before
        // mono_free. Without an assembly name the member keeps its former value.
        if (char* text = mono_stringify_assembly_name(name))
        {
            m_AssemblyName = text;
            mono_free(text);
        }
    }
    m_IsEditorScript = false;
}

MonoClass* MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetStatus() : kScriptCacheNotInitialized;
}

ScriptMethod* MonoScript::FindMethod(const char* name) const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->FindMethod(name) : nullptr;
}

void MonoScript::Rebuild()
{
    // Without a manager or a match klass stays null and a cache is still built, so GetScriptType
    // then gives kScriptCacheClassNotFound (-3) instead of kScriptCacheNotInitialized (-1).
    MonoClass* klass = nullptr;
    if (MonoManager* manager = GetMonoManagerPtr())
        klass = manager->FindClassInAssembly(GetDeclaredName().c_str(), m_Namespace.c_str(), m_AssemblyName.c_str());
    RebuildFromClass(klass);
}

void MonoScript::RebuildFromClass(MonoClass* klass)
{
    // Build returns a cache with count 1; that reference passes to the script, hence no Retain.
    ReplaceScriptCache(MonoScriptCache::Build(klass, this));
}

void MonoScript::ReleaseScriptCache()
{
    ReplaceScriptCache(nullptr);
}

void MonoScript::ReplaceScriptCache(MonoScriptCache* cache)
{
    MonoScriptCache* old = m_ScriptCache;
    // The new pointer is in place before the old cache loses its reference, because Release may
    // delete it. Holders that called Retain keep the old cache alive.
    m_ScriptCache = cache;
    if (old != nullptr)
        old->Release();
}

bool MonoScript::MatchesClassName(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName) const
{
    return m_ClassName == className && m_Namespace == nameSpace && m_AssemblyName == assemblyName;
}

std::string MonoScript::GetScriptFullClassName() const
{
    // Without this test a class in the global namespace would come out as ".Door".
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}
