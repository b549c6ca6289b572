// libFuzzer entry: arbitrary bytes read as the stored fields of script instances (see
// ScriptFieldFuzzBody.h). The script runtime starts once, in the initializer, with a script runtime
// manager over a data folder holding the engine assembly and the tests' scripts.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/MonoModule.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tests/MonoFields/Fuzz/ScriptFieldFuzzBody.h"
#include "Tests/MonoFields/ScriptFieldTestRecords.h"
#include "Tests/Support/FuzzProcess.h"

namespace
{
char s_Folder[] = "/tmp/kavra-fuzz-XXXXXX";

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
    InitializeObjectModel();
    FinishObjectModelInitialization();

    if (mkdtemp(s_Folder) == nullptr)
        abort();
    atexit(&RemoveDataFolder);
    const std::string managed = AppendPathName(s_Folder, "Managed");
    if (!CreateDirectory(managed) || !CopyFile(KAVRA_TEST_ENGINE_ASSEMBLY, AppendPathName(managed, "KavraEngine.dll")) ||
        !CopyFile(KAVRA_TEST_FIELD_SCRIPTS, AppendPathName(managed, "FieldScripts.dll")))
        abort();
    SetCurrentDirectory(s_Folder);
    static char program[] = "FuzzScriptFields";
    char* argv[] = {program};
    if (!InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), 1, argv))
        abort();
    CreateAssetFileManager();
    MonoManager* manager = static_cast<MonoManager*>(
        Object::AllocateAndAssignInstanceID(MonoManager::Factory(kMemBaseObject, kCreateObjectDefault)));
    manager->SetAssemblyNames({"KavraEngine.dll", "", "FieldScripts.dll"});
    if (manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
        abort();
    // Objects the walk makes get no records: what is read into them goes to scratch records.
    InstallTestRecordBindings();
    SetTestRecordAttach(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ScriptFieldFuzz::FuzzScriptFieldInput(data, size);
}
