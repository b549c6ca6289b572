/*
 * Builds a game object for a simple shape from a table row that names its collider, its mesh and
 * how the collider is fitted. The components are created first, then the mesh is assigned, then
 * the collider is fitted, and last the material is set. Fitting depends on that order because some
 * colliders take their size from the mesh.
 */
#include "Runtime/Rendering/CreatePrimitive.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// How the collider is matched to the shape once the mesh is in place; kFitNone leaves it as
// created.
enum ColliderFitting
{
    kFitNone,
    kFitCapsuleHeight,
    kFitResetToMesh,
};

struct PrimitiveDescription
{
    const char* name;
    const char* colliderClass;
    const char* meshResource;
    ColliderFitting fitting;
};

// Indexed directly by the PrimitiveType value, so the rows must stay in that enum's order: type 3
// picks the Cube row. The range check in CreatePrimitive follows the table's length.
const PrimitiveDescription kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", kFitNone},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kFitCapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kFitCapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", kFitResetToMesh},
    {"Plane", "MeshCollider", "New-Plane.fbx", kFitResetToMesh},
    {"Quad", "MeshCollider", "Quad.fbx", kFitResetToMesh},
};
}

GameObject* CreatePrimitive(int32_t type)
{
    if (type < 0 || type >= (int32_t)(sizeof(kPrimitives) / sizeof(kPrimitives[0])))
        return nullptr;
    const PrimitiveDescription& primitive = kPrimitives[type];

    // The null pointer ends the list of component names.
    GameObject* gameObject =
        CreateGameObject(primitive.name, "MeshFilter", primitive.colliderClass, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    if (MeshFilter* filter = static_cast<MeshFilter*>(gameObject->QueryComponent(ClassID_MeshFilter)))
    {
        Object* mesh = GetBuiltinResourceManager().GetResource(ClassID_Mesh, primitive.meshResource);
        // ID 0 makes an empty reference when the mesh was not found.
        filter->SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
    }

    switch (primitive.fitting)
    {
        // Queried by the general collider class, because this case serves both box and mesh
        // colliders.
        case kFitResetToMesh:
            // Makes the collider measure the mesh just assigned.
            if (Component* collider = gameObject->QueryComponent(ClassID_Collider))
                ResetAndPostLoad(*collider);
            break;
        case kFitCapsuleHeight:
        {
            Component* capsule = gameObject->QueryComponent(ClassID_CapsuleCollider);
            PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
            // Without a physics module the height is left alone and the object is still returned.
            if (capsule != nullptr && physics != nullptr)
                physics->SetCapsuleHeight(*capsule, 2.0f);
            break;
        }
        case kFitNone:
            break;
    }

    if (Renderer* renderer = static_cast<Renderer*>(gameObject->QueryComponent(ClassID_Renderer)))
        renderer->SetMaterial(PPtr<Material>(Material::GetDefaultDiffuseMaterial()), 0);
    return gameObject;
}
