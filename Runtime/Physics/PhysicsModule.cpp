#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

namespace
{
class PhysicsModule : public PhysicsModuleInterface
{
public:
    void SetCapsuleHeight(Component& capsuleCollider, float height) override
    {
        static_cast<CapsuleCollider&>(capsuleCollider).SetHeight(height);
    }
};

// Lens flares ask whether a collider hides them.
class PhysicsRaycast : public RaycastInterface
{
public:
    bool Raycast(const Ray& ray, float distance, uint32_t layerMask) override
    {
        RaycastHit hit;
        return RaycastDynamicsScene(ray, distance, hit, layerMask);
    }
};

// Script methods receiving collision messages get the Collision built from the record.
class PhysicsScriptCollisions : public ScriptCollisionServices
{
public:
    MonoObject* CreateCollision(void* collisionRecord) override
    {
        return collisionRecord != nullptr
                   ? Collider::CreateCollisionObject(*static_cast<const CollisionReportRecord*>(collisionRecord))
                   : nullptr;
    }
};

PhysicsModule* s_Module = nullptr;
PhysicsScriptCollisions* s_ScriptCollisions = nullptr;
PhysicsRaycast* s_Raycast = nullptr;

void RegisterPhysicsClasses()
{
    Object::RegisterClassCallbacks(ClassID_PhysicsManager, &PhysicsManager::RegisterClass,
                                   &PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_PhysicMaterial, &PhysicMaterial::RegisterClass,
                                   &PhysicMaterial::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Rigidbody, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_Collider, &Collider::RegisterClass, &Collider::InitializeClass, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_MeshCollider, &MeshCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_BoxCollider, &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_SphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_CapsuleCollider, &CapsuleCollider::RegisterClass, nullptr, nullptr,
                                   nullptr);
    // Character controller, raycast collider and constant force.
    Object::RegisterClassCallbacks(ClassID_CharacterController, &CharacterController::RegisterClass,
                                   &CharacterController::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_RaycastCollider, &RaycastCollider::RegisterClass,
                                   &RaycastCollider::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_ConstantForce, &ConstantForce::RegisterClass, nullptr, nullptr, nullptr);
}
}

void CreatePhysicsModuleInterface()
{
    if (s_Module == nullptr)
        s_Module = KAVRA_NEW(PhysicsModule, kMemPhysics)();
    SetPhysicsModuleInterface(s_Module);
    if (s_Raycast == nullptr)
        s_Raycast = KAVRA_NEW(PhysicsRaycast, kMemPhysics)();
    SetRaycastInterface(s_Raycast);
    if (s_ScriptCollisions == nullptr)
        s_ScriptCollisions = KAVRA_NEW(PhysicsScriptCollisions, kMemPhysics)();
    SetScriptCollisionServices(s_ScriptCollisions);
}

void DestroyPhysicsModuleInterface()
{
    SetPhysicsModuleInterface(nullptr);
    if (s_Module != nullptr)
        KAVRA_DELETE(s_Module, kMemPhysics);
    s_Module = nullptr;
    SetRaycastInterface(nullptr);
    if (s_Raycast != nullptr)
        KAVRA_DELETE(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
    if (GetScriptCollisionServices() == s_ScriptCollisions)
        SetScriptCollisionServices(nullptr);
    if (s_ScriptCollisions != nullptr)
        KAVRA_DELETE(s_ScriptCollisions, kMemPhysics);
    s_ScriptCollisions = nullptr;
}

void RegisterModule_Physics()
{
    AddModuleClassRegistration(&RegisterPhysicsClasses);
}
