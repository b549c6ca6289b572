// The script calls of the 3D physics world, rigidbodies, joints and constant force
// (KavraEngine.Physics, Rigidbody, Joint and its classes, ConstantForce); the colliders' and the
// rest follow in ColliderBindings.cpp. A call on a component resolves it first and raises
// NullReferenceException when it is null, destroyed or of another class; hit records reach
// scripts with the collider's managed wrapper, never a pointer.
#include "Runtime/Physics/PhysicsBindings.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/PhysicsBindingSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SpringJoint.h"

namespace
{
// The managed RaycastHit must match the engine's record: same size, the collider reference where
// the engine keeps its pointer. Checked once per assembly load.
MonoClass* GetRaycastHitClass()
{
    // The last class looked at and the verdict on it are kept between calls. The layout is
    // examined again only when the class pointer changes, as it does after another assembly load.
    static MonoClass* s_Checked = nullptr;
    static bool s_Valid = false;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->raycastHit : nullptr;
    // Without the scripting classes there is nothing to compare, and the remembered verdict is
    // left as it was.
    if (klass == nullptr)
        return nullptr;
    if (klass != s_Checked)
    {
        // Remembered before the checks run, so a mismatch is logged once for this class and not on
        // every query.
        s_Checked = klass;
        // The field is looked up by its managed name, so renaming m_Collider in the script struct
        // makes the whole check fail.
        MonoClassField* collider = mono_class_get_field_from_name(klass, "m_Collider");
        // The order of the tests matters: a missing field has to stop the chain before its type
        // and offset are asked for. Mono counts a value type's field offsets from the start of the
        // boxed object, so the object header is subtracted. With a 16-byte header, a reported
        // offset of 56 means byte 40 of the record, and that has to equal kHitColliderOffset.
        s_Valid = mono_class_is_valuetype(klass) && collider != nullptr &&
                  mono_type_is_reference(mono_field_get_type(collider)) &&
                  mono_class_array_element_size(klass) == (int32_t)sizeof(RaycastHit) &&
                  mono_field_get_offset(collider) - sizeof(MonoObject) == kHitColliderOffset;
        if (!s_Valid)
            ErrorString("The engine assembly's RaycastHit does not match the engine's hit record; queries return no hits.");
    }
    // After a failed check later calls come straight here and get null, with no second message.
    return s_Valid ? klass : nullptr;
}

// The native hit into the script's record: the wrapper is made first (that may collect), then the
// values are copied and the reference stored through the collector's barrier.
void StoreHit(RaycastHit* target, const RaycastHit& hit)
{
    // The callers clear the target's collider word before they query, so a collection started by
    // this call finds null there and not a stray value.
    MonoObject* wrapper = GetOrCreateScriptingWrapper(hit.collider);
    StoreHitWithCollider(target, hit, wrapper);
}

// Whether the direction is long enough to query; divides it by its length when it is. A NaN
// length is refused too.
bool PrepareDirection(const Vector3f& direction, Vector3f& unit)
{
    // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). Because callers query with
    // the unit vector, their distance is a real length along it, however long the script's vector
    // was.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Comparisons with NaN are false, so the negated form sends NaN to the refusal. Written as
    // length <= 0.00001f it would let NaN through. On refusal unit is not written, and callers
    // must not use it.
    if (!(length > 0.00001f))
        return false;
    unit = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

MonoArray* CreateEmptyRaycastHitArray()
{
    MonoClass* klass = GetRaycastHitClass();
    // Callers get a zero-length array that a script can loop over. Null appears only when the
    // record layout was refused or the array could not be made.
    return klass != nullptr ? CreateScriptingArray(klass, 0) : nullptr;
}

// A one-reference-per-record layout would let a collection see native pointers in reference
// slots; the value part is copied and each collider stored as its wrapper instead.
MonoArray* CreateScriptingRaycastHitArray(const std::vector<RaycastHit>& hits)
{
    // The layout check comes before the allocation because the loop below writes elements at the
    // engine's record size. With another managed size those writes would land in neighbouring
    // elements.
    MonoClass* klass = GetRaycastHitClass();
    if (klass == nullptr)
        return nullptr;
    // The managed array is created with a 32-bit count, so a larger list would be cut at INT32_MAX
    // instead of wrapping to a negative length.
    const int32_t count = hits.size() < (size_t)INT32_MAX ? (int32_t)hits.size() : INT32_MAX;
    MonoArray* array = CreateScriptingArray(klass, count);
    if (array == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        // The wrapper is made before the element is addressed. Making it can start a collection,
        // and in this order no raw address into the array is held across that call.
        MonoObject* wrapper = GetOrCreateScriptingWrapper(hits[i].collider);
        // The stride is the native record size, which GetRaycastHitClass has already found equal
        // to the managed element size.
        char* element = static_cast<char*>(GetScriptingArrayElementAddress(array, i, (int32_t)sizeof(RaycastHit)));
        // Copies just the bytes in front of the collider. A field placed after the collider would
        // not reach the script, so the collider has to remain the last one of the record.
        memcpy(element, &hits[i], kHitColliderOffset);
        // The store goes through the barrier because the array may be older than the wrapper. A
        // plain write could hide the reference from a generational collection.
        mono_gc_wbarrier_generic_store(element + kHitColliderOffset, wrapper);
    }
    return array;
}

// --- Physics ---

void Physics_INTERNAL_get_gravity(Vector3f* value)
{
    *value = GetPhysicsManager().GetGravity();
}
// Structs cross this boundary by address: value points at the script's vector and is read during
// the call. The INTERNAL_ setters below follow the same pattern.
void Physics_INTERNAL_set_gravity(const Vector3f* value)
{
    GetPhysicsManager().SetGravity(*value);
}
float Physics_get_minPenetrationForPenalty()
{
    return GetPhysicsManager().GetMinPenetrationForPenalty();
}
// The number goes to the manager exactly as the script gave it. Zero, a negative value or NaN is
// not filtered on this side.
void Physics_set_minPenetrationForPenalty(float value)
{
    GetPhysicsManager().SetMinPenetrationForPenalty(value);
}
// Scalars come back as the return value, while vectors use an out pointer. That is why this getter
// has no INTERNAL_ in its name, and the table entry has to match.
float Physics_get_bounceThreshold()
{
    return GetPhysicsManager().GetBounceThreshold();
}
void Physics_set_bounceThreshold(float value)
{
    GetPhysicsManager().SetBounceThreshold(value);
}
float Physics_get_sleepVelocity()
{
    return GetPhysicsManager().GetSleepVelocity();
}
// Writes the manager's world-wide value. Rigidbody has a property of the same name that goes to
// one body and is bound separately further down.
void Physics_set_sleepVelocity(float value)
{
    GetPhysicsManager().SetSleepVelocity(value);
}
float Physics_get_sleepAngularVelocity()
{
    return GetPhysicsManager().GetSleepAngularVelocity();
}
// World-wide as well; the call does not visit existing bodies itself, so any effect on them comes
// from the manager.
void Physics_set_sleepAngularVelocity(float value)
{
    GetPhysicsManager().SetSleepAngularVelocity(value);
}
float Physics_get_maxAngularVelocity()
{
    return GetPhysicsManager().GetMaxAngularVelocity();
}
// The angular velocity limit of the manager, not of a body. Only the prefix tells it from
// Rigidbody_set_maxAngularVelocity, which takes a self argument in addition.
void Physics_set_maxAngularVelocity(float value)
{
    GetPhysicsManager().SetMaxAngularVelocity(value);
}
int32_t Physics_get_solverIterationCount()
{
    return GetPhysicsManager().GetSolverIterationCount();
}
// The count stays a signed 32-bit integer all the way to the manager, so a script's negative
// number arrives negative.
void Physics_set_solverIterationCount(int32_t value)
{
    GetPhysicsManager().SetSolverIterationCount(value);
}

MonoBoolean Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hitInfo,
                                                   float distance, int32_t layerMask)
{
    // Cleared before anything can return. On a miss or a refused direction the script's record
    // then has a null collider, while its other fields keep what they held.
    ClearHitCollider(hitInfo);
    Vector3f unit;
    // A direction that is too short counts as no hit; the manager is not asked.
    if (!PrepareDirection(*direction, unit))
        return false;
    // The query fills a record on the native stack because the engine's version holds a Collider
    // pointer. Given the script's record directly, it would put that pointer into a slot the
    // collector reads as a reference.
    RaycastHit hit;
    // The cast keeps the mask's bits: a script's -1 becomes 0xFFFFFFFF, with all 32 bits set.
    if (!GetPhysicsManager().Raycast(Ray(*origin, unit), distance, hit, (uint32_t)layerMask))
        return false;
    // Reached only after a hit, so the wrapper is not created for queries that miss.
    StoreHit(hitInfo, hit);
    return true;
}

MonoBoolean Physics_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                                       const Vector3f* direction, RaycastHit* hitInfo, float distance,
                                                       int32_t layerMask)
{
    // Same sequence as the ray query: clear the reference, check the direction, query into a
    // native record, convert on success. Keep the four steps in this order.
    ClearHitCollider(hitInfo);
    Vector3f unit;
    // Only the sweep direction is checked here. The two end points and the radius are handed to
    // the manager as they are, so equal points or a zero radius are its business.
    if (!PrepareDirection(*direction, unit))
        return false;
    RaycastHit hit;
    if (!GetPhysicsManager().CapsuleCast(*point1, *point2, radius, unit, distance, hit, (uint32_t)layerMask))
        return false;
    // Translates the native collider pointer into its managed wrapper; the fields before it are
    // copied byte for byte.
    StoreHit(hitInfo, hit);
    return true;
}

MonoBoolean Physics_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float distance,
                                                       int32_t layerMask)
{
    // This variant has no hit record, so there is no reference to clear and no wrapper to make. It
    // is the cheaper call when a script needs only yes or no.
    Vector3f unit;
    if (!PrepareDirection(*direction, unit))
        return false;
    // The result becomes a MonoBoolean, the one-byte type Mono uses for bool in internal calls.
    return GetPhysicsManager().RaycastTest(Ray(*origin, unit), distance, (uint32_t)layerMask);
}

MonoArray* Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                            int32_t layerMask)
{
    Vector3f unit;
    // Returning an empty array keeps a zero direction from looking like a failure: the script sees
    // no hits and can loop as usual.
    if (!PrepareDirection(*direction, unit))
        return CreateEmptyRaycastHitArray();
    // The manager's hits are converted within this one expression, so no native list is kept after
    // the call.
    return CreateScriptingRaycastHitArray(GetPhysicsManager().RaycastAll(Ray(*origin, unit), distance, (uint32_t)layerMask));
}

MonoArray* Physics_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int32_t layerMask)
{
    // Bound by reference, so the list is not copied here. It is read throughout the loop below,
    // which creates wrappers, so nothing added to that loop may start another overlap query.
    const std::vector<Collider*>& colliders = GetPhysicsManager().OverlapSphere(*position, radius, (uint32_t)layerMask);
    const int32_t count = colliders.size() < (size_t)INT32_MAX ? (int32_t)colliders.size() : INT32_MAX;
    // The element class is the base Collider, so one array can hold wrappers of different collider
    // classes.
    MonoArray* array =
        CreateScriptingArray(static_cast<MonoClass*>(GetScriptingClassForClassID(ClassID_Collider)), count);
    if (array == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        // One wrapper per list entry, in the order of the manager's list. Duplicates are neither
        // looked for nor removed here.
        MonoObject* wrapper = GetOrCreateScriptingWrapper(colliders[i]);
        // These elements are plain references, so the array helper stores them. No record layout
        // is involved, and GetRaycastHitClass is not needed.
        SetScriptingArrayElement(array, i, wrapper);
    }
    return array;
}

MonoArray* Physics_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius,
                                                const Vector3f* direction, float distance, int32_t layerMask)
{
    Vector3f unit;
    // Checked before the manager is reached, so a refused direction costs no sweep and still gives
    // a zero-length array.
    if (!PrepareDirection(*direction, unit))
        return CreateEmptyRaycastHitArray();
    // Shares the conversion with RaycastAll, so both return the same element layout and the same
    // null when the managed record does not match.
    return CreateScriptingRaycastHitArray(
        GetPhysicsManager().CapsuleCastAll(*point1, *point2, radius, unit, distance, (uint32_t)layerMask));
}

MonoBoolean Physics_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int32_t layerMask)
{
    // There is no direction to check in an overlap test, so the arguments go directly to the
    // manager. Only the mask changes type, from signed to unsigned with the same bits.
    return GetPhysicsManager().CheckSphere(*position, radius, (uint32_t)layerMask);
}

MonoBoolean Physics_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int32_t layerMask)
{
    // Both end points are copied out of the script's memory before the query begins.
    const Vector3f a = *start;
    const Vector3f b = *end;
    return GetPhysicsManager().CheckCapsule(a, b, radius, (uint32_t)layerMask);
}

// The kit has no penetration penalty: reads 0, writes are dropped.
float Physics_get_penetrationPenaltyForce()
{
    // The constant makes the property readable although nothing stands behind it: a script that
    // writes 5 reads back 0.
    return 0.0f;
}
// The empty setter stays in the table because a script calling an internal call that is not
// registered would get an exception instead of a silent no-op.
void Physics_set_penetrationPenaltyForce(float)
{
}

void Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    // The second collider is resolved first, so when both are invalid the exception comes from
    // collider2. Both are resolved before the manager is called, so a bad argument leaves its
    // state alone.
    Collider* second = ResolveScriptSelf<Collider>(collider2);
    Collider* first = ResolveScriptSelf<Collider>(collider1);
    // Any non-zero byte from the managed side counts as true; passing false goes through the same
    // call to turn the pair's collision back on.
    GetPhysicsManager().IgnoreCollision(*first, *second, ignore != 0);
}

void Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, MonoBoolean ignore)
{
    // Works on layer numbers, not masks: layer 8 is passed as 8 and not as 256. No object is
    // involved, so nothing has to be resolved.
    GetPhysicsManager().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

MonoBoolean Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    // Takes the same plain layer numbers as the setter above.
    return GetPhysicsManager().GetIgnoreLayerCollision(layer1, layer2);
}

// --- Rigidbody ---

void Rigidbody_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetVelocity();
}
// The setters read the vector only after self has resolved, because an invalid body raises before
// the call to the Rigidbody is made.
void Rigidbody_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetVelocity(*value);
}
// The getters write through value last. If resolving raises, the script's variable keeps its old
// contents.
void Rigidbody_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetAngularVelocity();
}
void Rigidbody_INTERNAL_set_angularVelocity(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetAngularVelocity(*value);
}
float Rigidbody_get_drag(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetDrag();
}
// One float is passed on unchanged; a range rule for drag would have to be looked for in the
// Rigidbody, not here.
void Rigidbody_set_drag(MonoObject* self, float value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetDrag(value);
}
float Rigidbody_get_angularDrag(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetAngularDrag();
}
// Has the same signature as the drag setter, so exchanging the two in the table would compile
// without a word. The table discards function types.
void Rigidbody_set_angularDrag(MonoObject* self, float value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetAngularDrag(value);
}
float Rigidbody_get_mass(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetMass();
}
// Mass and density are separate calls that both reach the same body. This layer does not combine
// them, so what the body makes of the two depends on its own setters and their order.
void Rigidbody_set_mass(MonoObject* self, float value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetMass(value);
}
// The table has no getter for density: scripts can set it but not read it back.
void Rigidbody_INTERNAL_CALL_SetDensity(MonoObject* self, float density)
{
    ResolveScriptSelf<Rigidbody>(self)->SetDensity(density);
}
MonoBoolean Rigidbody_get_useGravity(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetUseGravity();
}
// MonoBoolean is a byte, and comparing it with 0 gives a proper bool: 1 and 255 both mean true.
void Rigidbody_set_useGravity(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetUseGravity(value != 0);
}
MonoBoolean Rigidbody_get_isKinematic(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetIsKinematic();
}
// Only the flag is handed over. Velocity and the other state are not touched by this binding, so
// any change to them comes from SetIsKinematic.
void Rigidbody_set_isKinematic(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetIsKinematic(value != 0);
}
MonoBoolean Rigidbody_get_freezeRotation(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetFreezeRotation();
}
// Freezing the rotation and setting constraints are two separate entry points. They are not
// reconciled here; if they share state, that is inside the body.
void Rigidbody_set_freezeRotation(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetFreezeRotation(value != 0);
}
int32_t Rigidbody_get_constraints(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetConstraints();
}
// Constraints travel as a plain integer without translation or a check. The managed enum's numbers
// therefore have to be those that the Rigidbody expects.
void Rigidbody_set_constraints(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetConstraints(value);
}
int32_t Rigidbody_get_collisionDetectionMode(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetCollisionDetectionMode();
}
// Another enum passed by number. A value outside the managed enum is possible through a cast in
// the script and reaches the body unchanged.
void Rigidbody_set_collisionDetectionMode(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetCollisionDetectionMode(value);
}
// The force is read from the script's vector and the mode passed by number. The three calls after
// it have the same signature and differ only in the body method they reach, so check the names
// when copying one.
void Rigidbody_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f* value, int32_t mode)
{
    ResolveScriptSelf<Rigidbody>(self)->AddForce(*value, mode);
}
void Rigidbody_INTERNAL_CALL_AddRelativeForce(MonoObject* self, const Vector3f* value, int32_t mode)
{
    ResolveScriptSelf<Rigidbody>(self)->AddRelativeForce(*value, mode);
}
// Torque uses the same mode numbers as force; this layer does not tell them apart.
void Rigidbody_INTERNAL_CALL_AddTorque(MonoObject* self, const Vector3f* value, int32_t mode)
{
    ResolveScriptSelf<Rigidbody>(self)->AddTorque(*value, mode);
}
void Rigidbody_INTERNAL_CALL_AddRelativeTorque(MonoObject* self, const Vector3f* value, int32_t mode)
{
    ResolveScriptSelf<Rigidbody>(self)->AddRelativeTorque(*value, mode);
}
// Two vectors with the same type follow self: force first, then position. Swapping them would
// compile, so the order has to agree with the managed declaration.
void Rigidbody_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position,
                                                int32_t mode)
{
    ResolveScriptSelf<Rigidbody>(self)->AddForceAtPosition(*force, *position, mode);
}

// The arguments mix floats, an address and an integer, and their order is part of the contract
// with the managed declaration. Radius and upwards modifier are not checked here.
void Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f* position, float radius,
                                               float upwardsModifier, int32_t mode)
{
    ResolveScriptSelf<Rigidbody>(self)->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}

// The struct is returned by value, so the table lists this function twice: under its plain name
// and, through KAVRA_STRUCT_RESULT_CALL, under a name ending in _Out. Both lead to this body.
Vector3f Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
{
    Rigidbody* body = ResolveScriptSelf<Rigidbody>(self);
    // Both results have defined values before the call, so the function would return (0, 0, 0) if
    // the body left them alone. The squared distance is there because the method needs somewhere
    // to put it; scripts do not receive it.
    Vector3f closest = Vector3f::zero;
    float sqrDistance = 0.0f;
    body->ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}

// Also returned by value, with its own _Out entry in the table. A change to the parameters affects
// both entries.
Vector3f Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, const Vector3f* point)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetRelativePointVelocity(*point);
}

// Differs from the call above only in the body method. The point is passed through without a
// change of space, so the body decides how each of the two reads it.
Vector3f Rigidbody_INTERNAL_CALL_GetPointVelocity(MonoObject* self, const Vector3f* point)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetPointVelocity(*point);
}
void Rigidbody_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetCenterOfMass();
}
// The script can set this one; the world-space centre below has a getter only and no setter in the
// table.
void Rigidbody_INTERNAL_set_centerOfMass(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetCenterOfMass(*value);
}
void Rigidbody_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetWorldCenterOfMass();
}
// The assignment writes a whole Quaternionf into the script's variable. The managed struct must
// have the same size and field order, and unlike RaycastHit it is not checked at run time.
void Rigidbody_INTERNAL_get_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetInertiaTensorRotation();
}
// The quaternion is not normalised here, so the body receives whatever length the script produced.
void Rigidbody_INTERNAL_set_inertiaTensorRotation(MonoObject* self, const Quaternionf* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetInertiaTensorRotation(*value);
}
void Rigidbody_INTERNAL_get_inertiaTensor(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetInertiaTensor();
}
// Tensor and tensor rotation are set by separate calls. Between the two the body holds one new
// value and one old one.
void Rigidbody_INTERNAL_set_inertiaTensor(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetInertiaTensor(*value);
}
MonoBoolean Rigidbody_get_detectCollisions(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetDetectCollisions();
}
// Turns the flag byte into a bool and leaves everything else, including colliders and contacts, to
// the body.
void Rigidbody_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetDetectCollisions(value != 0);
}
MonoBoolean Rigidbody_get_useConeFriction(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetUseConeFriction();
}
void Rigidbody_set_useConeFriction(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetUseConeFriction(value != 0);
}
void Rigidbody_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetPosition();
}
// Bound to SetPosition, while MovePosition has its own entry below. A change made to one path does
// not reach the other.
void Rigidbody_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetPosition(*value);
}
void Rigidbody_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = ResolveScriptSelf<Rigidbody>(self)->GetRotation();
}
// The counterpart for rotation. Position and rotation are separate calls, so a script that sets
// both makes two trips into the body.
void Rigidbody_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetRotation(*value);
}
// Leads to the body's MovePosition and returns nothing, so a script cannot tell from this call
// whether or when the body arrived.
void Rigidbody_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f* position)
{
    ResolveScriptSelf<Rigidbody>(self)->MovePosition(*position);
}

// Takes a quaternion by address like the rotation setter, so the signatures match and only the
// method name separates them.
void Rigidbody_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf* rotation)
{
    ResolveScriptSelf<Rigidbody>(self)->MoveRotation(*rotation);
}

// The stored byte, widened.
int32_t Rigidbody_get_interpolation(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetInterpolation();
}
// Takes the full 32-bit number although the getter reads a byte. Nothing is narrowed or checked on
// this side.
void Rigidbody_set_interpolation(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetInterpolation(value);
}
void Rigidbody_INTERNAL_CALL_Sleep(MonoObject* self)
{
    ResolveScriptSelf<Rigidbody>(self)->Sleep();
}

// Asks the body at the time of the call; no sleep state is kept in this layer, so a WakeUp just
// before it is for the body to reflect.
MonoBoolean Rigidbody_INTERNAL_CALL_IsSleeping(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->IsSleeping();
}

void Rigidbody_INTERNAL_CALL_WakeUp(MonoObject* self)
{
    ResolveScriptSelf<Rigidbody>(self)->WakeUp();
}
int32_t Rigidbody_get_solverIterationCount(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetSolverIterationCount();
}
// The per-body counterpart of the count on Physics. Here the first argument selects the body, and
// the manager's number is not read or written.
void Rigidbody_set_solverIterationCount(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetSolverIterationCount(value);
}
float Rigidbody_get_sleepVelocity(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetSleepVelocity();
}
// Goes to this body alone. The manager's sleep velocity has its own call and is not compared with
// this value.
void Rigidbody_set_sleepVelocity(MonoObject* self, float value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetSleepVelocity(value);
}
float Rigidbody_get_sleepAngularVelocity(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetSleepAngularVelocity();
}
void Rigidbody_set_sleepAngularVelocity(MonoObject* self, float value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetSleepAngularVelocity(value);
}
float Rigidbody_get_maxAngularVelocity(MonoObject* self)
{
    return ResolveScriptSelf<Rigidbody>(self)->GetMaxAngularVelocity();
}
// Sets this body's own limit. The current angular velocity is not adjusted by the binding.
void Rigidbody_set_maxAngularVelocity(MonoObject* self, float value)
{
    ResolveScriptSelf<Rigidbody>(self)->SetMaxAngularVelocity(value);
}
// The direction is checked before the body is resolved: a too short one answers without a query
// and without an exception, even for a null body.
MonoBoolean Rigidbody_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f* direction, RaycastHit* hitInfo,
                                              float distance)
{
    // Cleared even before self is resolved, so the script's record has no stale collider if the
    // body then turns out to be invalid and the call raises.
    ClearHitCollider(hitInfo);
    Vector3f unit;
    if (!PrepareDirection(*direction, unit))
        return false;
    Rigidbody* body = ResolveScriptSelf<Rigidbody>(self);
    RaycastHit hit;
    // The sweep writes to a native record first, for the same reason as the ray query: its
    // collider is a pointer until StoreHit converts it.
    if (!body->SweepTest(unit, distance, hit))
        return false;
    StoreHit(hitInfo, hit);
    return true;
}

MonoArray* Rigidbody_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f* direction, float distance)
{
    Vector3f unit;
    // As in the single sweep, the direction is judged first, so a zero vector gives an empty array
    // even when the body is null.
    if (!PrepareDirection(*direction, unit))
        return CreateEmptyRaycastHitArray();
    Rigidbody* body = ResolveScriptSelf<Rigidbody>(self);
    // No layer mask is passed: the managed sweep calls have no such argument, unlike the queries
    // on Physics.
    return CreateScriptingRaycastHitArray(body->SweepTestAll(unit, distance));
}

// --- Joint ---

// A stored reference of another class is none: the wrapper would otherwise reach the Rigidbody
// calls, whose cached-pointer path takes it for a rigidbody.
MonoObject* Joint_get_connectedBody(MonoObject* self)
{
    // The joint stores a reference by instance ID, and 0 means that no body is connected.
    const int32_t id = ResolveScriptSelf<Joint>(self)->GetConnectedBody().GetInstanceID();
    // The typed lookup does the class check: only an object found as a Rigidbody goes on to the
    // wrapper step. Looking the ID up as a plain object would lose that protection.
    return id != 0 ? GetOrCreateScriptingWrapper(CastInstanceIDToObject<Rigidbody>(id)) : nullptr;
}

void Joint_set_connectedBody(MonoObject* self, MonoObject* body)
{
    // A null argument becomes ID 0, which disconnects the body and is not an error. Only the ID is
    // read from the wrapper; its class is tested when the reference is read back in the getter.
    const int32_t id = body != nullptr ? GetInstanceIDFromManagedWrapper(body) : 0;
    // Only the joint itself goes through ResolveScriptSelf, so the exception for a missing object
    // applies to self and not to body.
    ResolveScriptSelf<Joint>(self)->SetConnectedBody(PPtr<Rigidbody>(id));
}
void Joint_INTERNAL_get_axis(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Joint>(self)->GetAxis();
}
// Bound once on the base class: the table has no axis entry for the single joint classes. The
// vector is passed on without being normalised.
void Joint_INTERNAL_set_axis(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Joint>(self)->SetAxis(*value);
}
void Joint_INTERNAL_get_anchor(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Joint>(self)->GetAnchor();
}
// Sets the joint's own anchor. Whether the connected anchor follows is up to the joint, since this
// call does not look at the automatic setting.
void Joint_INTERNAL_set_anchor(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Joint>(self)->SetAnchor(*value);
}
void Joint_INTERNAL_get_connectedAnchor(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Joint>(self)->GetConnectedAnchor();
}
// Stores the value without consulting autoConfigureConnectedAnchor. A script that wants its own
// point has both calls available, and nothing here puts them in order.
void Joint_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Joint>(self)->SetConnectedAnchor(*value);
}
MonoBoolean Joint_get_autoConfigureConnectedAnchor(MonoObject* self)
{
    return ResolveScriptSelf<Joint>(self)->GetAutoConfigureConnectedAnchor();
}
// Passes only the switch; the connected anchor is neither computed nor cleared in this function.
void Joint_set_autoConfigureConnectedAnchor(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<Joint>(self)->SetAutoConfigureConnectedAnchor(value != 0);
}
float Joint_get_breakForce(MonoObject* self)
{
    return ResolveScriptSelf<Joint>(self)->GetBreakForce();
}
// The float is not limited here, so a script's infinity arrives at the joint as infinity.
void Joint_set_breakForce(MonoObject* self, float value)
{
    ResolveScriptSelf<Joint>(self)->SetBreakForce(value);
}
float Joint_get_breakTorque(MonoObject* self)
{
    return ResolveScriptSelf<Joint>(self)->GetBreakTorque();
}
// Force and torque thresholds are independent calls with equal signatures; setting one does not
// read the other.
void Joint_set_breakTorque(MonoObject* self, float value)
{
    ResolveScriptSelf<Joint>(self)->SetBreakTorque(value);
}

// --- HingeJoint ---

// freeSpin travels as 16 bits in the managed record.
void HingeJoint_INTERNAL_get_motor(MonoObject* self, JointMotor* value)
{
    // Copied field by field. Assigning the whole JointMotor would write freeSpin at the engine's
    // width, whereas the managed record has only 16 bits for it.
    const JointMotor& motor = ResolveScriptSelf<HingeJoint>(self)->GetMotor();
    value->targetVelocity = motor.targetVelocity;
    value->force = motor.force;
    // Only the low 16 bits travel, so a freeSpin of 1 arrives as 1.
    const int16_t freeSpin = (int16_t)motor.freeSpin;
    // Writes exactly two bytes at the field's address and leaves whatever follows them in the
    // script's memory alone.
    memcpy(&value->freeSpin, &freeSpin, sizeof(freeSpin));
}

void HingeJoint_INTERNAL_set_motor(MonoObject* self, const JointMotor* value)
{
    // Resolved before the record is read, so an invalid joint raises without any conversion work.
    HingeJoint* joint = ResolveScriptSelf<HingeJoint>(self);
    int16_t freeSpin = 0;
    // Reads the two bytes that the managed record really has. Reading value->freeSpin directly
    // could take in bytes that do not belong to it.
    memcpy(&freeSpin, &value->freeSpin, sizeof(freeSpin));
    // A full engine record is built on the stack, because SetMotor needs one with freeSpin at its
    // native width.
    JointMotor motor;
    motor.targetVelocity = value->targetVelocity;
    motor.force = value->force;
    // The assignment widens the 16-bit value, so the whole native field is defined, not just the
    // part that came from the script.
    motor.freeSpin = freeSpin;
    joint->SetMotor(motor);
}
void HingeJoint_INTERNAL_get_limits(MonoObject* self, JointLimits* value)
{
    *value = ResolveScriptSelf<HingeJoint>(self)->GetLimits();
}
// Unlike the motor, the limits are read as a whole struct, so the managed and native layouts have
// to agree in every field.
void HingeJoint_INTERNAL_set_limits(MonoObject* self, const JointLimits* value)
{
    ResolveScriptSelf<HingeJoint>(self)->SetLimits(*value);
}
void HingeJoint_INTERNAL_get_spring(MonoObject* self, JointSpring* value)
{
    *value = ResolveScriptSelf<HingeJoint>(self)->GetSpring();
}
// Takes a JointSpring record. The SpringJoint property of the same name is a single float, so the
// two bindings cannot stand in for each other.
void HingeJoint_INTERNAL_set_spring(MonoObject* self, const JointSpring* value)
{
    ResolveScriptSelf<HingeJoint>(self)->SetSpring(*value);
}
MonoBoolean HingeJoint_get_useMotor(MonoObject* self)
{
    return ResolveScriptSelf<HingeJoint>(self)->GetUseMotor();
}
// The switch is separate from the motor record: this binding does not touch the motor's values,
// and set_motor above does not touch the switch.
void HingeJoint_set_useMotor(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<HingeJoint>(self)->SetUseMotor(value != 0);
}
MonoBoolean HingeJoint_get_useLimits(MonoObject* self)
{
    return ResolveScriptSelf<HingeJoint>(self)->GetUseLimits();
}
// The stored limits are not examined when they are switched on, so the script may set the record
// before or after this call.
void HingeJoint_set_useLimits(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<HingeJoint>(self)->SetUseLimits(value != 0);
}
MonoBoolean HingeJoint_get_useSpring(MonoObject* self)
{
    return ResolveScriptSelf<HingeJoint>(self)->GetUseSpring();
}
// Completes the three switches for motor, limits and spring. Each is set alone, and no combination
// is refused at this level.
void HingeJoint_set_useSpring(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<HingeJoint>(self)->SetUseSpring(value != 0);
}
// Velocity and angle are readings of the joint and have no setters in the table.
float HingeJoint_get_velocity(MonoObject* self)
{
    return ResolveScriptSelf<HingeJoint>(self)->GetVelocity();
}
float HingeJoint_get_angle(MonoObject* self)
{
    return ResolveScriptSelf<HingeJoint>(self)->GetAngle();
}

// --- SpringJoint ---

float SpringJoint_get_spring(MonoObject* self)
{
    return ResolveScriptSelf<SpringJoint>(self)->GetSpring();
}
// Passes one float for the spring. There is no separate record or switch here as there is on the
// hinge.
void SpringJoint_set_spring(MonoObject* self, float value)
{
    ResolveScriptSelf<SpringJoint>(self)->SetSpring(value);
}
float SpringJoint_get_damper(MonoObject* self)
{
    return ResolveScriptSelf<SpringJoint>(self)->GetDamper();
}
// Spring and damper are handed over one at a time, so the joint sees two updates when a script
// changes both.
void SpringJoint_set_damper(MonoObject* self, float value)
{
    ResolveScriptSelf<SpringJoint>(self)->SetDamper(value);
}
float SpringJoint_get_minDistance(MonoObject* self)
{
    return ResolveScriptSelf<SpringJoint>(self)->GetMinDistance();
}
// Not compared with maxDistance here, so a script may set the two in either order, even if the
// minimum is briefly the larger one.
void SpringJoint_set_minDistance(MonoObject* self, float value)
{
    ResolveScriptSelf<SpringJoint>(self)->SetMinDistance(value);
}
float SpringJoint_get_maxDistance(MonoObject* self)
{
    return ResolveScriptSelf<SpringJoint>(self)->GetMaxDistance();
}
// The same holds in this direction: a maximum below the current minimum is passed on without a
// message from the binding.
void SpringJoint_set_maxDistance(MonoObject* self, float value)
{
    ResolveScriptSelf<SpringJoint>(self)->SetMaxDistance(value);
}

// --- CharacterJoint ---

void CharacterJoint_INTERNAL_get_swingAxis(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetSwingAxis();
}
// Only the swing axis is particular to this class; the main axis is set through the Joint calls.
void CharacterJoint_INTERNAL_set_swingAxis(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetSwingAxis(*value);
}
void CharacterJoint_INTERNAL_get_lowTwistLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetLowTwistLimit();
}
// The low and high twist limits and both swing limits share one record type and one signature. The
// compiler will not notice a mix-up among them, so match the names against the table.
void CharacterJoint_INTERNAL_set_lowTwistLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetLowTwistLimit(*value);
}
void CharacterJoint_INTERNAL_get_highTwistLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetHighTwistLimit();
}
// Low and high are not compared here; each record goes to the joint independently.
void CharacterJoint_INTERNAL_set_highTwistLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetHighTwistLimit(*value);
}
void CharacterJoint_INTERNAL_get_swing1Limit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetSwing1Limit();
}
// The record is passed complete. To change one field, a script reads the limit, edits its copy and
// writes everything back.
void CharacterJoint_INTERNAL_set_swing1Limit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetSwing1Limit(*value);
}
void CharacterJoint_INTERNAL_get_swing2Limit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetSwing2Limit();
}
// Swing 2 has a record of its own, so setting swing 1 does not carry over to it in this layer.
void CharacterJoint_INTERNAL_set_swing2Limit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetSwing2Limit(*value);
}
void CharacterJoint_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetTargetRotation();
}
// The target is passed on without normalising it and without looking at the rotation drive.
void CharacterJoint_INTERNAL_set_targetRotation(MonoObject* self, const Quaternionf* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetTargetRotation(*value);
}
void CharacterJoint_INTERNAL_get_targetAngularVelocity(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetTargetAngularVelocity();
}
// Target velocity and target rotation are independent calls; neither one resets the other here.
void CharacterJoint_INTERNAL_set_targetAngularVelocity(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetTargetAngularVelocity(*value);
}
void CharacterJoint_INTERNAL_get_rotationDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<CharacterJoint>(self)->GetRotationDrive();
}
// Copies the script's JointDrive as a whole, so the managed struct has to follow the native field
// order and sizes.
void CharacterJoint_INTERNAL_set_rotationDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<CharacterJoint>(self)->SetRotationDrive(*value);
}

// --- ConfigurableJoint ---

void ConfigurableJoint_INTERNAL_get_secondaryAxis(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetSecondaryAxis();
}
// Resolves as ConfigurableJoint, so a wrapper of another joint class is refused here although the
// Joint calls serve the shared properties. The axis is not tested against the primary one.
void ConfigurableJoint_INTERNAL_set_secondaryAxis(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetSecondaryAxis(*value);
}
int32_t ConfigurableJoint_get_xMotion(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetXMotion();
}
// The motion settings are enums passed by number. This layer keeps no list of valid ones, so
// managed and native numbering have to stay in step.
void ConfigurableJoint_set_xMotion(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetXMotion(value);
}
int32_t ConfigurableJoint_get_yMotion(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetYMotion();
}
// X, Y and Z have one pair of calls each, all with the same signature. A copied function that
// still names the wrong axis would compile and register without a complaint.
void ConfigurableJoint_set_yMotion(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetYMotion(value);
}
int32_t ConfigurableJoint_get_zMotion(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetZMotion();
}
void ConfigurableJoint_set_zMotion(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetZMotion(value);
}
int32_t ConfigurableJoint_get_angularXMotion(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularXMotion();
}
// Angular motions are set apart from the linear ones, so freeing the rotation about X leaves
// xMotion as it was in this layer.
void ConfigurableJoint_set_angularXMotion(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularXMotion(value);
}
int32_t ConfigurableJoint_get_angularYMotion(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularYMotion();
}
void ConfigurableJoint_set_angularYMotion(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularYMotion(value);
}
int32_t ConfigurableJoint_get_angularZMotion(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularZMotion();
}
// The last of the per-axis settings; a script that changes several axes makes one call, and so one
// joint update request, for each.
void ConfigurableJoint_set_angularZMotion(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularZMotion(value);
}
void ConfigurableJoint_INTERNAL_get_linearLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetLinearLimit();
}
// One record serves the linear limit as a whole, whereas the angular limits are split up: X has a
// low and a high one, Y and Z one each.
void ConfigurableJoint_INTERNAL_set_linearLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetLinearLimit(*value);
}
void ConfigurableJoint_INTERNAL_get_lowAngularXLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetLowAngularXLimit();
}
// The low and high X limits are written separately and not put in order here, so moving the range
// past its old bounds can pass through a state with low above high.
void ConfigurableJoint_INTERNAL_set_lowAngularXLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetLowAngularXLimit(*value);
}
void ConfigurableJoint_INTERNAL_get_highAngularXLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetHighAngularXLimit();
}
void ConfigurableJoint_INTERNAL_set_highAngularXLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetHighAngularXLimit(*value);
}
void ConfigurableJoint_INTERNAL_get_angularYLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularYLimit();
}
// Y has a single record, with no low and high pair as on X.
void ConfigurableJoint_INTERNAL_set_angularYLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularYLimit(*value);
}
void ConfigurableJoint_INTERNAL_get_angularZLimit(MonoObject* self, SoftJointLimit* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularZLimit();
}
void ConfigurableJoint_INTERNAL_set_angularZLimit(MonoObject* self, const SoftJointLimit* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularZLimit(*value);
}
void ConfigurableJoint_INTERNAL_get_targetPosition(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetTargetPosition();
}
// The target is handed over in the script's numbers. The binding does not convert it between
// spaces, even when configuredInWorldSpace is set.
void ConfigurableJoint_INTERNAL_set_targetPosition(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetTargetPosition(*value);
}
void ConfigurableJoint_INTERNAL_get_targetVelocity(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetTargetVelocity();
}
// A linear velocity, separate from targetAngularVelocity below; both take a Vector3f, so the names
// are the only guard against confusing them.
void ConfigurableJoint_INTERNAL_set_targetVelocity(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetTargetVelocity(*value);
}
void ConfigurableJoint_INTERNAL_get_xDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetXDrive();
}
// Each linear axis has its own drive record. Writing one does not copy it to the other two.
void ConfigurableJoint_INTERNAL_set_xDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetXDrive(*value);
}
void ConfigurableJoint_INTERNAL_get_yDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetYDrive();
}
void ConfigurableJoint_INTERNAL_set_yDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetYDrive(*value);
}
void ConfigurableJoint_INTERNAL_get_zDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetZDrive();
}
void ConfigurableJoint_INTERNAL_set_zDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetZDrive(*value);
}
void ConfigurableJoint_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetTargetRotation();
}
// Stored whatever the rotation drive mode is; this function does not read the mode.
void ConfigurableJoint_INTERNAL_set_targetRotation(MonoObject* self, const Quaternionf* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetTargetRotation(*value);
}
void ConfigurableJoint_INTERNAL_get_targetAngularVelocity(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetTargetAngularVelocity();
}
void ConfigurableJoint_INTERNAL_set_targetAngularVelocity(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetTargetAngularVelocity(*value);
}
int32_t ConfigurableJoint_get_rotationDriveMode(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetRotationDriveMode();
}
// Selects the mode by number and nothing more. The drive records are set through their own calls
// and are not cleared or converted here.
void ConfigurableJoint_set_rotationDriveMode(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetRotationDriveMode(value);
}
void ConfigurableJoint_INTERNAL_get_angularXDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularXDrive();
}
// The angular drives for X, for YZ and for slerp can all be written at any time, since none of
// these calls checks the current mode.
void ConfigurableJoint_INTERNAL_set_angularXDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularXDrive(*value);
}
void ConfigurableJoint_INTERNAL_get_angularYZDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetAngularYZDrive();
}
// Y and Z share this one drive record, although their limits and motions are separate.
void ConfigurableJoint_INTERNAL_set_angularYZDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetAngularYZDrive(*value);
}
void ConfigurableJoint_INTERNAL_get_slerpDrive(MonoObject* self, JointDrive* value)
{
    *value = ResolveScriptSelf<ConfigurableJoint>(self)->GetSlerpDrive();
}
void ConfigurableJoint_INTERNAL_set_slerpDrive(MonoObject* self, const JointDrive* value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetSlerpDrive(*value);
}
int32_t ConfigurableJoint_get_projectionMode(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetProjectionMode();
}
// An enum number again. The distance and angle that go with projection have their own calls and
// are not read here.
void ConfigurableJoint_set_projectionMode(MonoObject* self, int32_t value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetProjectionMode(value);
}
float ConfigurableJoint_get_projectionDistance(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetProjectionDistance();
}
// Accepted in any projection mode; the binding neither switches projection on nor rejects a
// negative distance.
void ConfigurableJoint_set_projectionDistance(MonoObject* self, float value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetProjectionDistance(value);
}
float ConfigurableJoint_get_projectionAngle(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetProjectionAngle();
}
// The angle is passed on in the unit the script used, without conversion.
void ConfigurableJoint_set_projectionAngle(MonoObject* self, float value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetProjectionAngle(value);
}
MonoBoolean ConfigurableJoint_get_configuredInWorldSpace(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetConfiguredInWorldSpace();
}
// Changes only the flag. Axes, anchors and targets set earlier are not converted by this call.
void ConfigurableJoint_set_configuredInWorldSpace(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetConfiguredInWorldSpace(value != 0);
}
MonoBoolean ConfigurableJoint_get_swapBodies(MonoObject* self)
{
    return ResolveScriptSelf<ConfigurableJoint>(self)->GetSwapBodies();
}
// Sets a flag for the joint; the connected body reference read by Joint_get_connectedBody is not
// exchanged here.
void ConfigurableJoint_set_swapBodies(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<ConfigurableJoint>(self)->SetSwapBodies(value != 0);
}

// --- ConstantForce ---

void ConstantForce_INTERNAL_get_force(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConstantForce>(self)->GetForce();
}
// Force, relative force, torque and relative torque are four independent vectors of the component.
// Setting one to zero removes just that one, and no call here clears them all.
void ConstantForce_INTERNAL_set_force(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConstantForce>(self)->SetForce(*value);
}
void ConstantForce_INTERNAL_get_relativeForce(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConstantForce>(self)->GetRelativeForce();
}
// The vector is not rotated here: how relative values are turned into world space is left to the
// component.
void ConstantForce_INTERNAL_set_relativeForce(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConstantForce>(self)->SetRelativeForce(*value);
}
void ConstantForce_INTERNAL_get_torque(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConstantForce>(self)->GetTorque();
}
// Takes no mode argument, unlike the torque calls on Rigidbody, because the value is stored as a
// property and not applied by this call.
void ConstantForce_INTERNAL_set_torque(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConstantForce>(self)->SetTorque(*value);
}
void ConstantForce_INTERNAL_get_relativeTorque(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<ConstantForce>(self)->GetRelativeTorque();
}
// Has the same signature as the three setters before it, so a wrong pairing would show only as
// wrong behaviour in scripts.
void ConstantForce_INTERNAL_set_relativeTorque(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<ConstantForce>(self)->SetRelativeTorque(*value);
}

// Pairs each managed method name with the function that serves it. The text has to equal
// namespace, class and method of the managed declaration, and the cast to const void* removes the
// signature, so the compiler checks neither names nor arguments. A new call needs both a function
// above and an entry here. Functions returning a struct by value also need their _Out entry.
const InternalCallEntry kPhysicsBindings[] = {
    {"KavraEngine.Physics::INTERNAL_get_gravity", (const void*)&Physics_INTERNAL_get_gravity},
    {"KavraEngine.Physics::INTERNAL_set_gravity", (const void*)&Physics_INTERNAL_set_gravity},
    {"KavraEngine.Physics::get_minPenetrationForPenalty", (const void*)&Physics_get_minPenetrationForPenalty},
    {"KavraEngine.Physics::set_minPenetrationForPenalty", (const void*)&Physics_set_minPenetrationForPenalty},
    {"KavraEngine.Physics::get_bounceThreshold", (const void*)&Physics_get_bounceThreshold},
    {"KavraEngine.Physics::set_bounceThreshold", (const void*)&Physics_set_bounceThreshold},
    {"KavraEngine.Physics::get_sleepVelocity", (const void*)&Physics_get_sleepVelocity},
    {"KavraEngine.Physics::set_sleepVelocity", (const void*)&Physics_set_sleepVelocity},
    {"KavraEngine.Physics::get_sleepAngularVelocity", (const void*)&Physics_get_sleepAngularVelocity},
    {"KavraEngine.Physics::set_sleepAngularVelocity", (const void*)&Physics_set_sleepAngularVelocity},
    {"KavraEngine.Physics::get_maxAngularVelocity", (const void*)&Physics_get_maxAngularVelocity},
    {"KavraEngine.Physics::set_maxAngularVelocity", (const void*)&Physics_set_maxAngularVelocity},
    {"KavraEngine.Physics::get_solverIterationCount", (const void*)&Physics_get_solverIterationCount},
    {"KavraEngine.Physics::set_solverIterationCount", (const void*)&Physics_set_solverIterationCount},
    {"KavraEngine.Physics::INTERNAL_CALL_Internal_Raycast", (const void*)&Physics_INTERNAL_CALL_Internal_Raycast},
    {"KavraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", (const void*)&Physics_INTERNAL_CALL_Internal_CapsuleCast},
    {"KavraEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", (const void*)&Physics_INTERNAL_CALL_Internal_RaycastTest},
    {"KavraEngine.Physics::INTERNAL_CALL_RaycastAll", (const void*)&Physics_INTERNAL_CALL_RaycastAll},
    {"KavraEngine.Physics::INTERNAL_CALL_OverlapSphere", (const void*)&Physics_INTERNAL_CALL_OverlapSphere},
    {"KavraEngine.Physics::INTERNAL_CALL_CapsuleCastAll", (const void*)&Physics_INTERNAL_CALL_CapsuleCastAll},
    {"KavraEngine.Physics::INTERNAL_CALL_CheckSphere", (const void*)&Physics_INTERNAL_CALL_CheckSphere},
    {"KavraEngine.Physics::INTERNAL_CALL_CheckCapsule", (const void*)&Physics_INTERNAL_CALL_CheckCapsule},
    {"KavraEngine.Physics::get_penetrationPenaltyForce", (const void*)&Physics_get_penetrationPenaltyForce},
    {"KavraEngine.Physics::set_penetrationPenaltyForce", (const void*)&Physics_set_penetrationPenaltyForce},
    {"KavraEngine.Physics::IgnoreCollision", (const void*)&Physics_IgnoreCollision},
    {"KavraEngine.Physics::IgnoreLayerCollision", (const void*)&Physics_IgnoreLayerCollision},
    {"KavraEngine.Physics::GetIgnoreLayerCollision", (const void*)&Physics_GetIgnoreLayerCollision},
    {"KavraEngine.Rigidbody::INTERNAL_get_velocity", (const void*)&Rigidbody_INTERNAL_get_velocity},
    {"KavraEngine.Rigidbody::INTERNAL_set_velocity", (const void*)&Rigidbody_INTERNAL_set_velocity},
    {"KavraEngine.Rigidbody::INTERNAL_get_angularVelocity", (const void*)&Rigidbody_INTERNAL_get_angularVelocity},
    {"KavraEngine.Rigidbody::INTERNAL_set_angularVelocity", (const void*)&Rigidbody_INTERNAL_set_angularVelocity},
    {"KavraEngine.Rigidbody::get_drag", (const void*)&Rigidbody_get_drag},
    {"KavraEngine.Rigidbody::set_drag", (const void*)&Rigidbody_set_drag},
    {"KavraEngine.Rigidbody::get_angularDrag", (const void*)&Rigidbody_get_angularDrag},
    {"KavraEngine.Rigidbody::set_angularDrag", (const void*)&Rigidbody_set_angularDrag},
    {"KavraEngine.Rigidbody::get_mass", (const void*)&Rigidbody_get_mass},
    {"KavraEngine.Rigidbody::set_mass", (const void*)&Rigidbody_set_mass},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_SetDensity", (const void*)&Rigidbody_INTERNAL_CALL_SetDensity},
    {"KavraEngine.Rigidbody::get_useGravity", (const void*)&Rigidbody_get_useGravity},
    {"KavraEngine.Rigidbody::set_useGravity", (const void*)&Rigidbody_set_useGravity},
    {"KavraEngine.Rigidbody::get_isKinematic", (const void*)&Rigidbody_get_isKinematic},
    {"KavraEngine.Rigidbody::set_isKinematic", (const void*)&Rigidbody_set_isKinematic},
    {"KavraEngine.Rigidbody::get_freezeRotation", (const void*)&Rigidbody_get_freezeRotation},
    {"KavraEngine.Rigidbody::set_freezeRotation", (const void*)&Rigidbody_set_freezeRotation},
    {"KavraEngine.Rigidbody::get_constraints", (const void*)&Rigidbody_get_constraints},
    {"KavraEngine.Rigidbody::set_constraints", (const void*)&Rigidbody_set_constraints},
    {"KavraEngine.Rigidbody::get_collisionDetectionMode", (const void*)&Rigidbody_get_collisionDetectionMode},
    {"KavraEngine.Rigidbody::set_collisionDetectionMode", (const void*)&Rigidbody_set_collisionDetectionMode},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_AddForce", (const void*)&Rigidbody_INTERNAL_CALL_AddForce},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce", (const void*)&Rigidbody_INTERNAL_CALL_AddRelativeForce},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_AddTorque", (const void*)&Rigidbody_INTERNAL_CALL_AddTorque},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque", (const void*)&Rigidbody_INTERNAL_CALL_AddRelativeTorque},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition", (const void*)&Rigidbody_INTERNAL_CALL_AddForceAtPosition},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce", (const void*)&Rigidbody_INTERNAL_CALL_AddExplosionForce},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds", (const void*)&Rigidbody_INTERNAL_CALL_ClosestPointOnBounds},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds_Out",
     KAVRA_STRUCT_RESULT_CALL(Rigidbody_INTERNAL_CALL_ClosestPointOnBounds)},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity", (const void*)&Rigidbody_INTERNAL_CALL_GetRelativePointVelocity},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity_Out",
     KAVRA_STRUCT_RESULT_CALL(Rigidbody_INTERNAL_CALL_GetRelativePointVelocity)},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity", (const void*)&Rigidbody_INTERNAL_CALL_GetPointVelocity},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity_Out",
     KAVRA_STRUCT_RESULT_CALL(Rigidbody_INTERNAL_CALL_GetPointVelocity)},
    {"KavraEngine.Rigidbody::INTERNAL_get_centerOfMass", (const void*)&Rigidbody_INTERNAL_get_centerOfMass},
    {"KavraEngine.Rigidbody::INTERNAL_set_centerOfMass", (const void*)&Rigidbody_INTERNAL_set_centerOfMass},
    {"KavraEngine.Rigidbody::INTERNAL_get_worldCenterOfMass", (const void*)&Rigidbody_INTERNAL_get_worldCenterOfMass},
    {"KavraEngine.Rigidbody::INTERNAL_get_inertiaTensorRotation", (const void*)&Rigidbody_INTERNAL_get_inertiaTensorRotation},
    {"KavraEngine.Rigidbody::INTERNAL_set_inertiaTensorRotation", (const void*)&Rigidbody_INTERNAL_set_inertiaTensorRotation},
    {"KavraEngine.Rigidbody::INTERNAL_get_inertiaTensor", (const void*)&Rigidbody_INTERNAL_get_inertiaTensor},
    {"KavraEngine.Rigidbody::INTERNAL_set_inertiaTensor", (const void*)&Rigidbody_INTERNAL_set_inertiaTensor},
    {"KavraEngine.Rigidbody::get_detectCollisions", (const void*)&Rigidbody_get_detectCollisions},
    {"KavraEngine.Rigidbody::set_detectCollisions", (const void*)&Rigidbody_set_detectCollisions},
    {"KavraEngine.Rigidbody::get_useConeFriction", (const void*)&Rigidbody_get_useConeFriction},
    {"KavraEngine.Rigidbody::set_useConeFriction", (const void*)&Rigidbody_set_useConeFriction},
    {"KavraEngine.Rigidbody::INTERNAL_get_position", (const void*)&Rigidbody_INTERNAL_get_position},
    {"KavraEngine.Rigidbody::INTERNAL_set_position", (const void*)&Rigidbody_INTERNAL_set_position},
    {"KavraEngine.Rigidbody::INTERNAL_get_rotation", (const void*)&Rigidbody_INTERNAL_get_rotation},
    {"KavraEngine.Rigidbody::INTERNAL_set_rotation", (const void*)&Rigidbody_INTERNAL_set_rotation},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_MovePosition", (const void*)&Rigidbody_INTERNAL_CALL_MovePosition},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_MoveRotation", (const void*)&Rigidbody_INTERNAL_CALL_MoveRotation},
    {"KavraEngine.Rigidbody::get_interpolation", (const void*)&Rigidbody_get_interpolation},
    {"KavraEngine.Rigidbody::set_interpolation", (const void*)&Rigidbody_set_interpolation},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_Sleep", (const void*)&Rigidbody_INTERNAL_CALL_Sleep},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_IsSleeping", (const void*)&Rigidbody_INTERNAL_CALL_IsSleeping},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_WakeUp", (const void*)&Rigidbody_INTERNAL_CALL_WakeUp},
    {"KavraEngine.Rigidbody::get_solverIterationCount", (const void*)&Rigidbody_get_solverIterationCount},
    {"KavraEngine.Rigidbody::set_solverIterationCount", (const void*)&Rigidbody_set_solverIterationCount},
    {"KavraEngine.Rigidbody::get_sleepVelocity", (const void*)&Rigidbody_get_sleepVelocity},
    {"KavraEngine.Rigidbody::set_sleepVelocity", (const void*)&Rigidbody_set_sleepVelocity},
    {"KavraEngine.Rigidbody::get_sleepAngularVelocity", (const void*)&Rigidbody_get_sleepAngularVelocity},
    {"KavraEngine.Rigidbody::set_sleepAngularVelocity", (const void*)&Rigidbody_set_sleepAngularVelocity},
    {"KavraEngine.Rigidbody::get_maxAngularVelocity", (const void*)&Rigidbody_get_maxAngularVelocity},
    {"KavraEngine.Rigidbody::set_maxAngularVelocity", (const void*)&Rigidbody_set_maxAngularVelocity},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_SweepTest", (const void*)&Rigidbody_INTERNAL_CALL_SweepTest},
    {"KavraEngine.Rigidbody::INTERNAL_CALL_SweepTestAll", (const void*)&Rigidbody_INTERNAL_CALL_SweepTestAll},
    {"KavraEngine.Joint::get_connectedBody", (const void*)&Joint_get_connectedBody},
    {"KavraEngine.Joint::set_connectedBody", (const void*)&Joint_set_connectedBody},
    {"KavraEngine.Joint::INTERNAL_get_axis", (const void*)&Joint_INTERNAL_get_axis},
    {"KavraEngine.Joint::INTERNAL_set_axis", (const void*)&Joint_INTERNAL_set_axis},
    {"KavraEngine.Joint::INTERNAL_get_anchor", (const void*)&Joint_INTERNAL_get_anchor},
    {"KavraEngine.Joint::INTERNAL_set_anchor", (const void*)&Joint_INTERNAL_set_anchor},
    {"KavraEngine.Joint::INTERNAL_get_connectedAnchor", (const void*)&Joint_INTERNAL_get_connectedAnchor},
    {"KavraEngine.Joint::INTERNAL_set_connectedAnchor", (const void*)&Joint_INTERNAL_set_connectedAnchor},
    {"KavraEngine.Joint::get_autoConfigureConnectedAnchor", (const void*)&Joint_get_autoConfigureConnectedAnchor},
    {"KavraEngine.Joint::set_autoConfigureConnectedAnchor", (const void*)&Joint_set_autoConfigureConnectedAnchor},
    {"KavraEngine.Joint::get_breakForce", (const void*)&Joint_get_breakForce},
    {"KavraEngine.Joint::set_breakForce", (const void*)&Joint_set_breakForce},
    {"KavraEngine.Joint::get_breakTorque", (const void*)&Joint_get_breakTorque},
    {"KavraEngine.Joint::set_breakTorque", (const void*)&Joint_set_breakTorque},
    {"KavraEngine.HingeJoint::INTERNAL_get_motor", (const void*)&HingeJoint_INTERNAL_get_motor},
    {"KavraEngine.HingeJoint::INTERNAL_set_motor", (const void*)&HingeJoint_INTERNAL_set_motor},
    {"KavraEngine.HingeJoint::INTERNAL_get_limits", (const void*)&HingeJoint_INTERNAL_get_limits},
    {"KavraEngine.HingeJoint::INTERNAL_set_limits", (const void*)&HingeJoint_INTERNAL_set_limits},
    {"KavraEngine.HingeJoint::INTERNAL_get_spring", (const void*)&HingeJoint_INTERNAL_get_spring},
    {"KavraEngine.HingeJoint::INTERNAL_set_spring", (const void*)&HingeJoint_INTERNAL_set_spring},
    {"KavraEngine.HingeJoint::get_useMotor", (const void*)&HingeJoint_get_useMotor},
    {"KavraEngine.HingeJoint::set_useMotor", (const void*)&HingeJoint_set_useMotor},
    {"KavraEngine.HingeJoint::get_useLimits", (const void*)&HingeJoint_get_useLimits},
    {"KavraEngine.HingeJoint::set_useLimits", (const void*)&HingeJoint_set_useLimits},
    {"KavraEngine.HingeJoint::get_useSpring", (const void*)&HingeJoint_get_useSpring},
    {"KavraEngine.HingeJoint::set_useSpring", (const void*)&HingeJoint_set_useSpring},
    {"KavraEngine.HingeJoint::get_velocity", (const void*)&HingeJoint_get_velocity},
    {"KavraEngine.HingeJoint::get_angle", (const void*)&HingeJoint_get_angle},
    {"KavraEngine.SpringJoint::get_spring", (const void*)&SpringJoint_get_spring},
    {"KavraEngine.SpringJoint::set_spring", (const void*)&SpringJoint_set_spring},
    {"KavraEngine.SpringJoint::get_damper", (const void*)&SpringJoint_get_damper},
    {"KavraEngine.SpringJoint::set_damper", (const void*)&SpringJoint_set_damper},
    {"KavraEngine.SpringJoint::get_minDistance", (const void*)&SpringJoint_get_minDistance},
    {"KavraEngine.SpringJoint::set_minDistance", (const void*)&SpringJoint_set_minDistance},
    {"KavraEngine.SpringJoint::get_maxDistance", (const void*)&SpringJoint_get_maxDistance},
    {"KavraEngine.SpringJoint::set_maxDistance", (const void*)&SpringJoint_set_maxDistance},
    {"KavraEngine.CharacterJoint::INTERNAL_get_swingAxis", (const void*)&CharacterJoint_INTERNAL_get_swingAxis},
    {"KavraEngine.CharacterJoint::INTERNAL_set_swingAxis", (const void*)&CharacterJoint_INTERNAL_set_swingAxis},
    {"KavraEngine.CharacterJoint::INTERNAL_get_lowTwistLimit", (const void*)&CharacterJoint_INTERNAL_get_lowTwistLimit},
    {"KavraEngine.CharacterJoint::INTERNAL_set_lowTwistLimit", (const void*)&CharacterJoint_INTERNAL_set_lowTwistLimit},
    {"KavraEngine.CharacterJoint::INTERNAL_get_highTwistLimit", (const void*)&CharacterJoint_INTERNAL_get_highTwistLimit},
    {"KavraEngine.CharacterJoint::INTERNAL_set_highTwistLimit", (const void*)&CharacterJoint_INTERNAL_set_highTwistLimit},
    {"KavraEngine.CharacterJoint::INTERNAL_get_swing1Limit", (const void*)&CharacterJoint_INTERNAL_get_swing1Limit},
    {"KavraEngine.CharacterJoint::INTERNAL_set_swing1Limit", (const void*)&CharacterJoint_INTERNAL_set_swing1Limit},
    {"KavraEngine.CharacterJoint::INTERNAL_get_swing2Limit", (const void*)&CharacterJoint_INTERNAL_get_swing2Limit},
    {"KavraEngine.CharacterJoint::INTERNAL_set_swing2Limit", (const void*)&CharacterJoint_INTERNAL_set_swing2Limit},
    {"KavraEngine.CharacterJoint::INTERNAL_get_targetRotation", (const void*)&CharacterJoint_INTERNAL_get_targetRotation},
    {"KavraEngine.CharacterJoint::INTERNAL_set_targetRotation", (const void*)&CharacterJoint_INTERNAL_set_targetRotation},
    {"KavraEngine.CharacterJoint::INTERNAL_get_targetAngularVelocity", (const void*)&CharacterJoint_INTERNAL_get_targetAngularVelocity},
    {"KavraEngine.CharacterJoint::INTERNAL_set_targetAngularVelocity", (const void*)&CharacterJoint_INTERNAL_set_targetAngularVelocity},
    {"KavraEngine.CharacterJoint::INTERNAL_get_rotationDrive", (const void*)&CharacterJoint_INTERNAL_get_rotationDrive},
    {"KavraEngine.CharacterJoint::INTERNAL_set_rotationDrive", (const void*)&CharacterJoint_INTERNAL_set_rotationDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_secondaryAxis", (const void*)&ConfigurableJoint_INTERNAL_get_secondaryAxis},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_secondaryAxis", (const void*)&ConfigurableJoint_INTERNAL_set_secondaryAxis},
    {"KavraEngine.ConfigurableJoint::get_xMotion", (const void*)&ConfigurableJoint_get_xMotion},
    {"KavraEngine.ConfigurableJoint::set_xMotion", (const void*)&ConfigurableJoint_set_xMotion},
    {"KavraEngine.ConfigurableJoint::get_yMotion", (const void*)&ConfigurableJoint_get_yMotion},
    {"KavraEngine.ConfigurableJoint::set_yMotion", (const void*)&ConfigurableJoint_set_yMotion},
    {"KavraEngine.ConfigurableJoint::get_zMotion", (const void*)&ConfigurableJoint_get_zMotion},
    {"KavraEngine.ConfigurableJoint::set_zMotion", (const void*)&ConfigurableJoint_set_zMotion},
    {"KavraEngine.ConfigurableJoint::get_angularXMotion", (const void*)&ConfigurableJoint_get_angularXMotion},
    {"KavraEngine.ConfigurableJoint::set_angularXMotion", (const void*)&ConfigurableJoint_set_angularXMotion},
    {"KavraEngine.ConfigurableJoint::get_angularYMotion", (const void*)&ConfigurableJoint_get_angularYMotion},
    {"KavraEngine.ConfigurableJoint::set_angularYMotion", (const void*)&ConfigurableJoint_set_angularYMotion},
    {"KavraEngine.ConfigurableJoint::get_angularZMotion", (const void*)&ConfigurableJoint_get_angularZMotion},
    {"KavraEngine.ConfigurableJoint::set_angularZMotion", (const void*)&ConfigurableJoint_set_angularZMotion},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_linearLimit", (const void*)&ConfigurableJoint_INTERNAL_get_linearLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_linearLimit", (const void*)&ConfigurableJoint_INTERNAL_set_linearLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_lowAngularXLimit", (const void*)&ConfigurableJoint_INTERNAL_get_lowAngularXLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_lowAngularXLimit", (const void*)&ConfigurableJoint_INTERNAL_set_lowAngularXLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_highAngularXLimit", (const void*)&ConfigurableJoint_INTERNAL_get_highAngularXLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_highAngularXLimit", (const void*)&ConfigurableJoint_INTERNAL_set_highAngularXLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_angularYLimit", (const void*)&ConfigurableJoint_INTERNAL_get_angularYLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_angularYLimit", (const void*)&ConfigurableJoint_INTERNAL_set_angularYLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_angularZLimit", (const void*)&ConfigurableJoint_INTERNAL_get_angularZLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_angularZLimit", (const void*)&ConfigurableJoint_INTERNAL_set_angularZLimit},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_targetPosition", (const void*)&ConfigurableJoint_INTERNAL_get_targetPosition},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_targetPosition", (const void*)&ConfigurableJoint_INTERNAL_set_targetPosition},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_targetVelocity", (const void*)&ConfigurableJoint_INTERNAL_get_targetVelocity},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_targetVelocity", (const void*)&ConfigurableJoint_INTERNAL_set_targetVelocity},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_xDrive", (const void*)&ConfigurableJoint_INTERNAL_get_xDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_xDrive", (const void*)&ConfigurableJoint_INTERNAL_set_xDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_yDrive", (const void*)&ConfigurableJoint_INTERNAL_get_yDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_yDrive", (const void*)&ConfigurableJoint_INTERNAL_set_yDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_zDrive", (const void*)&ConfigurableJoint_INTERNAL_get_zDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_zDrive", (const void*)&ConfigurableJoint_INTERNAL_set_zDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_targetRotation", (const void*)&ConfigurableJoint_INTERNAL_get_targetRotation},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_targetRotation", (const void*)&ConfigurableJoint_INTERNAL_set_targetRotation},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_targetAngularVelocity", (const void*)&ConfigurableJoint_INTERNAL_get_targetAngularVelocity},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_targetAngularVelocity", (const void*)&ConfigurableJoint_INTERNAL_set_targetAngularVelocity},
    {"KavraEngine.ConfigurableJoint::get_rotationDriveMode", (const void*)&ConfigurableJoint_get_rotationDriveMode},
    {"KavraEngine.ConfigurableJoint::set_rotationDriveMode", (const void*)&ConfigurableJoint_set_rotationDriveMode},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_angularXDrive", (const void*)&ConfigurableJoint_INTERNAL_get_angularXDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_angularXDrive", (const void*)&ConfigurableJoint_INTERNAL_set_angularXDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_angularYZDrive", (const void*)&ConfigurableJoint_INTERNAL_get_angularYZDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_angularYZDrive", (const void*)&ConfigurableJoint_INTERNAL_set_angularYZDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_get_slerpDrive", (const void*)&ConfigurableJoint_INTERNAL_get_slerpDrive},
    {"KavraEngine.ConfigurableJoint::INTERNAL_set_slerpDrive", (const void*)&ConfigurableJoint_INTERNAL_set_slerpDrive},
    {"KavraEngine.ConfigurableJoint::get_projectionMode", (const void*)&ConfigurableJoint_get_projectionMode},
    {"KavraEngine.ConfigurableJoint::set_projectionMode", (const void*)&ConfigurableJoint_set_projectionMode},
    {"KavraEngine.ConfigurableJoint::get_projectionDistance", (const void*)&ConfigurableJoint_get_projectionDistance},
    {"KavraEngine.ConfigurableJoint::set_projectionDistance", (const void*)&ConfigurableJoint_set_projectionDistance},
    {"KavraEngine.ConfigurableJoint::get_projectionAngle", (const void*)&ConfigurableJoint_get_projectionAngle},
    {"KavraEngine.ConfigurableJoint::set_projectionAngle", (const void*)&ConfigurableJoint_set_projectionAngle},
    {"KavraEngine.ConfigurableJoint::get_configuredInWorldSpace", (const void*)&ConfigurableJoint_get_configuredInWorldSpace},
    {"KavraEngine.ConfigurableJoint::set_configuredInWorldSpace", (const void*)&ConfigurableJoint_set_configuredInWorldSpace},
    {"KavraEngine.ConfigurableJoint::get_swapBodies", (const void*)&ConfigurableJoint_get_swapBodies},
    {"KavraEngine.ConfigurableJoint::set_swapBodies", (const void*)&ConfigurableJoint_set_swapBodies},
    {"KavraEngine.ConstantForce::INTERNAL_get_force", (const void*)&ConstantForce_INTERNAL_get_force},
    {"KavraEngine.ConstantForce::INTERNAL_set_force", (const void*)&ConstantForce_INTERNAL_set_force},
    {"KavraEngine.ConstantForce::INTERNAL_get_relativeForce", (const void*)&ConstantForce_INTERNAL_get_relativeForce},
    {"KavraEngine.ConstantForce::INTERNAL_set_relativeForce", (const void*)&ConstantForce_INTERNAL_set_relativeForce},
    {"KavraEngine.ConstantForce::INTERNAL_get_torque", (const void*)&ConstantForce_INTERNAL_get_torque},
    {"KavraEngine.ConstantForce::INTERNAL_set_torque", (const void*)&ConstantForce_INTERNAL_set_torque},
    {"KavraEngine.ConstantForce::INTERNAL_get_relativeTorque", (const void*)&ConstantForce_INTERNAL_get_relativeTorque},
    {"KavraEngine.ConstantForce::INTERNAL_set_relativeTorque", (const void*)&ConstantForce_INTERNAL_set_relativeTorque},
};
} // namespace

void RegisterPhysicsBindings()
{
    // The count is computed from the array itself, so added or removed entries need no second
    // edit.
    RegisterInternalCallTable(kPhysicsBindings, (int)(sizeof(kPhysicsBindings) / sizeof(kPhysicsBindings[0])));
    // The collider side has its own table; chaining it here means that one call to this function
    // registers both groups, the physics table first.
    RegisterColliderBindings();
}
