#pragma once
// Shader property names handed in by scripts.
#include "Runtime/Objects/ScriptingCallHost.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The shader property ID of the name (registered when new); invalid (-1) for a null string.
FastPropertyName ScriptingStringToPropertyName(ScriptingStringPtr name);
