#pragma once
// The script runtime manager: a global manager read from the main data file whose post-load step
// loads the game's assemblies. It keeps one image per assembly name ("Managed/<name>": 0 the engine
// assembly, 1 never loaded by the player, 2 and up the game's script assemblies), answers class and
// method lookups across them, and creates wrappers by engine class ID. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ObjectDefines.h"

class MonoScript;

// One bit per assembly name.
typedef std::vector<bool> AssemblyMask;

class MonoManager : public ScriptRuntimeManager, public ScriptClassFinder
{
    KAVRA_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(MonoManager)

public:
    // What ReloadAssembly reports.
    enum ReloadResult
    {
        kReloadSucceeded = 0,
        kScriptAssemblyFailed = 1,
        kEngineAssemblyFailed = 2,
    };

    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the assemblies present on disk.
    void PostLoad(int32_t mode) override;

    // --- Assemblies ---
    // The engine assembly, then the requested script assemblies, then the class tables.
    int32_t ReloadAssembly(const AssemblyMask& mask);
    // Empties the tables and loads the engine assembly: kEngineAssemblyFailed or kReloadSucceeded.
    int32_t BeginReloadAssembly();
    int32_t EndReloadAssembly(const AssemblyMask& mask);
    // Loads every requested assembly whose slot is not loaded yet (slots 0 and 1 once); clears the
    // slots of clear bits. True when a requested assembly failed.
    bool LoadAssemblies(const AssemblyMask& mask);
    // Bit 0 always, bit 1 never, bit i when "Managed/<name i>" is a file.
    AssemblyMask GetAvailableAssemblyMask() const;
    // The runtime's platform-assembly test: the assembly lies in one of the search folders.
    static bool IsPlatformAssembly(const char* path);

    // --- Lookups ---
    // Corlib first, then every loaded image in slot order.
    MonoClass* FindClass(const char* nameSpace, const char* name) override;
    MonoClass* ClassForTypeKey(MonoType* key) override;
    // "KavraEngine.<name>" in the engine assembly only; logged unless optional.
    MonoClass* GetEngineScriptClass(const char* name, bool optional = false);
    MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName);
    MonoMethod* FindMethod(const char* nameSpace, const char* className, const char* methodName);
    MonoClass* FindClassInAssembly(const char* className, const char* nameSpace, const char* assemblyName);
    // -1 when the image is not one of the loaded assemblies.
    int32_t GetAssemblyIndexFromImage(MonoImage* image) const;
    // A new, unconstructed wrapper of the class registered for the engine class; null when none.
    MonoObject* CreateObjectForClassID(int32_t classID) const;

    void RebuildClassIDTables() override;
    void RebuildCommonClasses() override;

    // --- The run-time script set ---
    // Each search walks the set in instance-ID order, loading scripts that are not loaded yet, drops
    // the entries that no longer name a script, and gives the first match or null.
    void AddScript(Object* script);
    // The script resolved to exactly this class.
    MonoScript* FindScriptForClass(MonoClass* klass);
    // All three names equal.
    MonoScript* FindScriptByClassName(const char* className, const char* nameSpace, const char* assemblyName);
    // The class name the script declares.
    MonoScript* FindScriptByName(const char* name);

    // --- Data ---
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }
    // Null while that assembly is not loaded.
    MonoImage* GetAssemblyImage(int32_t index) const
    {
        return (uint32_t)index < (uint32_t)m_Images.size() ? m_Images[index] : nullptr;
    }
    size_t GetAssemblyImageCount() const { return m_Images.size(); }

private:
    MonoClass* FindClassInImages(const char* nameSpace, const char* name);
    // Drops every image slot, the class tables and the common classes (the engine assembly failed).
    void ForgetAssemblies();
    template<class Matches>
    MonoScript* FindScript(Matches matches);

    std::vector<MonoImage*> m_Images;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    // When the reload began (seconds on the monotonic clock).
    double m_ReloadStartTime = 0.0;
    // Scripts alive across a reload whose caches were dropped, to build again from the new assemblies.
    std::vector<int32_t> m_ScriptsToRebuild;
};

// CreateObjectForClassID on the manager; null without one.
MonoObject* CreateScriptingObjectForClassID(int32_t classID);
// GetEngineScriptClass on the manager; null without one.
MonoClass* GetEngineScriptClass(const char* name, bool optional = false);

// Finishes the queued background loads and stops the loading thread before assemblies and wrappers
// are replaced. The loading queue belongs to a higher layer, which installs this; without it there
// is nothing to stop.
typedef void StopBackgroundLoadingFunction();
void SetStopBackgroundLoadingFunction(StopBackgroundLoadingFunction* function);
