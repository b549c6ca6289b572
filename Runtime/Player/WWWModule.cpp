#include "Runtime/Player/WWWModule.h"

#include "Runtime/Objects/ModuleClassRegistration.h"

// Defined beside the bindings.
void RegisterWWWBindings();

void RegisterModule_WWW()
{
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
        AddModuleICallRegistration(&RegisterWWWBindings);
    s_CallsAdded = true;
}
