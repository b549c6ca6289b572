/*
 * A static flag, set before the entry runs, makes repeat calls return early.
 */
#include "Runtime/Player/StaticEngineModules.h"

#include "Runtime/Physics/PhysicsModule.h"

void RegisterStaticEngineModules()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterModule_Physics();
}
