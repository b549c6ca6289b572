#include "Runtime/Mono/MonoManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoKavraExtensions.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptClassLookup.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace
{
const char kEngineClassNamespace[] = "KavraEngine";
const char kEngineAssemblyName[] = "KavraEngine.dll";
// Where the error of a failed assembly load is logged from.
const char kLogLocation[] = "Runtime/Mono/MonoManager";
// An error of the content (0x40) that is also a log line (0x4).
constexpr int32_t kAssemblyLoadErrorMode = LogMode::ContentError | LogMode::Log;

StopBackgroundLoadingFunction* s_StopBackgroundLoading = nullptr;

// Wrapper creation by class ID goes through this one table lookup.
MonoVTable* const* s_ClassIDVTables = nullptr;
size_t s_ClassIDVTableCount = 0;
const MonoManager* s_ClassIDVTableOwner = nullptr;

double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

mono_bool IsPlatformAssemblyCallback(const char* path)
{
    return MonoManager::IsPlatformAssembly(path) ? 1 : 0;
}

// Live objects of a class and its derived classes.
int32_t CountLiveObjects(int32_t classID)
{
    return Object::FindAllDerivedObjects(classID, nullptr, false);
}

// Every live script behaviour drops its managed instance, sorted by its script's execution order, then
// by instance ID.
void ReleaseScriptBehaviourInstances()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_MonoBehaviour, &ids, false);
    struct Keyed
    {
        int32_t order;
        int32_t instanceID;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(ids.size());
    for (int32_t id : ids)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointerNoLoad(id));
        keyed.push_back(Keyed{behaviour != nullptr ? behaviour->GetExecutionOrder() : 0, id});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.order != b.order ? a.order < b.order : a.instanceID < b.instanceID;
    });
    for (const Keyed& entry : keyed)
    {
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(entry.instanceID)))
            behaviour->ReleaseMonoInstance();
    }
}

// Loads stored script objects that are not loaded yet, as every reference does.
Object* ResolveScript(int32_t instanceID)
{
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}
} // namespace

KAVRA_IMPLEMENT_SERIALIZE(MonoManager)

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if (transfer.IsOldVersion(1))
    {
        // The first two names were the engine and editor assemblies of that time.
        if (m_AssemblyNames.size() >= 2)
        {
            m_AssemblyNames[0] = kEngineAssemblyName;
            m_AssemblyNames[1].clear();
        }
        std::set<std::string> customDlls;
        transfer.Transfer(customDlls, "m_CustomDlls");
        for (const std::string& name : customDlls)
        {
            if (std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name) == m_AssemblyNames.end())
                m_AssemblyNames.push_back(name);
        }
    }
}

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode)
    : ScriptRuntimeManager(label, mode, this, KAVRA_NEW(MonoScriptMethodFinder, kMemManager)())
{
    RegisterNativeLibraryFallback();
    s_ClassIDVTables = m_ClassIDToVTable.data();
    s_ClassIDVTableCount = 0;
    s_ClassIDVTableOwner = this;
}

MonoManager::~MonoManager()
{
    if (s_ClassIDVTableOwner == this)
    {
        s_ClassIDVTables = nullptr;
        s_ClassIDVTableCount = 0;
        s_ClassIDVTableOwner = nullptr;
    }
    if (!m_Images.empty() && GetEngineAssemblyImage() == m_Images[0] && GetScriptClassCachePtr() == m_ClassCache)
        SetEngineAssemblyImage(nullptr);
}

void MonoManager::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Programs without the script runtime (tools, tests of other subsystems) keep the manager as data.
    if (IsScriptRuntimeInitialized())
        ReloadAssembly(GetAvailableAssemblyMask());
}

// --- Assemblies ---

int32_t MonoManager::ReloadAssembly(const AssemblyMask& mask)
{
    if (!IsScriptRuntimeInitialized())
    {
        ErrorString("Assemblies cannot load: the script runtime is not running");
        return kEngineAssemblyFailed;
    }
    if (BeginReloadAssembly() == kEngineAssemblyFailed)
        return kEngineAssemblyFailed;
    return EndReloadAssembly(mask);
}

int32_t MonoManager::BeginReloadAssembly()
{
    ConsolePrintf("Begin MonoManager ReloadAssembly\n");
    // No loading thread may run while assemblies and wrappers are replaced.
    if (s_StopBackgroundLoading != nullptr)
        s_StopBackgroundLoading();
    m_ReloadStartTime = MonotonicSeconds();
    if (!m_Images.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script instances of the old assemblies go first, in the order the scripts run in.
    ReleaseScriptBehaviourInstances();

    // Wrappers of the old assemblies must not be handed out again.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Object, &objects, false);
    for (Object* object : objects)
    {
        if (object->GetCachedScriptingObject() != nullptr || object->GetManagedHandle() != 0)
            object->SetCachedScriptingObject(nullptr);
    }

    // Script assets still alive keep caches of the old assemblies' methods, which the method cache
    // frees next: they drop them now and build them again once the new assemblies are in.
    m_ScriptsToRebuild.clear();
    dynamic_array<int32_t> scripts(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_MonoScript, &scripts, false);
    for (int32_t id : scripts)
    {
        MonoScript* script = dynamic_cast<MonoScript*>(Object::IDToPointerNoLoad(id));
        if (script == nullptr || script->GetScriptCache() == nullptr)
            continue;
        script->ReleaseScriptCache();
        m_ScriptsToRebuild.push_back(id);
    }

    ClearCommonScriptingClasses(m_CommonClasses);
    m_MethodCache->Clear();
    m_ClassCache->Clear();
    ClearComponentQueries();
    LoadAssemblies(AssemblyMask(2, false));

    mono_security_set_core_clr_platform_callback(&IsPlatformAssemblyCallback);
    mono_kavra_socket_security_enabled_set(0);

    AssemblyMask engineOnly(2, false);
    engineOnly[0] = true;
    const bool engineFailed = LoadAssemblies(engineOnly);
    CollectAllScriptGarbage();
    if (engineFailed)
    {
        ForgetAssemblies();
        return kEngineAssemblyFailed;
    }
    return kReloadSucceeded;
}

int32_t MonoManager::EndReloadAssembly(const AssemblyMask& mask)
{
    const bool failed = LoadAssemblies(mask);
    RebuildClassIDTables();
    RebuildCommonClasses();
    for (int32_t id : m_ScriptsToRebuild)
    {
        if (MonoScript* script = dynamic_cast<MonoScript*>(Object::IDToPointerNoLoad(id)))
            script->Rebuild();
    }
    m_ScriptsToRebuild.clear();
    if (CountLiveObjects(ClassID_MonoBehaviour) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (CountLiveObjects(ClassID_MonoScript) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    ConsolePrintf("- Completed reload, in %6.3f seconds\n", MonotonicSeconds() - m_ReloadStartTime);
    return failed ? kScriptAssemblyFailed : kReloadSucceeded;
}

bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    bool failed = false;
    bool coreSlotAttempted = false;
    for (size_t i = 0; i < m_AssemblyNames.size() && i < mask.size(); ++i)
    {
        if (!mask[i])
        {
            if (i < m_Images.size())
                m_Images[i] = nullptr;
            continue;
        }
        if (m_Images.size() < i + 1)
            m_Images.resize(i + 1, nullptr);
        // The engine assembly is loaded once.
        if (i <= 1 && m_Images[i] != nullptr)
            continue;

        const std::string relativePath = AppendPathName("Managed", m_AssemblyNames[i]);
        m_Images[i] = nullptr;
        const std::string absolutePath = PathToAbsolutePath(relativePath);
        if (i <= 1)
            coreSlotAttempted = true;

        MonoImage* loaded = nullptr;
        std::string bytes;
        if (ReadStringFromFile(bytes, absolutePath) && bytes.size() <= UINT32_MAX)
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), 1, &status,
                                                                   0, absolutePath.c_str());
            if (status != MONO_IMAGE_OK || image == nullptr)
                ConsolePrintf("Failed loading assembly %s\n", relativePath.c_str());
            else
            {
                ConsolePrintf("Loading %s into Kavra Child Domain\n", absolutePath.c_str());
                MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
                // The assembly holds its own reference to the image.
                mono_image_close(image);
                if (assembly == nullptr)
                    ConsolePrintf("Failed loading assembly '%s'\n", relativePath.c_str());
                else
                    loaded = mono_assembly_get_image(assembly);
            }
        }
        m_Images[i] = loaded;
        // The runtime hands back an assembly it already has (the same file again, or a file with the
        // same identity): its classes are found in the earlier slot.
        for (size_t j = 0; loaded != nullptr && j < i; ++j)
        {
            if (m_Images[j] != loaded)
                continue;
            WarningStringFormat("%s holds the assembly already loaded from %s; its classes are taken from there",
                                relativePath.c_str(), AppendPathName("Managed", m_AssemblyNames[j]).c_str());
            break;
        }
        if (loaded == nullptr)
        {
            const std::string message = "Loading script assembly \"" + relativePath + "\" failed!";
            LogMessage(message.c_str(), 0, kLogLocation, 0, kAssemblyLoadErrorMode, 0, GetInstanceID());
            failed = true;
        }
    }

    if (!m_Images.empty() && m_Images[0] != nullptr)
        SetEngineAssemblyImage(m_Images[0]);
    if (coreSlotAttempted && GetAssemblyImage(0) != nullptr)
    {
        ManagedInvocation initialize(kEngineClassNamespace, "ClassLibraryInitializer", "Init");
        if (initialize.Check())
            initialize.InvokeNoException();
    }
    return failed;
}

void MonoManager::ForgetAssemblies()
{
    std::fill(m_Images.begin(), m_Images.end(), nullptr);
    if (GetEngineAssemblyImage() != nullptr && GetScriptClassCachePtr() == m_ClassCache)
        SetEngineAssemblyImage(nullptr);
    ClearClassIDTables();
    m_ClassIDToVTable.clear();
    s_ClassIDVTables = m_ClassIDToVTable.data();
    s_ClassIDVTableCount = 0;
    s_ClassIDVTableOwner = this;
    ClearCommonScriptingClasses(m_CommonClasses);
}

AssemblyMask MonoManager::GetAvailableAssemblyMask() const
{
    AssemblyMask mask(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i == 0)
            mask[i] = true;
        else if (i >= 2)
            mask[i] = IsFileCreated(PathToAbsolutePath(AppendPathName("Managed", m_AssemblyNames[i])));
    }
    return mask;
}

bool MonoManager::IsPlatformAssembly(const char* path)
{
    if (path == nullptr)
        return false;
    std::string folder(path);
    ConvertBackslashesToSlashes(folder);
    folder = DeleteLastPathNameComponent(folder);
    struct stat assemblyFolder;
    if (stat(folder.c_str(), &assemblyFolder) == 0)
    {
        for (const std::string& searchPath : GetScriptRuntimeSearchPaths())
        {
            struct stat searchFolder;
            if (stat(searchPath.c_str(), &searchFolder) == 0 && searchFolder.st_dev == assemblyFolder.st_dev &&
                searchFolder.st_ino == assemblyFolder.st_ino)
            {
                ConsolePrintf("Platform assembly: %s (this message is harmless)\n", path);
                return true;
            }
        }
    }
    ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", path);
    return false;
}

// --- Lookups ---

MonoClass* MonoManager::FindClass(const char* nameSpace, const char* name)
{
    if (MonoImage* corlib = mono_get_corlib())
    {
        if (MonoClass* klass = mono_class_from_name(corlib, nameSpace, name))
            return klass;
    }
    return FindClassInImages(nameSpace, name);
}

MonoClass* MonoManager::FindClassInImages(const char* nameSpace, const char* name)
{
    for (MonoImage* image : m_Images)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

MonoClass* MonoManager::ClassForTypeKey(MonoType* key)
{
    return key != nullptr ? mono_class_from_mono_type(key) : nullptr;
}

MonoClass* MonoManager::GetEngineScriptClass(const char* name, bool optional)
{
    MonoImage* engine = GetAssemblyImage(0);
    MonoClass* klass = engine != nullptr ? mono_class_from_name(engine, kEngineClassNamespace, name) : nullptr;
    if (klass == nullptr && !optional)
        ErrorStringFormat("Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

MonoMethod* MonoManager::FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    static const char* const kNamespaces[] = {"KavraEngine", "KavraEditor", "KavraEditorInternal"};
    for (const char* nameSpace : kNamespaces)
    {
        if (MonoClass* klass = FindClass(nameSpace, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

MonoMethod* MonoManager::FindMethod(const char* nameSpace, const char* className, const char* methodName)
{
    MonoClass* klass = FindClass(nameSpace, className);
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoClass* MonoManager::FindClassInAssembly(const char* className, const char* nameSpace, const char* assemblyName)
{
    MonoImage* image = nullptr;
    auto listed = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), assemblyName);
    if (listed != m_AssemblyNames.end())
        image = GetAssemblyImage((int32_t)(listed - m_AssemblyNames.begin()));
    else if (MonoAssemblyName* parsed = mono_assembly_name_new(assemblyName))
    {
        if (MonoAssembly* assembly = mono_assembly_loaded(parsed))
            image = mono_assembly_get_image(assembly);
        mono_assembly_name_free(parsed);
        mono_free(parsed);
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

int32_t MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    if (image == nullptr)
        return -1;
    auto found = std::find(m_Images.begin(), m_Images.end(), image);
    return found != m_Images.end() ? (int32_t)(found - m_Images.begin()) : -1;
}

MonoObject* MonoManager::CreateObjectForClassID(int32_t classID) const
{
    if ((uint32_t)classID >= (uint32_t)m_ClassIDToVTable.size() || m_ClassIDToVTable[classID] == nullptr)
        return nullptr;
    return mono_object_new_alloc_specific(m_ClassIDToVTable[classID]);
}

void MonoManager::RebuildClassIDTables()
{
    ScriptRuntimeManager::RebuildClassIDTables();
    m_ClassIDToVTable.assign(GetClassIDTableSize(), nullptr);
    MonoDomain* domain = mono_domain_get();
    for (size_t classID = 0; classID < m_ClassIDToVTable.size(); ++classID)
    {
        if (MonoClass* klass = GetScriptingClassForClassID((int32_t)classID))
            m_ClassIDToVTable[classID] = mono_class_vtable(domain, klass);
    }
    s_ClassIDVTables = m_ClassIDToVTable.data();
    s_ClassIDVTableCount = m_ClassIDToVTable.size();
    s_ClassIDVTableOwner = this;
}

void MonoManager::RebuildCommonClasses()
{
    FillCommonScriptingClasses(*this, m_CommonClasses);
    ScriptMethod* setProjectFolder = m_CommonClasses.stackTraceUtilitySetProjectFolder;
    if (setProjectFolder == nullptr)
        return;
    std::string folder = GetCurrentDirectory();
    if (!folder.empty())
        folder += "/";
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogThreadNotAttached();
        return;
    }
    ManagedInvocation invocation(setProjectFolder);
    invocation.arguments.AddString(folder.c_str());
    invocation.InvokeNoException();
}

// --- The run-time script set ---

void MonoManager::AddScript(Object* script)
{
    m_Scripts.insert(MonoScriptReference(script != nullptr ? script->GetInstanceID() : 0));
}

template<class Matches>
MonoScript* MonoManager::FindScript(Matches matches)
{
    for (auto entry = m_Scripts.begin(); entry != m_Scripts.end();)
    {
        Object* object = ResolveScript(entry->instanceID);
        // Entries of scripts that are gone (or never were scripts) leave the set as the search passes.
        if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_MonoScript))
        {
            entry = m_Scripts.erase(entry);
            continue;
        }
        MonoScript& script = static_cast<MonoScript&>(*object);
        if (matches(script))
            return &script;
        ++entry;
    }
    return nullptr;
}

MonoScript* MonoManager::FindScriptForClass(MonoClass* klass)
{
    return FindScript([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* MonoManager::FindScriptByClassName(const char* className, const char* nameSpace, const char* assemblyName)
{
    const std::string name = className != nullptr ? className : "";
    const std::string space = nameSpace != nullptr ? nameSpace : "";
    const std::string assembly = assemblyName != nullptr ? assemblyName : "";
    return FindScript([&](MonoScript& script) { return script.MatchesClassName(name, space, assembly); });
}

MonoScript* MonoManager::FindScriptByName(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    return FindScript([&](MonoScript& script) { return script.GetDeclaredName() == text; });
}

// --- Process-wide forms ---

MonoObject* CreateScriptingObjectForClassID(int32_t classID)
{
    if ((uint32_t)classID >= (uint32_t)s_ClassIDVTableCount || s_ClassIDVTables[classID] == nullptr)
        return nullptr;
    return mono_object_new_alloc_specific(s_ClassIDVTables[classID]);
}

MonoClass* GetEngineScriptClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetEngineScriptClass(name, optional) : nullptr;
}

MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->FindMethodInEngineNamespaces(className, methodName) : nullptr;
}

void SetStopBackgroundLoadingFunction(StopBackgroundLoadingFunction* function)
{
    s_StopBackgroundLoading = function;
}
