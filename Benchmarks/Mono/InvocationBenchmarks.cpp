// Calls into managed code: an empty C# method through the engine's invocation path, through the
// runtime's own invoke and through an unmanaged thunk; a C# loop calling an empty internal call next
// to one calling an empty static C# method. The runtime starts the way the player starts it (the
// engine assembly and one game assembly from a data folder's "Managed"), timed once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <mono/metadata/loader.h>

#include "Benchmarks/EngineBenchmarkMain.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineInitialization.h"

namespace
{
MonoManager* s_Manager = nullptr;
MonoClass* s_Calls = nullptr;
double s_StartupSeconds = 0.0;

void EmptyInternalCall()
{
}

void EmptyMaterialCall(MonoObject*, int32_t, float)
{
}

MonoMethod* GetMethod(const char* name, int parameterCount)
{
    return mono_class_get_method_from_name(s_Calls, name, parameterCount);
}

// The engine's path: a cached method record, an invocation on the stack, the call.
void BM_EmptyMethod_ManagedInvocation(benchmark::State& state)
{
    ScriptMethod* record = s_Manager->GetMethodCache().FindMethod(s_Calls, "Empty", 0);
    for (auto _ : state)
    {
        ManagedInvocation invocation(record);
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
    }
}
BENCHMARK(BM_EmptyMethod_ManagedInvocation);

void BM_EmptyMethod_RuntimeInvoke(benchmark::State& state)
{
    MonoMethod* method = GetMethod("Empty", 0);
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, nullptr, &exception));
    }
}
BENCHMARK(BM_EmptyMethod_RuntimeInvoke);

void BM_EmptyMethod_UnmanagedThunk(benchmark::State& state)
{
    typedef void (*Thunk)(MonoException** exception);
    Thunk thunk = reinterpret_cast<Thunk>(mono_method_get_unmanaged_thunk(GetMethod("Empty", 0)));
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        thunk(&exception);
        benchmark::DoNotOptimize(exception);
    }
}
BENCHMARK(BM_EmptyMethod_UnmanagedThunk);

// One C# loop of range(0) calls; the time per call is the reported time divided by the items.
void RunLoop(benchmark::State& state, const char* loopName)
{
    MonoMethod* method = GetMethod(loopName, 1);
    int32_t count = (int32_t)state.range(0);
    void* arguments[] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_CSharpLoop_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, "LoopInternalCall");
}
BENCHMARK(BM_CSharpLoop_EmptyInternalCall)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CSharpLoop_EmptyStaticMethod(benchmark::State& state)
{
    RunLoop(state, "LoopStaticMethod");
}
BENCHMARK(BM_CSharpLoop_EmptyStaticMethod)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Reports the start-up measured before the benchmarks ran.
void BM_Startup_RuntimeWithEngineAndGameAssembly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(s_StartupSeconds);
    state.counters["startup_ms"] = s_StartupSeconds * 1000.0;
}
BENCHMARK(BM_Startup_RuntimeWithEngineAndGameAssembly)->Iterations(1);

bool StartRuntime(int argc, char** argv, const std::string& dataFolder)
{
    SetCurrentDirectory(dataFolder);
    InitializeObjectModel();

    const auto start = std::chrono::steady_clock::now();
    const std::string managed = AppendPathName(dataFolder, "Managed");
    if (!InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), argc, argv))
        return false;
    // The benchmark's own internal call, registered before its assembly loads like every other.
    mono_dangerous_add_raw_internal_call("KavraBench.Calls::EmptyInternalCall", reinterpret_cast<const void*>(&EmptyInternalCall));
    mono_dangerous_add_raw_internal_call("KavraBench.Bindings::EmptyMaterialCall", reinterpret_cast<const void*>(&EmptyMaterialCall));
    s_Manager = static_cast<MonoManager*>(
        Object::Produce(ClassID_MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    s_Manager->SetAssemblyNames({"KavraEngine.dll", "", "BenchScripts.dll"});
    if (s_Manager->ReloadAssembly(s_Manager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
        return false;
    s_StartupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    s_Calls = s_Manager->FindClass("KavraBench", "Calls");
    return s_Calls != nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    return RunEngineBenchmarks(argc, argv,
        MakeBenchmarkDataFolder("mono", "Managed", {KAVRA_BENCH_ENGINE_ASSEMBLY, KAVRA_BENCH_GAME_ASSEMBLY}), &StartRuntime,
        "The script runtime did not start");
}
