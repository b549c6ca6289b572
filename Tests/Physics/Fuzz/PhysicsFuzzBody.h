#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every physics object it lists
// (the physics manager, rigidbodies, box, sphere and capsule colliders, physic materials) through
// whichever reader the file asks for; bodies and colliders then join a live game object, so their
// stored values reach the kit, and the world takes a step. Nothing may crash or hang; the kit
// refuses what it cannot simulate, and no non-finite pose comes out of the step.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TestGameObjects.h"

namespace PhysicsFuzz
{
struct Outcome
{
    int managers = 0;
    int bodies = 0;
    int colliders = 0;
    int shapes = 0;
    int materials = 0;
    bool finite = true;
};

// Once per process: the physics module (its class start-up brings the kit up) and the object model.
inline void Initialize()
{
    if (GetPhysicsSDK() != nullptr)
        return;
    RegisterModule_Physics();
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

template<class T>
T* NewPhysicsObject()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// The kit's process-wide settings, put back after a stored manager pushed its own.
struct SavedParameters
{
    float values[NX_PARAMS_NUM_VALUES];
    SavedParameters()
    {
        for (int i = 0; i < NX_PARAMS_NUM_VALUES; ++i)
            values[i] = GetPhysicsSDK()->getParameter((NxParameter)i);
    }
    ~SavedParameters()
    {
        for (int i = 0; i < NX_PARAMS_NUM_VALUES; ++i)
            GetPhysicsSDK()->setParameter((NxParameter)i, values[i]);
        NxScene* scene = GetDynamicsScene();
        scene->setGravity(NxVec3(0.0f, -9.81f, 0.0f));
        for (uint16_t i = 0; i < 32; ++i)
            for (uint16_t j = i; j < 32; ++j)
                scene->setGroupCollisionFlag(i, j, true);
    }
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    SavedParameters saved;
    FuzzSerializedFile file(data, size);
    std::vector<GameObject*> holders;
    std::vector<Object*> loose;
    auto attach = [&](Component& component) {
        component.SetGameObjectInternal(nullptr);
        component.CheckConsistency();
        GameObject* holder = NewGameObject("Fuzz");
        holder->AttachComponent(component);
        holders.push_back(holder);
    };
    file.ForEachObject([&](const ObjectInfo& info) {
        switch (info.classID)
        {
            case ClassID_PhysicsManager:
            {
                PhysicsManager* manager = NewPhysicsObject<PhysicsManager>();
                file.Read(info, *manager, "PhysicsManager");
                manager->CheckConsistency();
                manager->PostLoad(kPostLoadReadOnMainThread);
                outcome.managers++;
                loose.push_back(manager);
                break;
            }
            case ClassID_PhysicMaterial:
            {
                PhysicMaterial* material = NewPhysicsObject<PhysicMaterial>();
                file.Read(info, *material, "PhysicMaterial");
                material->CheckConsistency();
                material->PostLoad(kPostLoadReadOnMainThread);
                outcome.materials += material->GetKitMaterial() != nullptr ? 1 : 0;
                loose.push_back(material);
                break;
            }
            case ClassID_Rigidbody:
            {
                Rigidbody* body = NewPhysicsObject<Rigidbody>();
                file.Read(info, *body, "Rigidbody");
                attach(*body);
                outcome.bodies += body->GetActor() != nullptr ? 1 : 0;
                break;
            }
            case ClassID_BoxCollider:
            case ClassID_SphereCollider:
            case ClassID_CapsuleCollider:
            {
                Collider* collider = info.classID == ClassID_BoxCollider ? (Collider*)NewPhysicsObject<BoxCollider>()
                                     : info.classID == ClassID_SphereCollider
                                         ? (Collider*)NewPhysicsObject<SphereCollider>()
                                         : (Collider*)NewPhysicsObject<CapsuleCollider>();
                file.Read(info, *collider, collider->GetClassName());
                attach(*collider);
                outcome.colliders++;
                outcome.shapes += collider->GetKitShape() != nullptr ? 1 : 0;
                break;
            }
            default:
                break;
        }
    });
    // Every stored body falls onto every stored collider for a moment.
    if (!holders.empty())
    {
        for (size_t i = 1; i < holders.size(); ++i)
            holders[i]->QueryComponent<Transform>()->SetParent(holders[0]->QueryComponent<Transform>());
        NxScene* scene = GetDynamicsScene();
        for (int step = 0; step < 3; ++step)
            scene->simulate(0.02f);
        for (uint32_t i = 0; i < scene->getNbActors(); ++i)
            outcome.finite &= scene->getActors()[i]->getGlobalPose().IsFinite();
        for (size_t i = 1; i < holders.size(); ++i)
            holders[i]->QueryComponent<Transform>()->SetParent(nullptr);
    }
    for (GameObject* holder : holders)
    {
        holder->Deactivate(0);
        DeleteGameObjectTree(holder);
    }
    for (Object* object : loose)
        DeleteObjectInternal(object);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace PhysicsFuzz
