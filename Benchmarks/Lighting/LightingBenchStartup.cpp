/*
 * The first call runs the startup steps in order and sets a static flag, so every later call
 * returns without doing anything.
 */
#include "LightingBenchStartup.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/Object.h"

void StartLightingBenchEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ExecuteInitializations();
    Object::RegisterClassCallbacks(kBenchRendererClassID, RegisterCullingBenchClasses, nullptr, nullptr, nullptr);
    InitializeObjectModel();
    FinishObjectModelInitialization();
}
