#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Objects/ModuleClassRegistration.h"

void RegisterModule_Physics2D()
{
    // The 2D classes and their script calls are added here as they are built.
}
