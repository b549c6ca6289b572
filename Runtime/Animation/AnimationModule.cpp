#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Objects/ModuleClassRegistration.h"

namespace
{
void RegisterAnimationClasses()
{
    // Read without locks by every Animator job afterwards.
    BuildHumanoidCurveTable();
}
} // namespace

void RegisterModule_Animation()
{
    AddModuleClassRegistration(&RegisterAnimationClasses);
}
