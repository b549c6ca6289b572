// The one main of the Foundation benchmarks: memory is set up on the main thread first, as in the player.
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
