// KavraEngine.Object: the object-lifecycle calls (equality, destroying, finding objects by type).
#include <mono/metadata/object.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Object.h"

namespace
{
MonoBoolean Object_CompareBaseObjectsInternal(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

// Never raises: a null or dead argument does nothing.
void Object_Destroy(MonoObject* object, float delay)
{
    ScriptDestroyObject(GetInstanceIDFromManagedWrapper(object), delay);
}

// Destroying assets is not refused separately in the player: the flag is accepted and not used.
void Object_DestroyImmediate(MonoObject* object, MonoBoolean allowDestroyingAssets)
{
    (void)allowDestroyingAssets;
    ScriptDestroyObjectImmediate(ScriptingWrapperToObject(object, ClassID_Object));
}

MonoArray* Object_FindObjectsOfType(MonoObject* type)
{
    return FindAllObjectsOfType(type, 1);
}

MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return FindAllObjectsOfType(type, 0);
}

const InternalCallEntry kObjectBindings[] = {
    {"KavraEngine.Object::CompareBaseObjectsInternal", (const void*)&Object_CompareBaseObjectsInternal},
    {"KavraEngine.Object::Destroy", (const void*)&Object_Destroy},
    {"KavraEngine.Object::DestroyObject", (const void*)&Object_Destroy},
    {"KavraEngine.Object::DestroyImmediate", (const void*)&Object_DestroyImmediate},
    {"KavraEngine.Object::FindObjectsOfType", (const void*)&Object_FindObjectsOfType},
    {"KavraEngine.Object::FindSceneObjectsOfType", (const void*)&Object_FindObjectsOfType},
    {"KavraEngine.Object::FindObjectsOfTypeIncludingAssets", (const void*)&Object_FindObjectsOfTypeIncludingAssets},
};
} // namespace

void RegisterObjectBindings()
{
    RegisterInternalCallTable(kObjectBindings, int(sizeof(kObjectBindings) / sizeof(kObjectBindings[0])));
}
