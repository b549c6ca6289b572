// KavraEngine.Transform: local and world pose, matrices, rotation about axes, looking at a point,
// the point and direction conversions, and the place in the hierarchy (parent, root, children,
// paths).
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The result is dereferenced without a test, so ResolveScriptSelf must not come back with null;
// where null is an acceptable answer, the code below calls ResolveScriptObject instead. The
// reference is taken afresh in each call and not kept between calls.
Transform& Self(MonoObject* self)
{
    return *ResolveScriptSelf<Transform>(self);
}

// The INTERNAL_get functions write the struct through the caller's pointer instead of returning
// it, and the INTERNAL_set functions read it the same way. Neither tests the pointer, so the
// managed side must pass the address of a real value.
void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

void Transform_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    Self(self).SetPosition(*value);
}

void Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

void Transform_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}

void Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalEulerAngles();
}

void Transform_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalEulerAngles(*value);
}

void Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

void Transform_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetRotation(*value);
}

void Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

void Transform_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}

void Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

void Transform_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

// Three factors cannot describe every world matrix: a rotated child under an unevenly scaled
// parent can be skewed. Scripts that need the exact mapping have to use the localToWorld matrix.
void Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetWorldScaleLossy();
}

MonoObject* Transform_get_parent(MonoObject* self)
{
    // The parent is passed on without a null test, so GetOrCreateScriptingWrapper has to accept
    // null, as Find expects of it too.
    return GetOrCreateScriptingWrapper(Self(self).GetParent());
}

// A null or dead parent wrapper means no parent.
void Transform_set_parent(MonoObject* self, MonoObject* parent)
{
    // Self is resolved before the parent, so a bad self is dealt with before anything moves.
    // SetParent's result is dropped here, so a script gets no sign of a refused move;
    // DetachChildren does look at it.
    Transform& transform = Self(self);
    transform.SetParent(ResolveScriptObject<Transform>(parent), kKeepWorldPose);
}

void Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetWorldToLocalMatrix();
}

void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetLocalToWorldMatrix();
}

// Angles in radians (the managed side converts).
void Transform_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    // The axis goes on neither tested nor normalised, unlike in the local variant below. Two names
    // in the table lead to this function.
    Self(self).RotateAroundWorldAxis(*axis, angle);
}

// About an axis given in this transform's own space.
void Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
{
    Transform& transform = Self(self);
    // Comparing squares spares a square root: an axis must be longer than 0.00001. One of length
    // 0.001 passes (0.000001 against 0.0000000001), while a zero axis leaves the rotation alone.
    // The negated form also returns for a NaN axis, for which a plain "less than" test would be
    // false.
    if (!(SqrMagnitude(*axis) > 0.00001f * 0.00001f))
        return;
    // The turn stands on the right of the product, so it applies before the current rotation and
    // its axis is read in the transform's own space; swapped, the axis would be read in the
    // parent's space. The product is normalised so that rounding does not build up over many small
    // turns.
    transform.SetLocalRotation(
        Normalize(transform.GetLocalRotation() * AxisAngleToQuaternion(Normalize(*axis), angle)));
}

void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* target, const Vector3f* up)
{
    const Vector3f direction = *target - Self(self).GetPosition();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotationToQuaternion(direction, *up, &rotation))
    {
        // The fallback when direction and up together give no rotation, for example a target
        // straight above with up along y, where no side axis follows. Up is then ignored and +z is
        // turned onto the direction: for (0, 5, 0) the length is 5, the unit direction (0, 1, 0),
        // and the turn 90 degrees about x. A target no more than 0.00001 away leaves the rotation
        // as it was.
        const float length = Magnitude(direction);
        if (!(length > 0.00001f))
            return;
        Matrix4x4f turn;
        turn.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
        rotation = MatrixToQuaternion(turn);
    }
    // Resolved once more: the wrapper may have died meanwhile.
    Self(self).SetRotation(rotation);
}

// The four conversions return the struct by value, where the getters above fill a pointer. Each is
// also in the table under a name ending in _Out, wrapped by KAVRA_STRUCT_RESULT_CALL, so a changed
// signature affects two entries.
Vector3f Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction)
{
    return Self(self).TransformDirection(*direction);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction)
{
    return Self(self).InverseTransformDirection(*direction);
}

Vector3f Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point)
{
    return Self(self).TransformPoint(*point);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point)
{
    return Self(self).InverseTransformPoint(*point);
}

MonoObject* Transform_get_root(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(&Self(self).GetRoot());
}

int32_t Transform_get_childCount(MonoObject* self)
{
    return Self(self).GetChildrenCount();
}

MonoObject* Transform_GetChild(MonoObject* self, int32_t index)
{
    Transform& transform = Self(self);
    // With 3 children the valid indexes are 0 to 2, and -1 and 3 raise. GetChildPtr is reached
    // right after this, so the code relies on the raise not returning.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseKavraExceptionMessage("Transform child out of bounds");
    return GetOrCreateScriptingWrapper(transform.GetChildPtr(index));
}

// Stops at the first child that SetParent refuses to move; the rest stay.
void Transform_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    // Index 0 is taken each time because a detached child leaves the list and the next one moves
    // up; a rising index would skip children. Without the break, a child that refuses to move
    // would be tried forever.
    while (transform.GetChildrenCount() > 0)
    {
        Transform* child = transform.GetChildPtr(0);
        if (child == nullptr || !child->SetParent(nullptr, kKeepWorldPose))
            break;
    }
}

MonoObject* Transform_Find(MonoObject* self, MonoString* name)
{
    // The text is converted first and held in a plain buffer: resolving self may raise.
    char* path = mono_string_to_utf8(name);
    // ResolveScriptObject and not Self, since a raise at this point would skip mono_free and leak
    // the path. The raise for a dead self waits until the buffer is freed.
    Transform* transform = ResolveScriptObject<Transform>(self);
    // A missing path and a path without a match end alike: found is null, and no error is raised
    // for it.
    Transform* found = transform != nullptr && path != nullptr ? transform->FindChildByPath(path) : nullptr;
    mono_free(path);
    if (transform == nullptr)
        RaiseNullException();
    return GetOrCreateScriptingWrapper(found);
}

mono_bool Transform_IsChildOf(MonoObject* self, MonoObject* other)
{
    Transform& transform = Self(self);
    // The other transform is resolved as strictly as self, since IsChildOf is given a reference
    // and cannot be handed null.
    return transform.IsChildOf(*ResolveScriptSelf<Transform>(other)) ? 1 : 0;
}

mono_bool Transform_get_hasChanged(MonoObject* self)
{
    return Self(self).GetHasChanged() ? 1 : 0;
}

void Transform_set_hasChanged(MonoObject* self, mono_bool value)
{
    Self(self).SetHasChanged(value != 0);
}

// Scripts reach the functions above by these exact names. Two names may share one function, as
// get_childCount and GetChildCount do, so a change to such a function shows under both.
const InternalCallEntry kTransformBindings[] = {
    {"KavraEngine.Transform::INTERNAL_get_position", (const void*)&Transform_INTERNAL_get_position},
    {"KavraEngine.Transform::INTERNAL_set_position", (const void*)&Transform_INTERNAL_set_position},
    {"KavraEngine.Transform::INTERNAL_get_localPosition", (const void*)&Transform_INTERNAL_get_localPosition},
    {"KavraEngine.Transform::INTERNAL_set_localPosition", (const void*)&Transform_INTERNAL_set_localPosition},
    {"KavraEngine.Transform::INTERNAL_get_localEulerAngles", (const void*)&Transform_INTERNAL_get_localEulerAngles},
    {"KavraEngine.Transform::INTERNAL_set_localEulerAngles", (const void*)&Transform_INTERNAL_set_localEulerAngles},
    {"KavraEngine.Transform::INTERNAL_get_rotation", (const void*)&Transform_INTERNAL_get_rotation},
    {"KavraEngine.Transform::INTERNAL_set_rotation", (const void*)&Transform_INTERNAL_set_rotation},
    {"KavraEngine.Transform::INTERNAL_get_localRotation", (const void*)&Transform_INTERNAL_get_localRotation},
    {"KavraEngine.Transform::INTERNAL_set_localRotation", (const void*)&Transform_INTERNAL_set_localRotation},
    {"KavraEngine.Transform::INTERNAL_get_localScale", (const void*)&Transform_INTERNAL_get_localScale},
    {"KavraEngine.Transform::INTERNAL_set_localScale", (const void*)&Transform_INTERNAL_set_localScale},
    {"KavraEngine.Transform::get_parent", (const void*)&Transform_get_parent},
    {"KavraEngine.Transform::set_parent", (const void*)&Transform_set_parent},
    {"KavraEngine.Transform::INTERNAL_get_worldToLocalMatrix", (const void*)&Transform_INTERNAL_get_worldToLocalMatrix},
    {"KavraEngine.Transform::INTERNAL_get_localToWorldMatrix", (const void*)&Transform_INTERNAL_get_localToWorldMatrix},
    {"KavraEngine.Transform::INTERNAL_CALL_RotateAroundInternal", (const void*)&Transform_INTERNAL_CALL_RotateAround},
    {"KavraEngine.Transform::INTERNAL_CALL_RotateAround", (const void*)&Transform_INTERNAL_CALL_RotateAround},
    {"KavraEngine.Transform::INTERNAL_CALL_RotateAroundLocal", (const void*)&Transform_INTERNAL_CALL_RotateAroundLocal},
    {"KavraEngine.Transform::INTERNAL_CALL_LookAt", (const void*)&Transform_INTERNAL_CALL_LookAt},
    {"KavraEngine.Transform::INTERNAL_CALL_TransformDirection", (const void*)&Transform_INTERNAL_CALL_TransformDirection},
    {"KavraEngine.Transform::INTERNAL_CALL_TransformDirection_Out",
     KAVRA_STRUCT_RESULT_CALL(Transform_INTERNAL_CALL_TransformDirection)},
    {"KavraEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
     (const void*)&Transform_INTERNAL_CALL_InverseTransformDirection},
    {"KavraEngine.Transform::INTERNAL_CALL_InverseTransformDirection_Out",
     KAVRA_STRUCT_RESULT_CALL(Transform_INTERNAL_CALL_InverseTransformDirection)},
    {"KavraEngine.Transform::INTERNAL_CALL_TransformPoint", (const void*)&Transform_INTERNAL_CALL_TransformPoint},
    {"KavraEngine.Transform::INTERNAL_CALL_TransformPoint_Out",
     KAVRA_STRUCT_RESULT_CALL(Transform_INTERNAL_CALL_TransformPoint)},
    {"KavraEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
     (const void*)&Transform_INTERNAL_CALL_InverseTransformPoint},
    {"KavraEngine.Transform::INTERNAL_CALL_InverseTransformPoint_Out",
     KAVRA_STRUCT_RESULT_CALL(Transform_INTERNAL_CALL_InverseTransformPoint)},
    {"KavraEngine.Transform::get_root", (const void*)&Transform_get_root},
    {"KavraEngine.Transform::get_childCount", (const void*)&Transform_get_childCount},
    {"KavraEngine.Transform::GetChildCount", (const void*)&Transform_get_childCount},
    {"KavraEngine.Transform::GetChild", (const void*)&Transform_GetChild},
    {"KavraEngine.Transform::DetachChildren", (const void*)&Transform_DetachChildren},
    {"KavraEngine.Transform::Find", (const void*)&Transform_Find},
    {"KavraEngine.Transform::INTERNAL_get_lossyScale", (const void*)&Transform_INTERNAL_get_lossyScale},
    {"KavraEngine.Transform::IsChildOf", (const void*)&Transform_IsChildOf},
    {"KavraEngine.Transform::get_hasChanged", (const void*)&Transform_get_hasChanged},
    {"KavraEngine.Transform::set_hasChanged", (const void*)&Transform_set_hasChanged},
};
} // namespace

void RegisterTransformBindings()
{
    RegisterInternalCallTable(kTransformBindings, int(sizeof(kTransformBindings) / sizeof(kTransformBindings[0])));
}
