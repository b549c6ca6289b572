// KavraEngine.Transform: the world position, read and written by value.
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Objects/Transform.h"

namespace
{
void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<Transform>(self)->GetPosition();
}

void Transform_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    ResolveScriptSelf<Transform>(self)->SetPosition(*value);
}

const InternalCallEntry kTransformBindings[] = {
    {"KavraEngine.Transform::INTERNAL_get_position", (const void*)&Transform_INTERNAL_get_position},
    {"KavraEngine.Transform::INTERNAL_set_position", (const void*)&Transform_INTERNAL_set_position},
};
} // namespace

void RegisterTransformBindings()
{
    RegisterInternalCallTable(kTransformBindings, int(sizeof(kTransformBindings) / sizeof(kTransformBindings[0])));
}
