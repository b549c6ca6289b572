#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace
{
void CleanupAnimationClipClass() {}

void RegisterAnimationClasses()
{
    // Read without locks by every Animator job afterwards.
    BuildHumanoidCurveTable();
    Object::RegisterClassCallbacks(ClassID_Animation, &Animation::RegisterClass, &Animation::InitializeClass, nullptr,
                                   &Animation::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AnimationClip, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                                   nullptr, &CleanupAnimationClipClass);
}
} // namespace

void RegisterModule_Animation()
{
    AddModuleClassRegistration(&RegisterAnimationClasses);
    AddModuleICallRegistration(&RegisterAnimationEventBindings);
}
