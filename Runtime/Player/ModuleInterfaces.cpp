#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
PhysicsModuleInterface* s_Physics = nullptr;
}

PhysicsModuleInterface* GetPhysicsModuleInterface()
{
    return s_Physics;
}

void SetPhysicsModuleInterface(PhysicsModuleInterface* physics)
{
    s_Physics = physics;
}
