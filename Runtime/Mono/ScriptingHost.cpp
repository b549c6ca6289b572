/*
 * Lets engine code work with managed objects, classes, arrays and strings through opaque pointers,
 * which are cast here to Mono's types and passed on to Mono or to the runtime's helper functions.
 * The code here keeps no state: the script manager and the table of common classes are fetched
 * anew on each call, and a lookup that needs one of them answers null while it is absent.
 * Functions that take a native script object first check that it is a script asset, and give a
 * neutral answer when it is not.
 */
#include "Runtime/Mono/ScriptingHost.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
MonoObject* AsObject(ScriptingObjectPtr object)
{
    // These casts check nothing at run time: passing a pointer of another kind compiles and fails
    // only when Mono reads it.
    return static_cast<MonoObject*>(object);
}
MonoClass* AsClass(ScriptingClassPtr klass)
{
    return static_cast<MonoClass*>(klass);
}
MonoArray* AsArray(ScriptingArrayPtr array)
{
    return static_cast<MonoArray*>(array);
}
MonoString* AsString(ScriptingStringPtr string)
{
    return reinterpret_cast<MonoString*>(string);
}
// Null unless the object is a script asset.
MonoScript* AsScript(Object& object)
{
    // The class ID is tested first because the static_cast below would accept any object.
    if (!Object::IsDerivedFromClassID(object.GetClassID(), ClassID_MonoScript))
        return nullptr;
    return static_cast<MonoScript*>(&object);
}
} // namespace

ScriptingObjectHandle ScriptingHost::NewStrongHandle(ScriptingObjectPtr object)
{
    // A strong handle keeps its object alive until FreeHandle; a handle that is never freed keeps
    // the object for good.
    return ScriptingGCHandleNew(AsObject(object));
}

ScriptingObjectHandle ScriptingHost::NewWeakHandle(ScriptingObjectPtr object)
{
    // A weak handle does not keep the object alive, so GetHandleTarget can return null for it once
    // the object has been collected.
    return ScriptingGCHandleNewWeak(AsObject(object));
}

void ScriptingHost::FreeHandle(ScriptingObjectHandle handle)
{
    ScriptingGCHandleFree(handle);
}

ScriptingObjectPtr ScriptingHost::GetHandleTarget(ScriptingObjectHandle handle)
{
    return ScriptingGCHandleGetTarget(handle);
}

void ScriptingHost::SetCachedPtrOnManagedWrapper(ScriptingObjectPtr wrapper, Object* native)
{
    // The leading :: selects the free function; without it the name would find this member again.
    // A null native pointer is passed on as it is, only a null wrapper is skipped.
    if (wrapper != nullptr)
        ::SetCachedPtrOnManagedWrapper(AsObject(wrapper), native);
}

ScriptingClassPtr ScriptingHost::ClassFromType(ScriptingObjectPtr type)
{
    return ScriptingClassFromType(AsObject(type), GetScriptClassCachePtr());
}

bool ScriptingHost::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return ScriptingClassIsSubclassOf(AsClass(klass), AsClass(base));
}

ScriptingClassPtr ScriptingHost::GetObjectClass(ScriptingObjectPtr object)
{
    return object != nullptr ? mono_object_get_class(AsObject(object)) : nullptr;
}

const char* ScriptingHost::GetClassNamespace(ScriptingClassPtr klass)
{
    // No class gives an empty string rather than null, so the result can be compared or printed
    // unchecked. The text belongs to the runtime and must not be freed.
    return klass != nullptr ? mono_class_get_namespace(AsClass(klass)) : "";
}

const char* ScriptingHost::GetClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_name(AsClass(klass)) : "";
}

ScriptingClassPtr ScriptingHost::GetScriptBehaviourBaseClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->monoBehaviour : nullptr;
}

ScriptingClassPtr ScriptingHost::GetClassForClassID(int32_t classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetScriptingClassForClassID(classID) : nullptr;
}

ScriptingArrayPtr ScriptingHost::GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Null here means the question could not be asked: no class, no common classes yet, or no
    // managed method to call.
    if (klass == nullptr || common == nullptr || common->getRequiredComponents == nullptr)
        return nullptr;
    ManagedInvocation invocation(common->getRequiredComponents);
    // The managed method takes a type object, not a class pointer, so the class is first turned
    // into its reflection object, which is itself a managed object and can be passed as one.
    invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(GetScriptingTypeObject(AsClass(klass))));
    return invocation.InvokeNoException();
}

int32_t ScriptingHost::GetArrayLength(ScriptingArrayPtr array)
{
    return GetScriptingArrayLengthSafe(AsArray(array));
}

ScriptingObjectPtr ScriptingHost::GetArrayObjectElement(ScriptingArrayPtr array, int32_t index)
{
    // A rejected index returns null, just as an element that is null does; a caller that must tell
    // them apart compares the index with GetArrayLength first.
    if (!IsScriptingArrayIndexValid(AsArray(array), index))
        return nullptr;
    return GetScriptingArrayObjectElement(AsArray(array), index);
}

ScriptingObjectPtr ScriptingHost::GetOrCreateManagedWrapper(Object& object)
{
    return GetOrCreateScriptingWrapper(&object);
}

Object* ScriptingHost::FindScriptForClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->FindScriptForClass(AsClass(klass)) : nullptr;
}

Object* ScriptingHost::FindScriptByClassName(const char* className)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->FindScriptByName(className) : nullptr;
}

Object* ScriptingHost::CreateRuntimeScript(ScriptingClassPtr klass)
{
    return MonoScript::CreateForClass(AsClass(klass));
}

ScriptingClassPtr ScriptingHost::GetScriptClass(Object& script)
{
    MonoScript* asset = AsScript(script);
    return asset != nullptr ? asset->GetClass() : nullptr;
}

int32_t ScriptingHost::GetScriptTypeStatus(Object& script)
{
    MonoScript* asset = AsScript(script);
    // An object that is not a script asset gets the not-initialised status, so that value alone
    // does not prove the object is a script.
    return asset != nullptr ? asset->GetScriptType() : kScriptCacheNotInitialized;
}

bool ScriptingHost::IsEditorScript(Object& script)
{
    MonoScript* asset = AsScript(script);
    return asset != nullptr && asset->IsEditorScript();
}

int32_t ScriptingHost::GetStringLength(ScriptingStringPtr string)
{
    return GetScriptingStringLength(AsString(string));
}

const uint16_t* ScriptingHost::GetStringChars(ScriptingStringPtr string)
{
    // Unlike the result of StringToUTF8, this pointer is not handed to FreeUTF8; the number of
    // characters comes from GetStringLength.
    return string != nullptr ? GetScriptingStringChars(AsString(string)) : nullptr;
}

char* ScriptingHost::StringToUTF8(ScriptingStringPtr string)
{
    // Mono allocates a new buffer for the text, which the caller owns and must give back through
    // FreeUTF8.
    return string != nullptr ? mono_string_to_utf8(AsString(string)) : nullptr;
}

void ScriptingHost::FreeUTF8(char* text)
{
    // The buffer came from Mono's allocator, so it goes back through mono_free and not through
    // free or delete.
    mono_free(text);
}

void ScriptingHost::RaiseException(const char* message)
{
    RaiseKavraExceptionMessage(message);
}
