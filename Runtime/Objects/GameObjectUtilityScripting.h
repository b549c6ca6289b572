#pragma once
// The native side of the script calls that create a game object and add a component to one.
// Failures are logged for the script and answered with null.
#include "Runtime/Objects/ManagedObjectHost.h"

class GameObject;

// An active game object with a Transform; named "New Game Object" when name is null.
GameObject* ScriptingCreateGameObject(const char* name);
// The component's managed wrapper, or null. A script-behaviour type reuses the script registered
// for its class unless alwaysNewScript; an unknown type is not reported.
ScriptingObjectPtr ScriptingAddComponentWithType(GameObject* gameObject, ScriptingObjectPtr type, bool alwaysNewScript);
ScriptingObjectPtr ScriptingAddComponentByName(GameObject* gameObject, const char* className);
