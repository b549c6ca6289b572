#pragma once
// Engine services of higher layers that the game-object calls reach through a hook: the rendering
// layer installs its primitive factory; without it GameObject.CreatePrimitive logs and gives null.
#include <cstdint>

class GameObject;

typedef GameObject* ScriptCreatePrimitiveFunction(int32_t primitiveType);
void SetScriptCreatePrimitiveFunction(ScriptCreatePrimitiveFunction* function);
ScriptCreatePrimitiveFunction* GetScriptCreatePrimitiveFunction();
