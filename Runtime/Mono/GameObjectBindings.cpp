// KavraEngine.Component and KavraEngine.GameObject: the calls script components need to reach their
// game object, its transform and its other scripts, to make game objects and add components, and
// to send messages by name.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityScripting.h"

namespace
{
// The component's game object; a component without one raises the engine's exception.
GameObject& ResolveComponentGameObject(MonoObject* self)
{
    GameObject* gameObject = ResolveScriptSelf<Component>(self)->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseKavraExceptionMessage("The component is not attached to any game object!");
    return *gameObject;
}

MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

typedef bool ScriptMessageFunction(GameObject& gameObject, const char* methodName, MonoObject* value);

// The receiver options of the script API are not used.
void SendByName(GameObject& gameObject, MonoString* methodName, MonoObject* value, ScriptMessageFunction* send)
{
    char* name = mono_string_to_utf8(methodName);
    if (name != nullptr)
        send(gameObject, name, value);
    mono_free(name);
}

// --- Component ---

MonoObject* Component_InternalGetTransform(MonoObject* self)
{
    return WrapperOf(ResolveComponentGameObject(self).QueryComponentExactType(ClassID_Transform));
}

MonoObject* Component_InternalGetGameObject(MonoObject* self)
{
    return WrapperOf(ResolveScriptSelf<Component>(self)->GetGameObjectPtr());
}

MonoObject* Component_GetComponent(MonoObject* self, MonoObject* type)
{
    return ScriptGetComponent(ResolveComponentGameObject(self), type);
}

void Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    SendByName(ResolveComponentGameObject(self), methodName, value, &SendScriptMessageUpwards);
}

void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    SendByName(ResolveComponentGameObject(self), methodName, value, &SendScriptMessage);
}

void Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    SendByName(ResolveComponentGameObject(self), methodName, value, &BroadcastScriptMessage);
}

const InternalCallEntry kComponentBindings[] = {
    {"KavraEngine.Component::InternalGetTransform", (const void*)&Component_InternalGetTransform},
    {"KavraEngine.Component::InternalGetGameObject", (const void*)&Component_InternalGetGameObject},
    {"KavraEngine.Component::GetComponent", (const void*)&Component_GetComponent},
    {"KavraEngine.Component::SendMessageUpwards", (const void*)&Component_SendMessageUpwards},
    {"KavraEngine.Component::SendMessage", (const void*)&Component_SendMessage},
    {"KavraEngine.Component::BroadcastMessage", (const void*)&Component_BroadcastMessage},
};

// --- GameObject ---

MonoObject* GameObject_GetComponent(MonoObject* self, MonoObject* type)
{
    return ScriptGetComponent(*ResolveScriptSelf<GameObject>(self), type);
}

MonoObject* GameObject_get_transform(MonoObject* self)
{
    return WrapperOf(ResolveScriptSelf<GameObject>(self)->QueryComponentExactType(ClassID_Transform));
}

mono_bool GameObject_get_activeSelf(MonoObject* self)
{
    return ResolveScriptSelf<GameObject>(self)->IsSelfActive() ? 1 : 0;
}

mono_bool GameObject_get_activeInHierarchy(MonoObject* self)
{
    return ResolveScriptSelf<GameObject>(self)->IsActive() ? 1 : 0;
}

void GameObject_SetActive(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<GameObject>(self)->SetActive(value != 0);
}

void GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    SendByName(*ResolveScriptSelf<GameObject>(self), methodName, value, &SendScriptMessageUpwards);
}

void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    SendByName(*ResolveScriptSelf<GameObject>(self), methodName, value, &SendScriptMessage);
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    SendByName(*ResolveScriptSelf<GameObject>(self), methodName, value, &BroadcastScriptMessage);
}

// The component is awake (and may have been destroyed by its own Awake) before its wrapper is
// asked for: the add hands back null then.
MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject* gameObject = ResolveScriptSelf<GameObject>(self);
    char* name = mono_string_to_utf8(className);
    MonoObject* component =
        static_cast<MonoObject*>(ScriptingAddComponentByName(gameObject, name != nullptr ? name : ""));
    mono_free(name);
    return component;
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoObject* componentType)
{
    return static_cast<MonoObject*>(
        ScriptingAddComponentWithType(ResolveScriptSelf<GameObject>(self), componentType, false));
}

void GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    char* text = name != nullptr ? mono_string_to_utf8(name) : nullptr;
    GameObject* gameObject = ScriptingCreateGameObject(text);
    mono_free(text);
    if (gameObject != nullptr)
        ConnectManagedWrapperToObject(mono, gameObject);
}

const InternalCallEntry kGameObjectBindings[] = {
    {"KavraEngine.GameObject::GetComponent", (const void*)&GameObject_GetComponent},
    {"KavraEngine.GameObject::get_transform", (const void*)&GameObject_get_transform},
    {"KavraEngine.GameObject::get_activeSelf", (const void*)&GameObject_get_activeSelf},
    {"KavraEngine.GameObject::get_activeInHierarchy", (const void*)&GameObject_get_activeInHierarchy},
    {"KavraEngine.GameObject::SetActive", (const void*)&GameObject_SetActive},
    {"KavraEngine.GameObject::SendMessageUpwards", (const void*)&GameObject_SendMessageUpwards},
    {"KavraEngine.GameObject::SendMessage", (const void*)&GameObject_SendMessage},
    {"KavraEngine.GameObject::BroadcastMessage", (const void*)&GameObject_BroadcastMessage},
    {"KavraEngine.GameObject::AddComponent", (const void*)&GameObject_AddComponent},
    {"KavraEngine.GameObject::Internal_AddComponentWithType", (const void*)&GameObject_Internal_AddComponentWithType},
    {"KavraEngine.GameObject::Internal_CreateGameObject", (const void*)&GameObject_Internal_CreateGameObject},
};
} // namespace

void RegisterComponentBindings()
{
    RegisterInternalCallTable(kComponentBindings, int(sizeof(kComponentBindings) / sizeof(kComponentBindings[0])));
}

void RegisterGameObjectBindings()
{
    RegisterInternalCallTable(kGameObjectBindings, int(sizeof(kGameObjectBindings) / sizeof(kGameObjectBindings[0])));
}
