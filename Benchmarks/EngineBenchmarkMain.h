#pragma once
// What the benchmark programs that start the engine and the script runtime share: a data folder
// holding the built assemblies, and a main that sets up memory, starts the engine through the
// program's own function, runs the benchmarks and cleans up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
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

// A folder of the temporary directory named after the program and its process, with the given
// files copied into its subfolder managed (created with its parents).
inline std::string MakeBenchmarkDataFolder(const char* program, const char* managed, std::initializer_list<const char*> files)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (std::string("kavra-bench-") + program + "-" + std::to_string(getpid()));
    fs::create_directories(folder / managed);
    for (const char* built : files)
    {
        const fs::path from(built);
        fs::copy_file(from, folder / managed / from.filename(), fs::copy_options::overwrite_existing);
    }
    return folder.string();
}

// The engine as the player starts it, from a data folder whose "Managed" holds the engine assembly
// and the game assembly of the given file name; the script manager with both loaded, or null.
inline MonoManager* StartEngineWithGameAssembly(int argc, char** argv, const std::string& dataFolder, const std::string& gameAssembly)
{
    SetCurrentDirectory(dataFolder);
    InitializeObjectModel();
    const std::string managed = AppendPathName(dataFolder, "Managed");
    if (!InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), argc, argv))
        return nullptr;
    FinishObjectModelInitialization();
    MonoManager* manager =
        static_cast<MonoManager*>(Object::Produce(ClassID_MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"KavraEngine.dll", "", gameAssembly});
    return manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) == MonoManager::kReloadSucceeded ? manager : nullptr;
}

// The program's main: start (argc, argv, folder) brings up the engine and the script runtime;
// failure is printed when it returns false. The folder goes when the program ends.
inline int RunEngineBenchmarks(int argc, char** argv, const std::string& folder,
    bool (*start)(int argc, char** argv, const std::string& folder), const char* failure)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        std::filesystem::remove_all(folder);
        return 1;
    }
    if (!start(argc, argv, folder))
    {
        fprintf(stderr, "%s\n", failure);
        std::filesystem::remove_all(folder);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupScriptRuntime();
    std::filesystem::remove_all(folder);
    return 0;
}
