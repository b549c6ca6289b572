#pragma once
// The Animator's side of curve binding: curve addresses given as text become GenericBindings, and
// a GenericBinding resolved against a transform becomes a BoundValue that the writers read and
// write. Plain float and bool fields are found through per-class tables of animatable fields built
// from the type tree; everything else goes through the custom bindings of AnimationBindingTable.
#include <cstdint>
#include <string>

#include "Runtime/Objects/GenericBinding.h"

class IAnimationBinding;
class MonoScript;
class Object;
class Transform;

enum BoundValueType : int32_t
{
    kBoundValueNone = 0,
    kBoundValueFloat = 5,
    kBoundValueBool = 6,
    kBoundValueGameObjectActive = 7,
};

// Value type IDs a binding reports.
constexpr int32_t kBoundTypeBool = 100001;
constexpr int32_t kBoundTypeFloat = 100002;

constexpr uint16_t kGenericBindingTransformClass = 4;
constexpr uint16_t kGenericBindingAnimatorClass = 95;
constexpr uint8_t kGenericBindingMuscleType = 8;

struct BoundValue
{
    // Field address for types 5 and 6; for custom types the word the custom binding chose.
    void* target = nullptr;
    int32_t bindType = kBoundValueNone;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

inline bool IsTransformBinding(const GenericBinding& b)
{
    return b.classID == kGenericBindingTransformClass;
}
inline bool IsMuscleBinding(const GenericBinding& b)
{
    return b.classID == kGenericBindingAnimatorClass && b.customType == kGenericBindingMuscleType;
}
inline bool IsPPtrBinding(const GenericBinding& b)
{
    return b.isPPtrCurve != 0;
}
// Float components of the bound value: 3 for positions and scales, 4 for rotations, else 1.
uint32_t GenericBindingComponentCount(const GenericBinding& b);

// Continues a running (not yet complemented) hash by a separator and a name; the separator is left
// out while the running value is still the initial one.
uint32_t ContinueBindingHash(uint32_t running, char separator, const char* name, size_t length);

void CreateGenericBinding(const std::string& path, int32_t classID, int32_t scriptInstanceID, const std::string& attribute,
                          bool isPPtrCurve, GenericBinding& out);
// attribute 1 position, 2 rotation, 3 scale.
void CreateTransformBinding(const std::string& path, uint32_t attribute, GenericBinding& out);

// Float and bool values; the value type ID, or -1 with bound left unbound.
int32_t BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundValue& bound);
// Object-reference values: only custom bindings resolve them.
int32_t BindPPtrBinding(const GenericBinding& binding, Transform& transform, BoundValue& bound);

void SetBoundFloatValue(const BoundValue& bound, float value);
float GetBoundFloatValue(const BoundValue& bound);
void SetBoundPPtrValue(const BoundValue& bound, int32_t instanceID);
int32_t GetBoundPPtrValue(const BoundValue& bound);
// Written straight into an object's memory: the object must be told afterwards.
inline bool IsFieldBinding(const BoundValue& bound)
{
    return bound.bindType == kBoundValueFloat || bound.bindType == kBoundValueBool;
}
void NotifyFieldsWritten(Object& object);
// Null for 0 and for anything that is not a MonoScript.
MonoScript* ResolveMonoScript(int32_t instanceID);

// Tables of animatable fields, per native class and per script class, kept until shutdown (script
// tables until the script domain goes away).
void ReleaseScriptPropertyTables();
void ReleaseAllPropertyTables();
uint32_t GetScriptPropertyTableCount();
