// The navigation benchmarks start the engine the way the player does, with the script runtime and
// the benchmarks' own assembly, so that script calls can be measured beside the native ones.
#include <filesystem>
#include <string>

#include "Benchmarks/EngineBenchmarkMain.h"

namespace
{
bool StartEngine(int argc, char** argv, const std::string& dataFolder)
{
    return StartEngineWithGameAssembly(argc, argv, dataFolder,
               std::filesystem::path(KAVRA_BENCH_GAME_ASSEMBLY).filename().string()) != nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    return RunEngineBenchmarks(argc, argv,
        MakeBenchmarkDataFolder("navigation", "Managed", {KAVRA_BENCH_ENGINE_ASSEMBLY, KAVRA_BENCH_GAME_ASSEMBLY}), &StartEngine,
        "The engine or the script runtime did not start");
}
