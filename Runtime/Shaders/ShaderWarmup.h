#pragma once
// The script call that warms every loaded shader up. Drawing needs the render loops' helpers, which
// lie above this layer: the rendering layer installs the function.

typedef void WarmupAllShadersFunction();
void SetWarmupAllShadersFunction(WarmupAllShadersFunction* function);
// Runs the installed function; nothing without one.
void WarmupAllShadersFromScript();

// Adds "KavraEngine.Shader::WarmupAllShaders" to the script runtime's internal calls.
void RegisterShaderWarmupBindings();
