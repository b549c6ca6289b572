/*
 * Keeps two fixed-size callback lists, one for class registration and one for internal calls, and
 * runs each in the order it was filled. The program's installed module function fills them;
 * whichever Register call comes first runs it before walking its own list, and a shared flag keeps
 * it from running again.
 */
#include "Runtime/Objects/ModuleClassRegistration.h"

namespace
{
enum { kMaxModules = 64 };
// Constant-initialised: modules may add themselves from static initialisers.
ModuleClassRegistrationFunction* s_Modules[kMaxModules] = {};
int s_ModuleCount = 0;
ModuleICallRegistrationFunction* s_ICallModules[kMaxModules] = {};
int s_ICallModuleCount = 0;
StaticEngineModulesFunction* s_StaticModules = nullptr;
bool s_StaticModulesRegistered = false;

// Appends a callback once; a null callback or a full table adds nothing.
template<class Function>
void AddOnce(Function** table, int& count, Function* function)
{
    if (function == nullptr || count >= kMaxModules)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (table[i] == function)
            return;
    }
    table[count++] = function;
}
}

void SetStaticEngineModules(StaticEngineModulesFunction* registerModules)
{
    s_StaticModules = registerModules;
}

void EnsureStaticModulesRegistered()
{
    if (s_StaticModulesRegistered || s_StaticModules == nullptr)
        return;
    // Set before the call, so a nested request from inside the module list returns at once instead
    // of recursing.
    s_StaticModulesRegistered = true;
    s_StaticModules();
}

void AddModuleClassRegistration(ModuleClassRegistrationFunction* function)
{
    AddOnce(s_Modules, s_ModuleCount, function);
}

void AddModuleICallRegistration(ModuleICallRegistrationFunction* function)
{
    AddOnce(s_ICallModules, s_ICallModuleCount, function);
}

void RegisterModuleClasses()
{
    EnsureStaticModulesRegistered();
    // The count is read on each pass, so a callback added during the loop is still called.
    for (int i = 0; i < s_ModuleCount; ++i)
        s_Modules[i]();
}

void RegisterModuleICalls()
{
    EnsureStaticModulesRegistered();
    for (int i = 0; i < s_ICallModuleCount; ++i)
        s_ICallModules[i]();
}
