// libFuzzer entry: arbitrary bytes handed to KavraFuzz.TerrainArrayCalls.Run (TerrainArrayCalls.cs),
// which reads them as calls of the terrain data's array entry points with arrays shorter or longer
// than their extents. The script runtime starts once, in the initializer, with the terrain module
// and a data folder holding the engine assembly and the calls' assembly. A managed exception out of
// Run (a height read back outside 0..1) is a finding, and so is any crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoModule.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Tests/Support/FuzzProcess.h"

namespace
{
char s_Folder[] = "/tmp/kavra-fuzz-XXXXXX";
MonoMethod* s_Run = nullptr;

void RemoveDataFolder()
{
    std::error_code error;
    std::filesystem::remove_all(s_Folder, error);
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    return ReadStringFromFile(bytes, from) && WriteBytesToFile(bytes.data(), (int64_t)bytes.size(), to);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    RegisterModule_Mono();
    RegisterModule_Terrain();
    InitializeObjectModel();
    FinishObjectModelInitialization();

    if (mkdtemp(s_Folder) == nullptr)
        abort();
    atexit(&RemoveDataFolder);
    const std::string managed = AppendPathName(s_Folder, "Managed");
    if (!CreateDirectory(managed) || !CopyFile(KAVRA_TEST_ENGINE_ASSEMBLY, AppendPathName(managed, "KavraEngine.dll")) ||
        !CopyFile(KAVRA_TEST_ARRAY_CALLS, AppendPathName(managed, "TerrainArrayCalls.dll")))
        abort();
    SetCurrentDirectory(s_Folder);
    static char program[] = "FuzzTerrainArrays";
    char* argv[] = {program};
    if (!InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), 1, argv))
        abort();
    CreateAssetFileManager();
    MonoManager* manager = static_cast<MonoManager*>(
        Object::AllocateAndAssignInstanceID(MonoManager::Factory(kMemBaseObject, kCreateObjectDefault)));
    manager->SetAssemblyNames({"KavraEngine.dll", "", "TerrainArrayCalls.dll"});
    if (manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
        abort();
    MonoClass* klass = manager->FindClass("KavraFuzz", "TerrainArrayCalls");
    s_Run = klass != nullptr ? mono_class_get_method_from_name(klass, "Run", 1) : nullptr;
    if (s_Run == nullptr)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Large inputs only make longer call lists.
    if (size > 4096)
        return 0;
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size > 0)
        memcpy(mono_array_addr_with_size(bytes, 1, 0), data, size);
    void* arguments[] = {bytes};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(s_Run, nullptr, arguments, &exception);
    if (exception != nullptr)
        abort();
    return 0;
}
