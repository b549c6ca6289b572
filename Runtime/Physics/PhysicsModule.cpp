#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
class PhysicsModule : public PhysicsModuleInterface
{
public:
    // There is no physics scene yet whose shape would follow.
    void SetCapsuleHeight(Component& capsuleCollider, float height) override
    {
        static_cast<CapsuleCollider&>(capsuleCollider).SetHeight(height);
    }
};

PhysicsModule* s_Module = nullptr;

// Published while the collider classes are initialised, until the physics manager takes this over.
void InitializePhysicsModuleInterface()
{
    if (s_Module == nullptr)
        s_Module = KAVRA_NEW(PhysicsModule, kMemPhysics)();
    SetPhysicsModuleInterface(s_Module);
}

void CleanupPhysicsModuleInterface()
{
    SetPhysicsModuleInterface(nullptr);
    if (s_Module != nullptr)
        KAVRA_DELETE(s_Module, kMemPhysics);
}

void RegisterPhysicsClasses()
{
    Object::RegisterClassCallbacks(ClassID_Collider, &Collider::RegisterClass, &InitializePhysicsModuleInterface,
                                   nullptr, &CleanupPhysicsModuleInterface);
    Object::RegisterClassCallbacks(ClassID_MeshCollider, &MeshCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_BoxCollider, &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_SphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_CapsuleCollider, &CapsuleCollider::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
}

void RegisterModule_Physics()
{
    AddModuleClassRegistration(&RegisterPhysicsClasses);
}
