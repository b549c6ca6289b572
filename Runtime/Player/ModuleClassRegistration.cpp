/*
 * Keeps a fixed table of callbacks and calls them in the order they were added, after the static
 * engine modules have been put in.
 */
#include "Runtime/Player/ModuleClassRegistration.h"

#include "Runtime/Player/StaticEngineModules.h"

namespace
{
enum { kMaxModules = 64 };
// Constant-initialised: modules may add themselves from static initialisers.
ModuleClassRegistrationFunction* s_Modules[kMaxModules] = {};
int s_ModuleCount = 0;
}

void AddModuleClassRegistration(ModuleClassRegistrationFunction* function)
{
    if (function == nullptr || s_ModuleCount >= kMaxModules)
        return;
    for (int i = 0; i < s_ModuleCount; ++i)
    {
        if (s_Modules[i] == function)
            return;
    }
    s_Modules[s_ModuleCount++] = function;
}

void RegisterModuleClasses()
{
    RegisterStaticEngineModules();
    // The count is reread on each pass, so a callback added by a running one is called too.
    for (int i = 0; i < s_ModuleCount; ++i)
        s_Modules[i]();
}
