#include "Runtime/Objects/GameObjectUtilityScripting.h"

#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"

namespace
{
// Script-facing failures go out as plain log entries with the game object as context.
ScriptingObjectPtr ResultForScript(Component* component, const std::string& error, int32_t gameObjectID)
{
    if (component != nullptr)
        return GetOrCreateManagedWrapper(*component);
    // A required component's reason was logged already; nothing to add then.
    if (error.empty())
        return nullptr;
    // The add may have run script code that destroyed the game object.
    const int32_t context = Object::IDToPointerNoLoad(gameObjectID) != nullptr ? gameObjectID : 0;
    LogStringObject(error, context);
    return nullptr;
}
}

GameObject* ScriptingCreateGameObject(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", (const char*)nullptr);
}

ScriptingObjectPtr ScriptingAddComponentWithType(GameObject* gameObject, ScriptingObjectPtr type, bool alwaysNewScript)
{
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    if (klass == nullptr)
        return nullptr;
    if (gameObject == nullptr)
        return ResultForScript(nullptr, std::string(), 0);

    const int32_t gameObjectID = gameObject->GetInstanceID();
    std::string error;
    Component* component = nullptr;
    if (IsScriptBehaviourClass(klass))
    {
        Object* script = alwaysNewScript ? nullptr : FindScriptForClass(klass);
        if (script == nullptr)
            script = CreateRuntimeMonoScript(klass);
        if (script != nullptr)
            component = AddComponent(*gameObject, ClassID_MonoBehaviour, script, &error);
    }
    else
    {
        const int32_t classID = Object::StringToClassID(GetScriptingClassName(klass));
        component = AddComponent(*gameObject, classID, nullptr, &error);
    }
    return ResultForScript(component, error, gameObjectID);
}

ScriptingObjectPtr ScriptingAddComponentByName(GameObject* gameObject, const char* className)
{
    if (gameObject == nullptr)
        return ResultForScript(nullptr, std::string(), 0);
    const int32_t gameObjectID = gameObject->GetInstanceID();
    std::string error;
    Component* component = AddComponentByName(*gameObject, className, &error);
    return ResultForScript(component, error, gameObjectID);
}
