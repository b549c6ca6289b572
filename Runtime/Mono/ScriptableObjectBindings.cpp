// KavraEngine.ScriptableObject: script objects without a game object.
#include <mono/metadata/object.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Object.h"

namespace
{
void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    CreateScriptableObjectForInstance(self);
}

// Only the resolution: nothing is saved in the player.
void ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    // The lookup uses the MonoBehaviour class ID, so in native code a scriptable object counts as
    // a script behaviour without a game object. The object found is not used; only a failed lookup
    // matters, and it raises the null exception in the calling script.
    if (ScriptingWrapperToObject(self, ClassID_MonoBehaviour) == nullptr)
        RaiseNullException();
}

MonoObject* ScriptableObject_CreateInstance(MonoString* className)
{
    // The managed string is turned into a native one first, since the lookup by name works on
    // native text.
    return CreateScriptableObjectByName(ScriptingStringRefToStdString(className));
}

MonoObject* ScriptableObject_CreateInstanceFromType(MonoObject* type)
{
    return CreateScriptableObjectFromType(type);
}

// Each row pairs a managed method's full name with the function that answers it. The cast to const
// void* drops the signature, so the compiler cannot notice when a function's parameters stop
// matching the managed declaration; change both together.
const InternalCallEntry kScriptableObjectBindings[] = {
    {"KavraEngine.ScriptableObject::Internal_CreateScriptableObject",
     (const void*)&ScriptableObject_Internal_CreateScriptableObject},
    {"KavraEngine.ScriptableObject::INTERNAL_CALL_SetDirty", (const void*)&ScriptableObject_INTERNAL_CALL_SetDirty},
    {"KavraEngine.ScriptableObject::CreateInstance", (const void*)&ScriptableObject_CreateInstance},
    {"KavraEngine.ScriptableObject::CreateInstanceFromType", (const void*)&ScriptableObject_CreateInstanceFromType},
};
} // namespace

void RegisterScriptableObjectBindings()
{
    // The row count comes from the array's size, four rows giving 4, so a new row is registered
    // without touching this call.
    RegisterInternalCallTable(kScriptableObjectBindings,
                              int(sizeof(kScriptableObjectBindings) / sizeof(kScriptableObjectBindings[0])));
}
