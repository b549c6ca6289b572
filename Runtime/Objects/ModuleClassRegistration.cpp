#include "Runtime/Objects/ModuleClassRegistration.h"

namespace
{
enum { kMaxModules = 64 };
// Constant-initialised: modules may add themselves from static initialisers.
ModuleClassRegistrationFunction* s_Modules[kMaxModules] = {};
int s_ModuleCount = 0;
StaticEngineModulesFunction* s_StaticModules = nullptr;
bool s_StaticModulesRegistered = false;
}

void SetStaticEngineModules(StaticEngineModulesFunction* registerModules)
{
    s_StaticModules = registerModules;
}

void EnsureStaticModulesRegistered()
{
    if (s_StaticModulesRegistered || s_StaticModules == nullptr)
        return;
    s_StaticModulesRegistered = true;
    s_StaticModules();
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
    EnsureStaticModulesRegistered();
    for (int i = 0; i < s_ModuleCount; ++i)
        s_Modules[i]();
}
