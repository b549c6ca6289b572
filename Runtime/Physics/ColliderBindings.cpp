// The script calls of colliders, the character controller and physic materials (KavraEngine.Collider
// and its classes, CharacterController, PhysicMaterial). Each call resolves its own object with its
// class's class test and raises NullReferenceException with an empty message when that fails;
// stored references go out class-tested, so a script never gets a wrapper of the wrong class.
#include <cstdint>
#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsBindingSupport.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
// An object argument travels as its wrapper's instance ID, untested: the engine setter resolves it.
int32_t InstanceIDOfArgument(MonoObject* value)
{
    return value != nullptr ? GetInstanceIDFromManagedWrapper(value) : 0;
}

// --- Collider ---

MonoBoolean Collider_get_enabled(MonoObject* self)
{
    return ResolveScriptSelf<Collider>(self)->GetEnabled();
}
void Collider_set_enabled(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Collider>(self)->SetEnabled(value != 0);
}
MonoObject* Collider_get_attachedRigidbody(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Collider>(self)->GetAttachedRigidbody());
}
MonoBoolean Collider_get_isTrigger(MonoObject* self)
{
    return ResolveScriptSelf<Collider>(self)->GetIsTrigger();
}
void Collider_set_isTrigger(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Collider>(self)->SetIsTrigger(value != 0);
}

// Gives the collider a material of its own: the second read returns the same instance.
MonoObject* Collider_get_material(MonoObject* self)
{
    PhysicMaterial* shared = ResolveScriptSelf<Collider>(self)->GetSharedMaterial().Get();
    Collider* collider = ResolveScriptSelf<Collider>(self);
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, collider);
    if (instance != shared)
        ResolveScriptSelf<Collider>(self)->SetSharedMaterial(PPtr<PhysicMaterial>(instance));
    return GetOrCreateScriptingWrapper(instance);
}
void Collider_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    const int32_t id = InstanceIDOfArgument(material);
    ResolveScriptSelf<Collider>(self)->SetSharedMaterial(PPtr<PhysicMaterial>(id));
}
Vector3f Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
{
    Collider* collider = ResolveScriptSelf<Collider>(self);
    Vector3f closest = Vector3f::zero;
    float sqrDistance = 0.0f;
    collider->ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}
MonoObject* Collider_get_sharedMaterial(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Collider>(self)->GetSharedMaterial().Get());
}
void Collider_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = ResolveScriptSelf<Collider>(self)->GetBounds();
}

// The ray goes to the shape as the script gave it; a hit names the calling collider itself.
MonoBoolean Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, RaycastHit* hitInfo, float distance)
{
    ClearHitCollider(hitInfo);
    Collider* collider = ResolveScriptSelf<Collider>(self);
    RaycastHit hit;
    if (!collider->Internal_Raycast(*ray, distance, hit))
        return false;
    StoreHitWithCollider(hitInfo, hit, self);
    return true;
}

// --- BoxCollider ---

void BoxCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<BoxCollider>(self)->GetCenter();
}
void BoxCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<BoxCollider>(self)->SetCenter(*value);
}
void BoxCollider_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<BoxCollider>(self)->GetSize();
}
void BoxCollider_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<BoxCollider>(self)->SetSize(*value);
}

// --- SphereCollider ---

void SphereCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<SphereCollider>(self)->GetCenter();
}
void SphereCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<SphereCollider>(self)->SetCenter(*value);
}
float SphereCollider_get_radius(MonoObject* self)
{
    return ResolveScriptSelf<SphereCollider>(self)->GetRadius();
}
void SphereCollider_set_radius(MonoObject* self, float value)
{
    ResolveScriptSelf<SphereCollider>(self)->SetRadius(value);
}

// --- MeshCollider ---

// A stored reference of another class reads as null: a Mesh wrapper over some other object would
// reach the Mesh calls, whose cached-pointer path takes it for a mesh.
MonoObject* MeshCollider_get_sharedMesh(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<MeshCollider>(self)->GetSharedMesh().Get());
}
void MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    const int32_t id = InstanceIDOfArgument(mesh);
    ResolveScriptSelf<MeshCollider>(self)->SetSharedMesh(PPtr<Mesh>(id));
}
MonoBoolean MeshCollider_get_convex(MonoObject* self)
{
    return ResolveScriptSelf<MeshCollider>(self)->GetConvex();
}
void MeshCollider_set_convex(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<MeshCollider>(self)->SetConvex(value != 0);
}
MonoBoolean MeshCollider_get_smoothSphereCollisions(MonoObject* self)
{
    return ResolveScriptSelf<MeshCollider>(self)->GetSmoothSphereCollisions();
}
void MeshCollider_set_smoothSphereCollisions(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<MeshCollider>(self)->SetSmoothSphereCollisions(value != 0);
}

// --- CapsuleCollider ---

void CapsuleCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<CapsuleCollider>(self)->GetCenter();
}
void CapsuleCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<CapsuleCollider>(self)->SetCenter(*value);
}
float CapsuleCollider_get_radius(MonoObject* self)
{
    return ResolveScriptSelf<CapsuleCollider>(self)->GetRadius();
}
void CapsuleCollider_set_radius(MonoObject* self, float value)
{
    ResolveScriptSelf<CapsuleCollider>(self)->SetRadius(value);
}
float CapsuleCollider_get_height(MonoObject* self)
{
    return ResolveScriptSelf<CapsuleCollider>(self)->GetHeight();
}
void CapsuleCollider_set_height(MonoObject* self, float value)
{
    ResolveScriptSelf<CapsuleCollider>(self)->SetHeight(value);
}
int32_t CapsuleCollider_get_direction(MonoObject* self)
{
    return ResolveScriptSelf<CapsuleCollider>(self)->GetDirection();
}
void CapsuleCollider_set_direction(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<CapsuleCollider>(self)->SetDirection(value);
}

// --- RaycastCollider ---

void RaycastCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<RaycastCollider>(self)->GetCenter();
}
void RaycastCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<RaycastCollider>(self)->SetCenter(*value);
}
float RaycastCollider_get_length(MonoObject* self)
{
    return ResolveScriptSelf<RaycastCollider>(self)->GetLength();
}
void RaycastCollider_set_length(MonoObject* self, float value)
{
    ResolveScriptSelf<RaycastCollider>(self)->SetLength(value);
}

// --- PhysicMaterial ---

// The managed constructor's half: a new material of no file, linked to the managed object given.
void PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name)
{
    if (self == nullptr)
        return;
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(Object::Produce(ClassID_PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return;
    ResetAndPostLoad(*material);
    material->SetName(name != nullptr ? ScriptingStringRefToStdString(name).c_str() : "");
    ConnectManagedWrapperToObject(self, material);
}
float PhysicMaterial_get_dynamicFriction(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetDynamicFriction();
}
void PhysicMaterial_set_dynamicFriction(MonoObject* self, float value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetDynamicFriction(value);
}
float PhysicMaterial_get_staticFriction(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetStaticFriction();
}
void PhysicMaterial_set_staticFriction(MonoObject* self, float value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetStaticFriction(value);
}
float PhysicMaterial_get_bounciness(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetBounciness();
}
void PhysicMaterial_set_bounciness(MonoObject* self, float value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetBounciness(value);
}
void PhysicMaterial_INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<PhysicMaterial>(self)->GetFrictionDirection2();
}
void PhysicMaterial_INTERNAL_set_frictionDirection2(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetFrictionDirection2(value->x, value->y, value->z);
}
float PhysicMaterial_get_dynamicFriction2(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetDynamicFriction2();
}
void PhysicMaterial_set_dynamicFriction2(MonoObject* self, float value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetDynamicFriction2(value);
}
float PhysicMaterial_get_staticFriction2(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetStaticFriction2();
}
void PhysicMaterial_set_staticFriction2(MonoObject* self, float value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetStaticFriction2(value);
}
int32_t PhysicMaterial_get_frictionCombine(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetFrictionCombine();
}
void PhysicMaterial_set_frictionCombine(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetFrictionCombine(value);
}
int32_t PhysicMaterial_get_bounceCombine(MonoObject* self)
{
    return ResolveScriptSelf<PhysicMaterial>(self)->GetBounceCombine();
}
void PhysicMaterial_set_bounceCombine(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<PhysicMaterial>(self)->SetBounceCombine(value);
}

// --- CharacterController ---

MonoBoolean CharacterController_INTERNAL_CALL_SimpleMove(MonoObject* self, const Vector3f* speed)
{
    return ResolveScriptSelf<CharacterController>(self)->SimpleMove(*speed);
}
int32_t CharacterController_INTERNAL_CALL_Move(MonoObject* self, const Vector3f* motion)
{
    return ResolveScriptSelf<CharacterController>(self)->Move(*motion);
}
MonoBoolean CharacterController_get_isGrounded(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetIsGrounded();
}
void CharacterController_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<CharacterController>(self)->GetVelocity();
}
int32_t CharacterController_get_collisionFlags(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetCollisionFlags();
}
float CharacterController_get_radius(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetRadius();
}
void CharacterController_set_radius(MonoObject* self, float value)
{
    ResolveScriptSelf<CharacterController>(self)->SetRadius(value);
}
float CharacterController_get_height(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetHeight();
}
void CharacterController_set_height(MonoObject* self, float value)
{
    ResolveScriptSelf<CharacterController>(self)->SetHeight(value);
}
void CharacterController_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<CharacterController>(self)->GetCenter();
}
void CharacterController_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<CharacterController>(self)->SetCenter(*value);
}
float CharacterController_get_slopeLimit(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetSlopeLimit();
}
void CharacterController_set_slopeLimit(MonoObject* self, float value)
{
    ResolveScriptSelf<CharacterController>(self)->SetSlopeLimit(value);
}
float CharacterController_get_stepOffset(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetStepOffset();
}
void CharacterController_set_stepOffset(MonoObject* self, float value)
{
    ResolveScriptSelf<CharacterController>(self)->SetStepOffset(value);
}
MonoBoolean CharacterController_get_detectCollisions(MonoObject* self)
{
    return ResolveScriptSelf<CharacterController>(self)->GetDetectCollisions();
}
void CharacterController_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<CharacterController>(self)->SetDetectCollisions(value != 0);
}

#define KAVRA_PHYSICS_CALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}

const InternalCallEntry kColliderBindings[] = {
    KAVRA_PHYSICS_CALL(Collider, get_enabled),
    KAVRA_PHYSICS_CALL(Collider, set_enabled),
    KAVRA_PHYSICS_CALL(Collider, get_attachedRigidbody),
    KAVRA_PHYSICS_CALL(Collider, get_isTrigger),
    KAVRA_PHYSICS_CALL(Collider, set_isTrigger),
    KAVRA_PHYSICS_CALL(Collider, get_material),
    // Setting the material and the shared material is the same.
    {"KavraEngine.Collider::set_material", (const void*)&Collider_set_sharedMaterial},
    KAVRA_PHYSICS_CALL(Collider, INTERNAL_CALL_ClosestPointOnBounds),
    KAVRA_PHYSICS_CALL(Collider, get_sharedMaterial),
    KAVRA_PHYSICS_CALL(Collider, set_sharedMaterial),
    KAVRA_PHYSICS_CALL(Collider, INTERNAL_get_bounds),
    KAVRA_PHYSICS_CALL(Collider, INTERNAL_CALL_Internal_Raycast),
    KAVRA_PHYSICS_CALL(BoxCollider, INTERNAL_get_center),
    KAVRA_PHYSICS_CALL(BoxCollider, INTERNAL_set_center),
    KAVRA_PHYSICS_CALL(BoxCollider, INTERNAL_get_size),
    KAVRA_PHYSICS_CALL(BoxCollider, INTERNAL_set_size),
    KAVRA_PHYSICS_CALL(SphereCollider, INTERNAL_get_center),
    KAVRA_PHYSICS_CALL(SphereCollider, INTERNAL_set_center),
    KAVRA_PHYSICS_CALL(SphereCollider, get_radius),
    KAVRA_PHYSICS_CALL(SphereCollider, set_radius),
    KAVRA_PHYSICS_CALL(MeshCollider, get_sharedMesh),
    KAVRA_PHYSICS_CALL(MeshCollider, set_sharedMesh),
    KAVRA_PHYSICS_CALL(MeshCollider, get_convex),
    KAVRA_PHYSICS_CALL(MeshCollider, set_convex),
    KAVRA_PHYSICS_CALL(MeshCollider, get_smoothSphereCollisions),
    KAVRA_PHYSICS_CALL(MeshCollider, set_smoothSphereCollisions),
    KAVRA_PHYSICS_CALL(CapsuleCollider, INTERNAL_get_center),
    KAVRA_PHYSICS_CALL(CapsuleCollider, INTERNAL_set_center),
    KAVRA_PHYSICS_CALL(CapsuleCollider, get_radius),
    KAVRA_PHYSICS_CALL(CapsuleCollider, set_radius),
    KAVRA_PHYSICS_CALL(CapsuleCollider, get_height),
    KAVRA_PHYSICS_CALL(CapsuleCollider, set_height),
    KAVRA_PHYSICS_CALL(CapsuleCollider, get_direction),
    KAVRA_PHYSICS_CALL(CapsuleCollider, set_direction),
    KAVRA_PHYSICS_CALL(RaycastCollider, INTERNAL_get_center),
    KAVRA_PHYSICS_CALL(RaycastCollider, INTERNAL_set_center),
    KAVRA_PHYSICS_CALL(RaycastCollider, get_length),
    KAVRA_PHYSICS_CALL(RaycastCollider, set_length),
    KAVRA_PHYSICS_CALL(PhysicMaterial, Internal_CreateDynamicsMaterial),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_dynamicFriction),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_dynamicFriction),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_staticFriction),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_staticFriction),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_bounciness),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_bounciness),
    KAVRA_PHYSICS_CALL(PhysicMaterial, INTERNAL_get_frictionDirection2),
    KAVRA_PHYSICS_CALL(PhysicMaterial, INTERNAL_set_frictionDirection2),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_dynamicFriction2),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_dynamicFriction2),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_staticFriction2),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_staticFriction2),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_frictionCombine),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_frictionCombine),
    KAVRA_PHYSICS_CALL(PhysicMaterial, get_bounceCombine),
    KAVRA_PHYSICS_CALL(PhysicMaterial, set_bounceCombine),
    KAVRA_PHYSICS_CALL(CharacterController, INTERNAL_CALL_SimpleMove),
    KAVRA_PHYSICS_CALL(CharacterController, INTERNAL_CALL_Move),
    KAVRA_PHYSICS_CALL(CharacterController, get_isGrounded),
    KAVRA_PHYSICS_CALL(CharacterController, INTERNAL_get_velocity),
    KAVRA_PHYSICS_CALL(CharacterController, get_collisionFlags),
    KAVRA_PHYSICS_CALL(CharacterController, get_radius),
    KAVRA_PHYSICS_CALL(CharacterController, set_radius),
    KAVRA_PHYSICS_CALL(CharacterController, get_height),
    KAVRA_PHYSICS_CALL(CharacterController, set_height),
    KAVRA_PHYSICS_CALL(CharacterController, INTERNAL_get_center),
    KAVRA_PHYSICS_CALL(CharacterController, INTERNAL_set_center),
    KAVRA_PHYSICS_CALL(CharacterController, get_slopeLimit),
    KAVRA_PHYSICS_CALL(CharacterController, set_slopeLimit),
    KAVRA_PHYSICS_CALL(CharacterController, get_stepOffset),
    KAVRA_PHYSICS_CALL(CharacterController, set_stepOffset),
    KAVRA_PHYSICS_CALL(CharacterController, get_detectCollisions),
    KAVRA_PHYSICS_CALL(CharacterController, set_detectCollisions),
};
} // namespace

void RegisterColliderBindings()
{
    RegisterInternalCallTable(kColliderBindings, (int)(sizeof(kColliderBindings) / sizeof(kColliderBindings[0])));
}
