// The script calls of colliders, the character controller, cloth and physic materials
// (KavraEngine.Collider and its classes, RaycastHit's texture coordinates, PhysicMaterial,
// CharacterController, Cloth, InteractiveCloth, SkinnedCloth, ClothRenderer, TerrainCollider). Each call resolves its own object
// with its class's class test and raises NullReferenceException with an empty message when that
// fails; stored references go out class-tested, so a script never gets a wrapper of the wrong class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsBindingSupport.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"

namespace
{
// An object argument travels as its wrapper's instance ID, untested: the engine setter resolves it.
int32_t InstanceIDOfArgument(MonoObject* value)
{
    // A null argument becomes ID 0, so assigning null from a script reaches the engine setter as a
    // reference built from 0 instead of raising. Only the receiver of a call is held to being
    // alive; its object arguments are not.
    return value != nullptr ? GetInstanceIDFromManagedWrapper(value) : 0;
}

// --- Collider ---

MonoBoolean Collider_get_enabled(MonoObject* self)
{
    // The result is used without a null check, here and in the calls below, because
    // ResolveScriptSelf raises instead of handing back null. A call added here can rely on that
    // only with ResolveScriptSelf; ResolveScriptObject can return null.
    return ResolveScriptSelf<Collider>(self)->GetEnabled();
}
void Collider_set_enabled(MonoObject* self, MonoBoolean value)
{
    // MonoBoolean is an integer type, so the comparison folds every non-zero value to true before
    // it reaches the bool parameter. SetEnabled is virtual, which lets a collider class with its
    // own enabling logic receive the call through this one entry.
    ResolveScriptSelf<Collider>(self)->SetEnabled(value != 0);
}
MonoObject* Collider_get_attachedRigidbody(MonoObject* self)
{
    // The method returns an engine pointer that a script cannot hold, so it goes out as a managed
    // wrapper. GetOrCreateScriptingWrapper reuses a wrapper where one exists, which keeps
    // reference comparisons in scripts meaningful.
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Collider>(self)->GetAttachedRigidbody());
}
MonoBoolean Collider_get_isTrigger(MonoObject* self)
{
    return ResolveScriptSelf<Collider>(self)->GetIsTrigger();
}
void Collider_set_isTrigger(MonoObject* self, MonoBoolean value)
{
    // This goes through the virtual setter and not to the field, so a derived collider can react
    // to the change on its own shape.
    ResolveScriptSelf<Collider>(self)->SetIsTrigger(value != 0);
}

// Gives the collider a material of its own: the second read returns the same instance.
MonoObject* Collider_get_material(MonoObject* self)
{
    // The current reference is read first because it decides the outcome: GetInstantiatedMaterial
    // gets both this material and the collider that wants to own it, and returns either the same
    // pointer or another instance.
    PhysicMaterial* shared = ResolveScriptSelf<Collider>(self)->GetSharedMaterial().Get();
    Collider* collider = ResolveScriptSelf<Collider>(self);
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, collider);
    // The instance has to be stored back when it differs. Without this the collider would keep its
    // shared material, script edits to the returned one would not affect it, and the next read
    // would start from the shared material again. When the pointers are equal the setter is
    // skipped, so a repeated read changes nothing on the collider.
    if (instance != shared)
        ResolveScriptSelf<Collider>(self)->SetSharedMaterial(PPtr<PhysicMaterial>(instance));
    return GetOrCreateScriptingWrapper(instance);
}
// Unlike the read of `material`, this makes no instance: two colliders given the same wrapper
// refer to one PhysicMaterial, and a later friction change on it concerns both. The table binds
// the `material` setter to this function too.
void Collider_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    // The ID is taken before the receiver is resolved. That order has no side effect on the
    // collider, so a call on a dead receiver raises with nothing changed.
    const int32_t id = InstanceIDOfArgument(material);
    ResolveScriptSelf<Collider>(self)->SetSharedMaterial(PPtr<PhysicMaterial>(id));
}
// The result is a struct returned by value, and how such a result travels depends on the
// platform's calling convention. The function is therefore registered twice: directly under its
// plain name, and under the name ending in _Out through KAVRA_STRUCT_RESULT_CALL. A change to the
// signature concerns both entries.
Vector3f Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
{
    Collider* collider = ResolveScriptSelf<Collider>(self);
    Vector3f closest = Vector3f::zero;
    // The engine method reports the squared distance as well, but the script call has no place for
    // it, so the value is dropped here.
    float sqrDistance = 0.0f;
    collider->ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}
MonoObject* Collider_get_sharedMaterial(MonoObject* self)
{
    // No instance is made here, in contrast to Collider_get_material. A script that edits the
    // returned material edits it for whatever else refers to it.
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Collider>(self)->GetSharedMaterial().Get());
}
// The box is assigned straight into the script's storage, so AABB and the managed struct behind
// `value` must agree in size and field order. The same holds for the other getters here that fill
// a struct through a pointer.
void Collider_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = ResolveScriptSelf<Collider>(self)->GetBounds();
}

// The ray goes to the shape as the script gave it; a hit names the calling collider itself.
MonoBoolean Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, RaycastHit* hitInfo, float distance)
{
    // The clearing comes before the receiver is resolved and before the early return, so neither a
    // raise nor a miss leaves the script's record naming a collider from an earlier cast.
    ClearHitCollider(hitInfo);
    Collider* collider = ResolveScriptSelf<Collider>(self);
    // The hit is gathered in a local record because its collider field is a plain engine pointer,
    // while the script's record holds a managed reference in that place. Letting the engine write
    // directly into hitInfo would put a native address where the garbage collector expects an
    // object.
    RaycastHit hit;
    if (!collider->Internal_Raycast(*ray, distance, hit))
        return false;
    // The wrapper that made the call is passed on as the collider, so no wrapper has to be looked
    // up or created for the hit.
    StoreHitWithCollider(hitInfo, hit, self);
    return true;
}

// --- BoxCollider ---

void BoxCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<BoxCollider>(self)->GetCenter();
}
// Struct arguments arrive as pointers to the script's value, while floats, integers and booleans
// come by value. The pointer is dereferenced without a test, so the managed side has to pass the
// address of a real struct.
void BoxCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    // The class test is for BoxCollider, not for the base: a wrapper of a SphereCollider would
    // pass the Collider calls above but raises here, so a box setter is not applied to another
    // collider's memory.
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
// The binding checks no range. A zero, negative or non-finite radius goes on exactly as the script
// gave it, so any limit belongs to the engine setter, as for the other numeric properties in these
// calls.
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
    // The argument's class is not looked at here, only its ID is kept. An ID that belongs to some
    // other kind of object can therefore be stored, and it is the getter's class-tested Get() that
    // makes such a reference read as null.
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
// The direction travels as a bare 32-bit integer in both calls, and neither checks its range. The
// numbering must be the same in the managed property and in CapsuleCollider.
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

// --- WheelCollider ---

void WheelCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<WheelCollider>(self)->GetCenter();
}
void WheelCollider_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetCenter(*value);
}
float WheelCollider_get_radius(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetRadius();
}
void WheelCollider_set_radius(MonoObject* self, float value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetRadius(value);
}
float WheelCollider_get_suspensionDistance(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetSuspensionDistance();
}
void WheelCollider_set_suspensionDistance(MonoObject* self, float value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetSuspensionDistance(value);
}
void WheelCollider_INTERNAL_get_suspensionSpring(MonoObject* self, JointSpring* value)
{
    *value = ResolveScriptSelf<WheelCollider>(self)->GetSuspensionSpring();
}
// The spring is passed as one whole struct, so a script that changes a single member has to read
// the struct, edit it and write it back. JointSpring must keep the field layout of its managed
// counterpart, since the fields are read directly from script memory.
void WheelCollider_INTERNAL_set_suspensionSpring(MonoObject* self, const JointSpring* value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetSuspensionSpring(*value);
}
float WheelCollider_get_mass(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetMass();
}
void WheelCollider_set_mass(MonoObject* self, float value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetMass(value);
}
void WheelCollider_INTERNAL_get_forwardFriction(MonoObject* self, WheelFrictionCurve* value)
{
    *value = ResolveScriptSelf<WheelCollider>(self)->GetForwardFriction();
}
// The forward and sideways curves share the WheelFrictionCurve type but are stored through
// separate setters, so writing one leaves the other to its own call. As with the spring, the whole
// curve is replaced each time.
void WheelCollider_INTERNAL_set_forwardFriction(MonoObject* self, const WheelFrictionCurve* value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetForwardFriction(*value);
}
void WheelCollider_INTERNAL_get_sidewaysFriction(MonoObject* self, WheelFrictionCurve* value)
{
    *value = ResolveScriptSelf<WheelCollider>(self)->GetSidewaysFriction();
}
void WheelCollider_INTERNAL_set_sidewaysFriction(MonoObject* self, const WheelFrictionCurve* value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetSidewaysFriction(*value);
}
float WheelCollider_get_motorTorque(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetMotorTorque();
}
void WheelCollider_set_motorTorque(MonoObject* self, float value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetMotorTorque(value);
}
float WheelCollider_get_brakeTorque(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetBrakeTorque();
}
void WheelCollider_set_brakeTorque(MonoObject* self, float value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetBrakeTorque(value);
}
float WheelCollider_get_steerAngle(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetSteerAngle();
}
void WheelCollider_set_steerAngle(MonoObject* self, float value)
{
    ResolveScriptSelf<WheelCollider>(self)->SetSteerAngle(value);
}
MonoBoolean WheelCollider_get_isGrounded(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetIsGrounded();
}

// The managed WheelHit must be the engine's record as Mono lays it out: 64-bit references are
// 8-aligned, so the collider follows the fifteen floats at byte 64 of 72, not at 60. Checked once
// per assembly load.
bool WheelHitLayoutMatches()
{
    // The image pointer serves as the cache key. When the scripts are reloaded into another image
    // the pointers differ and the layout is tested again; otherwise the stored answer is returned
    // at the cost of one comparison. The two statics are plain variables without a lock.
    static MonoImage* s_Checked = nullptr;
    static bool s_Valid = false;
    MonoImage* image = GetEngineAssemblyImage();
    // A missing assembly gives false without touching the cache, so the check runs properly once
    // the image is there and no layout error is logged for it.
    if (image == nullptr)
        return false;
    if (image != s_Checked)
    {
        // The image is recorded before the result is known, so a failed check counts as done too.
        // The error below is then logged once for that image and not again for each wheel that
        // asks.
        s_Checked = image;
        MonoClass* klass = mono_class_from_name(image, "KavraEngine", "WheelHit");
        // With no class the lookup is skipped and the field stays null. That makes the first test
        // of the next statement fail, and the short-circuit keeps klass from being used as a null
        // pointer there.
        MonoClassField* collider = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Collider") : nullptr;
        // Mono's field offsets count the object header even for a value type, while offsetof
        // starts at the struct itself, so the header is subtracted. On a 64-bit build the header
        // is 16 bytes: the collider must be reported at 80, and 80 - 16 = 64 matches the native
        // offset. The size is compared without the header and must be 72 there.
        s_Valid = collider != nullptr && mono_class_is_valuetype(klass) &&
                  mono_type_is_reference(mono_field_get_type(collider)) &&
                  mono_class_value_size(klass, nullptr) == (int32_t)sizeof(WheelHitRecord) &&
                  mono_field_get_offset(collider) - sizeof(MonoObject) == offsetof(WheelHitRecord, collider);
        if (!s_Valid)
            ErrorString("The engine assembly's WheelHit does not match the engine's wheel hit record; wheels report no ground hits.");
    }
    return s_Valid;
}

// On a hit the floats are copied and the collider stored as its wrapper; in the air the script's
// record stays as it was.
MonoBoolean WheelCollider_GetGroundHit(MonoObject* self, WheelHitRecord* hitInfo)
{
    // The receiver is resolved before anything else, so a destroyed wheel raises instead of being
    // reported as a wheel in the air.
    WheelCollider* wheel = ResolveScriptSelf<WheelCollider>(self);
    // The engine fills a zeroed local record, and the script's memory is not touched until both
    // tests below have passed. This is what leaves hitInfo unchanged when the call returns false.
    WheelHitRecord hit{};
    // The wheel is asked first, so the layout check, and its possible error message, only comes
    // into play for a wheel that really has a hit. A mismatch looks like "not grounded" to the
    // script.
    if (!wheel->GetGroundHit(hit) || !WheelHitLayoutMatches())
        return false;
    // Getting the wrapper may allocate a managed object, so it is done before the first write to
    // the script's record. From here on only plain memory writes remain, and the record is not
    // left half filled by a failed allocation.
    MonoObject* collider = GetOrCreateScriptingWrapper(hit.collider);
    // The copy stops right after the last float: fifteen floats take 15 * 4 = 60 bytes. The native
    // Collider pointer at byte 64 stays out of it, because in the managed struct that slot is an
    // object reference. A float added behind sidewaysSlip would be missed unless this length
    // changes with it.
    memcpy(static_cast<void*>(hitInfo), &hit, offsetof(WheelHitRecord, sidewaysSlip) + sizeof(float));
    // The reference is stored through Mono's write barrier and not by assignment. The record may
    // lie inside a heap object, such as a field of a script or an array element, and a
    // generational collector has to learn of a reference written there or it could free the
    // wrapper too early.
    mono_gc_wbarrier_generic_store(reinterpret_cast<char*>(hitInfo) + offsetof(WheelHitRecord, collider), collider);
    return true;
}
float WheelCollider_get_rpm(MonoObject* self)
{
    return ResolveScriptSelf<WheelCollider>(self)->GetRpm();
}

// --- RaycastHit ---

// The hit's collider is taken as it is: null or destroyed gives (0, 0), no exception.
Vector2f RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(MonoObject* collider, const Vector2f* uv, const Vector3f* point,
                                                         int32_t faceID, int32_t texCoordSet)
{
    // The UV and the point come from the script's own record, not from a new cast. They describe
    // the surface as it was hit, so the answer depends on the script keeping the values of one hit
    // together.
    return CalculateRaycastTexCoord(ResolveScriptObject<Collider>(collider), *uv, *point, faceID, texCoordSet);
}

// --- PhysicMaterial ---

// The managed constructor's half: a new material of no file, linked to the managed object given.
void PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name)
{
    // A null managed object ends the call quietly and before the allocation, so no material is
    // created that nothing would refer to.
    if (self == nullptr)
        return;
    // The static cast rests on the class ID in the same call: the two must name the same class.
    // Nothing checks the cast at run time.
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(Object::Produce(ClassID_PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    // If no object could be made, the managed object simply stays unlinked. The constructor does
    // not raise, but a later property access on it fails in ResolveScriptSelf.
    if (material == nullptr)
        return;
    // The new material is reset and taken through its post-load step before it gets a name or a
    // wrapper, so scripts cannot reach it with fields that were never set.
    ResetAndPostLoad(*material);
    // A null name is stored as an empty one. The converted string is a temporary that lives until
    // the end of this statement, so its c_str() is valid during SetName but must not be kept in a
    // variable for later use.
    material->SetName(name != nullptr ? ScriptingStringRefToStdString(name).c_str() : "");
    // Linking comes last. From this point the managed object resolves to the material and the
    // property calls below work on it.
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
    // The engine setter takes three separate floats, so the vector is unpacked in x, y, z order,
    // while the getter returns it whole.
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
// The combine mode crosses as a bare integer, here and in the three calls that follow. The managed
// side and PhysicMaterial must agree on the numbering, because a value outside it is not caught in
// this layer.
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
    // SimpleMove and Move differ in what they answer: this one gives a boolean, Move gives an
    // integer. The managed declarations must match these return types, since the table below
    // erases them.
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

// --- Cloth ---

float Cloth_get_bendingStiffness(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetBendingStiffness();
}
void Cloth_set_bendingStiffness(MonoObject* self, float value)
{
    ResolveScriptSelf<Cloth>(self)->SetBendingStiffness(value);
}
float Cloth_get_stretchingStiffness(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetStretchingStiffness();
}
void Cloth_set_stretchingStiffness(MonoObject* self, float value)
{
    ResolveScriptSelf<Cloth>(self)->SetStretchingStiffness(value);
}
float Cloth_get_damping(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetDamping();
}
void Cloth_set_damping(MonoObject* self, float value)
{
    ResolveScriptSelf<Cloth>(self)->SetDamping(value);
}
float Cloth_get_thickness(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetThickness();
}
void Cloth_set_thickness(MonoObject* self, float value)
{
    ResolveScriptSelf<Cloth>(self)->SetThickness(value);
}
void Cloth_INTERNAL_get_externalAcceleration(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Cloth>(self)->GetExternalAcceleration();
}
void Cloth_INTERNAL_set_externalAcceleration(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Cloth>(self)->SetExternalAcceleration(*value);
}
void Cloth_INTERNAL_get_randomAcceleration(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Cloth>(self)->GetRandomAcceleration();
}
void Cloth_INTERNAL_set_randomAcceleration(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Cloth>(self)->SetRandomAcceleration(*value);
}
MonoBoolean Cloth_get_useGravity(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetUseGravity();
}
void Cloth_set_useGravity(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Cloth>(self)->SetUseGravity(value != 0);
}
MonoBoolean Cloth_get_selfCollision(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetSelfCollision();
}
void Cloth_set_selfCollision(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Cloth>(self)->SetSelfCollision(value != 0);
}
MonoBoolean Cloth_get_enabled(MonoObject* self)
{
    return ResolveScriptSelf<Cloth>(self)->GetEnabled();
}
// Through the behaviour's enabled setter, which each cloth class may override.
void Cloth_set_enabled(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Cloth>(self)->SetEnabled(value != 0);
}

// A snapshot in one block: later steps do not change it.
MonoArray* CreateVector3Array(const dynamic_array<Vector3f>& values)
{
    // The element class comes from the cached scripting classes. Before those exist, or when
    // Vector3 was not found, the answer is a null array, which a caller can tell apart from the
    // empty array of a cloth without vertices.
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->vector3 == nullptr)
        return nullptr;
    // The limit keeps both the element count and the byte count within 32 bits. With 12-byte
    // vectors it is 2147483647 / 12 = 178956970: a smaller list is copied in full, and one of that
    // size or more gives an empty array rather than a truncated or overflowing one.
    const int32_t count = values.size() < (size_t)INT32_MAX / sizeof(Vector3f) ? (int32_t)values.size() : 0;
    MonoArray* array = CreateScriptingArray(common->vector3, count);
    // An empty list skips the copy, since the array then has no element 0 to take the address of.
    // The block copy needs no write barrier because the elements are plain floats without object
    // references.
    if (array != nullptr && count > 0)
        memcpy(GetScriptingArrayElementAddress(array, 0, (int32_t)sizeof(Vector3f)), values.data(), count * sizeof(Vector3f));
    return array;
}
MonoArray* Cloth_get_vertices(MonoObject* self)
{
    // The receiver is resolved on its own line, so a dead cloth raises before the array helper is
    // entered. The helper then copies the values, and writing to the returned array does not move
    // the cloth.
    Cloth* cloth = ResolveScriptSelf<Cloth>(self);
    return CreateVector3Array(cloth->GetVertices());
}
MonoArray* Cloth_get_normals(MonoObject* self)
{
    Cloth* cloth = ResolveScriptSelf<Cloth>(self);
    return CreateVector3Array(cloth->GetNormals());
}

// --- InteractiveCloth ---

MonoObject* InteractiveCloth_get_mesh(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<InteractiveCloth>(self)->GetMesh().Get());
}
void InteractiveCloth_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // As with the mesh collider, only the ID is handed over. InteractiveCloth_get_mesh resolves it
    // again on each read, so a mesh destroyed later is not held here as a dangling pointer.
    const int32_t id = InstanceIDOfArgument(mesh);
    ResolveScriptSelf<InteractiveCloth>(self)->SetMesh(PPtr<Mesh>(id));
}
float InteractiveCloth_get_friction(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetFriction();
}
void InteractiveCloth_set_friction(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetFriction(value);
}
float InteractiveCloth_get_density(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetDensity();
}
void InteractiveCloth_set_density(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetDensity(value);
}
float InteractiveCloth_get_pressure(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetPressure();
}
void InteractiveCloth_set_pressure(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetPressure(value);
}
float InteractiveCloth_get_collisionResponse(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetCollisionResponse();
}
void InteractiveCloth_set_collisionResponse(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetCollisionResponse(value);
}
float InteractiveCloth_get_tearFactor(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetTearFactor();
}
void InteractiveCloth_set_tearFactor(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetTearFactor(value);
}
float InteractiveCloth_get_attachmentTearFactor(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetAttachmentTearFactor();
}
void InteractiveCloth_set_attachmentTearFactor(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetAttachmentTearFactor(value);
}
float InteractiveCloth_get_attachmentResponse(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetAttachmentResponse();
}
void InteractiveCloth_set_attachmentResponse(MonoObject* self, float value)
{
    ResolveScriptSelf<InteractiveCloth>(self)->SetAttachmentResponse(value);
}
MonoBoolean InteractiveCloth_get_isTeared(MonoObject* self)
{
    return ResolveScriptSelf<InteractiveCloth>(self)->GetIsTeared();
}
// Force and position come as pointers to script structs, radius and mode by value. The mode
// integer is passed on unchecked, so its numbering has to match what InteractiveCloth expects.
void InteractiveCloth_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position,
                                                       float radius, int32_t mode)
{
    ResolveScriptSelf<InteractiveCloth>(self)->AddForceAtPosition(*force, *position, radius, mode);
}
// The collider never raises: null, destroyed or not a collider is none, which the cloth ignores.
void InteractiveCloth_AttachToCollider(MonoObject* self, MonoObject* collider, MonoBoolean tearable,
                                       MonoBoolean twoWayInteraction)
{
    // Two different resolvers are used on purpose in one call: a bad collider becomes null and
    // goes on to the cloth, while a bad cloth on the next line raises. Swapping them would turn an
    // ignorable argument into an exception.
    Collider* target = ResolveScriptObject<Collider>(collider);
    ResolveScriptSelf<InteractiveCloth>(self)->AttachToCollider(target, tearable != 0, twoWayInteraction != 0);
}
void InteractiveCloth_DetachFromCollider(MonoObject* self, MonoObject* collider)
{
    // The collider is resolved leniently, as in the attach call. A script can therefore detach a
    // collider that has been destroyed meanwhile without having to test it first.
    Collider* target = ResolveScriptObject<Collider>(collider);
    ResolveScriptSelf<InteractiveCloth>(self)->DetachFromCollider(target);
}

// --- SkinnedCloth ---

// The managed record and the engine's are the same four floats, so arrays copy as blocks.
static_assert(sizeof(ClothConstrainCoefficients) == 16, "a coefficient record is four floats");

// Tests whether arrays of this class can be copied to and from ClothConstrainCoefficients as raw
// memory. The class must be a value type, because an array of a reference type holds pointers
// instead of records, and one element must take 16 bytes. The order of the fields is not tested. A
// null class gives false.
bool CoefficientClassMatches(MonoClass* klass)
{
    return klass != nullptr && mono_class_is_valuetype(klass) &&
           mono_class_array_element_size(klass) == (int32_t)sizeof(ClothConstrainCoefficients);
}

// Without the script class no array can be made: the lookup has logged why, the answer is null.
MonoArray* SkinnedCloth_get_coefficients(MonoObject* self)
{
    // The class is looked up before the receiver is resolved, but its result is judged only
    // afterwards. A dead cloth therefore raises even when the class is missing, and the null
    // answer is left for a live cloth whose array cannot be made.
    MonoClass* klass = GetEngineScriptClass("ClothSkinningCoefficient");
    SkinnedCloth* cloth = ResolveScriptSelf<SkinnedCloth>(self);
    if (!CoefficientClassMatches(klass))
        return nullptr;
    // The coefficients are held in a local vector while the managed array is created and filled,
    // so the count and the data belong to the same state. It is built after the receiver has been
    // resolved, which keeps it out of the way of an exception raised there.
    const std::vector<ClothConstrainCoefficients> coefficients = cloth->GetCoefficients();
    // This is the same overflow guard as for the vectors, with 16-byte records: 2147483647 / 16 =
    // 134217727. A count below that is used as it is, and anything from there on gives an empty
    // array.
    const int32_t count = coefficients.size() < (size_t)INT32_MAX / sizeof(ClothConstrainCoefficients)
                              ? (int32_t)coefficients.size()
                              : 0;
    MonoArray* array = CreateScriptingArray(klass, count);
    // Creation can fail and the list can be empty. In both cases there is nothing to copy, and the
    // array or the null is returned as it stands.
    if (array != nullptr && count > 0)
        memcpy(GetScriptingArrayElementAddress(array, 0, (int32_t)sizeof(ClothConstrainCoefficients)),
               coefficients.data(), count * sizeof(ClothConstrainCoefficients));
    return array;
}

// Only an array of exactly the stored count replaces them; null counts as empty.
void SkinnedCloth_set_coefficients(MonoObject* self, MonoArray* values)
{
    // A null array is given the count 0 and then follows the same path as an empty one. It is
    // accepted by a cloth that has no coefficients and refused with the error below by any other.
    const int32_t count = values != nullptr ? GetScriptingArrayLength(values) : 0;
    SkinnedCloth* cloth = ResolveScriptSelf<SkinnedCloth>(self);
    // The sign is tested before the cast, because a negative count would turn into a huge unsigned
    // one. A cloth with 100 coefficients refuses an array of 99 or 101 and keeps its old values;
    // there is no partial update.
    if (count < 0 || (size_t)count != cloth->GetCoefficients().size())
    {
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // This looks at the element class of the array actually passed, not at a class found by name,
    // as that is the memory about to be read. The count test comes first for a reason: a count
    // above 0 proves that values is not null, so its class can be asked for.
    if (count > 0 && !CoefficientClassMatches(mono_class_get_element_class(mono_object_get_class((MonoObject*)values))))
    {
        ErrorString("The engine assembly's ClothSkinningCoefficient does not match the engine's coefficient record.");
        return;
    }
    // The pointer leads directly into the managed array, so it is meant for the call below and not
    // for keeping: the array belongs to the script and its collector. With a count of 0 there is
    // no element to address, and null is passed together with the zero length.
    const ClothConstrainCoefficients* elements =
        count > 0 ? static_cast<const ClothConstrainCoefficients*>(
                        GetScriptingArrayElementAddress(values, 0, (int32_t)sizeof(ClothConstrainCoefficients)))
                  : nullptr;
    cloth->SetCoefficients(elements, (size_t)count);
}
float SkinnedCloth_get_worldVelocityScale(MonoObject* self)
{
    return ResolveScriptSelf<SkinnedCloth>(self)->GetWorldVelocityScale();
}
void SkinnedCloth_set_worldVelocityScale(MonoObject* self, float value)
{
    ResolveScriptSelf<SkinnedCloth>(self)->SetWorldVelocityScale(value);
}
float SkinnedCloth_get_worldAccelerationScale(MonoObject* self)
{
    return ResolveScriptSelf<SkinnedCloth>(self)->GetWorldAccelerationScale();
}
void SkinnedCloth_set_worldAccelerationScale(MonoObject* self, float value)
{
    ResolveScriptSelf<SkinnedCloth>(self)->SetWorldAccelerationScale(value);
}
void SkinnedCloth_SetEnabledFading(MonoObject* self, MonoBoolean enabled, float interpolationTime)
{
    // The two values are handed to the cloth together, so the fade is the cloth's own work and
    // this call does not wait for it. Cloth_set_enabled is the separate path that takes no time
    // value.
    ResolveScriptSelf<SkinnedCloth>(self)->SetEnabledFading(enabled != 0, interpolationTime);
}

// --- ClothRenderer ---

MonoBoolean ClothRenderer_get_pauseWhenNotVisible(MonoObject* self)
{
    return ResolveScriptSelf<ClothRenderer>(self)->GetPauseWhenNotVisible();
}
void ClothRenderer_set_pauseWhenNotVisible(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<ClothRenderer>(self)->SetPauseWhenNotVisible(value != 0);
}

// --- TerrainCollider ---

MonoObject* TerrainCollider_get_terrainData(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<TerrainCollider>(self)->GetTerrainData());
}
void TerrainCollider_set_terrainData(MonoObject* self, MonoObject* terrainData)
{
    // The terrain data crosses as an ID like the other object arguments, but is wrapped in
    // TerrainDataReference instead of a PPtr spelled out here. A null argument gives a reference
    // built from 0.
    const int32_t id = InstanceIDOfArgument(terrainData);
    ResolveScriptSelf<TerrainCollider>(self)->SetTerrainData(TerrainDataReference(id));
}

// Builds one table entry from a class and a method name. KAVRA_PHYSICS_CALL(Collider, get_enabled)
// becomes the string "KavraEngine.Collider::get_enabled" paired with the address of
// Collider_get_enabled, so a function must be named class, underscore, method. The cast to const
// void* drops the signature: the compiler cannot notice when parameters or return type differ from
// the managed declaration, and such a difference shows up only when a script makes the call.
#define KAVRA_PHYSICS_CALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}

// Connects the managed method names with the functions above. The string is what the runtime looks
// up, so renaming a function through the macro also renames the script call. A new binding needs
// an entry here as well as its function. Entries are written out by hand where the name and the
// function do not match one to one: the shared material setter and the two _Out forms.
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
    {"KavraEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds_Out",
     KAVRA_STRUCT_RESULT_CALL(Collider_INTERNAL_CALL_ClosestPointOnBounds)},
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
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_get_center),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_set_center),
    KAVRA_PHYSICS_CALL(WheelCollider, get_radius),
    KAVRA_PHYSICS_CALL(WheelCollider, set_radius),
    KAVRA_PHYSICS_CALL(WheelCollider, get_suspensionDistance),
    KAVRA_PHYSICS_CALL(WheelCollider, set_suspensionDistance),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_get_suspensionSpring),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_set_suspensionSpring),
    KAVRA_PHYSICS_CALL(WheelCollider, get_mass),
    KAVRA_PHYSICS_CALL(WheelCollider, set_mass),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_get_forwardFriction),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_set_forwardFriction),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_get_sidewaysFriction),
    KAVRA_PHYSICS_CALL(WheelCollider, INTERNAL_set_sidewaysFriction),
    KAVRA_PHYSICS_CALL(WheelCollider, get_motorTorque),
    KAVRA_PHYSICS_CALL(WheelCollider, set_motorTorque),
    KAVRA_PHYSICS_CALL(WheelCollider, get_brakeTorque),
    KAVRA_PHYSICS_CALL(WheelCollider, set_brakeTorque),
    KAVRA_PHYSICS_CALL(WheelCollider, get_steerAngle),
    KAVRA_PHYSICS_CALL(WheelCollider, set_steerAngle),
    KAVRA_PHYSICS_CALL(WheelCollider, get_isGrounded),
    KAVRA_PHYSICS_CALL(WheelCollider, GetGroundHit),
    KAVRA_PHYSICS_CALL(WheelCollider, get_rpm),
    KAVRA_PHYSICS_CALL(RaycastHit, INTERNAL_CALL_CalculateRaycastTexCoord),
    {"KavraEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord_Out",
     KAVRA_STRUCT_RESULT_CALL(RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord)},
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
    KAVRA_PHYSICS_CALL(Cloth, get_bendingStiffness),
    KAVRA_PHYSICS_CALL(Cloth, set_bendingStiffness),
    KAVRA_PHYSICS_CALL(Cloth, get_stretchingStiffness),
    KAVRA_PHYSICS_CALL(Cloth, set_stretchingStiffness),
    KAVRA_PHYSICS_CALL(Cloth, get_damping),
    KAVRA_PHYSICS_CALL(Cloth, set_damping),
    KAVRA_PHYSICS_CALL(Cloth, get_thickness),
    KAVRA_PHYSICS_CALL(Cloth, set_thickness),
    KAVRA_PHYSICS_CALL(Cloth, INTERNAL_get_externalAcceleration),
    KAVRA_PHYSICS_CALL(Cloth, INTERNAL_set_externalAcceleration),
    KAVRA_PHYSICS_CALL(Cloth, INTERNAL_get_randomAcceleration),
    KAVRA_PHYSICS_CALL(Cloth, INTERNAL_set_randomAcceleration),
    KAVRA_PHYSICS_CALL(Cloth, get_useGravity),
    KAVRA_PHYSICS_CALL(Cloth, set_useGravity),
    KAVRA_PHYSICS_CALL(Cloth, get_selfCollision),
    KAVRA_PHYSICS_CALL(Cloth, set_selfCollision),
    KAVRA_PHYSICS_CALL(Cloth, get_enabled),
    KAVRA_PHYSICS_CALL(Cloth, set_enabled),
    KAVRA_PHYSICS_CALL(Cloth, get_vertices),
    KAVRA_PHYSICS_CALL(Cloth, get_normals),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_mesh),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_mesh),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_friction),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_friction),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_density),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_density),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_pressure),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_pressure),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_collisionResponse),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_collisionResponse),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_tearFactor),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_tearFactor),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_attachmentTearFactor),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_attachmentTearFactor),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_attachmentResponse),
    KAVRA_PHYSICS_CALL(InteractiveCloth, set_attachmentResponse),
    KAVRA_PHYSICS_CALL(InteractiveCloth, get_isTeared),
    KAVRA_PHYSICS_CALL(InteractiveCloth, INTERNAL_CALL_AddForceAtPosition),
    KAVRA_PHYSICS_CALL(InteractiveCloth, AttachToCollider),
    KAVRA_PHYSICS_CALL(InteractiveCloth, DetachFromCollider),
    KAVRA_PHYSICS_CALL(SkinnedCloth, get_coefficients),
    KAVRA_PHYSICS_CALL(SkinnedCloth, set_coefficients),
    KAVRA_PHYSICS_CALL(SkinnedCloth, get_worldVelocityScale),
    KAVRA_PHYSICS_CALL(SkinnedCloth, set_worldVelocityScale),
    KAVRA_PHYSICS_CALL(SkinnedCloth, get_worldAccelerationScale),
    KAVRA_PHYSICS_CALL(SkinnedCloth, set_worldAccelerationScale),
    KAVRA_PHYSICS_CALL(SkinnedCloth, SetEnabledFading),
    KAVRA_PHYSICS_CALL(ClothRenderer, get_pauseWhenNotVisible),
    KAVRA_PHYSICS_CALL(ClothRenderer, set_pauseWhenNotVisible),
    KAVRA_PHYSICS_CALL(TerrainCollider, get_terrainData),
    KAVRA_PHYSICS_CALL(TerrainCollider, set_terrainData),
};
} // namespace

// This is the one function outside the unnamed namespace, since the code that sets up scripting
// has to call it by name. It must run before a script first uses one of these calls, because until
// then the runtime has no address for them.
void RegisterColliderBindings()
{
    // The entry count is worked out from the array itself, total size divided by the size of one
    // entry, so adding or removing lines in the table needs no change here. This works because
    // kColliderBindings is a true array in this scope and not a pointer.
    RegisterInternalCallTable(kColliderBindings, (int)(sizeof(kColliderBindings) / sizeof(kColliderBindings[0])));
}

#undef KAVRA_PHYSICS_CALL
