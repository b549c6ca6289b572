// KavraEngine.Object: the object-lifecycle calls (equality, copying, destroying, finding objects by
// type, keeping them across level loads) and the name, hide flags and description of any object.
#include <mono/metadata/object.h>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/Object.h"

namespace
{
// The managed side reads a one-byte boolean, so the result is turned into a plain 1 or 0.
MonoBoolean Object_CompareBaseObjectsInternal(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

// Never raises: a null or dead argument does nothing.
void Object_Destroy(MonoObject* object, float delay)
{
    // Works from the instance ID alone, so the object is not resolved here; delay is passed on
    // unchanged.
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
    // The flag, 1 here and 0 below, is all that separates this from the variant that includes
    // assets.
    return FindAllObjectsOfType(type, 1);
}

MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return FindAllObjectsOfType(type, 0);
}

MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    // The resolved pointer is used with no null test, here and in the accessors below:
    // ResolveScriptSelf is for calls that raise on a null or dead object, ResolveScriptObject for
    // calls that let it pass.
    return GetOrCreateScriptingWrapper(CloneObject(ResolveScriptSelf<Object>(data)));
}

MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                            const Quaternionf* rotation)
{
    // The two structs arrive by address and are read at once, so neither pointer may be null.
    return GetOrCreateScriptingWrapper(InstantiateObject(ResolveScriptSelf<Object>(data), *position, *rotation));
}

MonoString* Object_get_name(MonoObject* self)
{
    return CreateScriptingString(ResolveScriptSelf<Object>(self)->GetName());
}

void Object_set_name(MonoObject* self, MonoString* name)
{
    Object* object = ResolveScriptSelf<Object>(self);
    // The temporary std::string lives until the end of this statement, so its characters are valid
    // during SetName but not after it.
    object->SetName(ScriptingStringRefToStdString(name).c_str());
}

// A null or dead target is ignored.
void Object_DontDestroyOnLoad(MonoObject* target)
{
    if (Object* object = ResolveScriptObject<Object>(target))
        KeepAcrossLevelLoadsService(object->GetInstanceID());
}

int32_t Object_get_hideFlags(MonoObject* self)
{
    return ResolveScriptSelf<Object>(self)->GetHideFlags();
}

void Object_set_hideFlags(MonoObject* self, int32_t flags)
{
    ResolveScriptSelf<Object>(self)->SetHideFlags(flags);
}

// "null" for a null or dead object instead of raising.
MonoString* Object_ToString(MonoObject* object)
{
    return CreateScriptingStringFromStdString(GetObjectDescription(ResolveScriptObject<Object>(object)));
}

// Binds managed method names to the functions above. The casts to const void* drop the signature,
// so the compiler cannot tell when parameters differ from the managed declaration; both sides have
// to change together. Destroy and DestroyObject share one function, as do FindObjectsOfType and
// FindSceneObjectsOfType.
const InternalCallEntry kObjectBindings[] = {
    {"KavraEngine.Object::CompareBaseObjectsInternal", (const void*)&Object_CompareBaseObjectsInternal},
    {"KavraEngine.Object::Internal_CloneSingle", (const void*)&Object_Internal_CloneSingle},
    {"KavraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
     (const void*)&Object_INTERNAL_CALL_Internal_InstantiateSingle},
    {"KavraEngine.Object::Destroy", (const void*)&Object_Destroy},
    {"KavraEngine.Object::DestroyObject", (const void*)&Object_Destroy},
    {"KavraEngine.Object::DestroyImmediate", (const void*)&Object_DestroyImmediate},
    {"KavraEngine.Object::FindObjectsOfType", (const void*)&Object_FindObjectsOfType},
    {"KavraEngine.Object::FindSceneObjectsOfType", (const void*)&Object_FindObjectsOfType},
    {"KavraEngine.Object::FindObjectsOfTypeIncludingAssets", (const void*)&Object_FindObjectsOfTypeIncludingAssets},
    {"KavraEngine.Object::get_name", (const void*)&Object_get_name},
    {"KavraEngine.Object::set_name", (const void*)&Object_set_name},
    {"KavraEngine.Object::DontDestroyOnLoad", (const void*)&Object_DontDestroyOnLoad},
    {"KavraEngine.Object::get_hideFlags", (const void*)&Object_get_hideFlags},
    {"KavraEngine.Object::set_hideFlags", (const void*)&Object_set_hideFlags},
    {"KavraEngine.Object::ToString", (const void*)&Object_ToString},
};
} // namespace

// Has to run before managed code first calls one of these methods, since Mono looks the name up at
// that point. The count comes from the table, so a new row needs no other change.
void RegisterObjectBindings()
{
    RegisterInternalCallTable(kObjectBindings, int(sizeof(kObjectBindings) / sizeof(kObjectBindings[0])));
}
