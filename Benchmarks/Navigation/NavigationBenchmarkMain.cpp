// The navigation benchmarks start the engine the way the player does, with the script runtime and
// the benchmarks' own assembly, so that script calls can be measured beside the native ones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
// A data folder with Managed/KavraEngine.dll and the benchmarks' assembly; the engine's current
// directory, as the player sets it.
std::string MakeDataFolder()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kavra-bench-navigation-" + std::to_string(getpid()));
    fs::create_directories(folder / "Managed");
    for (const char* built : {KAVRA_BENCH_ENGINE_ASSEMBLY, KAVRA_BENCH_GAME_ASSEMBLY})
    {
        const fs::path from(built);
        fs::copy_file(from, folder / "Managed" / from.filename(), fs::copy_options::overwrite_existing);
    }
    return folder.string();
}

bool StartEngine(int argc, char** argv, const std::string& dataFolder)
{
    SetCurrentDirectory(dataFolder);
    InitializeObjectModel();
    const std::string managed = AppendPathName(dataFolder, "Managed");
    if (!InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), argc, argv))
        return false;
    FinishObjectModelInitialization();
    MonoManager* manager =
        static_cast<MonoManager*>(Object::Produce(ClassID_MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"KavraEngine.dll", "", std::filesystem::path(KAVRA_BENCH_GAME_ASSEMBLY).filename().string()});
    return manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) == MonoManager::kReloadSucceeded;
}
} // namespace

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::string dataFolder = MakeDataFolder();
    if (!StartEngine(argc, argv, dataFolder))
    {
        fprintf(stderr, "The engine or the script runtime did not start\n");
        std::filesystem::remove_all(dataFolder);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupScriptRuntime();
    std::filesystem::remove_all(dataFolder);
    return 0;
}
