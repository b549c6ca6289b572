#pragma once
// The engine's start in a process of its own that is no test program (a fuzz target, a seed
// writer): the main thread named, memory set up and the registered initialisers run.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

inline void StartFuzzProcess()
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
}
