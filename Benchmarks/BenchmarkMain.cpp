// Benchmarks start the engine the way the player does: record the main thread and set up memory
// on it before anything is measured.
#include <benchmark/benchmark.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
