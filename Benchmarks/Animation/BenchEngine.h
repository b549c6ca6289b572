#pragma once
// The object model started once for every benchmark of the program that needs engine objects.
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/EngineInitialization.h"

inline void StartBenchEngineOnce()
{
    static const bool started = [] {
        ExecuteInitializations();
        InitializeObjectModel();
        FinishObjectModelInitialization();
        return true;
    }();
    (void)started;
}
